#include "ui/frame_placement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace lokra::ui {

namespace {

// How often, and how long, the frame is looked for: the window manager
// frames a window within milliseconds; without one it never does. Once
// found, it is watched a moment longer, since Qt may report a frame half
// made while the window manager is still at it, and the window manager may
// still put the window where it was before it was framed.
constexpr int kWatchMs = 10;
constexpr int kFrameChecks = 300;
constexpr int kSettleChecks = 30;
// How often the window is put back where it belongs, when the window
// manager has put it elsewhere meanwhile; after that it is left where it is
// (a user who drags it at once, or a window manager with rules of its own).
constexpr int kCorrections = 3;

}  // namespace

QMargins FrameOf(const QWindow* window) {
    const QMargins frame = window ? window->frameMargins() : QMargins();
    const bool framed = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return framed ? frame : QMargins();
}

FramePlacement::FramePlacement(QWidget& window, ClientArea clientArea) : Window(window), Area(std::move(clientArea)) {
    Watch.setInterval(kWatchMs);
    connect(&Watch, &QTimer::timeout, this, &FramePlacement::CheckFrame);
}

void FramePlacement::Place() {
    // The window's own frame may be known from an earlier showing, when it
    // may have been another (maximised, say): a guess like another window's,
    // until the window manager frames it anew.
    QMargins frame = FrameOf(Window.windowHandle());
    if (frame.isNull()) {
        for (const QWindow* shown : QGuiApplication::topLevelWindows())
            if (shown != Window.windowHandle() && shown->isVisible() && !FrameOf(shown).isNull()) {
                frame = FrameOf(shown);
                break;
            }
    }
    Checks = 0;
    Settling = 0;
    Corrections = 0;
    PlacedBy = QMargins();
    Watch.start();
    Apply(frame);
}

void FramePlacement::Stop() { Watch.stop(); }

void FramePlacement::Apply(const QMargins& frame) {
    Placed = Area(frame);
    Window.setGeometry(Placed);
}

void FramePlacement::CheckFrame() {
    // Maximised, minimised or full screen meanwhile: the user's to place.
    if (Window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        Watch.stop();
        return;
    }
    ++Checks;
    const QMargins frame = FrameOf(Window.windowHandle());
    if (!frame.isNull() && frame != PlacedBy) {
        Apply(frame);
        PlacedBy = frame;
        Settling = 0;
    } else if (!PlacedBy.isNull() && Window.geometry() != Placed && Corrections < kCorrections) {
        // Placed while the window manager was still framing it, the window
        // can end up where it was asked to be before: put back.
        ++Corrections;
        Apply(PlacedBy);
    }
    if (PlacedBy.isNull() ? Checks >= kFrameChecks : ++Settling >= kSettleChecks) Watch.stop();
}

}  // namespace lokra::ui
