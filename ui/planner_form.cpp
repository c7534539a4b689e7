#include "ui/planner_form.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QXmlStreamReader>
#include <QShortcut>
#include <QShowEvent>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/texts.h"
#include "catalogue/question_file.h"
#include "engine/families/families.h"
#include "ui/look.h"
#include "ui/main_form.h"
#include "ui/osc_key_filter.h"
#include "ui/platform.h"

namespace lokra::ui {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Std(const QString& text) { return text.trimmed().toStdString(); }

// Between the main window's frame and the planner's.
constexpr int kSpacing = 8;

}  // namespace

// The chosen setting's picture, scaled into its room with its proportions
// kept, on its own white paper; the note in its place while none is chosen.
class PlannerPicture : public QWidget {
public:
    explicit PlannerPicture(QWidget* parent) : QWidget(parent), Renderer(new QSvgRenderer(this)) {
        setMinimumHeight(160);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void Show(const QByteArray& svg, const QString& note) {
        Svg = svg;
        Note = note;
        Renderer->load(svg);
        // Never drawn smaller than the size at which its text is as large as
        // the window's own: below that, the room scrolls.
        QSize smallest(0, 160);
        if (!svg.isEmpty() && Renderer->isValid()) {
            QXmlStreamReader xml(svg);
            const qreal textPixels = xml.readNextStartElement()
                                         ? xml.attributes().value(QLatin1String("font-size")).toDouble()
                                         : 0;
            const qreal scale = textPixels > 0 ? std::min(1.0, QFontInfo(font()).pixelSize() / textPixels) : 1.0;
            smallest = (QSizeF(Renderer->defaultSize()) * scale).toSize();
        }
        setMinimumSize(smallest);
        setAccessibleDescription(svg.isEmpty() ? note : QStringLiteral("clock tree"));
        update();
    }
    QByteArray Svg;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!Svg.isEmpty() && Renderer->isValid()) {
            painter.setRenderHint(QPainter::Antialiasing);
            QSizeF size = Renderer->defaultSize();
            size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
            const QRectF at(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
            Renderer->render(&painter, at);
            return;
        }
        painter.setPen(QColor(0x1b, 0x1f, 0x24));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, Note);
    }

private:
    QSvgRenderer* Renderer;
    QString Note;
};

