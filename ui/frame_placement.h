#pragma once
// Placing a window by its outer frame, title bar included. Under X11 the
// window manager frames a window only once it is shown, and Qt learns the
// frame only then: until that moment the frame of a window already shown
// stands in (the same window manager draws both), and the window is placed
// again should its own frame turn out otherwise.
//
// The window manager may also put a window that was placed while it framed
// it where it was asked to be before: it is put back, a few times at most.
//
// The window is placed by its client area, never by Qt's move(): move()
// places the frame only where Qt knows the frame already, and the client area
// otherwise, a title bar away from where it was meant to be.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>

class QWidget;
class QWindow;

namespace lokra::ui {

// The frame around a window once its window manager has framed it; none
// before, and none while it is being framed (Qt then works the frame out from
// the window tree, which can give negative sides).
QMargins FrameOf(const QWindow* window);

// A member of the window it places.
class FramePlacement : public QObject {
public:
    // Where the window's client area goes when its frame has these margins.
    using ClientArea = std::function<QRect(const QMargins& frame)>;
    FramePlacement(QWidget& window, ClientArea clientArea);

    // Called from the window's showEvent, once its size is known: places it
    // by the best frame known now, and again once its own is known.
    void Place();
    // Called from its hideEvent.
    void Stop();

private:
    void Apply(const QMargins& frame);
    void CheckFrame();

    QWidget& Window;
    ClientArea Area;
    QTimer Watch;
    QMargins PlacedBy;  // the window's own frame it was last placed by
    QRect Placed;       // the client area it was last given
    int Checks = 0;
    int Settling = 0;
    int Corrections = 0;
};

}  // namespace lokra::ui
