#include "ui/new_osc_form.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "catalogue/catalogue.h"
#include "engine/numbers.h"
#include "ui/look.h"
#include "ui/osc_key_filter.h"
#include "ui/platform.h"

namespace lokra::ui {

TNewOscForm::TNewOscForm(AppState& state, QWidget& mainForm)
    : QDialog(&mainForm, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      State(state),
      MainForm(mainForm) {
    setObjectName(QStringLiteral("NewOscForm"));
    setWindowTitle(QStringLiteral("Add New Oscillator "));
    setFont(UiFont());
    SetWindowColour(*this, kSkyBlue);
    setFixedSize(187, 83);
    move(0, 0);

    Label1 = new QLabel(QStringLiteral("MHz"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(129, 11, 20, 13);
    FitToCaption(*Label1);

    NewOscEdit = new QLineEdit(this);
    NewOscEdit->setObjectName(QStringLiteral("NewOscEdit"));
    NewOscEdit->setGeometry(56, 8, 67, 21);
    NewOscEdit->setMaxLength(9);
    NewOscEdit->setLayoutDirection(Qt::RightToLeft);
    NewOscEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NewOscEdit->installEventFilter(this);
    new OscKeyFilter(*NewOscEdit, State.DecimalSeparator);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 48, 75, 25);
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton, nullptr, this), QStringLiteral("Cancel"),
                              this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(101, 48, 75, 25);

    BitBtn1->installEventFilter(this);
    BitBtn2->installEventFilter(this);

    setTabOrder(NewOscEdit, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    NewOscEdit->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TNewOscForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TNewOscForm::BitBtn2Click);

    NewOscEdit->setText(QStringLiteral("0"));
    setEnabled(false);  // the main window enables it before each showing
    UseWindowStyle(*this);
}

std::optional<float> TNewOscForm::ReadEdit(bool report) {
    if (NewOscEdit->text().isEmpty()) NewOscEdit->setText(QStringLiteral("0"));
    try {
        return static_cast<float>(ParseNumber(NewOscEdit->text().toStdString(), State.DecimalSeparator));
    } catch (const ConversionError& e) {
        if (report) ShowException(e);
        return std::nullopt;
    }
}

bool TNewOscForm::NewOscEditExit() {
    bool number = false;
    Guarded([&] {
        const std::optional<float> value = ReadEdit(true);
        if (value) State.PendingOscMHz = *value;
        number = value.has_value();
    });
    return number;
}

void TNewOscForm::BitBtn1Click() {
    Guarded([this] {
        // Enter in the edit reaches OK without the edit losing the focus, so
        // the text on the screen is read afresh here; a text that is not a
        // number (a paste gets past the key filter) is reported and nothing
        // is written, and the dialog stays open for the user to correct it.
        // Every press of OK on such a text shows the error again.
        const std::optional<float> value = ReadEdit(true);
        if (!value) return;
        State.PendingOscMHz = *value;

        const AddResult result = AddUserOscillator(State.PendingOscMHz, State.Catalogue.UserOscillators);
        ShowNote(QString::fromStdString(result.ShownText()));
        if (result.Outcome == AddOutcome::Added) {
            setEnabled(false);
            hide();
            MainForm.setEnabled(true);
        }
        done(Accepted);
    });
}

void TNewOscForm::BitBtn2Click() {
    Guarded([this] {
        setEnabled(false);
        done(Rejected);
        MainForm.setEnabled(true);
    });
}

void TNewOscForm::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button's key: it runs Cancel's handler. (The close
    // box, by contrast, closes the dialog without running any.)
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TNewOscForm::showEvent(QShowEvent* event) {
    SwallowPressOn = nullptr;
    SelectOnRelease = false;
    // The text of the last showing stays, selected and in the edit that has
    // the focus, however the last showing ended (a click on OK or Cancel
    // leaves the focus on that button): the first key typed replaces the
    // text, and Enter checks what was typed, not the text of last time.
    NewOscEdit->setFocus(Qt::OtherFocusReason);
    NewOscEdit->selectAll();
    QDialog::showEvent(event);
}

bool TNewOscForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BitBtn1 || watched == BitBtn2) {
        if (event->type() == QEvent::MouseButtonPress && watched == SwallowPressOn) {
            SwallowPressOn = nullptr;
            // Cancel abandons the text, whatever it is: once the error is
            // shown, the click still cancels, so that no text needs
            // correcting only to be thrown away.
            if (watched == BitBtn2) BitBtn2->click();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched != NewOscEdit) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Whichever way the edit takes the focus, the first key typed
        // replaces its text; only coming back from its context menu (paste,
        // select all) leaves the selection as the menu made it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason) SelectOnRelease = true;
        else if (reason != Qt::PopupFocusReason) NewOscEdit->selectAll();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (std::exchange(SelectOnRelease, false) && !NewOscEdit->hasSelectedText()) NewOscEdit->selectAll();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control of the dialog; not the
        // dialog losing activation (a message box, another window), a
        // context menu (paste), or the dialog being disabled on its way out.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool toAnotherControl = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                                      reason != Qt::MenuBarFocusReason;
        SelectOnRelease = false;
        if (toAnotherControl && isEnabled() && isVisible() && !NewOscEditExit() && reason == Qt::MouseFocusReason)
            SwallowPressOn = QApplication::focusWidget();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lokra::ui
