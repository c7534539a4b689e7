#pragma once
// What the window tests share: a recorder in place of the message boxes, a
// fresh state and working directory per case, and picks made the way a user
// makes them.

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "tests/support/test_files.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"
#include "ui/platform.h"

namespace lokra::ui::test {

// One box that a handler showed, with what the window looked like then.
struct Shown {
    enum Kind { Note, Error } What;
    QString Text;
    QStringList Window;  // whatever the test's snapshot function returned
};

// Records every note and error box instead of showing it; never blocks.
class BoxRecorder {
public:
    explicit BoxRecorder(std::function<QStringList()> snapshot = {}) : Snapshot(std::move(snapshot)) {
        SetPlatformHooks({[this](const QString& text) { Add(Shown::Note, text); },
                          [this](const QString& text) { Add(Shown::Error, text); },
                          [this](const QString& suggested) {
                              Suggested << suggested;
                              return SaveAs;
                          },
                          [this] { return OpenAs; }});
    }
    ~BoxRecorder() { SetPlatformHooks({}); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QStringList Texts(Shown::Kind kind) const {
        QStringList texts;
        for (const Shown& s : Boxes)
            if (s.What == kind) texts << s.Text;
        return texts;
    }
    QStringList Notes() const { return Texts(Shown::Note); }
    QStringList Errors() const { return Texts(Shown::Error); }

    std::vector<Shown> Boxes;
    // The save dialog: the names it suggested, and the file the user
    // "chooses" in it (empty: cancelled).
    QStringList Suggested;
    QString SaveAs;
    // The open dialog: the file the user "chooses" in it (empty: cancelled).
    QString OpenAs;
    // Runs while a box is "open", as a user's action would in a nested loop.
    std::function<void()> WhileOpen;

private:
    void Add(Shown::Kind kind, const QString& text) {
        Boxes.push_back({kind, text, Snapshot ? Snapshot() : QStringList()});
        if (WhileOpen) WhileOpen();
    }
    std::function<QStringList()> Snapshot;
};

// The user oscillator file is resolved against the working directory: each
// case gets a directory of its own.
class WorkingDirectory {
public:
    WorkingDirectory() : Previous(QDir::currentPath()) {
        if (!Dir.isValid() || !QDir::setCurrent(Dir.path())) qFatal("no temporary working directory");
    }
    ~WorkingDirectory() { QDir::setCurrent(Previous); }
    QString File(const QString& name) const { return Dir.filePath(name); }
    QByteArray Bytes(const QString& name) const {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString& name) const { return QFile::exists(File(name)); }

private:
    QTemporaryDir Dir;
    QString Previous;
};

// The base of every window test class. Window tests run headless: on the
// offscreen platform unless the caller chose another, so that a test binary
// also runs alone outside ctest. QTEST_MAIN calls initMain just before it
// makes the application: the last moment to choose the platform.
//
// It also holds a case's world: a working directory of its own, the box
// recorder, the state, the main window and, where the case wants it, the
// add-oscillator dialog. Declared so that, even without EndCase, they go in
// EndCase's order.
class WindowTest : public QObject {
public:
    static void initMain() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }

protected:
    enum WithDialog : bool { NoDialog = false, AddDialog = true };

    // A fresh directory, then the recorder: whatever the window loads or
    // shows from here on belongs to this case.
    void BeginCase(std::function<QStringList()> snapshot = {}) {
        Dir = std::make_unique<WorkingDirectory>();
        Boxes = std::make_unique<BoxRecorder>(std::move(snapshot));
    }

    // Starts the program afresh in the same directory, as a restart does: a
    // new state read and written with `separator`, a new window on it (which
    // loads the user oscillator file), and the dialog wired to it if asked.
    void MakeWindow(char separator = '.', WithDialog dialog = NoDialog) {
        Dialog.reset();
        Form.reset();
        State = std::make_unique<app::AppState>();
        State->DecimalSeparator = separator;
        Form = std::make_unique<TMainForm>(*State);
        if (dialog) {
            Dialog = std::make_unique<TNewOscForm>(*State, *Form);
            Form->SetNewOscForm(Dialog.get());
        }
    }

    void ShowWindow() {
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    // The windows before the state they point into; the recorder stays until
    // no window is left to show a box.
    void EndCase() {
        Dialog.reset();
        Form.reset();
        Boxes.reset();
        State.reset();
        Dir.reset();
    }

    std::unique_ptr<WorkingDirectory> Dir;
    std::unique_ptr<app::AppState> State;
    std::unique_ptr<BoxRecorder> Boxes;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TNewOscForm> Dialog;
};

inline QStringList Entries(const QComboBox& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
    return entries;
}

// Picks entry `index` as a keyboard user does: open the list, move to the
// entry, press Enter. The combo reports it through its activated signal.
inline void Pick(QComboBox& list, int index) {
    list.showPopup();
    QAbstractItemView* view = list.view();
    view->setCurrentIndex(list.model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

inline bool PickText(QComboBox& list, const QString& text) {
    const int index = list.findText(text);
    if (index < 0) return false;
    Pick(list, index);
    return list.currentIndex() == index;
}

// A desktop theme of light texts on dark faces.
inline QPalette DarkTheme() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(49, 54, 59));
    p.setColor(QPalette::WindowText, QColor(239, 240, 241));
    p.setColor(QPalette::Base, QColor(35, 38, 41));
    p.setColor(QPalette::AlternateBase, QColor(49, 54, 59));
    p.setColor(QPalette::Text, QColor(239, 240, 241));
    p.setColor(QPalette::Button, QColor(49, 54, 59));
    p.setColor(QPalette::ButtonText, QColor(239, 240, 241));
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    p.setColor(QPalette::Light, QColor(70, 77, 84));
    p.setColor(QPalette::Midlight, QColor(60, 66, 72));
    p.setColor(QPalette::Mid, QColor(40, 44, 48));
    p.setColor(QPalette::Dark, QColor(30, 33, 36));
    p.setColor(QPalette::Shadow, QColor(20, 22, 24));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 113, 115));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 113, 115));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 113, 115));
    return p;
}

// The offscreen platform warns about every window operation it leaves out
// (raise, keyboard grab, ...) each time a list opens; those say nothing about
// the program. Everything else still reaches the test log.
inline void QuietOffscreenWarnings() {
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support"))) return;
        if (next) next(type, context, message);
    });
}

// The user oscillator file's bytes as Qt holds them; the conversion itself
// is tests/support/test_files.h's.
inline QByteArray FloatBytes(float value) {
    const ::lokra::test::Bytes bytes = ::lokra::test::ValueBytes({value});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline std::vector<float> ValuesOf(const QByteArray& bytes) {
    return ::lokra::test::ValuesOf(::lokra::test::Bytes(bytes.begin(), bytes.end()));
}

}  // namespace lokra::ui::test
