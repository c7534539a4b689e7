#include "ui/main_form.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QShortcut>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <vector>

#include "engine/c_export.h"
#include "engine/find.h"
#include "engine/pick_steps.h"
#include "engine/texts.h"
#include "ui/about.h"
#include "ui/bus_list_model.h"
#include "ui/find_bus_box.h"
#include "ui/look.h"
#include "ui/new_osc_form.h"
#include "ui/pictures.h"
#include "ui/platform.h"

namespace lokra::ui {

namespace {

constexpr int kClientWidth = 342;
constexpr int kClientHeight = 371;
// The outer height may be dragged up to this; the width is fixed.
constexpr int kMaxOuterHeight = 420;
// How long Ctrl+C's note stays.
constexpr int kCopyNoteMs = 2500;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Runs `action` with `controls` disabled, as a modal note must not let the
// user pick behind it. Qt hands the focus of a control it disables to the
// next one and never gives it back: without putting it back, Down on the
// oscillator list would land in the bus list after the first pick.
template <class Action>
void WhileDisabled(const std::vector<QWidget*>& controls, Action&& action) {
    if (controls.empty()) return action();
    QWidget* const window = controls.front()->window();
    const QPointer<QWidget> had = window->focusWidget();
    for (QWidget* control : controls) control->setEnabled(false);
    action();
    for (QWidget* control : controls) control->setEnabled(true);
    if (had && window->focusWidget() != had && had->isEnabled() && had->isVisible()) had->setFocus(Qt::OtherFocusReason);
}

}  // namespace

TMainForm::TMainForm(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      State(state) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Corvane Lokra Calc Beta"));
    setWindowIcon(WindowIcon());
    setFont(UiFont());
    SetWindowColour(*this, kSkyBlue);
    move(100, 100);
    resize(kClientWidth, kClientHeight);
    ApplyHeightLimits();

    // The stored states (Corvane and the whole-MHz switch checked) are set
    // before any handler is bound, so none runs for them.
    BuildControls();
    UseWindowStyle(*this);
    BindHandlers();

    CBoxBus->setCurrentIndex(-1);
    CBoxCrystals->setCurrentIndex(-1);
    LoadUserOscillators(State.Catalogue.UserOscillators);
    ClearOutputs();
    FillOscillatorList();
}

TMainForm::~TMainForm() = default;

void TMainForm::SetNewOscForm(TNewOscForm* dialog) { NewOscForm = dialog; }

void TMainForm::BindHandlers() {
    // activated is the user's pick only: clearing or refilling never emits it.
    connect(CBoxCrystals, &QComboBox::activated, this, &TMainForm::CBoxCrystalsChange);
    connect(CBoxBus, &QComboBox::activated, this, &TMainForm::CBoxBusChange);
    // A family button's handler runs when it becomes checked, not when the
    // other one is unchecked nor when the checked one is clicked again.
    connect(RadioButtonCorvane, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioButtonCorvaneClick();
    });
    connect(RadioButtonHalden, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioButtonHaldenClick();
    });
    connect(IntegerCheckBox, &QCheckBox::clicked, this, &TMainForm::IntegerCheckBoxClick);
    connect(NewOscButton, &QPushButton::clicked, this, &TMainForm::NewOscButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TMainForm::BitBtn1Click);
    // Window-wide, so it works whichever control has the focus; adds no control.
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &TMainForm::CopySettingAsC);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &TMainForm::FindBusEntry);
    CBoxBus->setToolTip(
        QStringLiteral("Bus frequencies the oscillator reaches. Ctrl+F: pick the one nearest to a "
                       "frequency you type. Ctrl+C: copy the picked setting as C"));
}

std::optional<int> TMainForm::PickedBusIndex() const {
    const int index = CBoxBus->currentIndex();
    if (index < 0 || index >= State.Engine.BusChoiceCount) return std::nullopt;
    return index;
}

void TMainForm::EmptyBusList() {
    BusModel->Reset(0);
    CBoxBus->setCurrentIndex(-1);
}

void TMainForm::ClearOutputs() {
    EmptyBusList();
    CBoxCrystals->clear();
    ClearFields();
    PaintField(*FdivEdit, kWhite);
}

