#include "tests/ui/desktop_user.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Xlib last: its macros (None, KeyPress, Bool, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lokra::ui::test {

struct DesktopUser::Connection {
    Display* Server = nullptr;
};

DesktopUser::DesktopUser() : X(std::make_unique<Connection>()) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    X->Server = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (X->Server && !XTestQueryExtension(X->Server, &event, &error, &major, &minor)) {
        XCloseDisplay(X->Server);
        X->Server = nullptr;
    }
}

DesktopUser::~DesktopUser() {
    if (X->Server) XCloseDisplay(X->Server);
}

bool DesktopUser::Available() const { return X->Server != nullptr; }

void DesktopUser::Flush() {
    // Once the server has taken the events, they are on their way to the
    // program, which reads them in its own time.
    if (X->Server) XSync(X->Server, False);
}

void DesktopUser::MoveTo(const QWidget& widget) { MoveTo(widget, widget.rect().center()); }

void DesktopUser::MoveTo(const QWidget& widget, QPoint at) {
    if (!X->Server) return;
    // Qt's coordinates are the screen's device pixels divided by its scale
    // (QT_SCALE_FACTOR); the one screen starts at 0,0.
    const QScreen* screen = widget.screen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    const QPointF device = QPointF(widget.mapToGlobal(at)) * scale;
    XTestFakeMotionEvent(X->Server, -1, qRound(device.x()), qRound(device.y()), CurrentTime);
    Flush();
}

void DesktopUser::Press() {
    if (!X->Server) return;
    XTestFakeButtonEvent(X->Server, 1, True, CurrentTime);
    Flush();
}

void DesktopUser::Release() {
    if (!X->Server) return;
    XTestFakeButtonEvent(X->Server, 1, False, CurrentTime);
    Flush();
}

void DesktopUser::Click(const QWidget& widget) {
    MoveTo(widget);
    Press();
    Release();
}

void DesktopUser::Key(const char* name, bool control) {
    if (!X->Server) return;
    const KeyCode key = XKeysymToKeycode(X->Server, XStringToKeysym(name));
    const KeyCode ctrl = XKeysymToKeycode(X->Server, XStringToKeysym("Control_L"));
    if (key == 0) qFatal("no key for the keysym %s on this X server", name);
    if (control) XTestFakeKeyEvent(X->Server, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(X->Server, key, True, CurrentTime);
    XTestFakeKeyEvent(X->Server, key, False, CurrentTime);
    if (control) XTestFakeKeyEvent(X->Server, ctrl, False, CurrentTime);
    Flush();
}

void DesktopUser::Type(const QString& text) {
    for (const QChar c : text) {
        const QByteArray name = c == u'.'   ? QByteArray("period")
                                : c == u',' ? QByteArray("comma")
                                : c == u'/' ? QByteArray("slash")
                                : c == u'-' ? QByteArray("minus")
                                : c == u' ' ? QByteArray("space")
                                            : QString(c).toLatin1();
        Key(name.constData());
    }
}

UserScript& UserScript::Then(QString what, std::function<bool()> ready, std::function<void()> act) {
    Steps.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
}

UserScript& UserScript::ThenSteady(QString what, std::function<bool()> ready, std::function<void()> act, int ms) {
    Then(what, ready);
    Pause(ms);
    return Then(what + QStringLiteral(", still"), std::move(ready), std::move(act));
}

UserScript& UserScript::Pause(int ms) {
    return Then(QStringLiteral("a pause of %1 ms").arg(ms), [this, ms] { return SinceLastStep.elapsed() >= ms; });
}

bool UserScript::Run(int stepTimeoutMs) {
    StepTimeoutMs = stepTimeoutMs;
    Next = 0;
    Finished = false;
    FailureText.clear();
    SinceLastStep.start();
    Timer.setInterval(10);
    connect(&Timer, &QTimer::timeout, this, &UserScript::Tick, Qt::UniqueConnection);
    Timer.start();
    // Whatever a step opens runs its own loop inside this one; the timer
    // ticks there too. A step that never gets ready closes what is open.
    const bool done = QTest::qWaitFor([this] { return Finished; }, int(Steps.size() + 1) * stepTimeoutMs);
    Timer.stop();
    if (!done) Abandon(QStringLiteral("the script did not end"));
    return FailureText.isEmpty();
}

void UserScript::Tick() {
    if (Finished) return;
    if (Next == Steps.size()) {
        Finished = true;
        Timer.stop();
        return;
    }
    Step& step = Steps[Next];
    if (step.Ready()) {
        ++Next;
        SinceLastStep.start();
        if (step.Act) step.Act();
        return;
    }
    if (SinceLastStep.elapsed() > StepTimeoutMs) Abandon(QStringLiteral("waited in vain for ") + step.What);
}

void UserScript::Abandon(const QString& why) {
    FailureText = why;
    if (Describe) FailureText += QStringLiteral(" (") + Describe() + QStringLiteral(")");
    Finished = true;
    Timer.stop();
    // Every modal loop left open ends, innermost first, so that Run returns.
    for (int i = 0; i < 20; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
        else modal->close();
    }
}

}  // namespace lokra::ui::test
