// Lokra Calc's window: the application, its main window and the
// add-oscillator dialog.

#include <QApplication>

#include <exception>

#include "ui/app_state.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"
#include "ui/pictures.h"
#include "ui/platform.h"

int main(int argc, char* argv[]) {
    using namespace lokra::ui;
    QApplication app(argc, argv);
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
