// The windows on a real X server under a window manager, driven by real
// mouse clicks and key presses (desktop_user.h): what only shows where boxes
// are really modal, the focus comes back from the window manager in its own
// time and windows are framed once they are shown. Run by with_x_server.sh;
// elsewhere each case skips.

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <utility>

#include "app/texts.h"
#include "engine/numeric/decimal.h"
#include "engine/texts/numbers.h"
#include "ui/clock_tree_form.h"
#include "ui/find_bus_box.h"
#include "ui/frame_placement.h"
#include "tests/support/test_files.h"
#include "tests/ui/desktop_user.h"
#include "tests/ui/ui_fixture.h"
#include "ui/app_state.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"
#include "ui/planner_form.h"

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
bool ReadyForInput(const QWidget* window) { return window && window->isVisible() && QApplication::activeWindow() == window; }

bool Framed(const QWidget& window) { return !FrameOf(window.windowHandle()).isNull(); }

// Counts the tooltip requests (QEvent::ToolTip) a widget gets while
// `counting` holds, and lets each pass on.
class ToolTipRequests : public QObject {
public:
    explicit ToolTipRequests(std::function<bool()> counting) : Counting(std::move(counting)) {}
    int Seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip && Counting()) ++Seen;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> Counting;
};

QString Where(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

class DesktopTest : public WindowTest {
    Q_OBJECT

    std::unique_ptr<DesktopUser> User;

    // The window as a user starts it: the locale's separator, the dialog
    // wired in, shown and in front; with the real boxes, or the recorder
    // where a case only wants to go past them.
    enum BoxKind { RealBoxes, RecordedBoxes };
    void StartProgram(BoxKind boxes = RealBoxes) {
        Dir = std::make_unique<WorkingDirectory>();
        if (boxes == RecordedBoxes) Boxes = std::make_unique<BoxRecorder>();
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
        QTest::addColumn<QString>("button");    // pressed to leave the edit: "OK", "Cancel", or "Tab" by keyboard
        QTest::addColumn<QString>("release");   // "at once", "in the box", "after the box"
        QTest::addColumn<QString>("closeBox");  // "click", "Return", "space"
        const auto row = [](const char* name, const char* button, const char* release, const char* closeBox) {
            QTest::newRow(name) << QString(button) << QString(release) << QString(closeBox);
        };
        row("cancel_clicked_box_clicked", "Cancel", "at once", "click");
        row("cancel_held_box_clicked", "Cancel", "in the box", "click");
        row("cancel_held_past_the_box_closed_by_enter", "Cancel", "after the box", "Return");
        row("ok_clicked_box_closed_by_space", "OK", "at once", "space");
        row("ok_held_box_clicked", "OK", "in the box", "click");
        row("ok_held_past_the_box_closed_by_enter", "OK", "after the box", "Return");
        row("tab_box_closed_by_enter", "Tab", "", "Return");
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

        auto closeTheBox = [&] {
            QMessageBox* box = OpenBox();
            boxes << box->text();
            if (closeBox == "click") User->Click(*box->button(QMessageBox::Ok));
            else User->Key(closeBox.toLatin1().constData());
        };
        // In front and framed: where the window manager has put it.
        auto boxIsUp = [] { return OpenBox() && ReadyForInput(OpenBox()) && Framed(*OpenBox()); };
        auto dialogIsUp = [&] { return !OpenBox() && ReadyForInput(Dialog.get()) && Framed(*Dialog); };

        UserScript script;
        script.Describe = [&] { return States(); };
        script
            .ThenSteady(
                "the main window", [&] { return ReadyForInput(Form.get()); }, [&] { User->Click(*Form->NewOscButton); })
            .ThenSteady(
                "the dialog with the focus in its edit", [&] { return dialogIsUp() && Dialog->NewOscEdit->hasFocus(); },
                [&] { User->Type(QStringLiteral("1..2")); })
            .Then(
                "the typed text", [&] { return Dialog->NewOscEdit->text() == typed; },
                [&] {
                    if (button == "Tab") return User->Key("Tab");
                    User->MoveTo(*pressed);
                    User->Press();
                    if (release == "at once") User->Release();
                })
            .ThenSteady("the conversion error", boxIsUp,
                        [&] {
                            if (release == "in the box") User->Release();
                            closeTheBox();
                        })
            .Then(
                "the box closed", [&] { return !OpenBox(); },
                [&] {
                    if (release == "after the box") User->Release();
                });
        if (button == "Cancel") {
            script.Then("the dialog cancelled", [&] { return !Dialog->isVisible(); });
        } else {
            // Open for a correction, nothing pressed; Enter on OK (where the
            // focus is now) tries the text again, and one Escape cancels.
            script
                .ThenSteady(
                    "the dialog open with OK focused and no button down",
                    [&] {
                        return dialogIsUp() && Dialog->BitBtn1->hasFocus() && !Dialog->BitBtn1->isDown() &&
                               !Dialog->BitBtn2->isDown();
                    },
                    [&] { User->Key("Return"); })
                .ThenSteady("the conversion error again", boxIsUp, closeTheBox)
                .ThenSteady("the dialog back in front", dialogIsUp, [&] { User->Key("Escape"); })
                .Then("the dialog cancelled by one Escape", [&] { return !Dialog->isVisible(); });
        }
        QVERIFY2(script.Run(), qPrintable(script.Failure()));
        QCOMPARE(boxes, QStringList(button == "Cancel" ? 1 : 2, error));
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(!Dialog->BitBtn1->isDown() && !Dialog->BitBtn2->isDown());
        QVERIFY(!Dir->Exists(QString::fromLatin1(kUserOscillatorFile)));
        QVERIFY(Form->isEnabled());
    }

    // Ctrl+F's box typed into by real keys: its edit holds what was typed,
    // the minus sign and the letters included (either separator key types
    // the locale's separator), and OK, clicked or by Enter, refuses that
    // text in a real box; the box stays open, and Escape leaves the pick as
    // it was. A dropped '-' once made a typed -3 pick 3 MHz.
    void findBoxRefusesWhatWasTyped_data() {
        QTest::addColumn<QString>("typed");  // keys, '.' for the separator key
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("number");  // a number, but no frequency
        QTest::newRow("minus_three_ok_clicked") << "-3" << false << true;
        QTest::newRow("minus_half_by_enter") << "-0.5" << true << true;
        QTest::newRow("unit_ok_clicked") << "4 mhz" << false << false;
    }

    void findBoxRefusesWhatWasTyped() {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(bool, number);
        lokra::test::HangGuard guard(90);
        StartProgram();
        const QString sep(QChar::fromLatin1(State->DecimalSeparator));
        QVERIFY(PickText(*Form->CBoxCrystals, "16" + sep + "0000"));
        QVERIFY(PickText(*Form->CBoxBus, "40" + sep + "00000"));
        Form->CBoxBus->setFocus();
        const int picked = Form->CBoxBus->currentIndex();
        const QString held = QString(typed).replace(QLatin1Char('.'), sep);
        const std::string text = held.toStdString();
        const QString error = QString::fromUtf8(number ? FrequencyError(text).what() : ConversionError(text).what());
        QStringList boxes;
        auto findBoxUp = [&] {
            return !OpenBox() && Form->FindBusBox && ReadyForInput(Form->FindBusBox) && Framed(*Form->FindBusBox);
        };
        auto boxIsUp = [] { return OpenBox() && ReadyForInput(OpenBox()) && Framed(*OpenBox()); };

        UserScript script;
        script.Describe = [&] {
            return QStringLiteral("find box %1 with '%2', box %3")
                .arg(Form->FindBusBox && Form->FindBusBox->isVisible() ? "open" : "closed",
                     Form->FindBusBox ? Form->FindBusBox->BusEdit->text() : QString(),
                     OpenBox() ? OpenBox()->text() : QStringLiteral("none"));
        };
        script
            .ThenSteady(
                "the main window", [&] { return ReadyForInput(Form.get()); }, [&] { User->Key("f", true); })
            .ThenSteady(
                "the find box with the focus in its edit",
                [&] { return findBoxUp() && Form->FindBusBox->BusEdit->hasFocus(); }, [&] { User->Type(typed); })
            .Then(
                "the typed text", [&] { return Form->FindBusBox->BusEdit->text() == held; },
                [&] {
                    if (byEnter) User->Key("Return");
                    else User->Click(*Form->FindBusBox->BitBtn1);
                })
            .ThenSteady("the refusal", boxIsUp,
                        [&] {
                            boxes << OpenBox()->text();
                            User->Click(*OpenBox()->button(QMessageBox::Ok));
                        })
            .ThenSteady(
                "the find box back, holding the text",
                [&] { return findBoxUp() && Form->FindBusBox->BusEdit->text() == held; }, [&] { User->Key("Escape"); })
            .Then("the find box closed", [&] { return !Form->FindBusBox->isVisible(); });
        QVERIFY2(script.Run(), qPrintable(script.Failure()));
        QCOMPARE(boxes, QStringList{error});
        QCOMPARE(Form->CBoxBus->currentIndex(), picked);
        QVERIFY(Form->isEnabled());
    }

    // Ctrl+T's window at every opening, also after its picture changed size
    // while it was closed: beside the main window (frames included, as the
    // window manager placed them), on the screen, and its text no smaller
    // than the main window's, at any scale. The picks are Corvane 16/40,
    // Halden 4/32 (a smaller picture), then Corvane again; the window closed
    // by Escape in between.
    void clockTreeNeverCoversTheMainWindowAndStaysReadable() {
        lokra::test::HangGuard guard(90);
        StartProgram(RecordedBoxes);
        const QString sep(QChar::fromLatin1(State->DecimalSeparator));
        struct Setting {
            bool Halden;
            QString Osc, Bus;
        };
        const Setting settings[] = {{false, "16" + sep + "0000", "40" + sep + "00000"},
                                    {true, "4" + sep + "0000", "32" + sep + "00000"},
                                    {false, "16" + sep + "0000", "40" + sep + "00000"}};
        const qreal windowText = Form->Label1->fontInfo().pixelSize();
        QStringList seen;
        for (const Setting& setting : settings) {
            QRadioButton* family = setting.Halden ? Form->RadioButtonHalden : Form->RadioButtonCorvane;
            UserScript script;
            script.Describe = [&] { return seen.join(QStringLiteral("; ")); };
            script
                .ThenSteady(
                    "the main window", [&] { return ReadyForInput(Form.get()); },
                    [&] {
                        if (!family->isChecked()) User->Click(*family);
                    })
                .Then(
                    "the family", [&] { return family->isChecked(); },
                    [&] {
                        QVERIFY(PickText(*Form->CBoxCrystals, setting.Osc));
                        QVERIFY(PickText(*Form->CBoxBus, setting.Bus));
                        Form->CBoxBus->setFocus();
                        User->Key("t", true);
                    })
                .Then("the clock tree window, framed",
                      [&] { return Form->ClockTreeForm && Form->ClockTreeForm->isVisible() && Framed(*Form->ClockTreeForm); })
                .Pause(500);  // placed again, should its own frame differ from the guess
            QVERIFY2(script.Run(), qPrintable(script.Failure()));
            TClockTreeForm& tree = *Form->ClockTreeForm;
            QVERIFY(tree.Svg().contains(setting.Bus.toUtf8()));
            const QRect treeFrame = tree.frameGeometry(), main = Form->frameGeometry();
            const QRect screen = Form->screen()->availableGeometry();
            const QString where = Where(treeFrame) + " beside " + Where(main) + " on " + Where(screen) + ", text " +
                                  QString::number(tree.PictureTextPixels()) + " px";
            seen << where;
            QVERIFY2(!treeFrame.intersects(main), qPrintable(where));
            QVERIFY2(screen.contains(treeFrame), qPrintable(where));
            QVERIFY2(tree.PictureTextPixels() >= windowText - 0.01, qPrintable(where));
            QCOMPARE(QApplication::activeWindow(), Form.get());  // the picks stay in the main window

            UserScript close;
            close
                .ThenSteady(
                    "the main window", [&] { return ReadyForInput(Form.get()); }, [&] { User->Key("Escape"); })
                .Then("the clock tree closed", [&] { return !tree.isVisible(); });
            QVERIFY2(close.Run(), qPrintable(close.Failure()));
        }
        QVERIFY(Boxes->Errors().isEmpty());
    }

    // Ctrl+L's planner as the window manager frames it: on the screen,
    // frame included, and beside the main window where the screen has room
    // for it; real keys plan there, Escape closes it and the main window is
    // the active one again, its fields as they were.
    void plannerOpensOnTheScreenBesideTheMainWindow() {
        lokra::test::HangGuard guard(90);
        StartProgram(RecordedBoxes);
        const QString sep(QChar::fromLatin1(State->DecimalSeparator));
        QVERIFY(PickText(*Form->CBoxCrystals, "16" + sep + "0000"));
        const QString fields = Form->SynEdit->text() + Form->CBoxBus->currentText();
        UserScript script;
        script
            .ThenSteady(
                "the main window", [&] { return ReadyForInput(Form.get()); }, [&] { User->Key("l", true); })
            .Then(
                "the planner, framed, with the focus",
                [&] { return Form->PlannerForm && ReadyForInput(Form->PlannerForm) && Framed(*Form->PlannerForm); },
                [&] {
                    User->Type("39" + sep + "5");
                    User->Key("Return");
                })
            .Then("the plan", [&] { return Form->PlannerForm->Settings->rowCount() == 1; })
            .Pause(500);  // placed again, should its own frame differ from the guess
        QVERIFY2(script.Run(), qPrintable(script.Failure()));
        TPlannerForm& planner = *Form->PlannerForm;
        QVERIFY2(planner.Answer->text().startsWith("Nearest: 39" + sep + "46667 MHz"), qPrintable(planner.Answer->text()));
        const QRect frame = planner.frameGeometry(), main = Form->frameGeometry();
        const QRect screen = Form->screen()->availableGeometry();
        const QString where = Where(frame) + " beside " + Where(main) + " on " + Where(screen);
        QVERIFY2(screen.contains(frame), qPrintable(where));
        const int room = screen.right() - main.right() - (frame.width() - planner.width());
        if (room >= planner.minimumSizeHint().width() + 8) QVERIFY2(!frame.intersects(main), qPrintable(where));

        UserScript close;
        close
            .ThenSteady(
                "the planner", [&] { return ReadyForInput(&planner); }, [&] { User->Key("Escape"); })
            .Then("the planner closed", [&] { return !planner.isVisible(); });
        QVERIFY2(close.Run(), qPrintable(close.Failure()));
        QCOMPARE(Form->SynEdit->text() + Form->CBoxBus->currentText(), fields);
        QVERIFY(Boxes->Errors().isEmpty());
    }

    // The bus list's tooltip, shown by a real hover, and Ctrl+C's note below
    // the list: the note hides the tooltip, which stays away while the note
    // shows, though the pointer rests on the list long enough for the list
    // to ask for it, and comes back after.
    void copyNoteHidesTheBusListsTooltip() {
        lokra::test::HangGuard guard(90);
        StartProgram(RecordedBoxes);
        const QString sep(QChar::fromLatin1(State->DecimalSeparator));
        QVERIFY(PickText(*Form->CBoxCrystals, "16" + sep + "0000"));
        QVERIFY(PickText(*Form->CBoxBus, "40" + sep + "00000"));
        const QString tip = Form->CBoxBus->toolTip();
        QVERIFY(!tip.isEmpty());
        auto tipShown = [&] { return QToolTip::isVisible() && QToolTip::text() == tip; };
        auto noteShown = [&] { return Form->CopyNote && Form->CopyNote->isVisible(); };
        auto restOnTheList = [&](int x) { User->MoveTo(*Form->CBoxBus, QPoint(x, Form->CBoxBus->height() / 2)); };
        // The list's requests for its tooltip while the note shows, seen in
        // front of the program's own filter, which the first copy installs.
        ToolTipRequests requests(noteShown);
        bool tipWithNote = false;
        auto describe = [&] {
            return QStringLiteral("tooltip %1, note %2, %3 requests")
                .arg(QToolTip::isVisible() ? "shown" : "hidden", noteShown() ? "shown" : "hidden")
                .arg(requests.Seen);
        };

        UserScript first;
        first.Describe = describe;
        first
            .ThenSteady(
                "the main window", [&] { return ReadyForInput(Form.get()); }, [&] { restOnTheList(10); })
            .Then("the bus list's tooltip", tipShown, [&] { User->Key("c", true); })
            .Then("the copy note", noteShown, [&] {
                tipWithNote = QToolTip::isVisible();
                Form->CBoxBus->installEventFilter(&requests);
            });
        QVERIFY2(first.Run(), qPrintable(first.Failure()));

        // The pointer moved and left at rest on the list until the note is
        // gone (2.5 s, well past the tooltip's delay). A machine so busy that
        // the note went before the list asked proves nothing either way: the
        // copy is made again, a few times at most.
        for (int attempt = 0; attempt < 3 && requests.Seen == 0; ++attempt) {
            UserScript rest;
            rest.Describe = describe;
            rest.Then(
                    "a copy note", [] { return true; },
                    [&] {
                        if (!noteShown()) User->Key("c", true);
                    })
                .Then("the copy note", noteShown, [&] { restOnTheList(30 + 10 * attempt); })
                .Then("the note gone, the tooltip hidden all along", [&] {
                    tipWithNote = tipWithNote || (noteShown() && QToolTip::isVisible());
                    return !noteShown();
                });
            QVERIFY2(rest.Run(), qPrintable(rest.Failure()));
        }
        QVERIFY(!tipWithNote);
        QVERIFY2(requests.Seen > 0, "the list never asked for its tooltip while the note showed");

        UserScript after;
        after.Describe = describe;
        after
            .Then(
                "the pointer moved", [] { return true; }, [&] { restOnTheList(20); })
            .Then("the tooltip back", tipShown);
        QVERIFY2(after.Run(), qPrintable(after.Failure()));
        QCOMPARE(Form->CopyNote->text(), "Copied as C: the setting for 40" + sep + "00000 MHz");
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