TPlannerForm::TPlannerForm(QWidget& mainWindow, char decimalSeparator)
    : QWidget(&mainWindow, Qt::Window),
      MainWindow(mainWindow),
      Placement(*this, [this](const QMargins& frame) { return PlaceBesideMainWindow(frame); }) {
    setObjectName(QStringLiteral("PlannerForm"));
    setWindowTitle(QString::fromUtf8(app::kPlannerTitle));
    setFont(UiFont());
    State.DecimalSeparator = decimalSeparator;

    auto* layout = new QVBoxLayout(this);
    auto* question = new QGridLayout;
    layout->addLayout(question);
    auto field = [&](const char* caption, QWidget* control, int row, int column) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(control);
        question->addWidget(label, row, column * 2);
        question->addWidget(control, row, column * 2 + 1);
    };
    auto edit = [&](const char* name, const char* tip) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        e->setToolTip(QString::fromUtf8(tip));
        connect(e, &QLineEdit::returnPressed, this, &TPlannerForm::AskQuestion);
        return e;
    };
    // Created in the order Tab walks them.
    FamilyBox = new QComboBox(this);
    FamilyBox->setObjectName(QStringLiteral("PlannerFamily"));
    for (const McuFamily family : kFamilies)
        FamilyBox->addItem(QString::fromUtf8(family->Name), QString::fromUtf8(family->Id));
    // The frequencies and the tolerance as Ctrl+F's box takes them: either
    // separator key types the locale's, and anything else stays as typed,
    // so that "-3" is refused in the engine's words, never planned as 3.
    auto number = [&](QLineEdit* e) {
        new OscKeyFilter(*e, decimalSeparator, RefusedKeys::TypeAsIs);
        return e;
    };
    OscEdit = number(edit("PlannerOsc", "The oscillator in MHz: any frequency, tried here only, not stored"));
    BusEdit = number(edit("PlannerBus", "The bus frequency wanted, in MHz; Enter plans it"));
    ToleranceEdit = number(edit("PlannerTolerance", "A miss by more than this many ppm is marked; empty: none"));
    PreferBox = new QComboBox(this);
    PreferBox->setObjectName(QStringLiteral("PlannerPrefer"));
    for (const char* prefer : {"window", "low-vco", "high-vco"}) PreferBox->addItem(QString::fromUtf8(prefer));
    SynrEdit = edit("PlannerSynr", "A fixed SYNR (decimal, or hex after 0x), without the range bits; empty: free");
    RefdvEdit = edit("PlannerRefdv", "A fixed REFDV, without the range bits; empty: free");
    PostdivEdit = edit("PlannerPostdiv", "A fixed POSTDIV; empty: free");
    VcoMinEdit = number(edit("PlannerVcoMin", "The lowest VCO in MHz, within the family's window; empty: the family's"));
    VcoMaxEdit = number(edit("PlannerVcoMax", "The highest VCO in MHz, within the family's window; empty: the family's"));
    field("&Family", FamilyBox, 0, 0);
    field("&Oscillator MHz", OscEdit, 0, 1);
    field("&Bus wanted MHz", BusEdit, 0, 2);
    field("&Tolerance ppm", ToleranceEdit, 1, 0);
    field("Pre&fer", PreferBox, 1, 1);
    field("&SYNR", SynrEdit, 2, 0);
    field("&REFDV", RefdvEdit, 2, 1);
    field("&POSTDIV", PostdivEdit, 2, 2);
    field("VCO &min MHz", VcoMinEdit, 3, 0);
    field("VCO ma&x MHz", VcoMaxEdit, 3, 1);
    connect(FamilyBox, &QComboBox::activated, this, &TPlannerForm::AskQuestion);
    connect(PreferBox, &QComboBox::activated, this, &TPlannerForm::AskQuestion);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto button = [&](const char* caption, const char* name, void (TPlannerForm::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    PlanButton = button("Plan (Enter)", "PlannerPlan", &TPlannerForm::AskQuestion);
    CopyButton = button("Copy as C (Ctrl+C)", "PlannerCopy", &TPlannerForm::CopyChosen);
    ReportButton = button("Report (Ctrl+P)", "PlannerReport", &TPlannerForm::ReportChosen);
    SaveButton = button("Save question (Ctrl+S)", "PlannerSave", &TPlannerForm::SaveQuestion);
    OpenButton = button("Open question (Ctrl+O)", "PlannerOpen", &TPlannerForm::OpenQuestion);
    buttons->addStretch();

    Answer = new QLabel(this);
    Answer->setObjectName(QStringLiteral("PlannerAnswer"));
    Answer->setWordWrap(true);
    Answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Answer->setTextFormat(Qt::PlainText);
    layout->addWidget(Answer);

    Settings = new QTableWidget(this);
    Settings->setObjectName(QStringLiteral("PlannerSettings"));
    const std::vector<std::string> columns = app::planner::SettingColumns();
    Settings->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const std::string& title : columns) titles << Text(title);
    Settings->setHorizontalHeaderLabels(titles);
    Settings->setSelectionBehavior(QAbstractItemView::SelectRows);
    Settings->setSelectionMode(QAbstractItemView::SingleSelection);
    Settings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Settings->setTabKeyNavigation(false);  // Tab leaves the list, arrows walk it
    Settings->verticalHeader()->setVisible(false);
    Settings->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Settings->horizontalHeader()->setStretchLastSection(true);
    connect(Settings, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous && row >= 0) ChooseRow(row);
    });
    layout->addWidget(Settings, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PlannerPictureScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    Picture = new PlannerPicture(scroll);
    Picture->setObjectName(QStringLiteral("PlannerPicture"));
    scroll->setWidget(Picture);
    layout->addWidget(scroll, 1);

    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("PlannerStatus"));
    layout->addWidget(Status);

    auto key = [this](QKeySequence sequence, void (TPlannerForm::*slot)()) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(QKeySequence::Copy, &TPlannerForm::CopyChosen);
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TPlannerForm::ReportChosen);
    key(QKeySequence(Qt::CTRL | Qt::Key_S), &TPlannerForm::SaveQuestion);
    key(QKeySequence(Qt::CTRL | Qt::Key_O), &TPlannerForm::OpenQuestion);

    UseWindowStyle(*this);
    Picture->Show({}, QString::fromUtf8(app::kNoPlannedTreeText));
}

