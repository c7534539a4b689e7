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

    void NewOscEditExit();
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
    // Leaving the edit has just shown the conversion error for the text it
    // still holds, and nothing has happened since (no edit, no return to the
    // edit): OK, typically the click that took the focus away, does not show
    // it a second time.
    bool ExitReportedText = false;
};

}  // namespace lokra::ui
