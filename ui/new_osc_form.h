#pragma once
// The add-oscillator dialog: one edit for a frequency in MHz, OK and Cancel.
// OK checks the frequency against the built-in table and the user's loaded
// frequencies and appends it to the user oscillator file; the running lists
// stay as they are until the next start. The handlers are the application's
// (app/new_osc_form.h); this class carries out their steps and keeps what
// only Qt needs: the edit's selection and focus, and the press on a button
// whose focus change the edit's exit has answered.

#include <QDialog>

#include "app/app_state.h"
#include "app/steps.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lokra::ui {

class TNewOscForm : public QDialog {
    Q_OBJECT
public:
    // `mainForm` is enabled again when the dialog is done with.
    TNewOscForm(app::AppState& state, QWidget& mainForm);

    // The edit lost the focus to another of the dialog's controls; `pressed`:
    // to that button of the dialog, which the user is pressing.
    void NewOscEditExit(QPushButton* pressed = nullptr);
    void BitBtn1Click();  // OK
    void BitBtn2Click();  // Cancel

    QLineEdit* NewOscEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* Label1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Carries out the steps of an application handler, in order.
    void Perform(const app::NewOscFormSteps& steps);

    app::AppState& State;
    QWidget& MainForm;
    // The dialog button whose mouse press is taking the focus from the edit,
    // while the edit's exit runs.
    QPushButton* PressedButton = nullptr;
    // That button, when the edit held a text that is not a number
    // (ClickPressedButton). Leaving the edit has shown the conversion error;
    // the press goes no further and the button is clicked at once instead, so
    // one click shows one box. (With a real box the release falls into the
    // box's own loop and the click would be lost, leaving the button half
    // pressed.)
    QPushButton* SwallowPressOn = nullptr;
    // The edit took the focus by a mouse press: its whole text is selected
    // once the click is over, unless the user dragged a selection of their own.
    bool SelectOnRelease = false;
};

}  // namespace lokra::ui
