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
// made while the window manager is still at it.
constexpr int kWatchMs = 10;
constexpr int kFrameChecks = 300;
constexpr int kSettleChecks = 30;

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
    QMargins frame = FrameOf(Window.windowHandle());
    if (frame.isNull()) {
        for (const QWindow* shown : QGuiApplication::topLevelWindows())
            if (shown != Window.windowHandle() && shown->isVisible() && !FrameOf(shown).isNull()) {
                frame = FrameOf(shown);
                break;
            }
        Checks = 0;
        PlacedBy = QMargins();
        Watch.start();
    }
    Apply(frame);
}

void FramePlacement::Stop() { Watch.stop(); }

void FramePlacement::Apply(const QMargins& frame) { Window.setGeometry(Area(frame)); }

void FramePlacement::CheckFrame() {
    ++Checks;
    const QMargins frame = FrameOf(Window.windowHandle());
    if (!frame.isNull() && frame != PlacedBy) {
        Apply(frame);
        PlacedBy = frame;
        Settling = 0;
    }
    if (PlacedBy.isNull() ? Checks >= kFrameChecks : ++Settling >= kSettleChecks) Watch.stop();
}

}  // namespace lokra::ui
