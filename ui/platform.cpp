#include "ui/platform.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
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
// This box puts the centre of its frame on the centre of the screen.
class CentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // gives the box its final size
        // The box's own frame is known only once it is mapped; until then
        // that of a window already shown is the best guess, since the same
        // window manager draws both.
        QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        for (const QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (!frame.isNull()) break;
            if (shown != windowHandle() && shown->isVisible()) frame = shown->frameMargins();
        }
        const QSize outer = size().grownBy(frame);
        const QRect screen = (windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                         : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        // move() places a window's frame, not its client area.
        move(screen.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
};

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    CentredBox box(icon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok);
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

void ShowException(const std::exception& error) {
    // The messages carry the user's own text, which Qt hands over as UTF-8.
    ShowError(QString::fromUtf8(error.what()));
}

}  // namespace lokra::ui
