#pragma once
// The add-oscillator dialog: one edit for a frequency in MHz, OK and Cancel.
// OK checks the frequency against the built-in table and the user's loaded
// frequencies and appends it to the user oscillator file; the running lists
// stay as they are until the next start.

#include <QDialog>

#include <optional>

#include "ui/app_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lokra::ui {

class TNewOscForm : public QDialog {
    Q_OBJECT
public:
    // `mainForm` is enabled again when the dialog is done with.
    TNewOscForm(AppState& state, QWidget& mainForm);

    // Whether the text was a number (and taken as the pending value).
    bool NewOscEditExit();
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
    // The edit's text as a frequency, the way leaving the edit reads it ("" is
    // "0"); nullopt, after showing the error when `report` is set, for a text
    // that is not a number.
    std::optional<float> ReadEdit(bool report);

    AppState& State;
    QWidget& MainForm;
    // The dialog button whose mouse press took the focus from the edit while
    // the edit held a text that is not a number. Leaving the edit has shown
    // the conversion error for that press; the press itself goes no further,
    // so one click shows one box and OK does not act on it, while Cancel
    // does at once. (With a real box the release falls into the box's own
    // loop and the click would be lost anyway, leaving the button half
    // pressed.)
    QWidget* SwallowPressOn = nullptr;
    // The edit took the focus by a mouse press: its whole text is selected
    // once the click is over, unless the user dragged a selection of their own.
    bool SelectOnRelease = false;
};

}  // namespace lokra::ui
