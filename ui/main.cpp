// Lokra Calc's window: the application, its main window and the
// add-oscillator dialog.

#include <QApplication>

#ifndef _WIN32
#include <signal.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exports/build_export.h"

#include "ui/app_state.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"
#include "ui/pictures.h"
#include "ui/platform.h"

namespace {

constexpr const char* kHelpText =
    "Usage: lokracalc [--help | --version] [Qt options]\n"
    "The PLL register calculator window for the Corvane and Halden microcontroller\n"
    "families: pick a family, an oscillator and a bus frequency, and read off the\n"
    "SYNR, REFDV and POSTDIV bytes, the VCO and REFCLK frequencies, the lock time\n"
    "and FDIV. lokracalc-cli is the same engine on the command line.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "The options of every Qt program are taken too, such as -platform NAME,\n"
    "-style NAME and, on X11, -display DISPLAY. See lokracalc(1).\n";

// A write into a pipe whose reader has gone (--help into `| head -c0`, a
// warning of Qt's into `2>&1 | head -n 1` or a closed terminal) is a failed
// write like any other, never an end of the window by SIGPIPE without a
// word. A handler that does nothing, not an ignored signal, so that no
// program started from here inherits the ignoring.
void KeepBrokenPipesFromEndingUs() {
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = [](int) {};
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
#endif
}

// --help and --version are answered before Qt is started, so they print
// and exit without a window and without a display, as desktop programs do.
// A text that could not be written is a message and exit 2.
std::optional<int> AnswerInfoOption(int argc, char* argv[]) {
    std::string text;
    for (int i = 1; i < argc && text.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") text = kHelpText;
        if (arg == "--version") text = std::string("lokracalc ") + lokra::ProgramVersion() + "\n";
    }
    if (text.empty()) return std::nullopt;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        const int error = errno;
        std::fprintf(stderr, "lokracalc: cannot write the output: %s\n", std::strerror(error));
        return 2;
    }
    return 0;
}

// Qt ends a program whose window system does not start (no display, a
// display that cannot be reached, a platform plugin that will not load) with
// its own advice to reinstall and an abort, exit 134. While the application
// starts, Qt's messages are held back; should the start fail, the program
// says so in its own words, with Qt's reasons, and exits 1. Once started,
// what was held goes to standard error as Qt would have written it.
class StartGuard {
public:
    StartGuard(int argc, char* argv[]) : Previous(qInstallMessageHandler(&StartGuard::Hold)) {
        // No display named anywhere: the one failure a user can mend with
        // a sentence of advice.
        bool named = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                     !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            named = named || arg == "-display" || arg == "-platform" || arg == "--display" || arg == "--platform";
        }
        NoDisplayNamed() = !named;
    }
    // The application has started.
    void Started() {
        qInstallMessageHandler(Previous);
        for (const Message& m : Held()) std::fprintf(stderr, "%s\n", m.Formatted.c_str());
        Held().clear();
    }

private:
    struct Message {
        std::string Formatted;  // as Qt writes it
        std::string Text;
    };
    static std::vector<Message>& Held() {
        static std::vector<Message> held;
        return held;
    }
    static bool& NoDisplayNamed() {
        static bool none = false;
        return none;
    }

    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtFatalMsg) {
            Held().push_back({qFormatLogMessage(type, context, message).toStdString(), message.trimmed().toStdString()});
            return;
        }
        if (NoDisplayNamed()) {
            std::fputs(
                "lokracalc: cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY are empty)\n"
                "lokracalc: start it on a desktop, or on a virtual display: xvfb-run -a lokracalc\n",
                stderr);
        } else {
            std::fputs("lokracalc: cannot open the window: Qt's window system did not start\n", stderr);
            for (const Message& reason : Held()) std::fprintf(stderr, "lokracalc: Qt: %s\n", reason.Text.c_str());
        }
        std::fflush(stderr);
        // Nothing of Qt's half-made application is left to tidy up.
        std::_Exit(1);
    }

    QtMessageHandler Previous;
};

}  // namespace

int main(int argc, char* argv[]) {
    using namespace lokra::ui;
    KeepBrokenPipesFromEndingUs();
    if (const std::optional<int> exitCode = AnswerInfoOption(argc, argv)) return *exitCode;
    StartGuard start(argc, argv);
    QApplication app(argc, argv);
    start.Started();
    try {
        // The application title is the message boxes' caption (platform.h).
        // It is not made Qt's display name, which Linux window managers would
        // get appended to every window's caption.
        QApplication::setApplicationName(QStringLiteral("lokracalc"));
        QApplication::setDesktopFileName(QStringLiteral("lokracalc"));
        QApplication::setWindowIcon(ProgramIcon());

        // The one state of the process, alive until it ends.
        static const std::unique_ptr<lokra::app::AppState> state = MakeAppState();
        TMainForm mainForm(*state);
        TNewOscForm newOscForm(*state, mainForm);
        mainForm.SetNewOscForm(&newOscForm);
        mainForm.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError(QString());
    }
    return 0;
}
