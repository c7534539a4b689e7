// The add-oscillator dialog driven by key presses and clicks: what the key
// filter lets through, what leaving the edit converts, and what OK checks and
// appends to the user oscillator file.

#include <sys/file.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"
#include "ui/find_bus_box.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

const QString kFile = QString::fromLatin1(kUserOscillatorFile);
const QString kAdded = QString::fromUtf8(kOscAddedMessage);
const QString kRange = QString::fromUtf8(kOscOutOfRangeMessage);
const QString kInTable = QString::fromUtf8(kOscInCatalogueMessage);
const QString kDefined = QString::fromUtf8(kOscAlreadyDefinedMessage);

}  // namespace

class NewOscFormTest : public WindowTest {
    Q_OBJECT

    void Make(char separator = '.') { MakeWindow(separator, AddDialog); }

    // Shown without a modal loop of its own, as the tests drive it from here.
    void Open() {
        Dialog->setEnabled(true);
        Dialog->show();
        Dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Dialog.get()));
        Dialog->NewOscEdit->setFocus();
        QVERIFY(Dialog->NewOscEdit->hasFocus());
    }

    // Replaces the edit's text by typing, as the user does: select all, type.
    void Type(const QString& keys) {
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Delete);
        QTest::keyClicks(Dialog->NewOscEdit, keys);
    }

    void Paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Dialog->NewOscEdit->text(), text);
    }

    void ClickOk() { QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton); }

    // A key that closes the dialog: only its press is sent, since the release
    // would reach a dialog that is already hidden and disabled.
    void PressClosingKey(QWidget* widget, Qt::Key key) { QTest::keyPress(widget, key); }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void init() {
        BeginCase();
        Make();
    }

    void cleanup() { EndCase(); }

    void startState() {
        QCOMPARE(Dialog->windowTitle(), QStringLiteral("Add New Oscillator "));
        QVERIFY(Dialog->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(Dialog->size(), QSize(187, 83));
        QCOMPARE(Dialog->minimumSize(), Dialog->maximumSize());
        QCOMPARE(Dialog->pos(), QPoint(0, 0));
        QCOMPARE(Dialog->palette().color(QPalette::Window), QColor(166, 202, 240));
        QVERIFY(!Dialog->isVisible());
        QVERIFY(!Dialog->isEnabled());
        QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("0"));
        QCOMPARE(Dialog->NewOscEdit->maxLength(), 9);
        QCOMPARE(Dialog->NewOscEdit->layoutDirection(), Qt::RightToLeft);
        QVERIFY(Dialog->BitBtn1->isDefault());
        QVERIFY(!Dialog->BitBtn1->icon().isNull());
        QVERIFY(!Dialog->BitBtn2->icon().isNull());
        QCOMPARE(State->PendingOscMHz, 0.0f);
    }

    // The keys, typed into the dialog's edit and into Ctrl+F's, which
    // follows the same rule for the separator keys but types what the
    // dialog drops as it is (OK then refuses it), and has no nine-character
    // limit.
    void keyFilter_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("findText");
        QTest::newRow("letters_signs_blanks_dropped") << '.' << " -1e3 MHz+x"
                                                      << "13"
                                                      << " -1e3 MHz+x";
        QTest::newRow("full_stop_types_the_separator") << ',' << "39.5"
                                                       << "39,5"
                                                       << "39,5";
        QTest::newRow("comma_types_the_separator") << '.' << "12,5"
                                                   << "12.5"
                                                   << "12.5";
        QTest::newRow("backspace_edits") << ',' << "12\b3.5"
                                         << "13,5"
                                         << "13,5";
        QTest::newRow("control_characters_dropped") << '.'
                                                    << "1\t\x01\x1b"
                                                       "2"
                                                    << "12"
                                                    << "12";
        QTest::newRow("at_most_nine_characters") << '.' << "12345678901"
                                                 << "123456789"
                                                 << "12345678901";
    }

    void keyFilter() {
        QFETCH(char, separator);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, findText);
        Make(separator);
        TFindBusBox find(*State, *Form);
        find.Ask();
        Open();
        Type(QString());
        for (QLineEdit* edit : {Dialog->NewOscEdit, find.BusEdit}) {
            for (QChar c : keys) {
                if (c == u'\b') QTest::keyClick(edit, Qt::Key_Backspace);
                else if (c == u'\t' || c.unicode() < 0x20) {
                    // A control character typed as such (not the Tab key's move).
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(edit, &key);
                } else QTest::keyClicks(edit, QString(c));
            }
        }
        QCOMPARE(Dialog->NewOscEdit->text(), text);
        QVERIFY(Dialog->NewOscEdit->hasFocus());
        QCOMPARE(find.BusEdit->text(), findText);
        find.reject();
    }

    void navigationKeysStillWork() {
        Open();
        Type("12");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Home);
        QTest::keyClicks(Dialog->NewOscEdit, "3");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_End);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Left);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Delete);
        QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("31"));
    }

    void okChecksAndAppends_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("3_added") << "3" << kAdded << FloatBytes(3.0f);
        QTest::newRow("14.3182_added") << "14.3182" << kAdded << FloatBytes(14.3182f);
        QTest::newRow("14.31818_in_table") << "14.31818" << kInTable << QByteArray();
        QTest::newRow("2_in_table") << "2" << kInTable << QByteArray();
        QTest::newRow("50_in_table") << "50" << kInTable << QByteArray();
        QTest::newRow("1.99_out_of_range") << "1.99" << kRange << QByteArray();
        QTest::newRow("50.01_out_of_range") << "50.01" << kRange << QByteArray();
        QTest::newRow("lone_separator_is_0") << "." << kRange << QByteArray();
        QTest::newRow("empty_is_0") << "" << kRange << QByteArray();
    }

    void okChecksAndAppends() {
        QFETCH(QString, keys);
        QFETCH(QString, message);
        QFETCH(QByteArray, file);
        Open();
        Type(keys);
        ClickOk();  // the edit loses the focus to OK first
        QCOMPARE(Boxes->Notes(), QStringList{message});
        QVERIFY(Boxes->Errors().isEmpty());
        QCOMPARE(Dir->Bytes(kFile), file);
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        // Only a success leaves the dialog disabled until the next opening.
        QCOMPARE(Dialog->isEnabled(), message != kAdded);
        if (keys.isEmpty()) QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("0"));
    }

    void enterInTheEditTakesTheTextOnTheScreen() {
        // No focus loss: the value converted when the edit was last left (0
        // here) is not what OK checks.
        Open();
        Type("3");
        PressClosingKey(Dialog->NewOscEdit, Qt::Key_Return);
        QCOMPARE(Boxes->Notes(), QStringList{kAdded});
        QCOMPARE(Dir->Bytes(kFile), FloatBytes(3.0f));
        QCOMPARE(State->PendingOscMHz, 3.0f);
    }

    void pastedTextThatIsNotANumberWritesNothing() {
        Open();
        Type("3");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Tab);  // leaving converts: 3
        QCOMPARE(State->PendingOscMHz, 3.0f);
        Dialog->NewOscEdit->setFocus();
        Paste("1.2.3");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Return);
        QCOMPARE(Boxes->Errors(), QStringList{"'1.2.3' is not a valid floating point value"});
        QVERIFY(Boxes->Notes().isEmpty());
        QVERIFY(!Dir->Exists(kFile));  // the earlier 3 is not appended in its place
        QCOMPARE(State->PendingOscMHz, 3.0f);
        // Open still, for the user to correct the text.
        QVERIFY(Dialog->isVisible());
        QVERIFY(Dialog->isEnabled());
        Type("4.5");
        PressClosingKey(Dialog->NewOscEdit, Qt::Key_Return);
        QCOMPARE(Boxes->Notes(), QStringList{kAdded});
        QCOMPARE(Dir->Bytes(kFile), FloatBytes(4.5f));
    }

    void leavingWithABadTextReportsItOnce() {
        Open();
        Type("7");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Tab);
        Dialog->NewOscEdit->setFocus();
        Paste("1e");
        ClickOk();  // leaving the edit reports the text; OK does not repeat it
        QVERIFY(Dialog->BitBtn1->hasFocus());
        QCOMPARE(Boxes->Errors(), QStringList{"'1e' is not a valid floating point value"});
        QCOMPARE(State->PendingOscMHz, 7.0f);
        QVERIFY(!Dir->Exists(kFile));
        QVERIFY(Dialog->isVisible());
        ClickOk();  // a second try is reported again
        QCOMPARE(Boxes->Errors().size(), 2);
        // Back in the edit after Tab reported it, Enter is a new attempt too.
        Dialog->NewOscEdit->setFocus();
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Tab);
        QCOMPARE(Boxes->Errors().size(), 3);
        Dialog->NewOscEdit->setFocus();
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Return);
        QCOMPARE(Boxes->Errors().size(), 4);
        QVERIFY(!Dir->Exists(kFile));
        QVERIFY(Dialog->isVisible());
    }

    // The dialog as the main window's button opens it, keys typed into
    // whatever has the focus there, each showing ended as a user ends it:
    // Enter where the typing left the focus, a click on OK or Cancel (at the
    // button's centre), or Tab to OK and Enter there. Nothing selects or
    // deletes the old text first, so a key that does not replace it would
    // show, and so would keys that went to a button instead.
    void typingReplacesTheTextOfAFreshShowing_data() {
        QTest::addColumn<QStringList>("typed");  // one showing each
        QTest::addColumn<QStringList>("ends");   // how each showing ends
        QTest::addColumn<QByteArray>("before");  // the file at start
        QTest::addColumn<int>("locked");         // showings with the file held by another program
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QByteArray>("file");
        const QString inUse = QStringLiteral("(in use)");  // the file's name is known in the case's directory only
        QTest::newRow("first_showing_nine_characters_duplicate")
            << QStringList{"24.545452"} << QStringList{"enter"} << QByteArray() << 0 << QStringList{kInTable} << QByteArray();
        QTest::newRow("add_3_then_8.5") << QStringList{"3", "8.5"} << QStringList{"enter", "enter"} << QByteArray() << 0
                                        << QStringList{kAdded, kAdded} << FloatBytes(3.0f) + FloatBytes(8.5f);
        QTest::newRow("refused_text_replaced_too") << QStringList{"1.5", "12.75"} << QStringList{"enter", "enter"}
                                                   << QByteArray() << 0 << QStringList{kRange, kAdded} << FloatBytes(12.75f);
        // A refusal closed by a click on OK left the focus on OK: the next
        // showing took no keys, and Enter checked the old text again.
        QTest::newRow("refused_by_a_click_on_OK") << QStringList{"2", "5.25"} << QStringList{"click OK", "enter"}
                                                  << QByteArray() << 0 << QStringList{kInTable, kAdded} << FloatBytes(5.25f);
        QTest::newRow("refused_by_Tab_and_Enter_on_OK")
            << QStringList{"1.5", "12.75", "6.5"} << QStringList{"Tab Enter", "click OK", "Tab Enter"} << QByteArray() << 0
            << QStringList{kRange, kAdded, kAdded} << FloatBytes(12.75f) + FloatBytes(6.5f);
        QTest::newRow("cancelled_by_a_click_on_Cancel")
            << QStringList{"4.5", "6.5"} << QStringList{"click Cancel", "click OK"} << QByteArray() << 0
            << QStringList{kAdded} << FloatBytes(6.5f);
        // Refused for the file, not the value: the old text was what the
        // next Enter stored, not the one typed.
        QTest::newRow("refused_while_the_file_is_locked")
            << QStringList{"7.55", "9.75"} << QStringList{"click OK", "enter"} << FloatBytes(8.5f) << 1
            << QStringList{inUse, kAdded} << FloatBytes(8.5f) + FloatBytes(9.75f);
    }

    void typingReplacesTheTextOfAFreshShowing() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, ends);
        QFETCH(QByteArray, before);
        QFETCH(int, locked);
        QFETCH(QStringList, notes);
        QFETCH(QByteArray, file);
        lokra::test::HangGuard guard(60);
        if (!before.isEmpty()) {
            QFile f(Dir->File(kFile));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        }
        Make();  // loads the file
        auto held = std::make_unique<QFile>(Dir->File(kFile));
        if (locked > 0) {
            QVERIFY(held->open(QIODevice::ReadWrite));
            QCOMPARE(::flock(held->handle(), LOCK_EX), 0);
        }
        Form->show();
        QStringList shown;  // at each showing: the focus, the text and its selection
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i == locked) held.reset();  // the other program lets go
            const QString keys = typed[i], end = ends[i];
            QTimer::singleShot(0, Dialog.get(), [&, keys, end] {
                // (qWaitForWindowActive also takes an active main window, the
                // dialog's transient parent, for the dialog.)
                if (QApplication::activeWindow() != Dialog.get()) Dialog->activateWindow();
                if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == Dialog.get(); })) {
                    Dialog->done(QDialog::Rejected);
                    return;
                }
                QWidget* focus = QApplication::focusWidget();
                shown << QString("%1 %2 [%3]")
                             .arg(focus ? focus->objectName() : QString("nothing"), Dialog->NewOscEdit->text(),
                                  Dialog->NewOscEdit->selectedText());
                QTest::keyClicks(QApplication::focusWidget(), keys);
                if (end == "click OK") QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
                else if (end == "click Cancel") QTest::mouseClick(Dialog->BitBtn2, Qt::LeftButton);
                else {
                    if (end == "Tab Enter") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    PressClosingKey(QApplication::focusWidget(), Qt::Key_Return);
                }
            });
            QTest::mouseClick(Form->NewOscButton, Qt::LeftButton);  // returns once the dialog is done
            QVERIFY2(!Dialog->isVisible(), qPrintable(end));
        }
        notes.replaceInStrings(QStringLiteral("(in use)"), QString::fromStdString(OscWriteFailedMessage(
                                                               std::filesystem::absolute(kUserOscillatorFile).string(),
                                                               "it is in use by another program")));
        QCOMPARE(Boxes->Notes(), notes);
        QCOMPARE(Dir->Bytes(kFile), file);
        // Every showing: the edit has the focus, its whole text selected.
        QStringList want;
        QString text = QStringLiteral("0");
        for (const QString& keys : typed) {
            want << QString("NewOscEdit %1 [%1]").arg(text);
            text = keys;
        }
        QCOMPARE(shown, want);
    }

    void takingTheFocusSelectsTheText() {
        Open();
        Type("12.5");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Tab);  // to OK
        QVERIFY(Dialog->BitBtn1->hasFocus());
        QTest::keyClick(Dialog->BitBtn1, Qt::Key_Backtab);
        QVERIFY(Dialog->NewOscEdit->hasFocus());
        QTest::keyClicks(Dialog->NewOscEdit, "7");
        QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("7"));
        // A click into the edit from a button selects too, once it is over.
        Dialog->BitBtn2->setFocus();
        QTest::mouseClick(Dialog->NewOscEdit, Qt::LeftButton);
        QVERIFY(Dialog->NewOscEdit->hasFocus());
        QTest::keyClicks(Dialog->NewOscEdit, "6");
        QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("6"));
        // A click into the edit that already has the focus places the caret.
        QTest::mouseClick(Dialog->NewOscEdit, Qt::LeftButton);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_End);
        QTest::keyClicks(Dialog->NewOscEdit, "5");
        QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("65"));
        QVERIFY(Boxes->Boxes.empty());
    }

    void everyOkOnABadTextShowsTheErrorAgain() {
        Open();
        Paste("1e");
        const QString error = QStringLiteral("'1e' is not a valid floating point value");
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Tab);  // leaving reports it; the focus is on OK
        QCOMPARE(Boxes->Errors(), QStringList{error});
        QVERIFY(Dialog->BitBtn1->hasFocus());
        QTest::keyClick(Dialog->BitBtn1, Qt::Key_Space);
        QCOMPARE(Boxes->Errors().size(), 2);
        QTest::keyClick(Dialog->BitBtn1, Qt::Key_Return);
        QCOMPARE(Boxes->Errors().size(), 3);
        ClickOk();
        QCOMPARE(Boxes->Errors().size(), 4);
        // From the edit, one click on OK is one box: the click that leaves
        // the edit shows it, and OK does not act on that click.
        QTest::keyClick(Dialog->BitBtn1, Qt::Key_Backtab);
        QVERIFY(Dialog->NewOscEdit->hasFocus());
        ClickOk();
        QCOMPARE(Boxes->Errors().size(), 5);
        QVERIFY(Dialog->BitBtn1->hasFocus());
        ClickOk();
        QCOMPARE(Boxes->Errors(), QStringList(6, error));
        // One click on Cancel from the edit: leaving the edit shows the box,
        // and the click still cancels. The text need not be corrected to be
        // abandoned.
        QTest::keyClick(Dialog->BitBtn1, Qt::Key_Backtab);
        QVERIFY(Dialog->NewOscEdit->hasFocus());
        QTest::mouseClick(Dialog->BitBtn2, Qt::LeftButton);
        QCOMPARE(Boxes->Errors().size(), 7);
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(!Dialog->isEnabled());
        QVERIFY(Form->isEnabled());
        QVERIFY(Boxes->Notes().isEmpty());
        QVERIFY(!Dir->Exists(kFile));
        QCOMPARE(State->PendingOscMHz, 0.0f);
        // Shown again, the same text, selected in the edit, and the next
        // click on Cancel the same.
        Open();
        QCOMPARE(Dialog->NewOscEdit->selectedText(), QStringLiteral("1e"));
        QTest::mouseClick(Dialog->BitBtn2, Qt::LeftButton);
        QCOMPARE(Boxes->Errors().size(), 8);
        QVERIFY(!Dialog->isVisible());
        QVERIFY(!Dir->Exists(kFile));
    }

    // A press of another mouse button on OK or Cancel takes the focus from
    // the edit too, so leaving it reports a bad text; but only the first
    // button clicks: the dialog stays open, nothing is down, and the next OK
    // reports the text again.
    void otherMouseButtonsClickNothing_data() {
        QTest::addColumn<bool>("onCancel");
        QTest::addColumn<Qt::MouseButton>("mouse");
        QTest::newRow("right_on_cancel") << true << Qt::RightButton;
        QTest::newRow("middle_on_cancel") << true << Qt::MiddleButton;
        QTest::newRow("right_on_ok") << false << Qt::RightButton;
    }

    void otherMouseButtonsClickNothing() {
        QFETCH(bool, onCancel);
        QFETCH(Qt::MouseButton, mouse);
        Open();
        Paste("1e");
        const QString error = QStringLiteral("'1e' is not a valid floating point value");
        QPushButton* const pressed = onCancel ? Dialog->BitBtn2 : Dialog->BitBtn1;
        QTest::mouseClick(pressed, mouse);
        QCOMPARE(Boxes->Errors(), QStringList{error});
        QVERIFY(pressed->hasFocus());
        QVERIFY(Dialog->isVisible());
        QVERIFY(!Dialog->BitBtn1->isDown() && !Dialog->BitBtn2->isDown());
        ClickOk();
        QCOMPARE(Boxes->Errors(), QStringList(2, error));
        QVERIFY(Dialog->isVisible());
        PressClosingKey(Dialog->BitBtn1, Qt::Key_Escape);
        QVERIFY(!Dialog->isVisible());
        QVERIFY(!Dir->Exists(kFile));
    }

    void escapeCancels() {
        Open();
        Type("3");
        PressClosingKey(Dialog->NewOscEdit, Qt::Key_Escape);
        QVERIFY(!Dialog->isVisible());
        QVERIFY(!Dialog->isEnabled());
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(Boxes->Boxes.empty());
        QVERIFY(!Dir->Exists(kFile));
        QCOMPARE(Dialog->NewOscEdit->text(), QStringLiteral("3"));  // kept for the next opening
    }

    void enterOnCancelCancels() {
        Open();
        Type("3");
        Dialog->BitBtn2->setFocus();
        PressClosingKey(Dialog->BitBtn2, Qt::Key_Return);
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(!Dir->Exists(kFile));
        QVERIFY(Boxes->Notes().isEmpty());
    }

    void closeBoxClosesWithoutAHandler() {
        Open();
        Type("3");
        Dialog->close();
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(Dialog->result(), int(QDialog::Rejected));
        QVERIFY(Dialog->isEnabled());  // no handler ran to disable it
        QVERIFY(!Dir->Exists(kFile));
    }

    void failedWriteShowsItsOwnMessage() {
        QVERIFY(QDir(Dir->File(QString())).mkdir(kFile));  // a directory cannot be appended to
        Open();
        Type("3");
        ClickOk();
        QCOMPARE(Boxes->Notes().size(), 1);
        QVERIFY(Boxes->Notes()[0] != kAdded);
        QVERIFY2(Boxes->Notes()[0].contains(kFile), qPrintable(Boxes->Notes()[0]));
        QVERIFY(!Dialog->isVisible());
    }

    void aLockedFileIsReportedWithoutFreezing() {
        // Another program holds the file's lock for good: OK gives up after
        // the short wait and says why, instead of freezing the window.
        lokra::test::HangGuard guard(30);
        QFile held(Dir->File(kFile));
        QVERIFY(held.open(QIODevice::WriteOnly));
        QCOMPARE(::flock(held.handle(), LOCK_EX), 0);
        Open();
        Type("3");
        ClickOk();
        QCOMPARE(Boxes->Notes(),
                 QStringList{QString::fromStdString(OscWriteFailedMessage(
                     std::filesystem::absolute(kUserOscillatorFile).string(), "it is in use by another program"))});
        QCOMPARE(Dir->Bytes(kFile), QByteArray());
        QVERIFY(!Dialog->isVisible());
    }

    void addingFromTheMainWindowLeavesItsListAlone() {
        // The whole path: the button shows the dialog modally; the values
        // added go to the file only, and the button opens it every time.
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        const QStringList before = Entries(*Form->CBoxCrystals);
        const UserOscillatorList loaded = State->Catalogue.UserOscillators;
        int shown = 0;
        QStringList texts;
        auto typeAndPress = [&](const QString& keys, Qt::Key key) {
            QTimer::singleShot(0, Dialog.get(), [&, keys, key] {
                ++shown;
                texts << Dialog->NewOscEdit->text();
                QVERIFY(Dialog->isModal() || QApplication::activeModalWidget() == Dialog.get());
                Type(keys);
                PressClosingKey(Dialog->NewOscEdit, key);
            });
            QTest::mouseClick(Form->NewOscButton, Qt::LeftButton);  // returns once the dialog is done
        };
        typeAndPress("3", Qt::Key_Return);
        typeAndPress("3", Qt::Key_Return);  // not loaded at start, but in the file now
        typeAndPress("9", Qt::Key_Escape);
        typeAndPress("1", Qt::Key_Return);
        QCOMPARE(shown, 4);
        QCOMPARE(texts, (QStringList{"0", "3", "3", "9"}));
        QCOMPARE(Boxes->Notes(), (QStringList{kAdded, kDefined, kRange}));
        QCOMPARE(Dir->Bytes(kFile), FloatBytes(3.0f));
        QCOMPARE(Entries(*Form->CBoxCrystals), before);
        QVERIFY(State->Catalogue.UserOscillators == loaded);
        QVERIFY(Form->isEnabled());
        // A switch refills the list from what was loaded at start only.
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        QCOMPARE(Entries(*Form->CBoxCrystals), before);

        // After a restart the value is offered, and is refused as loaded.
        Make();
        QCOMPARE(State->Catalogue.UserOscillators[0], 3.0f);
        QCOMPARE(State->Catalogue.UserOscillators[1], 0.0f);
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        QCOMPARE(Entries(*Form->CBoxCrystals).mid(before.size()), QStringList{"3.0000"});
        Boxes->Boxes.clear();
        typeAndPress("3", Qt::Key_Return);
        QCOMPARE(Boxes->Notes(), QStringList{kDefined});
    }
};

QTEST_MAIN(NewOscFormTest)
#include "new_osc_form_test.moc"
