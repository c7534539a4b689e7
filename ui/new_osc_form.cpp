#include "ui/new_osc_form.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <utility>
#include <variant>

#include "app/new_osc_form.h"
#include "ui/look.h"
#include "ui/osc_key_filter.h"
#include "ui/platform.h"

namespace lokra::ui {

TNewOscForm::TNewOscForm(app::AppState& state, QWidget& mainForm)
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

    Perform(app::new_osc_form::FormCreate(State));
    setEnabled(false);  // the main window enables it before each showing
    UseWindowStyle(*this);
}

void TNewOscForm::Perform(const app::NewOscFormSteps& steps) {
    const app::Overloaded perform{
        [this](const app::SetEditText& s) { NewOscEdit->setText(QString::fromStdString(s.Text)); },
        [](const app::Note& s) { ShowNote(QString::fromStdString(s.Text)); },
        [](const app::Error& s) { ShowError(QString::fromStdString(s.Text)); },
        [this](const app::CloseNewOscForm& s) {
            if (s.Disable) setEnabled(false);
            done(s.Accepted ? Accepted : Rejected);
            if (s.Disable) MainForm.setEnabled(true);
        },
        // Only an exit by a press asks for it; the press itself comes next
        // (eventFilter). The button is the one the press went to, not the
        // focus now: under X11 the box just closed has taken the focus with
        // it, and the dialog gets it back only when the window manager's
        // focus event arrives, after this.
        [this](const app::ClickPressedButton&) { SwallowPressOn = PressedButton; },
    };
    for (const app::NewOscFormStep& step : steps) std::visit(perform, step);
}

void TNewOscForm::NewOscEditExit(QPushButton* pressed) {
    PressedButton = pressed;
    Guarded([&] { Perform(app::new_osc_form::NewOscEditExit(State, NewOscEdit->text().toStdString(), pressed != nullptr)); });
    PressedButton = nullptr;
}

void TNewOscForm::BitBtn1Click() {
    Guarded([this] { Perform(app::new_osc_form::BitBtn1Click(State, NewOscEdit->text().toStdString())); });
}

void TNewOscForm::BitBtn2Click() {
    Guarded([this] { Perform(app::new_osc_form::BitBtn2Click(State)); });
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
    app::new_osc_form::FormShow(State);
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
            QPushButton* const pressed = std::exchange(SwallowPressOn, nullptr);
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                pressed->click();
                return true;
            }
            // Qt gives the focus to a button whichever mouse button presses
            // it, but only the first one clicks: a right click on Cancel
            // must not cancel, nor leave the next OK silent.
            app::new_osc_form::PressClickedNothing(State);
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
        if (toAnotherControl && isEnabled() && isVisible()) {
            // The focus is already on the control the press went to.
            QWidget* const to = QApplication::focusWidget();
            const bool byPress = reason == Qt::MouseFocusReason && (to == BitBtn1 || to == BitBtn2);
            NewOscEditExit(byPress ? static_cast<QPushButton*>(to) : nullptr);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lokra::ui
