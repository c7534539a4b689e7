#include "ui/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QShortcut>
#include <QSignalBlocker>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <variant>
#include <vector>

#include "app/main_form.h"
#include "app/texts.h"
#include "ui/bus_list_model.h"
#include "ui/clock_tree_form.h"
#include "ui/planner_form.h"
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

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Hides the tooltip shown now, at once: QToolTip::hideText() lets it stay
// for a moment more.
void HideToolTip() {
    QToolTip::hideText();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible()) window->hide();
}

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

TMainForm::TMainForm(app::AppState& state, QWidget* parent)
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
    Perform(app::main_form::FormCreate(State, kUserOscillatorFile));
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
    auto* tree = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    tree->setContext(Qt::WindowShortcut);
    connect(tree, &QShortcut::activated, this, &TMainForm::ClockTree);
    auto* report = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    report->setContext(Qt::WindowShortcut);
    connect(report, &QShortcut::activated, this, &TMainForm::ConfigurationReport);
    auto* planner = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    planner->setContext(Qt::WindowShortcut);
    connect(planner, &QShortcut::activated, this, &TMainForm::Planner);
}

std::optional<int> TMainForm::PickedBusIndex() const {
    const int index = CBoxBus->currentIndex();
    if (index < 0 || index >= app::BusEntryCount(State)) return std::nullopt;
    return index;
}

QWidget* TMainForm::ControlOf(app::Control control) const {
    switch (control) {
        case app::Control::CBoxCrystals: return CBoxCrystals;
        case app::Control::CBoxBus: return CBoxBus;
        case app::Control::SynEdit: return SynEdit;
        case app::Control::RefEdit: return RefEdit;
        case app::Control::PostEdit: return PostEdit;
        case app::Control::FvcoEdit: return FvcoEdit;
        case app::Control::FrefEdit: return FrefEdit;
        case app::Control::LockTimeEdit: return LockTimeEdit;
        case app::Control::FdivEdit: return FdivEdit;
    }
    return nullptr;
}

void TMainForm::Perform(const app::MainFormSteps& steps) {
    const app::Overloaded perform{
        [this](const app::SetText& s) {
            if (auto* field = qobject_cast<QLineEdit*>(ControlOf(s.Field))) field->setText(Text(s.Text));
        },
        [this](const app::PaintFdiv& s) { PaintField(*FdivEdit, s.Red ? kRed : kWhite); },
        [this](const app::FillOscillatorList& s) {
            CBoxCrystals->clear();
            for (std::size_t i = 0; i < s.Entries.size(); ++i)
                CBoxCrystals->addItem(Text(s.Entries[i]), static_cast<int>(i));
            CBoxCrystals->setCurrentIndex(-1);  // Qt picks the first entry of a filled list; the user picks here
        },
        [this](const app::FillBusList& s) {
            BusModel->Reset(s.Count);
            CBoxBus->setCurrentIndex(-1);
        },
        [this](const app::ShowFamily& s) {
            const bool halden = s.Family == kHalden;
            {
                const QSignalBlocker corvane(RadioButtonCorvane), haldenButton(RadioButtonHalden);
                (halden ? RadioButtonHalden : RadioButtonCorvane)->setChecked(true);
            }
            (halden ? ImageCorvane : ImageHalden)->hide();
            (halden ? ImageHalden : ImageCorvane)->show();
        },
        [this](const app::CheckIntegerOscOnly& s) { IntegerCheckBox->setChecked(s.Checked); },
        [this](const app::SetToolTip& s) { ControlOf(s.Target)->setToolTip(Text(s.Text)); },
        [this](const app::Note& s) {
            std::vector<QWidget*> lists;
            if (s.DisableOscillatorList) lists.push_back(CBoxCrystals);
            if (s.DisableBusList) lists.push_back(CBoxBus);
            WhileDisabled(lists, [&s] { ShowNote(Text(s.Text)); });
        },
        [](const app::Error& s) { ShowError(Text(s.Text)); },
        [this](const app::OpenNewOscForm&) {
            if (!NewOscForm) return;
            // The dialog disables itself on some of its ways out; enabled and
            // hidden it can always be shown again.
            NewOscForm->setEnabled(true);
            NewOscForm->hide();
            NewOscForm->exec();
        },
        [this](const app::OpenFindBox&) {
            if (!FindBusBox) {
                FindBusBox = new TFindBusBox(State, *this);
                connect(FindBusBox, &TFindBusBox::OkClicked, this, &TMainForm::FindBusOk);
            }
            FindBusBox->Ask();
        },
        [this](const app::CloseFindBox&) {
            if (FindBusBox) FindBusBox->accept();
        },
        [this](const app::SelectBusEntry& s) {
            CBoxBus->setCurrentIndex(s.Index);
            CBoxBus->setFocus();
        },
        [](const app::CopyToClipboard& s) { QGuiApplication::clipboard()->setText(Text(s.Text)); },
        [this](const app::ShowCopyNote& s) { ShowCopyNote(Text(s.Text)); },
        [this](const app::OpenClockTreeWindow&) { ClockTreeWindow().Open(); },
        [this](const app::ShowClockTree& s) { ClockTreeWindow().ShowContent(QByteArray::fromStdString(s.Svg), Text(s.Text)); },
        [this](const app::SaveReport& s) { SaveReport(s); },
        [this](const app::CloseClockTreeWindow&) {
            if (ClockTreeForm) ClockTreeForm->hide();
        },
    };
    for (const app::MainFormStep& step : steps) std::visit(perform, step);
}

