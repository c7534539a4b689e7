// The windows on a real X server under a window manager, driven by real
// mouse clicks and key presses (desktop_user.h): what only shows where boxes
// are really modal, the focus comes back from the window manager in its own
// time and windows are framed once they are shown. Run by with_x_server.sh;
// elsewhere each case skips.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/texts.h"
#include "tests/support/test_files.h"
#include "tests/ui/desktop_user.h"
#include "tests/ui/ui_fixture.h"
#include "ui/app_state.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

// The message box open now, if any.
QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// A window ready for the user's input: shown, framed by the window manager
// and holding the focus.
bool ReadyForInput(const QWidget* window) {
    return window && window->isVisible() && QApplication::activeWindow() == window;
}

}  // namespace

class DesktopTest : public WindowTest {
    Q_OBJECT

    std::unique_ptr<DesktopUser> User;

    // The window as a user starts it: the locale's separator, the real
    // boxes (no recorder), the dialog wired in, shown and in front.
    void StartProgram() {
        Dir = std::make_unique<WorkingDirectory>();
        MakeWindow(LocaleDecimalSeparator(), AddDialog);
        ShowWindow();
        Form->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return ReadyForInput(Form.get()); }, 5000));
    }

    QString States() const {
        QStringList s;
        s << QStringLiteral("dialog %1 with '%2'").arg(Dialog->isVisible() ? "open" : "closed", Dialog->NewOscEdit->text());
        s << QStringLiteral("OK %1, Cancel %2")
                 .arg(Dialog->BitBtn1->isDown() ? "down" : "up", Dialog->BitBtn2->isDown() ? "down" : "up");
        s << QStringLiteral("box %1").arg(OpenBox() ? OpenBox()->text() : QStringLiteral("none"));
        QWidget* focus = QApplication::focusWidget();
        s << QStringLiteral("focus %1").arg(focus ? focus->objectName() : QStringLiteral("none"));
        return s.join(QStringLiteral(", "));
    }

private slots:
    void initTestCase() {
        User = std::make_unique<DesktopUser>();
        if (!User->Available()) QSKIP("needs an X server with XTEST (tests/ui/with_x_server.sh)");
        // A dark desktop theme, as the platform's theme would hand it over.
        if (qEnvironmentVariable("LOKRA_DARK_THEME") == QLatin1String("1")) QApplication::setPalette(DarkTheme());
    }

    void cleanup() { EndCase(); }

    // In the add-oscillator dialog, a text that is no number left for OK or
    // Cancel by a press on it: leaving the edit shows the conversion error
    // in a real modal box, closed here as a user closes it, and once it is
    // closed the press acts once: Cancel closes the dialog, OK leaves it open
    // for a correction, and no button stays down. The mouse button comes up
    // at one of three moments: before the box is there, while it is open, or
    // (the box closed by a key meanwhile) after it is gone. Tab instead of
    // the press leaves the edit by keyboard, then Enter presses OK.
    void pressThatLeavesABadTextActsOnceTheBoxIsClosed_data() {
        QTest::addColumn<QString>("button");   // pressed to leave the edit: "OK", "Cancel", or "Tab" by keyboard
        QTest::addColumn<QString>("release");  // "at once", "in the box", "after the box"
        QTest::addColumn<QString>("closeBox"); // "click", "Return", "space"
        QTest::newRow("cancel_clicked_box_clicked") << "Cancel" << "at once" << "click";
        QTest::newRow("cancel_held_box_clicked") << "Cancel" << "in the box" << "click";
        QTest::newRow("cancel_held_past_the_box_closed_by_enter") << "Cancel" << "after the box" << "Return";
        QTest::newRow("ok_clicked_box_closed_by_space") << "OK" << "at once" << "space";
        QTest::newRow("ok_held_box_clicked") << "OK" << "in the box" << "click";
        QTest::newRow("ok_held_past_the_box_closed_by_enter") << "OK" << "after the box" << "Return";
        QTest::newRow("tab_box_closed_by_enter") << "Tab" << "" << "Return";
    }

    void pressThatLeavesABadTextActsOnceTheBoxIsClosed() {
        QFETCH(QString, button);
        QFETCH(QString, release);
        QFETCH(QString, closeBox);
        lokra::test::HangGuard guard(90);
        StartProgram();
        const QString separator(QChar::fromLatin1(State->DecimalSeparator));
        const QString typed = QStringLiteral("1") + separator + separator + QStringLiteral("2");
        const QString error = QStringLiteral("'%1' is not a valid floating point value").arg(typed);
        QPushButton* pressed = button == "OK" ? Dialog->BitBtn1 : Dialog->BitBtn2;
        QStringList boxes;  // the texts of the boxes, as they opened
        bool releaseAfterBox = release == "after the box";

        auto closeTheBox = [&] {
            QMessageBox* box = OpenBox();
            boxes << box->text();
            if (closeBox == "click") User->Click(*box->button(QMessageBox::Ok));
            else User->Key(closeBox.toLatin1().constData());
        };
        auto boxIsUp = [] { return OpenBox() && ReadyForInput(OpenBox()); };

        UserScript script;
        script.Describe = [&] { return States(); };
        script.Then("the main window", [&] { return ReadyForInput(Form.get()); }, [&] { User->Click(*Form->NewOscButton); })
            .Then("the dialog with the focus in its edit",
                  [&] { return ReadyForInput(Dialog.get()) && Dialog->NewOscEdit->hasFocus(); },
                  [&] { User->Type(QStringLiteral("1..2")); })
            .Then("the typed text", [&] { return Dialog->NewOscEdit->text() == typed; },
                  [&] {
                      if (button == "Tab") return User->Key("Tab");
                      User->MoveTo(*pressed);
                      User->Press();
                      if (release == "at once") User->Release();
                  })
            .Then("the conversion error", boxIsUp, [&] {
                if (release == "in the box") User->Release();
                closeTheBox();
            })
            .Then("the box closed", [&] { return !OpenBox(); },
                  [&] {
                      if (releaseAfterBox) User->Release();
                  })
            .Pause(300);  // the window manager gives the focus back
        if (button == "Cancel") {
            script.Then("the dialog cancelled", [&] { return !Dialog->isVisible(); });
        } else {
            // Open for a correction, nothing pressed; Enter on OK (where the
            // focus is now) tries the text again, and one Escape cancels.
            script
                .Then("the dialog open with OK focused and no button down",
                      [&] {
                          return ReadyForInput(Dialog.get()) && Dialog->BitBtn1->hasFocus() && !Dialog->BitBtn1->isDown() &&
                                 !Dialog->BitBtn2->isDown();
                      },
                      [&] { User->Key("Return"); })
                .Then("the conversion error again", boxIsUp, closeTheBox)
                .Then("the box closed again", [&] { return !OpenBox() && ReadyForInput(Dialog.get()); },
                      [&] { User->Key("Escape"); })
                .Then("the dialog cancelled by one Escape", [&] { return !Dialog->isVisible(); });
        }
        QVERIFY2(script.Run(), qPrintable(script.Failure()));
        QCOMPARE(boxes, QStringList(button == "Cancel" ? 1 : 2, error));
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(!Dialog->BitBtn1->isDown() && !Dialog->BitBtn2->isDown());
        QVERIFY(!Dir->Exists(QString::fromLatin1(kUserOscillatorFile)));
        QVERIFY(Form->isEnabled());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
