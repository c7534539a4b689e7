#include "ui/clock_tree_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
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

// What the window needs of the picture: its one-line summary, its <title>,
// for a screen reader, and the size of its text (the root's font-size).
struct PictureFacts {
    QString Title;
    qreal TextPixels = 0;
};

PictureFacts FactsOf(const QByteArray& svg) {
    PictureFacts facts;
    QXmlStreamReader xml(svg);
    if (xml.readNextStartElement()) facts.TextPixels = xml.attributes().value(QLatin1String("font-size")).toDouble();
    while (!xml.atEnd() && facts.Title.isEmpty()) {
        if (xml.readNextStartElement() && xml.name() == QLatin1String("title")) facts.Title = xml.readElementText();
    }
    return facts;
}

}  // namespace

// The picture at the size the window gives it, or the note in its place.
class ClockTreePicture : public QWidget {
public:
    ClockTreePicture(const QSvgRenderer& renderer, QWidget* parent) : QWidget(parent), Renderer(renderer) {}
    bool Drawn = false;  // a picture, not the note
    QString Note;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (Drawn) {
            painter.setRenderHint(QPainter::Antialiasing);
            const_cast<QSvgRenderer&>(Renderer).render(&painter, QRectF(rect()));
            return;
        }
        painter.setPen(kInk);
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, Note);
    }

private:
    const QSvgRenderer& Renderer;
};

TClockTreeForm::TClockTreeForm(QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      MainWindow(mainWindow),
      Renderer(new QSvgRenderer(this)),
      Placement(*this, [this](const QMargins& frame) { return PlaceBesideMainWindow(frame); }) {
    setObjectName(QStringLiteral("ClockTreeForm"));
    setWindowTitle(QString::fromUtf8(app::kClockTreeTitle));
    setFont(UiFont());
    // Shown, it leaves the focus in the main window, where the picks are made.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The paper behind the picture, with scroll bars in the window's light
    // colours, under any desktop theme.
    SetWindowColour(*this, kPaper);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, kInk);
    colours.setColor(QPalette::Base, kPaper);
    setPalette(colours);
    setMinimumSize(160, 60);

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("ClockTreeScroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setAlignment(Qt::AlignCenter);
    Scroll->setFocusPolicy(Qt::NoFocus);
    Scroll->setBackgroundRole(QPalette::Window);
    Picture = new ClockTreePicture(*Renderer, Scroll);
    Picture->setObjectName(QStringLiteral("ClockTreePicture"));
    Scroll->setWidget(Picture);
    UseWindowStyle(*this);
}

TClockTreeForm::~TClockTreeForm() = default;

void TClockTreeForm::ShowContent(const QByteArray& svg, const QString& text) {
    SvgBytes = svg;
    NoteText = svg.isEmpty() ? text : QString();
    Renderer->load(SvgBytes);
    const PictureFacts facts = FactsOf(svg);
    TextPixels = facts.TextPixels;
    setAccessibleDescription(svg.isEmpty() ? text : facts.Title);
    Picture->Drawn = PictureValid();
    Picture->Note = NoteText;
    FitPicture();
    Picture->update();
}

bool TClockTreeForm::PictureValid() const { return !SvgBytes.isEmpty() && Renderer->isValid(); }

QSize TClockTreeForm::PictureSize() const { return PictureValid() ? Renderer->defaultSize() : kOpeningSize; }

qreal TClockTreeForm::PictureTextPixels() const { return PictureValid() ? TextPixels * Scale : 0; }

QRect TClockTreeForm::PictureArea() const { return QRect(Picture->mapTo(this, QPoint(0, 0)), Picture->size()); }

qreal TClockTreeForm::MinimumScale() const {
    // The window's own text size over the picture's; the picture is never
    // drawn larger than its own size to fit, only to fill an enlarged window.
    if (TextPixels <= 0) return 1.0;
    return std::min(1.0, QFontInfo(font()).pixelSize() / TextPixels);
}

void TClockTreeForm::FitPicture() {
    // The room without scroll bars decides the scale, so that scroll bars
    // coming or going cannot change it back and forth.
    const QSize room = Scroll->maximumViewportSize();
    if (!PictureValid()) {
        Scale = 1;
        Picture->resize(room);
        return;
    }
    const QSizeF picture = PictureSize();
    const qreal fit = std::min(room.width() / picture.width(), room.height() / picture.height());
    Scale = std::max(fit, MinimumScale());
    Picture->resize((picture * Scale).toSize());
}

void TClockTreeForm::Open() {
    if (!isVisible()) {
        // Each opening is beside the main window: maximised or full screen
        // by the user last time, it would open so again, over the main window.
        setWindowState(Qt::WindowNoState);
        show();  // placed as it is shown (showEvent)
    } else if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
}

void TClockTreeForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Placed at each opening, not when the window system shows it again
    // (after a minimise, say): the user may have moved it meanwhile.
    if (!e->spontaneous()) Placement.Place();
}