template <class Handler, class... Args>
void TMainForm::Run(Handler handler, const Args&... args) {
    Guarded([&] { Perform(handler(State, args...)); });
}

void TMainForm::CBoxCrystalsChange() { Run(app::main_form::CBoxCrystalsChange, CBoxCrystals->currentText().toStdString()); }
void TMainForm::CBoxBusChange() { Run(app::main_form::CBoxBusChange, CBoxBus->currentIndex()); }
void TMainForm::RadioButtonCorvaneClick() { Run(app::main_form::RadioButtonCorvaneClick); }
void TMainForm::RadioButtonHaldenClick() { Run(app::main_form::RadioButtonHaldenClick); }
void TMainForm::IntegerCheckBoxClick() { Run(app::main_form::IntegerCheckBoxClick, IntegerCheckBox->isChecked()); }
void TMainForm::NewOscButtonClick() { Run(app::main_form::NewOscButtonClick); }
void TMainForm::BitBtn1Click() { Run(app::main_form::BitBtn1Click); }
void TMainForm::CopySettingAsC() { Run(app::main_form::CopySettingAsC, "window"); }
void TMainForm::FindBusEntry() { Run(app::main_form::FindBusEntry); }
void TMainForm::FindBusOk(const QString& text) { Run(app::find_bus_box::BitBtn1Click, text.toStdString()); }
void TMainForm::ClockTree() { Run(app::main_form::ClockTree); }
void TMainForm::CloseClockTree() { Run(app::main_form::CloseClockTree); }
void TMainForm::ConfigurationReport() { Run(app::main_form::ConfigurationReport, "window"); }

void TMainForm::Planner() {
    Guarded([&] {
        if (!PlannerForm) PlannerForm = new TPlannerForm(*this, State.DecimalSeparator);
        PlannerForm->Open(
            app::planner::StartQuestion(State.Engine.Selection.Family, CBoxCrystals->currentText().toStdString()));
    });
}

void TMainForm::SaveReport(const app::SaveReport& report) { SaveReportAsked(this, report); }

void SaveReportAsked(QWidget* parent, const app::SaveReport& report) {
    const QString file = AskSaveFileName(parent, QStringLiteral("Save the configuration report"), Text(report.FileName),
                                         QStringLiteral("HTML page (*.html)"));
    if (file.isEmpty()) return;  // cancelled
    const QString notWritten = QString::fromUtf8(app::kReportNotWrittenPrefix) + QDir::toNativeSeparators(file) +
                               QStringLiteral(": ");
    // Written whole or not at all: a failed write leaves whatever was there.
    const QString problem = WriteFileWhole(file, QByteArray::fromStdString(report.Html));
    if (!problem.isEmpty()) ShowError(notWritten + problem);
}

TClockTreeForm& TMainForm::ClockTreeWindow() {
    if (!ClockTreeForm) {
        ClockTreeForm = new TClockTreeForm(*this);
        connect(ClockTreeForm, &TClockTreeForm::CloseRequested, this, &TMainForm::CloseClockTree);
        // Clicked into, it takes the main window's keys for the shown setting.
        connect(ClockTreeForm, &TClockTreeForm::CopyRequested, this, &TMainForm::CopySettingAsC);
        connect(ClockTreeForm, &TClockTreeForm::ReportRequested, this, &TMainForm::ConfigurationReport);
    }
    return *ClockTreeForm;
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
        CBoxBus->installEventFilter(this);
        CopyNoteTimer = new QTimer(this);
        CopyNoteTimer->setSingleShot(true);
        connect(CopyNoteTimer, &QTimer::timeout, CopyNote, &QWidget::hide);
    }
    CopyNote->setText(text);
    CopyNote->adjustSize();
    PlaceCopyNote();
    HideToolTip();  // the bus list's, shown where the note goes
    CopyNote->show();
    CopyNoteTimer->start(app::kCopyNoteMs);
}

void TMainForm::PlaceCopyNote() {
    // Just below the bus list, its left edge on the list's. (By its client
    // area: a frame, where a platform gives the note one, goes around it.)
    if (CopyNote) CopyNote->setGeometry(QRect(CBoxBus->mapToGlobal(QPoint(0, CBoxBus->height() + 2)), CopyNote->size()));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    // The bus list's tooltip waits while the copy note shows.
    if (watched == CBoxBus && e->type() == QEvent::ToolTip && CopyNote && CopyNote->isVisible()) return true;
    return QWidget::eventFilter(watched, e);
}

bool TMainForm::event(QEvent* e) {
    // The window manager's frame is known only once the window is mapped.
    if (e->type() == QEvent::Show || e->type() == QEvent::Move) ApplyHeightLimits();
    if (e->type() == QEvent::Move) PlaceCopyNote();  // the note goes with the window
    return QWidget::event(e);
}

void TMainForm::keyPressEvent(QKeyEvent* e) {
    if (EnterPressesFocusedButton(*this, *e)) return;
    // Escape that no control took closes the clock tree window, which never
    // has the focus unless the user clicks into it.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && State.ClockTreeOpen) {
        CloseClockTree();
        return;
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