TPlannerForm::~TPlannerForm() = default;

const QByteArray& TPlannerForm::Svg() const { return Picture->Svg; }

void TPlannerForm::Open(const app::planner::Question& start) {
    if (!Started) {
        ShowFields(start);
        Started = true;
    }
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    BusEdit->setFocus();
}

QRect TPlannerForm::PlaceBesideMainWindow(const QMargins& frame) const {
    // Right of the main window where the screen has room for the fields
    // and the list, so that the main window stays in view; else over the
    // screen's whole free area. Never larger than that area, frame included.
    const QScreen* screen = MainWindow.screen() ? MainWindow.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect main = MainWindow.frameGeometry();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize wanted(900, 640);
    QRect room(QPoint(main.right() + 1 + kSpacing, free.top()), QPoint(free.right(), free.bottom()));
    if (room.width() - frameSize.width() < minimumSizeHint().width()) room = free;
    const QSize client = wanted.boundedTo(room.size() - frameSize);
    return QRect(room.topLeft() + QPoint(frame.left(), frame.top()), client);
}

void TPlannerForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Placed at the first opening only: the user may move it after.
    if (!e->spontaneous() && !Placed) {
        Placed = true;
        Placement.Place();
    }
}

void TPlannerForm::hideEvent(QHideEvent* e) {
    Placement.Stop();
    QWidget::hideEvent(e);
}

app::planner::Question TPlannerForm::FieldsQuestion() const {
    app::planner::Question q;
    q.Family = Std(FamilyBox->currentData().toString());
    q.Osc = Std(OscEdit->text());
    q.Bus = Std(BusEdit->text());
    q.TolerancePpm = Std(ToleranceEdit->text());
    q.Prefer = Std(PreferBox->currentText());
    q.Synr = Std(SynrEdit->text());
    q.Refdv = Std(RefdvEdit->text());
    q.Postdiv = Std(PostdivEdit->text());
    q.VcoMin = Std(VcoMinEdit->text());
    q.VcoMax = Std(VcoMaxEdit->text());
    return q;
}

void TPlannerForm::ShowFields(const app::planner::Question& q) {
    const int family = FamilyBox->findData(Text(q.Family));
    FamilyBox->setCurrentIndex(family < 0 ? 0 : family);
    const int prefer = PreferBox->findText(Text(q.Prefer.empty() ? "window" : q.Prefer));
    PreferBox->setCurrentIndex(prefer < 0 ? 0 : prefer);
    OscEdit->setText(Text(q.Osc));
    BusEdit->setText(Text(q.Bus));
    ToleranceEdit->setText(Text(q.TolerancePpm));
    SynrEdit->setText(Text(q.Synr));
    RefdvEdit->setText(Text(q.Refdv));
    PostdivEdit->setText(Text(q.Postdiv));
    VcoMinEdit->setText(Text(q.VcoMin));
    VcoMaxEdit->setText(Text(q.VcoMax));
}

template <class Handler, class... Args>
void TPlannerForm::Run(Handler handler, const Args&... args) {
    Guarded([&] { Perform(handler(State, args...)); });
}