void TMainForm::ClearFields() {
    for (QLineEdit* field : {SynEdit, RefEdit, PostEdit, FvcoEdit, FrefEdit, LockTimeEdit, FdivEdit}) field->clear();
}

void TMainForm::FillOscillatorList() {
    const std::vector<std::string> entries = lokra::FillOscillatorList(
        State.Engine.Selection, State.Catalogue.IntegerOscOnly, State.Catalogue.UserOscillators, State.DecimalSeparator);
    CBoxCrystals->clear();
    for (std::size_t i = 0; i < entries.size(); ++i) CBoxCrystals->addItem(Text(entries[i]), static_cast<int>(i));
    CBoxCrystals->setCurrentIndex(-1);  // Qt picks the first entry of a filled list; the user picks here
}

void TMainForm::CBoxCrystalsChange() {
    Guarded([this] {
        // Outputs first: whatever the entry turns out to be, nothing of the
        // last oscillator stays on screen.
        EmptyBusList();
        PaintField(*FdivEdit, kWhite);
        ClearFields();

        // Throws for a text that is not a number; the handler ends there.
        const OscillatorPick pick = ReadOscillatorEntry(State.Engine.Selection.Family,
                                                        CBoxCrystals->currentText().toStdString(), State.DecimalSeparator);

        // The engine's list, in its order, as the command line prints it.
        for (const PickStep& step : OscillatorPickSteps(pick)) ShowStep(step, {});

        BusModel->Reset(RunOscillatorPick(State.Engine, pick));
        CBoxBus->setCurrentIndex(-1);
    });
}

void TMainForm::CBoxBusChange() {
    Guarded([this] {
        const QVariant picked = CBoxBus->currentData(Qt::UserRole);
        if (!picked.isValid()) return;
        const std::optional<BusPick> shown = PickBus(State.Engine, picked.toInt(), State.DecimalSeparator);
        if (!shown) return;

        SynEdit->setText(Text(shown->SynText));
        RefEdit->setText(Text(shown->RefText));
        PostEdit->setText(Text(shown->PostText));
        FvcoEdit->setText(Text(shown->VcoText));
        FrefEdit->setText(Text(shown->RefclkText));
        LockTimeEdit->setText(Text(shown->LockTimeText));

        for (const PickStep& step : BusPickSteps(*shown)) ShowStep(step, *shown);
    });
}

void TMainForm::ShowStep(const PickStep& step, const BusPick& shown) {
    switch (step.What) {
        case PickStep::Kind::Note: {
            std::vector<QWidget*> lists;
            if (step.DisableOscillatorList) lists.push_back(CBoxCrystals);
            if (step.DisableBusList) lists.push_back(CBoxBus);
            WhileDisabled(lists, [&step] { ShowNote(Text(step.Text)); });
            break;
        }
        case PickStep::Kind::PaintFdivWhite: PaintField(*FdivEdit, kWhite); break;
        case PickStep::Kind::PaintFdivRed: PaintField(*FdivEdit, kRed); break;
        case PickStep::Kind::SetFdivText: FdivEdit->setText(Text(shown.FdivText)); break;
    }
}

void TMainForm::SwitchFamily(McuFamily family, QRadioButton* own, QLabel* hide, QLabel* show) {
    Guarded([&] {
        if (!own->isChecked()) return;
        hide->hide();
        show->show();
        LoadFamilyProfile(State.Engine.Selection, family);
        ClearOutputs();
        FillOscillatorList();
    });
}

void TMainForm::RadioButtonCorvaneClick() {
    SwitchFamily(McuFamily::Corvane, RadioButtonCorvane, ImageHalden, ImageCorvane);
}

void TMainForm::RadioButtonHaldenClick() { SwitchFamily(McuFamily::Halden, RadioButtonHalden, ImageCorvane, ImageHalden); }

void TMainForm::IntegerCheckBoxClick() {
    Guarded([this] {
        ClearOutputs();
        State.Catalogue.IntegerOscOnly = IntegerCheckBox->isChecked();
        FillOscillatorList();
    });
}

void TMainForm::NewOscButtonClick() {
    Guarded([this] {
        if (!NewOscForm) return;
        // The dialog disables itself on some of its ways out; enabled and
        // hidden it can always be shown again.
        NewOscForm->setEnabled(true);
        NewOscForm->hide();
        NewOscForm->exec();
    });
}

