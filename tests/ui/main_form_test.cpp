// The main window driven through its real widgets: picks through the lists'
// popups, clicks on the buttons, with a recorder in place of the boxes.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "app/texts.h"
#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "engine/exports/c_export.h"
#include "engine/fdiv.h"
#include "engine/texts/messages.h"
#include "tests/ui/ui_fixture.h"
#include "ui/look.h"
#include "ui/main_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

// Each case works a window with mouse and key events and compares what it shows with the engine's
// state, with lists built from the catalogue's own functions or with fixed texts. The recorder
// takes a snapshot of the window when a box opens, so the order of steps inside one pick can be
// checked too. Picks go from oscillator to bus entry, because an oscillator pick refills the bus
// list and empties the fields. Cases that count boxes often clear the recorder after their
// preparation. Some cases replace the window from init to get another separator, a user file or
// the add dialog.
QString Colour(const QLineEdit& field) { return FieldColour(field).name(); }

// Whether a picture shows colour: Qt greys the pixmap of a disabled label.
bool InColour(const QImage& image) {
    // One strongly coloured pixel is enough. Greys have a saturation of 0, so a greyed picture
    // gives false; the alpha limit leaves out pixels too transparent to be seen as coloured.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).hsvSaturation() > 100 && image.pixelColor(x, y).alpha() > 200) return true;
    return false;
}

// The width a control needs to show its caption whole. (A push button's size
// hint has a floor of its own, wider than its caption needs.)
int CaptionWidth(QWidget& w) {
    auto* button = qobject_cast<QPushButton*>(&w);
    if (!button) return w.sizeHint().width();
    // A push button's need is added up by hand: text, icon with a gap of 4, and the style's margin
    // on both sides. A text of 50 with a 16 pixel icon and a margin of 6 needs 50 + 20 + 12 = 82.
    const int margin = w.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &w);
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    return w.fontMetrics().horizontalAdvance(button->text()) + icon + 2 * margin;
}
// QColor::name gives lower case #rrggbb, so these constants have to be written the same way to
// compare equal.
const QString kWhiteName = QStringLiteral("#ffffff");
const QString kRedName = QStringLiteral("#ff0000");

}  // namespace

class MainFormTest : public WindowTest {
    Q_OBJECT

    // What a box saw of the window while it was open.
    QStringList Snapshot() const {
        // The cases read these strings by position: 0 and 1 are the divider's text and colour, 2
        // and 3 the state of the two lists. New ones belong at the end.
        return {Form->FdivEdit->text(), Colour(*Form->FdivEdit),
                Form->CBoxCrystals->isEnabled() ? "crystals on" : "crystals off",
                Form->CBoxBus->isEnabled() ? "bus on" : "bus off"};
    }

    // The order is that of the expected lists in the cases below, and index 0, SynEdit, serves
    // them as the sign of whether a setting is shown. ExpectCleared counts on seven fields.
    QStringList Fields() const {
        QStringList texts;
        for (QLineEdit* f : {Form->SynEdit, Form->RefEdit, Form->PostEdit, Form->FvcoEdit, Form->FrefEdit,
                             Form->LockTimeEdit, Form->FdivEdit})
            texts << f->text();
        return texts;
    }

    // The expected entries come from a selection loaded afresh, not from the window's own, so a
    // window that kept the wrong family is noticed. The user's oscillators are taken from the
    // state. The separator is a full stop, so the result fits windows made with that one.
    QStringList ListFor(McuFamily family, bool integerOnly) const {
        FamilySelection selection;
        LoadFamilyProfile(selection, family);
        QStringList texts;
        for (const std::string& e : FillOscillatorList(selection, integerOnly, State->Catalogue.UserOscillators, '.'))
            texts << QString::fromStdString(e);
        return texts;
    }

    // The entry has to be written as the list shows it, with four decimals for an oscillator and
    // five for a bus frequency. A failed pick names the entry in its message.
    void PickOscillator(const QString& entry) { QVERIFY2(PickText(*Form->CBoxCrystals, entry), qPrintable(entry)); }
    void PickBusEntry(const QString& entry) { QVERIFY2(PickText(*Form->CBoxBus, entry), qPrintable(entry)); }

    // Corvane's 2.2 MHz crystal (catalogue mode): its divider warns, so
    // FdivEdit turns red.
    void MakeFdivRed() {
        // The click toggles, so this helper expects the window still in integer mode, as it
        // starts. It leaves that mode off and two boxes in the recorder, the oscillator's range
        // note and the flash warning; its callers build on both.
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        PickOscillator("2.2000");
        PickBusEntry("2.20000");
        QCOMPARE(Colour(*Form->FdivEdit), kRedName);
    }

    // The state wanted after a switch of family or integer mode and after an entry that cannot be
    // read. The colour is checked apart from the texts, because an empty field could still be red
    // from an earlier warning.
    void ExpectCleared() {
        QCOMPARE(Form->CBoxBus->count(), 0);
        QCOMPARE(Form->CBoxBus->currentText(), QString());
        QCOMPARE(Fields(), QStringList(7, QString()));
        QCOMPARE(Colour(*Form->FdivEdit), kWhiteName);
    }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void init() {
        // The recorder calls the function each time a box opens, and Form is looked up at that
        // moment. It can therefore be handed over before the window exists and still fits when a
        // case makes a second window.
        BeginCase([this] { return Snapshot(); });
        MakeWindow();
        ShowWindow();
    }

