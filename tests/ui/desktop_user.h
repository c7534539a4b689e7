#pragma once
// A user at a real desktop: the mouse and the keyboard driven through the X
// server (its XTEST extension), so that every press reaches the program the
// way a user's does, through the server, the window manager's focus and Qt's
// own event queue, with the program's modal boxes really modal. And a script
// of such actions, each taken once the windows show what it waits for, which
// goes on inside whatever modal loop the program has entered meanwhile.
//
// For the tests run on a virtual X screen under a window manager
// (with_x_server.sh); elsewhere Available() is false.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace lokra::ui::test {

class DesktopUser {
public:
    // Connects to the display the program shows its windows on ($DISPLAY).
    DesktopUser();
    ~DesktopUser();
    DesktopUser(const DesktopUser&) = delete;
    DesktopUser& operator=(const DesktopUser&) = delete;

    // Whether there is an X server with XTEST to drive.
    bool Available() const;

    // The pointer onto a point of a widget (its centre by default), in the
    // widget's own coordinates; the screen's scale is taken into account.
    void MoveTo(const QWidget& widget);
    void MoveTo(const QWidget& widget, QPoint at);
    // The left button.
    void Press();
    void Release();
    void Click(const QWidget& widget);
    // A key by its X name ("Return", "Escape", "Tab", "t"), with Control held
    // down when `control` is set.
    void Key(const char* name, bool control = false);
    // Digits, lower-case letters, '.', ',', '/', '-' and ' ', one key each.
    void Type(const QString& text);

private:
    void Flush();
    struct Connection;
    std::unique_ptr<Connection> X;
};

// Steps of a user's session, run from a timer, one at a time: each waits
// until `ready` holds, then acts. A step that does not become ready in time
// ends the script as failed, after closing every modal box and dialog left
// open, so that the test fails instead of hanging.
class UserScript : public QObject {
public:
    // `what` names the step in the failure message; `act` may be empty.
    UserScript& Then(QString what, std::function<bool()> ready, std::function<void()> act = {});
    // The same once `ready` has held for `ms` as well: a window just shown,
    // framed or focused may still be moved or get the focus back, as a
    // user's eye waits for it to settle.
    UserScript& ThenSteady(QString what, std::function<bool()> ready, std::function<void()> act = {}, int ms = 250);
    // A pause that lets the program and the window manager catch up.
    UserScript& Pause(int ms);
    // Runs the steps; true when all were taken. Failure() then says which
    // one was not, and what `describe` (if set) saw at that moment.
    bool Run(int stepTimeoutMs = 10000);
    QString Failure() const { return FailureText; }
    std::function<QString()> Describe;

private:
    struct Step {
        QString What;
        std::function<bool()> Ready;
        std::function<void()> Act;
    };
    void Tick();
    void Abandon(const QString& why);

    std::vector<Step> Steps;
    std::size_t Next = 0;
    int StepTimeoutMs = 0;
    bool Finished = false;
    QString FailureText;
    QElapsedTimer SinceLastStep;
    QTimer Timer;
};

}  // namespace lokra::ui::test