void TMainForm::BitBtn1Click() {
    Guarded([] { ShowNote(QString::fromUtf8(kAboutText)); });
}

void TMainForm::CopySettingAsC() {
    Guarded([this] {
        const std::optional<int> index = PickedBusIndex();
        const std::string text = index ? CopiedSettingAsC(State.Engine, *index, "window") : std::string();
        if (text.empty()) return ShowCopyNote(QStringLiteral("Nothing copied: pick a bus frequency first"));
        QGuiApplication::clipboard()->setText(Text(text));
        ShowCopyNote(QStringLiteral("Copied as C: the setting for %1 MHz").arg(CBoxBus->currentText()));
    });
}

void TMainForm::ShowCopyNote(const QString& text) {
    if (!CopyNote) {
        // A window of its own, as a tooltip is, in the window's fixed colours.
        CopyNote = new QLabel(this, Qt::ToolTip);
        CopyNote->setObjectName(QStringLiteral("CopyNote"));
        CopyNote->setAttribute(Qt::WA_ShowWithoutActivating);
        CopyNote->setFont(font());
        CopyNote->setPalette(palette());
        CopyNote->setForegroundRole(QPalette::ToolTipText);
        CopyNote->setBackgroundRole(QPalette::ToolTipBase);
        CopyNote->setAutoFillBackground(true);
        CopyNote->setFrameStyle(QFrame::Box | QFrame::Plain);
        CopyNote->setMargin(2);
        CopyNoteTimer = new QTimer(this);
        CopyNoteTimer->setSingleShot(true);
        connect(CopyNoteTimer, &QTimer::timeout, CopyNote, &QWidget::hide);
    }
    CopyNote->setText(text);
    CopyNote->adjustSize();
    PlaceCopyNote();
    CopyNote->show();
    CopyNoteTimer->start(kCopyNoteMs);
}

void TMainForm::PlaceCopyNote() {
    // Just below the bus list, its left edge on the list's. (By its client
    // area: a frame, where a platform gives the note one, goes around it.)
    if (CopyNote) CopyNote->setGeometry(QRect(CBoxBus->mapToGlobal(QPoint(0, CBoxBus->height() + 2)), CopyNote->size()));
}

void TMainForm::FindBusEntry() {
    Guarded([this] {
        if (CBoxBus->count() == 0) return;
        if (!FindBusBox) {
            FindBusBox = new TFindBusBox(State, *this);
            connect(FindBusBox, &TFindBusBox::Chosen, this, &TMainForm::PickNearestBus);
        }
        FindBusBox->Ask();
    });
}

void TMainForm::PickNearestBus(float busMHz) {
    const std::optional<std::int32_t> index = NearestBusEntry(State.Engine, busMHz);
    if (!index) return;
    // What a pick in the list leaves: the entry selected, the focus on the list.
    CBoxBus->setCurrentIndex(*index);
    CBoxBus->setFocus();
    CBoxBusChange();
}

bool TMainForm::event(QEvent* e) {
    // The window manager's frame is known only once the window is mapped.
    if (e->type() == QEvent::Show || e->type() == QEvent::Move) ApplyHeightLimits();
    if (e->type() == QEvent::Move) PlaceCopyNote();  // the note goes with the window
    return QWidget::event(e);
}

void TMainForm::keyPressEvent(QKeyEvent* e) {
    // Enter presses a focused button, as Space does and as on the desktops
    // the layout comes from. Qt's buttons take that key in dialogs only and
    // pass it on here. (Not by making them auto-default buttons: those take
    // a default button's look whenever they have the focus.)
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TMainForm::ApplyHeightLimits() {
    // Qt limits the client area; the outer limit on top is met by taking the
    // frame off once it is known (0 before mapping and without a window
    // manager). The lower limit is the whole client area: 370 outer pixels
    // less a frame would cut off the About button and the caption line.
    const QWindow* window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    const int frameHeight = frame.top() + frame.bottom();
    setMinimumSize(kClientWidth, kClientHeight);
    setMaximumSize(kClientWidth, std::max(kClientHeight, kMaxOuterHeight - frameHeight));
}

}  // namespace lokra::ui
