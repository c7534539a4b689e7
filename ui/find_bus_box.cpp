#include "ui/find_bus_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "ui/look.h"
#include "ui/osc_key_filter.h"

namespace lokra::ui {

TFindBusBox::TFindBusBox(const app::AppState& state, QWidget& mainForm)
    : QDialog(&mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FindBusBox"));
    setWindowTitle(QStringLiteral("Find Bus Frequency"));
    setFont(UiFont());
    SetWindowColour(*this, kSkyBlue);
    setFixedSize(187, 83);

    Label1 = new QLabel(QStringLiteral("Bus freq."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 11, 45, 13);
    FitToCaption(*Label1);

    BusEdit = new QLineEdit(this);
    BusEdit->setObjectName(QStringLiteral("BusEdit"));
    BusEdit->setGeometry(56, 8, 67, 21);
    BusEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Either ',' or '.' types the user's decimal separator, as in the
    // add-oscillator dialog; any other character is typed as it is, and OK
    // refuses a text that is no frequency in the engine's words.
    new OscKeyFilter(*BusEdit, state.DecimalSeparator, RefusedKeys::TypeAsIs);

    Label2 = new QLabel(QStringLiteral("MHz"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(129, 11, 20, 13);
    FitToCaption(*Label2);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 48, 75, 25);
    BitBtn1->setDefault(true);  // Enter in the edit

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton, nullptr, this), QStringLiteral("Cancel"),
                              this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(101, 48, 75, 25);

    setTabOrder(BusEdit, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, &TFindBusBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);  // as Escape and the close box
    UseWindowStyle(*this);
}

void TFindBusBox::Ask() {
    BusEdit->clear();
    // Window-modal without a nested event loop: the main window takes no
    // input while the box is open, and no caller waits inside it.
    open();
    BusEdit->setFocus();
}

void TFindBusBox::BitBtn1Click() { emit OkClicked(BusEdit->text()); }

}  // namespace lokra::ui