    void cleanup() { EndCase(); }

    void startState() {
        QCOMPARE(Form->windowTitle(), QStringLiteral("Corvane Lokra Calc Beta"));
        QCOMPARE(Form->size(), QSize(342, 371));
        QCOMPARE(Form->minimumWidth(), 342);
        QCOMPARE(Form->maximumWidth(), 342);
        QCOMPARE(Form->palette().color(QPalette::Window), QColor(166, 202, 240));
        QVERIFY(Form->RadioButtonCorvane->isChecked());
        QVERIFY(!Form->RadioButtonHalden->isChecked());
        QVERIFY(Form->IntegerCheckBox->isChecked());
        QVERIFY(Form->ImageCorvane->isVisible());
        QVERIFY(!Form->ImageHalden->isVisible());
        QVERIFY(!Form->ImageHalden->isEnabled());
        QCOMPARE(Entries(*Form->CBoxCrystals), ListFor(kCorvane, true));
        QCOMPARE(Form->CBoxCrystals->currentIndex(), -1);
        QCOMPARE(Form->PickedBusIndex(), std::nullopt);
        ExpectCleared();
        for (QLineEdit* f : Form->findChildren<QLineEdit*>()) QVERIFY2(!f->isEnabled(), qPrintable(f->objectName()));
        QCOMPARE(Form->Label17->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QCOMPARE(Form->Label17->font().pixelSize(), 13);
        QCOMPARE(Form->font().pixelSize(), 11);
        QVERIFY(Boxes->Boxes.empty());
    }

    void startLoadsTheUserFile() {
        // The list offers what myosc.cfg held when the window was made.
        QFile file(Dir->File(QString::fromLatin1(kUserOscillatorFile)));
        // The window from init was made before this file existed. The second window is the one
        // that reads it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FloatBytes(3.0f));
        file.close();
        MakeWindow();
        QCOMPARE(State->Catalogue.UserOscillators[0], 3.0f);
        // Leaves integer mode, so that the full list is shown. The user's oscillator is expected
        // behind the entries of the catalogue.
        Form->IntegerCheckBox->click();
        QCOMPARE(Entries(*Form->CBoxCrystals).last(), QStringLiteral("3.0000"));
    }

    void captionsFitAndNothingOverlaps() {
        // Every caption is whole in the chosen font, every control lies in its
        // parent, and no control covers another's caption.
        for (QWidget* w : Form->findChildren<QWidget*>()) {
            const bool captioned = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
            // The two pictures are labels without a text, so a caption width says nothing about
            // them. The check of lying inside the parent is skipped for them as well.
            if (!captioned || qobject_cast<QLabel*>(w) == Form->ImageCorvane || w == Form->ImageHalden) continue;
            if (w == Form->Label17) {
                // This label wraps its text, so its single-line width is no measure; what counts
                // is the height the text needs at the width it has.
                QVERIFY(Form->Label17->heightForWidth(w->width()) <= w->height());
            } else {
                QVERIFY2(CaptionWidth(*w) <= w->width(), qPrintable(w->objectName()));
            }
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
        for (QGroupBox* g : Form->findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(g);
            // initFrom copies the general state of the widget and not the title. Without the text
            // the style would return a rectangle for an empty caption, and the check would pass
            // whatever the title's length.
            option.text = g->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
            QVERIFY2(g->rect().contains(title), qPrintable(g->objectName()));
        }
        // The longest text each output field can show stays inside it.
        const QFontMetrics metrics(Form->font());
        for (QLineEdit* f : Form->findChildren<QLineEdit*>()) {
            QStyleOptionFrame option;
            option.initFrom(f);
            // The frame is taken off on both sides, and 4 pixels more for the space beside the
            // text. A field 50 wide with a frame of 2 leaves 42 for the digits.
            const int frame = f->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, f);
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("406.00")) <= f->width() - 2 * frame - 4,
                     qPrintable(f->objectName()));
        }

