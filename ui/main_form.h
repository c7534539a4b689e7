#pragma once
// The main window: the oscillator and bus lists, the seven output fields, the
// family buttons with their pictures, the whole-MHz switch, the button that
// opens the add-oscillator dialog and the About button. Its handlers read the
// controls, hand them to the application's handler (app/main_form.h) and
// carry out the steps it returns with the widgets, one after another; what
// only Qt needs is theirs (the focus a disabled list gives away, the copy
// note's window, the height limits).

#include <QWidget>

#include <optional>

#include "app/app_state.h"
#include "app/steps.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace lokra::ui {

class BusListModel;
class TClockTreeForm;
class TFindBusBox;
class TNewOscForm;
class TPlannerForm;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(app::AppState& state, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The dialog comes to life after this window; until it is set, the "Add
    // New Osc" button has nothing to show.
    void SetNewOscForm(TNewOscForm* dialog);

    // The bus entry the shown setting belongs to, or nullopt while the bus
    // list has no picked entry.
    std::optional<int> PickedBusIndex() const;

    // Handlers, bound to the user's actions only (never to a programmatic
    // change of a list or a button).
    void CBoxCrystalsChange();
    void CBoxBusChange();
    void RadioButtonCorvaneClick();
    void RadioButtonHaldenClick();
    void IntegerCheckBoxClick();
    void NewOscButtonClick();
    void BitBtn1Click();
    // Ctrl+C: the shown setting as a C header fragment on the clipboard, and
    // a note beside the bus list for a moment that says so; while no bus
    // entry is picked, nothing copied and a note that says that.
    void CopySettingAsC();
    // Ctrl+F: asks for a bus frequency; nothing while the bus list is empty.
    void FindBusEntry();
    // Ctrl+F's OK with the box's text: the bus entry nearest to it (of two
    // equally near, the lower) picked as a user's pick of it would be, notes
    // and all; a text that is no frequency gets its error, the box stays open.
    void FindBusOk(const QString& text);
    // Ctrl+T: the clock tree of the shown setting in a window beside this
    // one, following every pick; Escape (here or there) closes it.
    void ClockTree();
    void CloseClockTree();
    // Ctrl+P: the configuration report of the shown setting, written where
    // the save dialog says; a note while no bus entry is picked, an error
    // box where the write fails.
    void ConfigurationReport();
    // Ctrl+L: the planner, a window of its own beside this one, started with
    // this window's family and oscillator; nothing it asks changes this one.
    void Planner();

    // The controls, named as the users' documentation names them.
    QComboBox* CBoxCrystals = nullptr;
    QComboBox* CBoxBus = nullptr;
    QLineEdit* SynEdit = nullptr;
    QLineEdit* RefEdit = nullptr;
    QLineEdit* PostEdit = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* LockTimeEdit = nullptr;
    QLineEdit* FvcoEdit = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label17 = nullptr;
    QPushButton* NewOscButton = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* ImageCorvane = nullptr;
    QRadioButton* RadioButtonCorvane = nullptr;
    QRadioButton* RadioButtonHalden = nullptr;
    QLabel* ImageHalden = nullptr;
    QLineEdit* FrefEdit = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label21 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLineEdit* FdivEdit = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label16 = nullptr;
    QCheckBox* IntegerCheckBox = nullptr;
    // Ctrl+F's box, made when it is first asked for; not part of the layout.
    TFindBusBox* FindBusBox = nullptr;
    // Ctrl+C's note, a tooltip-like window of its own made at the first
    // copy: shown below the bus list, it moves no control, and the list's
    // tooltip, which would lie across it, stays hidden while it shows.
    QLabel* CopyNote = nullptr;
    // Ctrl+T's window, made when it is first asked for; not part of the layout.
    TClockTreeForm* ClockTreeForm = nullptr;
    // Ctrl+L's window, made when it is first asked for; not part of the layout.
    TPlannerForm* PlannerForm = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();  // main_form_layout.cpp
    void BindHandlers();
    // Runs an application handler on the state with `args` and carries out
    // its steps (Guarded: a throw becomes the exception display).
    template <class Handler, class... Args>
    void Run(Handler handler, const Args&... args);
    // Carries out the steps of an application handler, in order.
    void Perform(const app::MainFormSteps& steps);
    QWidget* ControlOf(app::Control control) const;
    void ApplyHeightLimits();
    void ShowCopyNote(const QString& text);
    void PlaceCopyNote();
    TClockTreeForm& ClockTreeWindow();
    void SaveReport(const app::SaveReport& report);

    app::AppState& State;
    BusListModel* BusModel = nullptr;
    TNewOscForm* NewOscForm = nullptr;
    QTimer* CopyNoteTimer = nullptr;
};

// Ctrl+P's report kept where the save dialog says, over `parent`; an error
// box where the write fails. The main window and the planner both keep theirs so.
void SaveReportAsked(QWidget* parent, const app::SaveReport& report);

}  // namespace lokra::ui
