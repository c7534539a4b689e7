#include "ui/clock_tree_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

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
constexpr QSize kOpeningSize(900, 240);
// Between the main window's frame and this one's.
constexpr int kSpacing = 8;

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
    setAccessibleDescription(svg.isEmpty() ? text : QString());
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
    // The picture's own size, made smaller to fit the screen (never
    // stretched beyond it, so its texts stay as drawn).
    const QScreen* screen = MainWindow.screen() ? MainWindow.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QSize size = PictureSize();
    const QSize room(std::max(160, free.width() - 2 * kSpacing), std::max(60, free.height() / 2));
    if (size.width() > room.width() || size.height() > room.height()) size = size.scaled(room, Qt::KeepAspectRatio);
    resize(size);

    // Right of the main window if it fits, else left of it, else as far
    // right as the screen allows; level with its top.
    const QRect main = MainWindow.frameGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int outerWidth = size.width() + frame.left() + frame.right();
    int x = main.right() + 1 + kSpacing;
    if (x + outerWidth > free.right() + 1) x = main.left() - kSpacing - outerWidth;
    if (x < free.left()) x = free.right() + 1 - outerWidth;
    x = std::max(x, free.left());
    const int y = std::clamp(main.top(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height()));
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
    QWidget::keyPressEvent(e);
}

void TClockTreeForm::closeEvent(QCloseEvent* e) {
    // The frame's close button: closed as Escape closes it, so that app/
    // knows and the picks stop redrawing it.
    QWidget::closeEvent(e);
    emit CloseRequested();
}

}  // namespace lokra::ui
