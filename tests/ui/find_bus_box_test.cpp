// Ctrl+F in the main window: the box it opens, and the pick it makes, which
// must leave the window exactly as picking that entry in the list does.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "engine/find.h"
#include "tests/ui/ui_fixture.h"
#include "ui/find_bus_box.h"
#include "ui/look.h"
#include "ui/main_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

// Each case gets a fresh window, and most of them send Ctrl+F, type into the box that opens and
// then compare what the window holds. Outcome flattens the fields, both lists, the engine's
// selection and the recorded boxes into one string list, so two ways to a setting can be compared
// as a whole. The main case picks through the box first and then repeats the pick through the
// list; cancelled and refused texts must leave that list as it was. The recorded boxes are part of
// the comparison, so they have to be cleared between the steps.
const QKeySequence kCtrlF(Qt::CTRL | Qt::Key_F);

// The nearest entry by a plain walk over the list's own values: of two
// equally near, the lower.
int NearestByWalk(const EngineState& s, float requested) {
    // -1 means that no entry has been seen yet. It is also the result for an empty list, the same
    // value a list without a pick gives as its current index.
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < s.BusChoiceCount; ++i) {
        // The subtraction is done in double, so that rounding to float cannot make two different
        // distances look equal.
        const double d = std::fabs(static_cast<double>(s.BusChoiceTable[static_cast<std::size_t>(i)].BusMHz) - requested);
        // The strict comparison keeps the first of two equal distances. For 16.5 the entry 16
        // gives 0.5; 17 gives 0.5 too, which is not less, so 16 stays. This gives the lower entry
        // as long as the table is in ascending order.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

class FindBusBoxTest : public WindowTest {
    Q_OBJECT

    void MakeForm(char separator) {
        MakeWindow(separator);
        ShowWindow();
    }

    // Everything a bus pick can change, and what the boxes saw meanwhile.
    QStringList Outcome() const {
        // The order of the strings has no meaning beyond being the same in both lists compared; a
        // value added here takes part in each comparison of this class.
        QStringList o;
        for (QLineEdit* f : {Form->SynEdit, Form->RefEdit, Form->PostEdit, Form->FvcoEdit, Form->FrefEdit,
                             Form->LockTimeEdit, Form->FdivEdit})
            o << f->text();
        // The colour counts as well as the text, because a flash divider warning leaves the field
        // red. With no bus entry picked, PickedBusIndex is empty and goes in as -1.
        o << FieldColour(*Form->FdivEdit).name() << QString::number(Form->CBoxBus->currentIndex())
          << Form->CBoxBus->currentText() << QString::number(Form->PickedBusIndex().value_or(-1))
          << (Form->CBoxCrystals->isEnabled() ? "crystals on" : "crystals off")
          << (Form->CBoxBus->isEnabled() ? "bus on" : "bus off") << QString::number(State->Engine.SelectedVcoMHz)
          << QString::number(State->Engine.SelectedRefclkMHz) << QString::number(State->Engine.SelectedFdiv);
        // Boxes go in last and in the order shown, so one box more, one less or a changed order
        // makes the lists differ. The prefix keeps a note and an error of the same text apart.
        for (const Shown& box : Boxes->Boxes) o << (box.What == Shown::Note ? "note: " : "error: ") + box.Text;
        return o;
    }

    // Returns whatever box the form holds after the key, which is null as long as none has been
    // made. The case with an empty bus list relies on that null, so nothing is verified here.
    TFindBusBox* PressCtrlF() {
        QTest::keySequence(Form.get(), kCtrlF);
        return Form->FindBusBox;
    }

    void PickOscillator(bool integerOnly, const QString& entry) {
        // A click toggles the check box, hence the test before it. It has to come before the pick,
        // because the switch refills the oscillator list and drops what was picked.
        if (Form->IntegerCheckBox->isChecked() != integerOnly) QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        QVERIFY2(PickText(*Form->CBoxCrystals, entry), qPrintable(entry));
        Boxes->Boxes.clear();  // the oscillator's own notes are not the bus pick's
    }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void init() {
        BeginCase();
        MakeForm('.');
    }

    void cleanup() { EndCase(); }

    void pickEqualsPickingTheEntry_data() {
        QTest::addColumn<bool>("halden");
        QTest::addColumn<bool>("integerOnly");
        QTest::addColumn<QString>("oscillator");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entry");  // the entry the pick must land on
        QTest::addColumn<bool>("byEnter");   // Enter in the edit instead of a click on OK

        QTest::newRow("Corvane_16MHz_exact_40") << false << true << "16.0000" << '.' << "40"
                                                << "40.00000" << false;
        // The blanks around the number are typed as well, and 24.1 is no entry of the list. The
        // pick must still land on 24.00000, at a distance of 0.1.
        QTest::newRow("Corvane_16MHz_24_1_between") << false << true << "16.0000" << '.' << " 24.1 "
                                                    << "24.00000" << true;
        QTest::newRow("Corvane_16MHz_decimal_comma") << false << true << "16,0000" << ',' << "24,1"
                                                     << "24,00000" << false;
        // Either key types the separator, as in the add-oscillator dialog.
        QTest::newRow("Corvane_16MHz_full_stop_key_decimal_comma") << false << true << "16,0000" << ',' << "39.5"
                                                                   << "39,46667" << true;
        // 16 and 17 are neighbours: 16.5 is as near to both, the lower wins.
        QTest::newRow("Halden_16MHz_tie_to_the_lower") << true << true << "16.0000" << '.' << "16.5"
                                                       << "16.00000" << true;
        // Below every entry: 0.5 MHz, which shows N/A and the NVM note.
        QTest::newRow("Corvane_4MHz_below_every_entry") << false << true << "4.0000" << '.' << "0.1"
                                                        << "0.50000" << false;
        // A request beyond the list's end is no error: for 1000 the nearest entry is the last one,
        // 50.00000.
        QTest::newRow("Corvane_4MHz_above_every_entry") << false << true << "4.0000" << '.' << "1000"
                                                        << "50.00000" << false;
        // The flash divider warns for 2.2 MHz: the warning, then red.
        QTest::newRow("Corvane_2_2MHz_flash_warning") << false << false << "2.2000" << '.' << "2.2"
                                                      << "2.20000" << false;
        QTest::newRow("Halden_internal_reference") << true << true << "1.0000" << '.' << "7"
                                                   << "7.00000" << true;
    }

    void pickEqualsPickingTheEntry() {
        QFETCH(bool, halden);
        QFETCH(bool, integerOnly);
        QFETCH(QString, oscillator);
        QFETCH(char, separator);
        QFETCH(QString, typed);
        QFETCH(QString, entry);
        QFETCH(bool, byEnter);
        // The window from init uses a full stop. The row's separator is given when a window is
        // made, so the row needs a window of its own.
        MakeForm(separator);
        // The family comes before the oscillator, since switching it empties the lists and a pick
        // made earlier would be lost.
        if (halden) QTest::mouseClick(Form->RadioButtonHalden, Qt::LeftButton);

        PickOscillator(integerOnly, oscillator);
        TFindBusBox* box = PressCtrlF();
        QVERIFY(box && box->isVisible());
        QVERIFY(box->isModal());
        // The box has to open empty, or the typed keys would join a text left in the edit and ask
        // for another frequency.
        QCOMPARE(box->BusEdit->text(), QString());
        QTest::keyClicks(box->BusEdit, typed);
        // Read back from the edit, because the keys typed and the text shown can differ: in the
        // decimal comma row 39.5 is typed, and the parse below needs the text with the window's
        // own separator.
        const QString shown = box->BusEdit->text();
        if (byEnter) QTest::keyClick(box->BusEdit, Qt::Key_Return);
        else QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
        QVERIFY(!box->isVisible());
        QCOMPARE(Form->CBoxBus->currentText(), entry);
        // The entry is the nearest by a walk over the list as well.
        const float requested = static_cast<float>(ParseNumber(shown.toStdString(), separator));
        QCOMPARE(Form->CBoxBus->currentIndex(), NearestByWalk(State->Engine, requested));
        // Taken before the lists are touched again, as the second pick overwrites the same window.
        const QStringList found = Outcome();

        // Picking the oscillator again empties the fields and the bus pick, and the helper clears
        // the recorder. The pick through the list therefore starts where the pick through the box
        // did, and its result cannot be a leftover.
        PickOscillator(integerOnly, oscillator);
        QVERIFY(PickText(*Form->CBoxBus, entry));
        QCOMPARE(found, Outcome());
    }

    void escapeCancelAndTheCloseBoxChangeNothing() {
        PickOscillator(true, "16.0000");
        // A setting is shown before the box opens. If the 24 typed below got through, the fields
        // and the bus index would move away from those of 40.
        QVERIFY(PickText(*Form->CBoxBus, "40.00000"));
        const QStringList before = Outcome();
        // The rounds share one window and one earlier snapshot, so a change left by Escape would
        // also show up after the Cancel button and the close.
        for (int way = 0; way < 3; ++way) {
            TFindBusBox* box = PressCtrlF();
            QVERIFY(box->isVisible());
            QTest::keyClicks(box->BusEdit, "24");
            if (way == 0) QTest::keyClick(box->BusEdit, Qt::Key_Escape);
            if (way == 1) QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
            if (way == 2) box->close();
            QVERIFY(!box->isVisible());
            QCOMPARE(Outcome(), before);
        }
    }

    void nothingWhileTheBusListIsEmpty() {
        QTest::keySequence(Form.get(), kCtrlF);  // at start
        QCOMPARE(Form->FindBusBox, nullptr);
        PickOscillator(true, "16.0000");
        QTest::mouseClick(Form->RadioButtonHalden, Qt::LeftButton);  // empties the lists
        QTest::keySequence(Form.get(), kCtrlF);
        QCOMPARE(Form->FindBusBox, nullptr);
        QVERIFY(Boxes->Boxes.empty());
    }

    // A text that is no frequency, by the command line's rule: not a number,
    // or a number not above 0. What was typed or pasted stays in the edit
    // as it was (but for either separator key typing the separator), and
    // OK refuses that very text, never one with a character left out.
    void aTextThatIsNotAFrequencyKeepsTheBoxOpen_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");  // in place of what was typed, when not empty
        QTest::addColumn<QString>("held");    // what the edit holds then
        QTest::addColumn<bool>("number");     // a number, but no frequency
        QTest::addColumn<QString>("corrected");
        const auto row = [](const char* name, char separator, const char* typed, const char* pasted, const char* held,
                            bool number, const char* corrected) {
            QTest::newRow(name) << separator << QString(typed) << QString(pasted) << QString(held) << number
                                << QString(corrected);
        };
        row("two_separators", '.', "1..5", "", "1..5", false, "40");
        row("two_separators_decimal_comma", ',', "24.,5", "", "24,,5", false, "24,5");
        row("empty", '.', "", "", "", false, "40");
        row("letters_pasted", '.', "", "abc", "abc", false, "40");
        row("unit_pasted", '.', "", "40 MHz", "40 MHz", false, "40");
        row("unit_typed", '.', "40 MHz", "", "40 MHz", false, "40");
        row("zero", '.', "0,0", "", "0.0", true, "40");
        row("negative_pasted", '.', "", "-3", "-3", true, "40");
        row("negative_typed", '.', "-3", "", "-3", true, "40");
        row("negative_typed_decimal_comma", ',', "-0.5", "", "-0,5", true, "24,5");
        row("overflow_pasted", '.', "", "1e39", "1e39", true, "40");
        row("overflow_typed", '.', "1e39", "", "1e39", true, "40");
    }

    void aTextThatIsNotAFrequencyKeepsTheBoxOpen() {
        QFETCH(char, separator);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, held);
        QFETCH(bool, number);
        QFETCH(QString, corrected);
        MakeForm(separator);
        PickOscillator(true, separator == ',' ? "16,0000" : "16.0000");
        const QStringList before = Outcome();
        TFindBusBox* box = PressCtrlF();
        QTest::keyClicks(box->BusEdit, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(box->BusEdit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(box->BusEdit->text(), held);
        QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
        const std::string text = held.toStdString();
        QCOMPARE(Boxes->Errors(),
                 QStringList{QString::fromUtf8(number ? FrequencyError(text).what() : ConversionError(text).what())});
        QVERIFY(box->isVisible());
        QCOMPARE(box->BusEdit->text(), held);
        Boxes->Boxes.clear();
        QCOMPARE(Outcome(), before);

        box->BusEdit->setText(corrected);
        QTest::keyClick(box->BusEdit, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QVERIFY(Form->PickedBusIndex().has_value());
        QVERIFY(Boxes->Errors().isEmpty());
    }

    void theBoxIsNoControlOfTheWindowAndTheListNamesIt() {
        QStringList controls;
        // Listed before the first Ctrl+F, while the form holds no box yet.
        for (QWidget* w : Form->findChildren<QWidget*>()) controls << w->objectName();
        PickOscillator(true, "16.0000");
        TFindBusBox* box = PressCtrlF();
        QVERIFY(box->isWindow());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QStringList after;
        // The box is found among the form's children although it is a window, so it and its own
        // controls are left out. The remaining names must match in number and order.
        for (QWidget* w : Form->findChildren<QWidget*>())
            if (w != box && !box->isAncestorOf(w)) after << w->objectName();
        QCOMPARE(after, controls);
        QVERIFY(Form->CBoxBus->toolTip().contains(QStringLiteral("Ctrl+F")));
        // Its captions fit.
        for (QWidget* w : {static_cast<QWidget*>(box->Label1), static_cast<QWidget*>(box->Label2)})
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));
        QVERIFY(box->Label1->geometry().right() < box->BusEdit->geometry().left());
        box->reject();
    }
};

QTEST_MAIN(FindBusBoxTest)
#include "find_bus_box_test.moc"
