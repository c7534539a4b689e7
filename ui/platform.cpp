#include "ui/platform.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace lokra::ui {

namespace {

PlatformHooks& Hooks() {
    static PlatformHooks hooks;
    return hooks;
}

// Qt places a parentless dialog by a guess at the frame that takes 10 and
// 40 pixels off the centre whenever no frame is known (no window manager,
// nothing shown yet), and the whole frame rather than half of it otherwise.
// This box puts the centre of its frame on the centre of the screen, also
// under X11, where the frame is known only after the box is shown (placed by
// the client area, the box sat a title bar's height above the centre).
class CentredBox : public QMessageBox {
public:
    CentredBox(QMessageBox::Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text, QMessageBox::Ok) {
        FrameWatch.setInterval(kFrameWatchMs);
        connect(&FrameWatch, &QTimer::timeout, this, &CentredBox::CheckFrame);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // gives the box its final size
        Size = size();                  // kept: the window system may report another on the way
        // Under X11 the box's own frame is known only once the window manager
        // has framed it, after this; until then that of a window already
        // shown is the best guess, since the same window manager draws both,
        // and the box is placed again should its own frame differ.
        QMargins frame = OwnFrame();
        if (frame.isNull()) {
            for (const QWindow* shown : QGuiApplication::topLevelWindows())
                if (shown != windowHandle() && shown->isVisible() && !FrameOf(shown).isNull()) {
                    frame = FrameOf(shown);
                    break;
                }
            Checks = 0;
            PlacedBy = QMargins();
            FrameWatch.start();
        }
        Place(frame);
    }

    void hideEvent(QHideEvent* event) override {
        FrameWatch.stop();
        QMessageBox::hideEvent(event);
    }

private:
    // How often, and how long, the frame is looked for: the window manager
    // frames a box within milliseconds; without one it never does.
    static constexpr int kFrameWatchMs = 10;
    static constexpr int kFrameChecks = 300;
    static constexpr int kSettleChecks = 30;

    // A window's frame once its window manager has framed it; none before.
    // (Under X11, Qt works the frame out from the window tree until the
    // window manager has told it, which in the middle of the framing can
    // give negative sides.)
    static QMargins FrameOf(const QWindow* window) {
        const QMargins frame = window ? window->frameMargins() : QMargins();
        const bool framed = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
        return framed ? frame : QMargins();
    }
    QMargins OwnFrame() const { return FrameOf(windowHandle()); }

    // The box is placed again whenever its frame turns out other than it
    // was placed by; for a moment after the first, since Qt may report a
    // frame half made while the window manager is still at it.
    void CheckFrame() {
        ++Checks;
        const QMargins frame = OwnFrame();
        if (!frame.isNull() && frame != PlacedBy) {
            Place(frame);
            PlacedBy = frame;
            Settling = 0;
        }
        if (PlacedBy.isNull() ? Checks >= kFrameChecks : ++Settling >= kSettleChecks) FrameWatch.stop();
    }

    // Puts the client area where a frame of `frame` around it is centred.
    // (The client area, not the frame: move() would place the frame only
    // where Qt knows the frame already, and the client area elsewhere, a
    // title bar too high.)
    void Place(const QMargins& frame) {
        const QRect screen = (windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                         : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        const QSize outer = Size.grownBy(frame);
        const QPoint frameTopLeft = screen.center() - QPoint(outer.width() / 2, outer.height() / 2);
        setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), Size));
    }

    QSize Size;
    QTimer FrameWatch;
    QMargins PlacedBy;  // the box's own frame it was last placed by
    int Checks = 0;
    int Settling = 0;
};

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    CentredBox box(icon, QString::fromUtf8(kAppTitle), text);
    // Plain text keeps the leading blanks of the About box and never reads
    // a '<' in a pasted text as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void SetPlatformHooks(PlatformHooks hooks) { Hooks() = std::move(hooks); }

void ShowNote(const QString& text) {
    if (Hooks().Note) return Hooks().Note(text);
    ShowBox(QMessageBox::NoIcon, text);
}

void ShowError(const QString& message) {
    if (Hooks().Error) return Hooks().Error(message);
    ShowBox(QMessageBox::Critical, message);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    if (Hooks().SaveFileName) return Hooks().SaveFileName(suggested);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::currentPath();
    return QFileDialog::getSaveFileName(parent, caption, QDir(folder).filePath(suggested), filter);
}

void ShowException(const std::exception& error) {
    // The messages carry the user's own text, which Qt hands over as UTF-8.
    ShowError(QString::fromUtf8(error.what()));
}

}  // namespace lokra::ui
