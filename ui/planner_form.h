#pragma once
// Ctrl+L's window beside the main one: the planner (app/planner.h). The
// question's fields, the answer, the settings that reach the bus frequency
// found and the picture of the one chosen. Keyboard first: Tab walks the
// fields, the list and the buttons; Enter in a field asks, Enter on a button
// presses it; Ctrl+C, Ctrl+P, Ctrl+S and Ctrl+O copy and report the chosen
// setting, save and open the question; Escape closes the window. It has a
// state of its own: nothing it asks changes the main window.

#include <QWidget>

#include "app/planner.h"
#include "ui/frame_placement.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSvgRenderer;
class QTableWidget;

namespace lokra::ui {

class PlannerPicture;

class TPlannerForm : public QWidget {
    Q_OBJECT
public:
    // A window of `mainWindow`'s (gone with it), its figures in `decimalSeparator`.
    TPlannerForm(QWidget& mainWindow, char decimalSeparator);
    ~TPlannerForm() override;

    // Shown and to the front with the focus on the bus field; the first
    // time with `start` in the fields.
    void Open(const app::planner::Question& start);

    // The handlers, bound to the user's actions.
    void AskQuestion();
    void ChooseRow(int row);
    void CopyChosen();
    void ReportChosen();
    void SaveQuestion();
    void OpenQuestion();

    // The question as the fields hold it.
    app::planner::Question FieldsQuestion() const;

    QComboBox* FamilyBox = nullptr;
    QLineEdit* OscEdit = nullptr;
    QLineEdit* BusEdit = nullptr;
    QLineEdit* ToleranceEdit = nullptr;
    QComboBox* PreferBox = nullptr;
    QLineEdit* SynrEdit = nullptr;
    QLineEdit* RefdvEdit = nullptr;
    QLineEdit* PostdivEdit = nullptr;
    QLineEdit* VcoMinEdit = nullptr;
    QLineEdit* VcoMaxEdit = nullptr;
    QPushButton* PlanButton = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* ReportButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QLabel* Answer = nullptr;
    QTableWidget* Settings = nullptr;
    QLabel* Status = nullptr;  // what Ctrl+C copied, or why nothing
    PlannerPicture* Picture = nullptr;

    // What the picture shows, for whoever checks it.
    const QByteArray& Svg() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Perform(const app::planner::PlannerSteps& steps);
    template <class Handler, class... Args>
    void Run(Handler handler, const Args&... args);
    void ShowFields(const app::planner::Question& q);
    // The client area beside the main window, for a frame of `frame`.
    QRect PlaceBesideMainWindow(const QMargins& frame) const;
    void ShowAnswer();  // of Plan, for its chosen row

    QWidget& MainWindow;
    app::planner::PlannerState State;
    app::planner::ShowPlan Plan;  // the last one shown, its Chosen kept up to date
    FramePlacement Placement;
    bool Started = false;
    bool Placed = false;
};

}  // namespace lokra::ui