void TClockTreeForm::hideEvent(QHideEvent* e) {
    Placement.Stop();
    QWidget::hideEvent(e);
}

void TClockTreeForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Scroll->setGeometry(rect());
    FitPicture();
}

QRect TClockTreeForm::PlaceBesideMainWindow(const QMargins& frame) const {
    // Right of the main window, else left of it, else below, else above: the
    // first side with room for the picture at its own size. Where none has,
    // the side that shows the most of the picture, shrunk at most to the
    // size at which its text is the window's, and scrolled beyond: it never
    // covers the controls the picks are made with, and its text stays
    // readable (the user may enlarge it; it scales).
    const QScreen* screen = MainWindow.screen() ? MainWindow.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QRect main = MainWindow.frameGeometry();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSizeF picture = PictureSize();
    const qreal smallest = MinimumScale();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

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
    qreal bestSeen = 0, bestScale = 0;
    QSize bestSize;
    for (const Side& side : sides) {
        const QSize inner = side.Room.size() - frameSize;
        if (inner.width() < minimumWidth() || inner.height() < minimumHeight()) continue;
        const qreal fit = std::min(inner.width() / picture.width(), inner.height() / picture.height());
        const qreal scale = std::clamp(fit, smallest, 1.0);
        const QSizeF drawn = picture * scale;
        const qreal seen = std::min(1.0, inner.width() / drawn.width()) * std::min(1.0, inner.height() / drawn.height());
        if (seen > bestSeen + 1e-9 || (seen > bestSeen - 1e-9 && scale > bestScale + 1e-9)) {
            best = &side;
            bestSeen = seen;
            bestScale = scale;
            // A scroll bar across one side takes room from the other.
            const bool scrollsAcross = drawn.width() > inner.width(), scrollsDown = drawn.height() > inner.height();
            bestSize = QSize(std::min(inner.width(), qCeil(drawn.width()) + (scrollsDown ? scrollBar : 0)),
                             std::min(inner.height(), qCeil(drawn.height()) + (scrollsAcross ? scrollBar : 0)));
        }
        if (seen >= 1.0 && scale >= 1.0) break;
    }
    if (!best) {
        // No side has room: the screen's top left corner, the picture as
        // large as it is readable.
        const QSize size = (picture * smallest).toSize().boundedTo(free.size() - frameSize).expandedTo(minimumSize());
        return QRect(free.topLeft() + QPoint(frame.left(), frame.top()), size);
    }

    // Level with the main window's top (or left edge), within the side.
    const QRect room = best->Room;
    const QSize outer = bestSize + frameSize;
    int x = 0, y = 0;
    if (best->Horizontal) {
        x = room.left() < main.left() ? room.right() + 1 - outer.width() : room.left();
        y = std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    } else {
        x = std::clamp(main.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
        y = room.top() < main.top() ? room.bottom() + 1 - outer.height() : room.top();
    }
    return QRect(QPoint(x, y) + QPoint(frame.left(), frame.top()), bestSize);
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