        // Controls in window coordinates; a group box only frames the ones
        // above it, and the two pictures share one place by design.
        std::vector<std::pair<QWidget*, QRect>> placed;
        for (QWidget* w : Form->findChildren<QWidget*>()) {
            if (qobject_cast<QGroupBox*>(w) || w->parentWidget() == nullptr || w->isWindow()) continue;
            // Keeps the controls that lie directly in the form or in a group box. The inner
            // widgets that Qt puts into a control lie on top of it and would be reported as
            // overlaps.
            if (w->parentWidget() != Form.get() && !qobject_cast<QGroupBox*>(w->parentWidget())) continue;
            // One picture stands for both, since they share one place.
            if (w == Form->ImageHalden) continue;
            // A control in a group box has coordinates relative to that box. Mapped to the form,
            // controls of different parents can be compared.
            placed.emplace_back(w, QRect(w->mapTo(Form.get(), QPoint(0, 0)), w->size()));
        }
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j) {
                auto [a, ra] = placed[i];
                auto [b, rb] = placed[j];
                // The Corvane button's box reaches 4 pixels under the Halden
                // button's; their captions lie well apart.
                const bool radios = (a == Form->RadioButtonCorvane && b == Form->RadioButtonHalden) ||
                                    (b == Form->RadioButtonCorvane && a == Form->RadioButtonHalden);
                // The excuse holds for this one pair, whichever of the two was listed first; each
                // of them is still compared with the other controls.
                if (radios) continue;
                QVERIFY2(!ra.intersects(rb), qPrintable(a->objectName() + " overlaps " + b->objectName()));
            }
    }

    void tabOrderVisitsTheTakingControls() {
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        Form->CBoxCrystals->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Six steps from the oscillator list pass the five other stops and come back to the start,
        // which proves that the round is closed. Disabled edits are passed over, and of the two
        // radio buttons Tab stops at the checked one.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"CBoxCrystals", "CBoxBus", "NewOscButton", "RadioButtonCorvane", "BitBtn1",
                                     "IntegerCheckBox", "CBoxCrystals"}));
    }

    // A keyboard user on a closed list: each Down picks the next entry, and
    // the focus stays on that list whatever the pick disabled on its way.
    void downWalksTheFocusedListOnly_data() {
        QTest::addColumn<bool>("halden");
        QTest::addColumn<QString>("oscillator");  // empty: walk the oscillator list itself
        QTest::newRow("Corvane_oscillators") << false << QString();
        QTest::newRow("Halden_oscillators_1MHz_note_first") << true << QString();
        QTest::newRow("Corvane_4MHz_bus_entries_NVM_notes") << false << "4.0000";
        QTest::newRow("Halden_1MHz_bus_entries") << true << "1.0000";
    }

    void downWalksTheFocusedListOnly() {
        QFETCH(bool, halden);
        QFETCH(QString, oscillator);
        if (halden) QTest::mouseClick(Form->RadioButtonHalden, Qt::LeftButton);
        if (!oscillator.isEmpty()) PickOscillator(oscillator);
        QComboBox* const walked = oscillator.isEmpty() ? Form->CBoxCrystals : Form->CBoxBus;
        // Remembered after the preparing pick, so that walking the bus list can be shown to leave
        // the oscillator alone. It is -1 when the oscillator list itself is walked.
        const int oscillatorIndex = Form->CBoxCrystals->currentIndex();
        const QStringList entries = Entries(*walked);
        QVERIFY(entries.size() > 1);
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        walked->setFocus();
        // The preparing pick may have left notes of its own, which do not belong to the count
        // below.
        Boxes->Boxes.clear();

        const QString nvm = QString::fromUtf8(kNvmNote);
        int nvmNotes = 0;
        // Nothing is picked in the walked list at the start, so the first Down lands on entry 0
        // and key number i on entry i.
        for (int i = 0; i < entries.size(); ++i) {
            // To whatever has the focus, as the keyboard sends it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            // A pick switches both lists off while it works, and Qt takes the focus away from a
            // disabled widget. Without giving it back, the next Down would go to another control.
            QCOMPARE(QApplication::focusWidget(), walked);
            QCOMPARE(walked->currentIndex(), i);
            if (walked == Form->CBoxCrystals) {
                // Each step through the oscillators refills the bus list to match the engine,
                // without a pick in it, and so the fields stay empty.
                QCOMPARE(Form->CBoxBus->count(), State->Engine.BusChoiceCount);
                QCOMPARE(Form->CBoxBus->currentIndex(), -1);
                QVERIFY(Fields()[0].isEmpty());
            } else {
                QCOMPARE(Form->CBoxCrystals->currentIndex(), oscillatorIndex);
                QCOMPARE(Form->PickedBusIndex(), std::optional<int>(i));
                QVERIFY(!Fields()[0].isEmpty());
                // Every bus entry below 1 MHz must bring one NVM note, so 0.50000 counts and
                // 1.00000 does not. For the oscillator list the number stays 0, and no such note
                // may appear.
                if (entries[i].toFloat() < 1.0f) ++nvmNotes;
            }
        }
        QCOMPARE(Boxes->Notes().count(nvm), nvmNotes);
        QVERIFY(Boxes->Errors().isEmpty());
        // Down on the last entry picks nothing.
        const std::size_t boxes = Boxes->Boxes.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(walked->currentIndex(), entries.size() - 1);
        QCOMPARE(Boxes->Boxes.size(), boxes);
        QVERIFY(Form->CBoxCrystals->isEnabled() && Form->CBoxBus->isEnabled());
    }

    void oscillatorPick_data() {
        QTest::addColumn<bool>("halden");
        QTest::addColumn<bool>("integerOnly");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("injected");  // an entry the list would not offer
        QTest::addColumn<QStringList>("notes");
        // -1 stands for a number of entries that the row does not fix; the list is then compared
        // with the engine's count alone.
        QTest::addColumn<int>("busEntries");
        const QString oneMHz = QString::fromUtf8(kOneMHzNote);
        const QString range = QString::fromUtf8(kOscRangeNote);
        QTest::newRow("Halden_1MHz") << true << true << "1.0000" << false << QStringList{oneMHz} << 449;
        QTest::newRow("Halden_8MHz") << true << true << "8.0000" << false << QStringList{} << 1088;
        QTest::newRow("Corvane_2MHz") << false << true << "2.0000" << false << QStringList{range} << 878;
        QTest::newRow("Corvane_4MHz") << false << true << "4.0000" << false << QStringList{} << 1257;
        QTest::newRow("Corvane_16MHz") << false << true << "16.0000" << false << QStringList{} << -1;
        QTest::newRow("Corvane_3.6864MHz") << false << false << "3.6864" << false << QStringList{range} << -1;
        QTest::newRow("Corvane_16.2140MHz") << false << false << "16.2140" << false << QStringList{range} << -1;
        // The entry is added by hand. It expects both notes, the one for 1 MHz before the one for
        // the range, and an empty bus list.
        QTest::newRow("Corvane_1MHz") << false << true << "1.0000" << true << QStringList{oneMHz, range} << 0;
    }

    void oscillatorPick() {
        QFETCH(bool, halden);
        QFETCH(bool, integerOnly);
        QFETCH(QString, entry);
        QFETCH(bool, injected);
        QFETCH(QStringList, notes);
        QFETCH(int, busEntries);
        if (halden) QTest::mouseClick(Form->RadioButtonHalden, Qt::LeftButton);
        if (!integerOnly) QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        // The entry goes to the end with its own position as item data, so the entries before it
        // keep their positions.
        if (injected) Form->CBoxCrystals->addItem(entry, Form->CBoxCrystals->count());
        // Leftovers of an earlier pick that the new one must take away.
        PickOscillator(halden ? "4.0000" : "16.0000");
        PickBusEntry("8.00000");
        QCOMPARE(Form->SynEdit->text().isEmpty(), false);
        Boxes->Boxes.clear();

        PickOscillator(entry);
        QCOMPARE(Boxes->Notes(), notes);
        // Position 2 of the snapshot is the oscillator list. It has to be off while a box is open,
        // so that no second pick can start inside the first.
        for (const Shown& box : Boxes->Boxes) QCOMPARE(box.Window.at(2), QStringLiteral("crystals off"));
        QVERIFY(Boxes->Errors().isEmpty());
        QVERIFY(Form->CBoxCrystals->isEnabled());
        QCOMPARE(Form->CBoxCrystals->currentText(), entry);
        QCOMPARE(Fields(), QStringList(7, QString()));
        if (busEntries >= 0) QCOMPARE(Form->CBoxBus->count(), busEntries);
        QCOMPARE(Form->CBoxBus->count(), State->Engine.BusChoiceCount);
        QCOMPARE(Form->CBoxBus->currentIndex(), -1);
        QCOMPARE(Form->PickedBusIndex(), std::nullopt);
        // First and last entry must carry their position as data. With an empty list the loop gets
        // 0 and -1: -1 is skipped, and item 0 gives an invalid variant, which reads as 0 and
        // passes.
        for (int i : {0, Form->CBoxBus->count() - 1})
            if (i >= 0) QCOMPARE(Form->CBoxBus->itemData(i).toInt(), i);
    }

    void busPickFillsTheFields_data() {
        QTest::addColumn<QString>("oscillator");
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("Corvane_16MHz_bus40")
            << "16.0000"
            << "40.00000" << QStringList{"0x44", "0x81", "0x00", "80.00", "8.00", "182.00", "0x0F"};
        QTest::newRow("Corvane_12MHz_bus1.02")
            << "12.0000"
            << "1.02000" << QStringList{"0xD0", "0x43", "0x19", "102.00", "3.00", "235.33", "0x0B"};
    }

    void busPickFillsTheFields() {
        QFETCH(QString, oscillator);
        QFETCH(QString, bus);
        QFETCH(QStringList, fields);
        PickOscillator(oscillator);
        PickBusEntry(bus);
        QCOMPARE(Fields(), fields);
        QCOMPARE(Colour(*Form->FdivEdit), kWhiteName);
        // The picked index is the entry's place in the list, found here by its text.
        QCOMPARE(Form->PickedBusIndex(), std::optional<int>(Form->CBoxBus->findText(bus)));
        QVERIFY(Boxes->Boxes.empty());
        // The same entry again shows the same: no range bits pile up.
        PickBusEntry(bus);
        QCOMPARE(Fields(), fields);
    }

    void ctrlCCopiesTheShownSettingAsC() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("untouched"));
        PickOscillator("16.0000");
        QTest::keySequence(Form.get(), QKeySequence::Copy);  // no bus entry picked yet
        QCOMPARE(clipboard->text(), QStringLiteral("untouched"));
        QVERIFY(Form->CopyNote && Form->CopyNote->isVisible());
        QCOMPARE(Form->CopyNote->text(), QStringLiteral("Nothing copied: pick a bus frequency first"));

        PickBusEntry("40.00000");
        QTest::keySequence(Form.get(), QKeySequence::Copy);
        const QString text = clipboard->text();
        // The one function the command line uses, with the command that gives the same values;
        // the entry was picked, not requested (0).
        auto model = std::make_unique<EngineState>();
        model->SelectedOscMHz = 16.0f;
        const BusPick shown = ShowSetting(*model, {4, 1, 0, 40.0f}, '.');
        ExportOptions options;
        options.Program = std::string("Lokra Calc window ") + ProgramVersion() + ", Ctrl+C";
        options.CommandLine = "lokracalc-cli find --family corvane --osc 16 --bus 40 --export c";
        QCOMPARE(text, QString::fromStdString(CHeaderFragment(kCorvane, 16.0f, 0.0f, shown, options)));
        QVERIFY2(text.contains(QStringLiteral("#define LOKRA_SYNR                 0x44U")), qPrintable(text));
        QCOMPARE(Fields()[0], QStringLiteral("0x44"));  // the window is unchanged
        QVERIFY(Boxes->Boxes.empty());
    }

    // The sign that Ctrl+C copied: a note just below the bus list for a
    // moment, a window of its own that moves no control and takes no focus.
    // The list's tooltip names the key.
    void ctrlCShowsANoteForAMoment() {
        QVERIFY(Form->CBoxBus->toolTip().contains(QStringLiteral("Ctrl+C")));
        QVERIFY(Form->CBoxBus->toolTip().contains(QStringLiteral("Ctrl+F")));
        PickOscillator("16.0000");
        PickBusEntry("40.00000");
        Form->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == Form.get(); }));
        Form->CBoxBus->setFocus();
        QMap<QWidget*, QRect> layout;  // the window's controls, not its popups
        for (QWidget* w : Form->findChildren<QWidget*>())
            if (w->window() == Form.get()) layout[w] = w->geometry();
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Copy);
        QLabel* note = Form->CopyNote;
        QVERIFY(note && note->isVisible() && note->isWindow());
        QCOMPARE(note->text(), QStringLiteral("Copied as C: the setting for 40.00000 MHz"));
        // The note is a window of its own, so its geometry is in screen coordinates and the list's
        // rectangle has to be mapped to them.
        const QRect list(Form->CBoxBus->mapToGlobal(QPoint(0, 0)), Form->CBoxBus->size());
        QCOMPARE(note->geometry().left(), list.left());
        // QRect's bottom is the last row still inside, so the note may start 1 to 4 pixels below
        // it: under the list without covering it.
        QVERIFY(note->geometry().top() > list.bottom() && note->geometry().top() <= list.bottom() + 4);
        QVERIFY(note->sizeHint().width() <= note->width());
        QCOMPARE(QApplication::focusWidget(), Form->CBoxBus);
        QCOMPARE(QApplication::activeWindow(), Form.get());
        for (auto it = layout.cbegin(); it != layout.cend(); ++it) QCOMPARE(it.key()->geometry(), it.value());
        QVERIFY(!layout.contains(note));
        // Gone after a moment, and back at the next copy.
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 5000);
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Copy);
        QVERIFY(note->isVisible());
        // The same label is shown again, so repeated copies do not pile up notes.
        QCOMPARE(Form->CopyNote, note);
    }

    // Ctrl+P: the shown setting's report, written where the save dialog
    // says, whole; cancelled, nothing; a write that fails, its error box.
    void ctrlPWritesTheReportWhereTheSaveDialogSays() {
        const QKeySequence ctrlP(Qt::CTRL | Qt::Key_P);
        PickOscillator("16.0000");
        QTest::keySequence(Form.get(), ctrlP);
        QVERIFY(Form->CopyNote && Form->CopyNote->isVisible());
        QCOMPARE(Form->CopyNote->text(), QString::fromUtf8(app::kNothingReportedNote));
        // With nothing to report, the save dialog must not even be asked for; the note is the
        // whole answer.
        QVERIFY(Boxes->Suggested.isEmpty());

        PickBusEntry("40.00000");
        Form->CBoxBus->setFocus();
        // The recorder stands in for the save dialog and answers with this path. The name the
        // window proposed is kept in Suggested.
        Boxes->SaveAs = Dir->File(QStringLiteral("review.html"));
        QTest::keySequence(QApplication::focusWidget(), ctrlP);
        QCOMPARE(Boxes->Suggested, QStringList{QStringLiteral("lokracalc-report-corvane-16-40.html")});
        const QByteArray html = Dir->Bytes(QStringLiteral("review.html"));
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        QVERIFY(html.contains("lokracalc-cli report --family corvane --osc 16 --bus 40"));
        QVERIFY(html.contains("Lokra Calc window "));
        QVERIFY(html.trimmed().endsWith("</html>"));
        // The list had the focus before the key, and it must have it again once the dialog is
        // done.
        QCOMPARE(QApplication::focusWidget(), Form->CBoxBus);
        QCOMPARE(Fields()[0], QStringLiteral("0x44"));

        Boxes->SaveAs.clear();  // cancelled
        QTest::keySequence(Form.get(), ctrlP);
        // An empty answer means cancelled. The second proposal proves that the dialog was asked,
        // and the unchanged bytes below prove that the earlier report was not touched.
        QCOMPARE(Boxes->Suggested.size(), 2);
        QCOMPARE(Dir->Bytes(QStringLiteral("review.html")), html);

        // The folder does not exist, so the file cannot be opened for writing. The error is
        // compared up to the colon, as the reason behind it is left to the system.
        const QString nowhere = Dir->File(QStringLiteral("no-such-folder/review.html"));
        Boxes->SaveAs = nowhere;
        QTest::keySequence(Form.get(), ctrlP);
        QCOMPARE(Boxes->Errors().size(), 1);
        QVERIFY2(Boxes->Errors()[0].startsWith(QString::fromUtf8(app::kReportNotWrittenPrefix) +
                                               QDir::toNativeSeparators(nowhere) + QStringLiteral(": ")),
                 qPrintable(Boxes->Errors()[0]));
        QVERIFY(!QFile::exists(nowhere));
    }

    // A report saved where a pipe (or a link to one) is: saving puts a new
    // file in the old one's place, which would replace the pipe, as it would
    // /dev/null, rather than write into it. Refused, and the pipe stays.
    void ctrlPRefusesToReplaceWhatIsNoRegularFile_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("pipe") << QStringLiteral("pipe.html");
        QTest::newRow("link_to_a_pipe") << QStringLiteral("link.html");
    }

    void ctrlPRefusesToReplaceWhatIsNoRegularFile() {
#ifndef Q_OS_UNIX
        QSKIP("makes a named pipe");
#else
        QFETCH(QString, chosen);
        const QString pipe = Dir->File(QStringLiteral("pipe.html"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, Dir->File(QStringLiteral("link.html"))));
        PickOscillator("16.0000");
        PickBusEntry("40.00000");
        Boxes->SaveAs = Dir->File(chosen);
        QTest::keySequence(Form.get(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(Boxes->Suggested.size(), 1);
        QCOMPARE(Boxes->Errors(), QStringList{QString::fromUtf8(app::kReportNotWrittenPrefix) + Boxes->SaveAs +
                                              QStringLiteral(": it is not a regular file but a pipe, a device or a socket")});
        struct stat seen {};
        QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &seen), 0);
        QVERIFY(S_ISFIFO(seen.st_mode));
        QVERIFY(QFileInfo(Dir->File(QStringLiteral("link.html"))).isSymLink());
#endif
    }

    void openBusListDropsDownWithAScrollBar() {
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        PickOscillator("50.0000");
        QCOMPARE(Form->CBoxBus->count(), 11607);
        Form->CBoxBus->showPopup();
        QAbstractItemView* view = Form->CBoxBus->view();
        QVERIFY(view->window()->isVisible());
        QVERIFY(view->verticalScrollBar()->isVisible());
        // With 11607 entries the drop-down cannot show them all. It must stay below 400 pixels and
        // scroll.
        QVERIFY(view->window()->height() < 400);
        // Below the list, not a menu laid over it.
        QVERIFY(view->window()->geometry().top() >= Form->CBoxBus->mapToGlobal(QPoint(0, 0)).y());
        Form->CBoxBus->hidePopup();
        QVERIFY(Boxes->Errors().isEmpty());
    }

    // Both lists drop down with rows of the layout's item height, 13.
    void droppedDownRowsAre13PixelsApart() {
        PickOscillator("16.0000");
        for (QComboBox* list : {Form->CBoxCrystals, Form->CBoxBus}) {
            list->showPopup();
            const QAbstractItemView* view = list->view();
            QStringList rows;
            for (int i = 0; i < 3; ++i) {
                const QRect r = view->visualRect(view->model()->index(i, 0));
                rows << QString("%1+%2").arg(r.top()).arg(r.height());
            }
            list->hidePopup();
            QCOMPARE(rows, (QStringList{"0+13", "13+13", "26+13"}));
        }
    }

    void flashWarningIsReadBeforeTheFieldTurnsRed() {
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        PickOscillator("2.2000");
        PickBusEntry("1.10000");
        PickBusEntry("2.20000");
        const QString warning = QString::fromStdString(FlashWarningPrefix(kCorvane.Fdiv)) + "0.73MHz";
        QCOMPARE(Boxes->Notes(), (QStringList{QString::fromUtf8(kOscRangeNote), warning, warning}));
        // While the first warning is open the field is empty; while the second
        // is, it still shows the first pick's divider, painted white again.
        QCOMPARE(Boxes->Boxes[1].Window.mid(0, 2), (QStringList{"", kWhiteName}));
        QCOMPARE(Boxes->Boxes[2].Window.mid(0, 2), (QStringList{"0x02", kWhiteName}));
        QCOMPARE(Form->FdivEdit->text(), QStringLiteral("0x02"));
        QCOMPARE(Colour(*Form->FdivEdit), kRedName);
        // What the user sees: the field's face is red, its text darker than it.
        const QImage face = Form->FdivEdit->grab().toImage();
        QCOMPARE(face.pixelColor(face.width() - 6, face.height() / 2), QColor(255, 0, 0));
    }

    void nvmNoteBelow1MHzKeepsTheColour() {
        MakeFdivRed();
        // Below 1 MHz the field shows N/A in place of a divider, while the engine keeps the one of
        // the earlier pick. The value is noted here to prove that.
        const std::uint8_t fdiv = State->Engine.SelectedFdiv;
        Boxes->Boxes.clear();

        PickBusEntry("0.50000");
        QCOMPARE(Boxes->Notes(), QStringList{QString::fromUtf8(kNvmNote)});
        // When the note opens, the field already reads N/A in the old red, and both lists are off
        // until the note is closed.
        QCOMPARE(Boxes->Boxes[0].Window, (QStringList{"N/A", kRedName, "crystals off", "bus off"}));
        QCOMPARE(Form->FdivEdit->text(), QStringLiteral("N/A"));
        QCOMPARE(Colour(*Form->FdivEdit), kRedName);
        QVERIFY(Form->CBoxCrystals->isEnabled());
        QVERIFY(Form->CBoxBus->isEnabled());
        QCOMPARE(State->Engine.SelectedFdiv, fdiv);
        QVERIFY(!Form->SynEdit->text().isEmpty());
    }

    void haldenDividerNeverWarnsAndPaintsWhite() {
        // Red from a Corvane warning, then Halden at 1 MHz: white, 0x00.
        MakeFdivRed();
        Form->RadioButtonHalden->click();
        PickOscillator("4.0000");
        Boxes->Boxes.clear();
        PickBusEntry("1.00000");
        QVERIFY(Boxes->Boxes.empty());
        QCOMPARE(Form->FdivEdit->text(), QStringLiteral("0x00"));
        QCOMPARE(Colour(*Form->FdivEdit), kWhiteName);
    }

    void familySwitchResetsTheWindow() {
        MakeFdivRed();

        QTest::mouseClick(Form->RadioButtonHalden, Qt::LeftButton);
        QVERIFY(Form->RadioButtonHalden->isChecked());
        QVERIFY(!Form->RadioButtonCorvane->isChecked());
        QVERIFY(Form->ImageHalden->isVisible());
        QVERIFY(!Form->ImageCorvane->isVisible());
        QVERIFY(InColour(Form->ImageHalden->grab().toImage()));
        QCOMPARE(State->Engine.Selection.Family, kHalden);
        QCOMPARE(Entries(*Form->CBoxCrystals), ListFor(kHalden, false));
        QCOMPARE(Form->CBoxCrystals->currentIndex(), -1);
        ExpectCleared();

        QTest::mouseClick(Form->RadioButtonCorvane, Qt::LeftButton);
        QVERIFY(Form->ImageCorvane->isVisible());
        QVERIFY(!Form->ImageHalden->isVisible());
        QCOMPARE(State->Engine.Selection.Profile, kCorvane.Profile);
        QCOMPARE(Entries(*Form->CBoxCrystals), ListFor(kCorvane, false));
        QCOMPARE(Form->CBoxCrystals->currentIndex(), -1);
        ExpectCleared();
        QVERIFY(Boxes->Boxes.size() == 2);  // the range note and the warning, nothing from the switches
    }

    void clickingTheCheckedFamilyChangesNothing() {
        PickOscillator("16.0000");
        PickBusEntry("40.00000");
        const QStringList before = Fields();
        // Qt reports a click on a radio button that is already checked as well. Acting on the
        // click alone would empty the lists and lose the setting.
        QTest::mouseClick(Form->RadioButtonCorvane, Qt::LeftButton);
        QVERIFY(Form->RadioButtonCorvane->isChecked());
        QCOMPARE(Fields(), before);
        QCOMPARE(Form->CBoxCrystals->currentText(), QStringLiteral("16.0000"));
        QCOMPARE(Form->CBoxBus->currentText(), QStringLiteral("40.00000"));
    }

    void integerSwitchRefillsTheList() {
        MakeFdivRed();

        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        QVERIFY(State->Catalogue.IntegerOscOnly);
        QCOMPARE(Entries(*Form->CBoxCrystals), ListFor(kCorvane, true));
        QCOMPARE(Form->CBoxCrystals->currentIndex(), -1);
        ExpectCleared();

        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        QVERIFY(!State->Catalogue.IntegerOscOnly);
        QCOMPARE(Entries(*Form->CBoxCrystals), ListFor(kCorvane, false));
        QCOMPARE(Form->CBoxCrystals->currentIndex(), -1);
    }

    void entryThatIsNotANumberShowsTheConversionError() {
        PickOscillator("16.0000");
        PickBusEntry("40.00000");
        const float oscillator = State->Engine.SelectedOscMHz;
        Boxes->Boxes.clear();
        // This window reads numbers with a full stop, so the comma makes the entry unreadable
        // although it looks like an ordinary one.
        Form->CBoxCrystals->addItem(QStringLiteral("16,0000"), Form->CBoxCrystals->count());

        PickOscillator("16,0000");
        QCOMPARE(Boxes->Errors(), QStringList{"'16,0000' is not a valid floating point value"});
        QVERIFY(Boxes->Notes().isEmpty());
        ExpectCleared();
        // The lists and fields are cleared, but the engine keeps the last frequency it could read.
        // The failed entry must not reach it.
        QCOMPARE(State->Engine.SelectedOscMHz, oscillator);
        QVERIFY(Form->CBoxCrystals->isEnabled());
        // The window goes on working.
        PickOscillator("16.0000");
        QCOMPARE(Form->CBoxBus->count(), State->Engine.BusChoiceCount);
    }

    void commaLocaleReadsAndWritesWithAComma() {
        // In this window the text 16,0000 is a valid entry, while the window with a full stop
        // answers it with the conversion error.
        MakeWindow(',');
        PickOscillator("16,0000");
        PickBusEntry("40,00000");
        QCOMPARE(Form->FvcoEdit->text(), QStringLiteral("80,00"));
        QVERIFY(Boxes->Errors().isEmpty());
    }

    void aboutShowsItsNineLines() {
        PickOscillator("16.0000");
        const QStringList before = Entries(*Form->CBoxBus);
        QTest::mouseClick(Form->BitBtn1, Qt::LeftButton);
        QCOMPARE(Boxes->Notes(), QStringList{QString::fromUtf8(app::kAboutText)});
        const QStringList lines = Boxes->Notes().first().split('\n');
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("        Corvane Lokra Calculator ver. 1.03"));
        QCOMPARE(lines[3], QStringLiteral("The Lokra Calc developers, 2026"));
        QCOMPARE(lines[8], QStringLiteral("support@lokracalc.example"));
        // About is a plain note and must leave the filled bus list as it was.
        QCOMPARE(Entries(*Form->CBoxBus), before);
        QVERIFY(!Form->BitBtn1->icon().isNull());
    }

    // Enter presses the focused button, as Space does, reached by Tab; in
    // the dialog it opens, the same key still presses OK, the default
    // button, or Cancel where Cancel has the focus.
    void enterPressesTheFocusedButton_data() {
        // By the tab order, two steps from the oscillator list reach the add button and four the
        // About button. In the dialog 0 stays in the edit, 1 is OK and 2 is Cancel.
        QTest::addColumn<int>("tabs");  // from the oscillator list
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("dialogTabs");  // from the dialog's edit, after typing 3
        QTest::newRow("Add_New_Osc_Return_then_OK") << 2 << int(Qt::Key_Return) << 0;
        QTest::newRow("Add_New_Osc_keypad_Enter_then_OK") << 2 << int(Qt::Key_Enter) << 1;
        QTest::newRow("Add_New_Osc_Return_then_Cancel") << 2 << int(Qt::Key_Return) << 2;
        QTest::newRow("About_Return") << 4 << int(Qt::Key_Return) << 0;
        QTest::newRow("About_keypad_Enter") << 4 << int(Qt::Key_Enter) << 0;
        QTest::newRow("About_Space") << 4 << int(Qt::Key_Space) << 0;
    }

    void enterPressesTheFocusedButton() {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(int, dialogTabs);
        MakeWindow('.', AddDialog);
        ShowWindow();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        Form->CBoxCrystals->setFocus();
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* const button = QApplication::focusWidget();
        QVERIFY(button == Form->NewOscButton || button == Form->BitBtn1);
        bool dialogShown = false;
        // The key sent to the button further down does not return while the dialog is open. The
        // typing is therefore set up beforehand and runs from the dialog's own event loop.
        QTimer::singleShot(0, Dialog.get(), [&] {
            // The offscreen platform may hand the activation back to the
            // main window, shown just before; a user types into the dialog.
            if (Dialog->isVisible() && QApplication::activeWindow() != Dialog.get()) Dialog->activateWindow();
            dialogShown = Dialog->isVisible() &&
                          QTest::qWaitFor([&] { return QApplication::activeWindow() == Dialog.get(); });
            // If the dialog does not become the active window, it is closed here. Otherwise the
            // key click that opened it would not return and the test would hang.
            if (!dialogShown) return Dialog->done(QDialog::Rejected);
            QTest::keyClicks(QApplication::focusWidget(), "3");
            for (int i = 0; i < dialogTabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The press alone is sent, as it already closes the dialog and a release would have
            // nothing left to go to.
            QTest::keyPress(QApplication::focusWidget(), Qt::Key(key));  // closes it
        });
        QTest::keyClick(button, Qt::Key(key));  // returns once the dialog or box is done
        const QString file = QString::fromLatin1(kUserOscillatorFile);
        if (button == Form->NewOscButton) {
            QVERIFY(dialogShown);
            const bool cancelled = dialogTabs == 2;
            QCOMPARE(Dialog->result(), int(cancelled ? QDialog::Rejected : QDialog::Accepted));
            QCOMPARE(Boxes->Notes(), cancelled ? QStringList() : QStringList{QString::fromUtf8(kOscAddedMessage)});
            // Cancel must leave no bytes in the user file; OK writes the typed 3 as one float.
            QCOMPARE(Dir->Bytes(file), cancelled ? QByteArray() : FloatBytes(3.0f));
        } else {
            QCOMPARE(Boxes->Notes(), QStringList{QString::fromUtf8(app::kAboutText)});
        }
        // The timer's function holds references to this method's variables, so it has to run
        // before they go out of scope.
        QTest::qWait(0);  // the timer, where nothing was shown to run it
    }

    void addButtonWithoutDialogDoesNothing() {
        // The window from init was made without the add dialog. The button has to accept that and
        // show no box.
        QTest::mouseClick(Form->NewOscButton, Qt::LeftButton);
        QVERIFY(Boxes->Boxes.empty());
    }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
