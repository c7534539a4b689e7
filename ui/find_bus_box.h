#pragma once
// Ctrl+F's box: one edit for a bus frequency in MHz, which takes the keys the
// add-oscillator dialog's edit takes (osc_key_filter.h), OK and Cancel. The
// bus list holds up to 11607 entries and its keyboard search jumps on every
// key; here the user types the whole number and the main window picks the
// nearest entry (app/main_form.h).

#include <QDialog>

#include "app/app_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lokra::ui {

class TFindBusBox : public QDialog {
    Q_OBJECT
public:
    TFindBusBox(const app::AppState& state, QWidget& mainForm);

    // Empties the edit and shows the box modal to the main window. It returns
    // at once: the answer comes through OkClicked, or not at all on Cancel,
    // Escape or the close box.
    void Ask();

    // OK: OkClicked with the edit's text. The main window's handler closes
    // the box, or reports the text and leaves it open.
    void BitBtn1Click();

    QLabel* Label1 = nullptr;  // "Bus frequency"
    QLineEdit* BusEdit = nullptr;
    QLabel* Label2 = nullptr;        // "MHz"
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel

signals:
    void OkClicked(const QString& text);
};

}  // namespace lokra::ui