void TPlannerForm::AskQuestion() { Run(app::planner::Ask, FieldsQuestion()); }
void TPlannerForm::ChooseRow(int row) { Run(app::planner::Choose, row); }
void TPlannerForm::CopyChosen() { Run(app::planner::CopyChosen, "window"); }
void TPlannerForm::ReportChosen() { Run(app::planner::ReportChosen, "window"); }
void TPlannerForm::SaveQuestion() {
    // A field edited without Enter is asked first, so that the file holds the
    // question the fields and the answer then show, not the one before.
    if (FieldsQuestion() != State.Asked) AskQuestion();
    Guarded([&] { Perform(app::planner::Save(State)); });
}

void TPlannerForm::OpenQuestion() {
    const QString name = AskOpenFileName(this, QStringLiteral("Open a question"),
                                         QStringLiteral("Question (*.csv);;All files (*)"));
    if (name.isEmpty()) return;  // cancelled
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("The question was not read from ") + name + QStringLiteral(": ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxQuestionFileBytes) + 1);
    Run(app::planner::Open, bytes.toStdString());
}

void TPlannerForm::Perform(const app::planner::PlannerSteps& steps) {
    const app::Overloaded perform{
        [this](const app::planner::ShowPlan& s) {
            Plan = s;
            ShowAnswer();
            const QSignalBlocker quiet(Settings);
            Settings->clearContents();
            Settings->setRowCount(static_cast<int>(s.Rows.size()));
            for (int r = 0; r < static_cast<int>(s.Rows.size()); ++r) {
                const app::planner::SettingRow& row = s.Rows[static_cast<std::size_t>(r)];
                const std::string cells[] = {row.Synr, row.Refdv,    row.Postdiv,
                                             row.Vco,  row.Refclk,   row.LockTime,
                                             row.Fdiv, row.PickedBy, row.Window ? "shown" : ""};
                for (int c = 0; c < static_cast<int>(std::size(cells)); ++c) {
                    auto* item = new QTableWidgetItem(Text(cells[c]));
                    if (c == 6 && row.FdivRed) {
                        item->setBackground(kRed);
                        item->setForeground(Qt::black);
                        item->setToolTip(Text(row.FlashWarning));
                    }
                    Settings->setItem(r, c, item);
                }
            }
            if (s.Chosen >= 0) Settings->setCurrentCell(s.Chosen, 0);
            Status->clear();
        },
        [this](const app::planner::ChooseRow& s) {
            const QSignalBlocker quiet(Settings);
            if (Settings->currentRow() != s.Row) Settings->setCurrentCell(s.Row, 0);
            Plan.Chosen = s.Row;
            ShowAnswer();
        },
        [this](const app::planner::ShowQuestion& s) { ShowFields(s.Fields); },
        [this](const app::planner::SaveQuestion& s) {
            const QString file = AskSaveFileName(this, QStringLiteral("Save the question"), Text(s.FileName),
                                                 QStringLiteral("Question (*.csv)"));
            if (file.isEmpty()) return;  // cancelled
            const QString problem = WriteFileWhole(file, QByteArray::fromStdString(s.Text));
            if (!problem.isEmpty())
                ShowError(QStringLiteral("The question was not saved to ") + file + QStringLiteral(": ") + problem);
            else Status->setText(QStringLiteral("Saved to ") + file);
        },
        [this](const app::ShowClockTree& s) { Picture->Show(QByteArray::fromStdString(s.Svg), Text(s.Text)); },
        [](const app::CopyToClipboard& s) { QGuiApplication::clipboard()->setText(Text(s.Text)); },
        [this](const app::ShowCopyNote& s) { Status->setText(Text(s.Text)); },
        [this](const app::SaveReport& s) { SaveReportAsked(this, s); },
        [](const app::Error& s) { ShowError(Text(s.Text)); },
    };
    for (const app::planner::PlannerStep& step : steps) std::visit(perform, step);
}

void TPlannerForm::ShowAnswer() {
    QStringList lines;
    for (const std::string& line : app::planner::AnswerLines(Plan, Plan.Chosen)) lines << Text(line);
    Answer->setText(lines.join(QLatin1Char('\n')));
}

void TPlannerForm::keyPressEvent(QKeyEvent* e) {
    if (EnterPressesFocusedButton(*this, *e)) return;
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace lokra::ui
