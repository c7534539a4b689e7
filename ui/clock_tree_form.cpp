#include "ui/clock_tree_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>
#include <QXmlStreamReader>

#include <algorithm>

#include "app/texts.h"
#include "ui/look.h"

namespace lokra::ui {

namespace {

// The picture's own background and text colour: the window looks the same
// whatever the desktop's theme, as the picture does.
const QColor kPaper(255, 255, 255);
const QColor kInk(0x1b, 0x1f, 0x24);
// Where the window opens without a picture to size it by: about a Corvane
// picture's size, so that the first pick's picture fits as drawn.
constexpr QSize kOpeningSize(1250, 290);
// Between the main window's frame and this one's.
constexpr int kSpacing = 8;

// The picture's own one-line summary, its <title>, for a screen reader.
QString TitleOf(const QByteArray& svg) {
    QXmlStreamReader xml(svg);
    while (xml.readNextStartElement())
        if (xml.name() == QLatin1String("title")) return xml.readElementText();
    return {};
}

}  // namespace

TClockTreeForm::TClockTreeForm(QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      MainWindow(mainWindow),
      Renderer(new QSvgRenderer(this)) {
    setObjectName(QStringLiteral("ClockTreeForm"));
    setWindowTitle(QString::fromUtf8(app::kClockTreeTitle));
    setFont(UiFont());
    // Shown, it leaves the focus in the main window, where the picks are made.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kPaper);
    colours.setColor(QPalette::WindowText, kInk);
    setPalette(colours);
    setAutoFillBackground(true);
    setMinimumSize(160, 60);
}

TClockTreeForm::~TClockTreeForm() = default;

void TClockTreeForm::ShowContent(const QByteArray& svg, const QString& text) {
    SvgBytes = svg;
    NoteText = svg.isEmpty() ? text : QString();
    Renderer->load(SvgBytes);
    setAccessibleDescription(svg.isEmpty() ? text : TitleOf(svg));
    update();
}

bool TClockTreeForm::PictureValid() const { return !SvgBytes.isEmpty() && Renderer->isValid(); }

QSize TClockTreeForm::PictureSize() const { return PictureValid() ? Renderer->defaultSize() : kOpeningSize; }

void TClockTreeForm::Open() {
    if (isVisible()) {
        raise();
        return;
    }
    PlaceBesideMainWindow();
    show();
    raise();
}

void TClockTreeForm::PlaceBesideMainWindow() {
    // Right of the main window, else left of it, else below, else above: the
    // first side with room for the picture at its own size. Where none has,
    // the side that shrinks it least, so that it never covers the controls
    // the picks are made with (the user may enlarge it; it scales).
    const QScreen* screen = MainWindow.screen() ? MainWindow.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QRect main = MainWindow.frameGeometry();
    // Its own frame is known only once it is shown (on X, once the window
    // manager has framed it); the main window's, framed by the same manager,
    // stands in for it. (Making the window early to ask would place it by
    // its client area on X, a title bar lower than asked.)
    const QMargins frame = MainWindow.windowHandle() ? MainWindow.windowHandle()->frameMargins() : QMargins();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize picture = PictureSize();

    struct Side {
        QRect Room;  // for the outer frame
        bool Horizontal;
    };
    const Side sides[] = {
        {QRect(QPoint(main.right() + 1 + kSpacing, free.top()), free.bottomRight()), true},
        {QRect(free.topLeft(), QPoint(main.left() - 1 - kSpacing, free.bottom())), true},
        {QRect(QPoint(free.left(), main.bottom() + 1 + kSpacing), free.bottomRight()), false},
        {QRect(free.topLeft(), QPoint(free.right(), main.top() - 1 - kSpacing)), false},
    };
    const Side* best = nullptr;
    double bestScale = 0.0;
    for (const Side& side : sides) {
        const QSize inner = side.Room.size() - frameSize;
        if (inner.width() <= 0 || inner.height() <= 0) continue;
        const double scale =
            std::min({1.0, double(inner.width()) / picture.width(), double(inner.height()) / picture.height()});
        if (scale > bestScale + 1e-9) {
            best = &side;
            bestScale = scale;
        }
        if (scale >= 1.0) break;
    }
    QSize size = best ? picture * bestScale : picture.scaled(free.size() - frameSize, Qt::KeepAspectRatio);
    size = size.expandedTo(minimumSize());
    resize(size);
    if (!best) return move(free.topLeft());

    // Level with the main window's top (or left edge), within the side.
    const QRect room = best->Room;
    const QSize outer = size + frameSize;
    int x = 0, y = 0;
    if (best->Horizontal) {
        x = room.left() < main.left() ? room.right() + 1 - outer.width() : room.left();
        y = std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    } else {
        x = std::clamp(main.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
        y = room.top() < main.top() ? room.bottom() + 1 - outer.height() : room.top();
    }
    move(x, y);
}

void TClockTreeForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (PictureValid()) {
        // Scaled to the window, its proportions kept, in the middle.
        const QSize drawn = Renderer->defaultSize().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        Renderer->render(&painter, target);
        return;
    }
    painter.setPen(kInk);
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, NoteText);
}

void TClockTreeForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        emit CloseRequested();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        emit CopyRequested();
        return;
    }
    if (e->key() == Qt::Key_P && e->modifiers() == Qt::ControlModifier) {
        emit ReportRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TClockTreeForm::closeEvent(QCloseEvent* e) {
    // The frame's close button: closed as Escape closes it, so that app/
    // knows and the picks stop redrawing it.
    QWidget::closeEvent(e);
    emit CloseRequested();
}

}  // namespace lokra::ui
