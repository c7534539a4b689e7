// A long random session in the window, driven the way a user drives it:
// oscillator and bus picks, family and whole-MHz switches, the About box and
// the add-oscillator dialog with typed and pasted text, closed by OK, Enter,
// Cancel, Escape or its close box. Every box goes to the recorder. After each
// action the window is compared with a model built from the engine and the
// catalogue afresh: both lists, the seven fields, FdivEdit's colour, the boxes
// shown, the dialog's text and value, and the bytes of myosc.cfg.
//
// Seeded and reproducible: the seed is printed; LOKRA_SESSION_SEED repeats a
// session (ctest gives a few known ones; without it the seed is drawn, as
// scripts/fuzz wants) and LOKRA_SESSION_ACTIONS sets its length (1500 by
// default).

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>

#include "app/texts.h"
#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "engine/engine.h"
#include "engine/texts/messages.h"
#include "tests/ui/ui_fixture.h"
#include "ui/look.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

const QString kFile = QString::fromLatin1(kUserOscillatorFile);

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// Reproducible on every standard library: no distributions, only the raw
// 64-bit generator.
class Random {
public:
    explicit Random(std::uint64_t seed) : Engine(seed) {}
    std::size_t Below(std::size_t n) { return n ? static_cast<std::size_t>(Engine() % n) : 0; }
    bool Percent(unsigned p) { return Below(100) < p; }
    template <class T>
    const T& Of(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

private:
    std::mt19937_64 Engine;
};

// Texts people type or paste: table values, their shown roundings, the range
// limits, values an old file may hold, and texts that are no number at all.
const std::vector<QString> kNumberTexts = {"3",      "3.5",   "7",       "12.3", "14.3182", "14.31818", "25",    "33.3",
                                           "49.99",  "50",    "50.01",   "1.99", "2",       "0",        ".",     "1.2.3",
                                           "4.9152", "16",    "40",      "2.2",  "3.18",    "17.5",     "0.001", "10.24",
                                           "2.5",    "48.25", "19.6608", "9",    "1..2",    "...",      "8.",    ".75"};
const std::vector<QString> kPastedOnly = {" 7 ",  "-3",     "+12.5",       "1e1",      "2,5e1", "abc", "",     "1e99",
                                          "0x10", "\u0663", "\uFF13",      "1 2",      "inf",   "nan", "1e39", "3;",
                                          "4e",   "1e400",  "12345678901", "<b>5</b>", "-0",    "1,5"};
// Old files: values the dialog would refuse or accept, and now and then a
// zero, negative, out-of-range or not-a-number record that some other program
// left there (and for which every add is refused).
const std::vector<float> kFileValues = {3.0f, 3.5f, 7.0f, 12.3f, 25.0f, 33.3f, 49.99f, 17.5f, 2.5f, 14.3182f, 16.0f, 48.25f};
const std::vector<float> kForeignFileValues = {0.0f, -4.0f, 60.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};

// Where the dialog's focus is: the edit, the Cancel button, or elsewhere
// (OK, or no control), where Enter reaches OK.
enum class Focus { Edit, Ok, Cancel };

}  // namespace

class WindowSessionTest : public WindowTest {
    Q_OBJECT

    std::uint64_t Seed = 0;
    std::unique_ptr<Random> Rng;

    // The model: what the window must show, worked out without it.
    struct Expected {
        char Separator = '.';
        McuFamily Family = kCorvane;
        bool IntegerOnly = true;
        UserOscillatorList Loaded{};
        QStringList OscEntries;
        std::vector<int> WarningEntries;  // Corvane entries whose flash divider warns
        int OscIndex = -1;
        std::unique_ptr<EngineState> Engine;  // fresh for the current oscillator pick
        QStringList BusEntries;
        int BusIndex = -1;
        QStringList Fields = QStringList(7, QString());
        bool Red = false;
        QByteArray File;
        QString EditText = "0";
        float Pending = 0.0f;
        Focus DialogFocus = Focus::Edit;
    } Want;
    std::size_t Reactivations = 0;

    std::size_t ActionsDone = 0;
    std::deque<QString> Recent;  // the last actions, for the failure report
    QString Failure;

    void Log(const QString& what) {
        Recent.push_back(QString::number(ActionsDone) + ": " + what);
        if (Recent.size() > 25) Recent.pop_front();
    }

    void Fail(const QString& what) {
        if (Failure.isEmpty()) Failure = what;
    }

    template <class A, class B>
    void Same(const char* what, const A& got, const B& want) {
        if (!(got == want)) Fail(QString("%1 differs").arg(what));
    }

    QStringList OscillatorList() const {
        FamilySelection selection;
        LoadFamilyProfile(selection, Want.Family);
        QStringList texts;
        for (const std::string& e : FillOscillatorList(selection, Want.IntegerOnly, Want.Loaded, Want.Separator))
            texts << QString::fromStdString(e);
        return texts;
    }

    void ResetModel() {
        Want.OscEntries = OscillatorList();
        Want.WarningEntries.clear();
        for (int i = 0; Want.Family == kCorvane && i < Want.OscEntries.size(); ++i) {
            const auto mhz = static_cast<float>(ParseNumber(Want.OscEntries[i].toStdString(), Want.Separator));
            if (ChooseFdiv(kCorvane.Fdiv, mhz, 24.0f).Warning) Want.WarningEntries.push_back(i);
        }
        Want.OscIndex = -1;
        Want.Engine.reset();
        Want.BusEntries.clear();
        Want.BusIndex = -1;
        Want.Fields = QStringList(7, QString());
        Want.Red = false;
    }

    // --- the boxes an action shows -------------------------------------
    std::size_t BoxMark = 0;
    QList<std::pair<Shown::Kind, QString>> WantBoxes;

    QMap<QString, int> Counts;  // per kind of action, and the values added

    void BeginAction(const QString& what) {
        Log(what);
        ++Counts[what.section(QRegularExpression("[:\\[]|\\s[-0-9]"), 0, 0).trimmed()];
        BoxMark = Boxes->Boxes.size();
        WantBoxes.clear();
    }
    void WantNote(const QString& text) { WantBoxes.append({Shown::Note, text}); }
    void WantError(const QString& text) { WantBoxes.append({Shown::Error, text}); }

    void EndAction() {
        ++ActionsDone;
        QList<std::pair<Shown::Kind, QString>> got;
        for (std::size_t i = BoxMark; i < Boxes->Boxes.size(); ++i) got.append({Boxes->Boxes[i].What, Boxes->Boxes[i].Text});
        if (got != WantBoxes) {
            QStringList g, w;
            for (const auto& [kind, text] : got) g << QString(kind == Shown::Note ? "note[%1]" : "error[%1]").arg(text);
            for (const auto& [kind, text] : WantBoxes)
                w << QString(kind == Shown::Note ? "note[%1]" : "error[%1]").arg(text);
            Fail("boxes: got {" + g.join(", ") + "}, want {" + w.join(", ") + "}");
        }
        CheckWindow();
    }

    // --- what is compared after every action ---------------------------
    void CheckWindow() {
        Same("oscillator list", Entries(*Form->CBoxCrystals), Want.OscEntries);
        Same("oscillator pick", Form->CBoxCrystals->currentIndex(), Want.OscIndex);
        Same("bus list", Entries(*Form->CBoxBus), Want.BusEntries);
        Same("bus pick", Form->CBoxBus->currentIndex(), Want.BusIndex);
        QStringList fields;
        for (QLineEdit* f : {Form->SynEdit, Form->RefEdit, Form->PostEdit, Form->FvcoEdit, Form->FrefEdit,
                             Form->LockTimeEdit, Form->FdivEdit})
            fields << f->text();
        if (fields != Want.Fields) Fail("fields: got {" + fields.join("|") + "}, want {" + Want.Fields.join("|") + "}");
        Same("FdivEdit colour", FieldColour(*Form->FdivEdit), Want.Red ? kRed : kWhite);
        Same("Corvane button", Form->RadioButtonCorvane->isChecked(), Want.Family == kCorvane);
        Same("Halden button", Form->RadioButtonHalden->isChecked(), Want.Family == kHalden);
        Same("Corvane picture", Form->ImageCorvane->isVisibleTo(Form.get()), Want.Family == kCorvane);
        Same("Halden picture", Form->ImageHalden->isVisibleTo(Form.get()), Want.Family == kHalden);
        Same("whole-MHz box", Form->IntegerCheckBox->isChecked(), Want.IntegerOnly);
        Same("lists enabled", Form->CBoxCrystals->isEnabled() && Form->CBoxBus->isEnabled(), true);
        Same("main window enabled", Form->isEnabled(), true);
        // Bit for bit: a stored NaN equals nothing, itself included.
        Same("user list", std::memcmp(State->Catalogue.UserOscillators.data(), Want.Loaded.data(), sizeof Want.Loaded), 0);
        Same("dialog text", Dialog->NewOscEdit->text(), Want.EditText);
        if (std::memcmp(&State->PendingOscMHz, &Want.Pending, sizeof(float)) != 0)
            Fail(QString("pending value %1, want %2").arg(State->PendingOscMHz).arg(Want.Pending));
        const QByteArray file = Dir->Bytes(kFile);
        if (file != Want.File)
            Fail(QString("myosc.cfg: %1 bytes [%2], want %3 bytes [%4]")
                     .arg(file.size())
                     .arg(QString(file.toHex()))
                     .arg(Want.File.size())
                     .arg(QString(Want.File.toHex())));
    }

    // --- main window actions --------------------------------------------
    // An entry of a list of n: often one of the first or last dozen, where
    // the lowest oscillators (Corvane's flash warnings) and the bus
    // frequencies below 1 MHz (the N/A path) are; otherwise any.
    int Index(qsizetype n) {
        const auto size = static_cast<std::size_t>(n);
        const std::size_t edge = std::min<std::size_t>(12, size);
        const std::size_t roll = Rng->Below(100);
        if (roll < 30) return static_cast<int>(Rng->Below(edge));
        if (roll < 40) return static_cast<int>(size - 1 - Rng->Below(edge));
        return static_cast<int>(Rng->Below(size));
    }

    void PickOscillator() {
        // The red FdivEdit and its rules need a warning oscillator now and then.
        const int i = !Want.WarningEntries.empty() && Rng->Percent(15) ? Rng->Of(Want.WarningEntries)
                                                                       : Index(Want.OscEntries.size());
        const QString entry = Want.OscEntries[i];
        BeginAction("oscillator " + entry);
        Want.OscIndex = i;
        Want.Engine = std::make_unique<EngineState>();
        LoadFamilyProfile(Want.Engine->Selection, Want.Family);
        const OscillatorPick pick = ReadOscillatorEntry(Want.Family, entry.toStdString(), Want.Separator);
        for (const char* note : pick.Notes()) WantNote(QString::fromUtf8(note));
        const std::int32_t count = RunOscillatorPick(*Want.Engine, pick);
        Want.BusEntries.clear();
        for (std::int32_t k = 0; k < count; ++k)
            Want.BusEntries << QString::fromStdString(BusEntryText(*Want.Engine, k, Want.Separator));
        Want.BusIndex = -1;
        Want.Fields = QStringList(7, QString());
        Want.Red = false;
        Pick(*Form->CBoxCrystals, i);
        EndAction();
    }

    void PickBusFrequency() {
        const int j = Index(Want.BusEntries.size());
        BeginAction("bus " + Want.BusEntries[j]);
        const std::optional<BusPick> shown = PickBus(*Want.Engine, j, Want.Separator);
        if (!shown) {
            Fail("the engine has no setting behind bus entry " + QString::number(j));
            return;
        }
        Want.BusIndex = j;
        Want.Fields = {QString::fromStdString(shown->SynText),    QString::fromStdString(shown->RefText),
                       QString::fromStdString(shown->PostText),   QString::fromStdString(shown->VcoText),
                       QString::fromStdString(shown->RefclkText), QString::fromStdString(shown->LockTimeText),
                       QString::fromStdString(shown->FdivText)};
        if (shown->FdivApplies) {
            Want.Red = shown->FlashWarning;
            if (shown->FlashWarning) {
                WantNote(QString::fromStdString(shown->FlashWarningText));
                ++Counts["(flash warnings)"];
            }
        } else {
            WantNote(QString::fromUtf8(kNvmNote));  // "N/A"; the colour stays as it was
            if (Want.Red) ++Counts["(N/A on red)"];
        }
        Pick(*Form->CBoxBus, j);
        EndAction();
    }

    void ClickFamily() {
        const McuFamily family = Rng->Percent(50) ? kCorvane : kHalden;
        BeginAction(family == kCorvane ? "click Corvane" : "click Halden");
        if (family != Want.Family) {  // the checked one clicked again changes nothing
            Want.Family = family;
            ResetModel();
        }
        QTest::mouseClick(family == kCorvane ? Form->RadioButtonCorvane : Form->RadioButtonHalden, Qt::LeftButton);
        EndAction();
    }

    void ToggleWholeMHz() {
        BeginAction("click whole-MHz box");
        Want.IntegerOnly = !Want.IntegerOnly;
        ResetModel();
        QTest::mouseClick(Form->IntegerCheckBox, Qt::LeftButton);
        EndAction();
    }

    void About() {
        BeginAction("About");
        WantNote(QString::fromUtf8(app::kAboutText));
        QTest::mouseClick(Form->BitBtn1, Qt::LeftButton);
        EndAction();
    }

    // --- the dialog -------------------------------------------------------
    QString ShownText(const QString& keys) const {
        QString text = Want.EditText;
        for (QChar c : keys) {
            if (c == QChar('\b')) {
                text.chop(1);
                continue;
            }
            QChar typed = c;
            if (c == QChar(',') || c == QChar('.')) typed = QChar(Want.Separator);
            else if (!c.isDigit() || c.unicode() > '9') continue;  // the key filter drops it
            if (text.size() < 9) text += typed;
        }
        return text;
    }

    QString RandomKeys() {
        QString keys;
        if (Rng->Percent(60)) {
            keys = Rng->Of(kNumberTexts);
        } else {
            static const QString pool = "0123456789.,,..abeE-+ \b\b";
            const std::size_t n = 1 + Rng->Below(11);
            for (std::size_t i = 0; i < n; ++i) keys += pool[static_cast<int>(Rng->Below(pool.size()))];
        }
        return keys;
    }

    void ClickIntoEdit() {
        QTest::mouseClick(Dialog->NewOscEdit, Qt::LeftButton);
        QTest::keyClick(Dialog->NewOscEdit, Qt::Key_End);
        Want.DialogFocus = Focus::Edit;
    }

    void SetEditText(const QString& text) { Want.EditText = text; }

    void TypeText() {
        const bool replace = Rng->Percent(80);
        const QString keys = RandomKeys();
        QString shown = keys;
        shown.replace('\b', "<BS>");
        BeginAction((replace ? "type over: " : "type more: ") + shown);
        ClickIntoEdit();
        if (replace) {
            QTest::keyClick(Dialog->NewOscEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Delete);
            SetEditText(QString());
        }
        SetEditText(ShownText(keys));
        for (QChar c : keys) {
            if (c == QChar('\b')) QTest::keyClick(Dialog->NewOscEdit, Qt::Key_Backspace);
            else QTest::keyClick(Dialog->NewOscEdit, c.toLatin1());
        }
        EndAction();
    }

    // Keys typed as the dialog shows up, into whatever has the focus: they
    // replace the selected text, once one of them types anything.
    void TypeIntoFreshShowing() {
        const QString keys = RandomKeys();
        QString shown = keys;
        shown.replace('\b', "<BS>");
        BeginAction("type at once: " + shown);
        if (keys.contains(QRegularExpression("[0-9.,\\b]"))) SetEditText(QString());
        SetEditText(ShownText(keys));
        QWidget* focus = QApplication::focusWidget();
        for (QChar c : keys) {
            if (c == QChar('\b')) QTest::keyClick(focus, Qt::Key_Backspace);
            else QTest::keyClick(focus, c.toLatin1());
        }
        EndAction();
    }

    void PasteText() {
        QString text = Rng->Percent(50) ? Rng->Of(kNumberTexts) : Rng->Of(kPastedOnly);
        if (Want.Separator == ',' && Rng->Percent(50)) text.replace('.', ',');
        const bool clipboard = Rng->Percent(60);
        BeginAction(QString(clipboard ? "paste [%1]" : "set text [%1]").arg(text));
        ClickIntoEdit();
        if (clipboard) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(Dialog->NewOscEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(Dialog->NewOscEdit, Qt::Key_V, Qt::ControlModifier);
        } else {
            Dialog->NewOscEdit->setText(text);
        }
        SetEditText(text.left(9));  // the edit takes at most 9 characters
        EndAction();
    }

    // Reading the edit as leaving it or OK does: "" shows "0" again; a text
    // that is not a number gives the conversion error.
    std::optional<float> ReadEditModel() {
        if (Want.EditText.isEmpty()) Want.EditText = "0";
        try {
            return static_cast<float>(ParseNumber(Want.EditText.toStdString(), Want.Separator));
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    }
    QString ConversionErrorText() const { return "'" + Want.EditText + "' is not a valid floating point value"; }

    // The edit loses the focus to a button of the dialog.
    bool LeaveEdit() {
        if (Want.DialogFocus != Focus::Edit) return false;
        const std::optional<float> v = ReadEditModel();
        if (v) Want.Pending = *v;
        else WantError(ConversionErrorText());
        return !v;
    }

    static std::size_t WholeValues(const QByteArray& file) { return static_cast<std::size_t>(file.size()) / 4; }

    // The whole values of the file, at most the first 100 (all the loader reads).
    static std::vector<float> FirstValues(const QByteArray& file) {
        std::vector<float> values = ValuesOf(file);
        values.resize(std::min<std::size_t>(values.size(), kUserOscillatorSlots));
        return values;
    }

    // The first of them that is no frequency from 2 to 50 MHz, as the
    // refusal names it: never written by the program, so the file is taken
    // for another one.
    static std::optional<ForeignValue> FirstValueOutOfRange(const QByteArray& file) {
        const std::vector<float> values = FirstValues(file);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] >= 2.0f && values[i] <= 50.0f) continue;
            ForeignValue foreign;
            foreign.Index = i;
            for (std::size_t k = 0; k < 4; ++k)
                foreign.Bytes[k] = static_cast<unsigned char>(file[static_cast<int>(4 * i + k)]);
            foreign.Value = values[i];
            return foreign;
        }
        return std::nullopt;
    }

    // Added since the start: the file tells, under its lock.
    static bool InFirstValues(const QByteArray& file, float mhz) {
        for (const float v : FirstValues(file))
            if (v == mhz) return true;
        return false;
    }

    // OK's checks on a value; returns whether the dialog closes. Every OK on
    // a text that is not a number shows the conversion error once: when the
    // click left the edit, or else from OK itself.
    bool OkModel(bool errorShownNow) {
        const std::optional<float> v = ReadEditModel();
        if (!v) {
            if (!errorShownNow) WantError(ConversionErrorText());
            return false;  // the dialog stays open for the user to correct the text
        }
        Want.Pending = *v;
        const float mhz = *v;
        bool inTable = false, loaded = false;
        for (float c : CrystalCatalogue) inTable = inTable || c == mhz;
        for (float u : Want.Loaded) loaded = loaded || u == mhz;
        if (!(mhz >= 2.0f && mhz <= 50.0f)) WantNote(kOscOutOfRangeMessage);
        else if (inTable) WantNote(kOscInCatalogueMessage);
        else if (loaded) WantNote(kOscAlreadyDefinedMessage);
        // From here on the file as it is now, not as it was loaded.
        else if (Want.File.size() % 4 != 0) {
            WantNote(QString::fromStdString(OscMisalignedMessage(std::filesystem::absolute(kUserOscillatorFile).string(),
                                                                 static_cast<std::uintmax_t>(Want.File.size()))));
            ++Counts["(misaligned refusals)"];
        } else if (const std::optional<ForeignValue> foreign = FirstValueOutOfRange(Want.File)) {
            WantNote(QString::fromStdString(
                OscForeignValueMessage(std::filesystem::absolute(kUserOscillatorFile).string(), *foreign)));
            ++Counts["(foreign value refusals)"];
        } else if (InFirstValues(Want.File, mhz)) {
            WantNote(kOscAlreadyDefinedMessage);
            ++Counts["(defined since the start)"];
        } else if (WholeValues(Want.File) >= kUserOscillatorSlots) WantNote(kOscFileFullMessage);
        else {
            WantNote(kOscAddedMessage);
            ++Counts["(values added)"];
            Want.File += FloatBytes(mhz);
        }
        return true;
    }

    void ClickOk() {
        BeginAction("click OK");
        const bool shown = LeaveEdit();
        OkModel(shown);
        Want.DialogFocus = Focus::Ok;
        QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
        EndAction();
    }

    void PressEnter() {
        BeginAction("press Enter");
        if (Want.DialogFocus == Focus::Cancel) {
            // A focused Cancel button takes Enter for itself.
        } else {
            OkModel(false);
        }
        QTest::keyPress(Dialog->focusWidget() ? Dialog->focusWidget() : Dialog.get(), Qt::Key_Return);
        EndAction();
    }

    void ClickCancel() {
        BeginAction("click Cancel");
        LeaveEdit();  // a text that is not a number gets its error first
        Want.DialogFocus = Focus::Cancel;
        QTest::mouseClick(Dialog->BitBtn2, Qt::LeftButton);
        if (Dialog->isVisible()) Fail("a click on Cancel left the dialog open");
        EndAction();
    }

    void PressEscape() {
        BeginAction("press Escape");
        QTest::keyPress(Dialog->focusWidget() ? Dialog->focusWidget() : Dialog.get(), Qt::Key_Escape);
        EndAction();
    }

    void CloseBox() {
        BeginAction("close box");
        Dialog->close();
        EndAction();
    }

    // The offscreen platform may still hand the activation back to the main
    // window that was shown just before; a user acts on the dialog only once
    // it is the active window, and only then does a click move the focus.
    void EnsureDialogActive() {
        if (QApplication::activeWindow() == Dialog.get()) return;
        ++Reactivations;
        Dialog->activateWindow();
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == Dialog.get(); }))
            Fail("the dialog does not become the active window");
    }

    void DialogSteps() {
        if (!QTest::qWaitForWindowExposed(Dialog.get())) Fail("the dialog is not shown");
        EnsureDialogActive();
        // Every showing, however the last one ended: the edit has the focus
        // with its whole text selected.
        if (!Dialog->NewOscEdit->hasFocus()) Fail("the edit has not the focus at a showing");
        else if (Dialog->NewOscEdit->selectedText() != Dialog->NewOscEdit->text())
            Fail("the edit's text is not selected at a showing");
        Want.DialogFocus = Focus::Edit;
        for (int step = 0; step < 14 && Dialog->isVisible() && Failure.isEmpty(); ++step) {
            EnsureDialogActive();
            const std::size_t roll = Rng->Below(100);
            if (step == 0 && roll < 40) TypeIntoFreshShowing();
            else if (step == 13) PressEscape();
            else if (roll < 36) TypeText();
            else if (roll < 56) PasteText();
            else if (roll < 71) ClickOk();
            else if (roll < 81) PressEnter();
            else if (roll < 89) ClickCancel();
            else if (roll < 96) PressEscape();
            else CloseBox();
        }
        if (Dialog->isVisible()) Dialog->done(QDialog::Rejected);  // after a failure: end the modal loop
    }

    void OpenDialog() {
        BeginAction("click Add New Osc");
        EndAction();
        QTimer::singleShot(0, Dialog.get(), [this] { DialogSteps(); });
        QTest::mouseClick(Form->NewOscButton, Qt::LeftButton);  // returns once the dialog is closed
        if (Dialog->isVisible()) Fail("the dialog is still open after its session");
        CheckWindow();
    }

    // --- set-up ---------------------------------------------------------
    void WriteOldFile() {
        const std::size_t roll = Rng->Below(100);
        const std::size_t count = roll < 30   ? 0
                                  : roll < 70 ? Rng->Below(10)
                                  : roll < 85 ? 95 + Rng->Below(5)
                                              : 100 + Rng->Below(8);
        QByteArray bytes;
        const std::size_t foreignAt = count > 0 && Rng->Percent(25) ? Rng->Below(count) : count;
        for (std::size_t i = 0; i < count; ++i)
            bytes += FloatBytes(Rng->Of(i == foreignAt ? kForeignFileValues : kFileValues));
        if (Rng->Percent(15)) bytes += QByteArray(static_cast<int>(1 + Rng->Below(3)), '\x5a');  // a torn tail
        // No file at all now and then, whatever the bytes drawn: then there
        // are none to expect either.
        if (count == 0 && !Rng->Percent(50)) bytes.clear();
        else {
            QFile f(Dir->File(kFile));
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write myosc.cfg");
        }
        Want.File = bytes;
        // The first 100 whole values, the rest 0: read from the bytes here,
        // not by the code under test.
        Want.Loaded.fill(0.0f);
        const std::vector<float> values = ValuesOf(bytes);
        for (std::size_t i = 0; i < std::min<std::size_t>(values.size(), kUserOscillatorSlots); ++i)
            Want.Loaded[i] = values[i];
    }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void randomSession() {
        Seed = EnvNumber("LOKRA_SESSION_SEED", std::random_device{}());
        const std::size_t actions = EnvNumber("LOKRA_SESSION_ACTIONS", 1500);
        qInfo("random session: seed %llu, %zu actions (LOKRA_SESSION_SEED=%llu repeats it)",
              static_cast<unsigned long long>(Seed), actions, static_cast<unsigned long long>(Seed));
        Rng = std::make_unique<Random>(Seed);
        BeginCase();
        Want.Separator = Rng->Percent(50) ? ',' : '.';
        WriteOldFile();

        MakeWindow(Want.Separator, AddDialog);
        Form->show();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        ResetModel();
        CheckWindow();

        while (ActionsDone < actions && Failure.isEmpty()) {
            const std::size_t roll = Rng->Below(100);
            // A red FdivEdit stays red until the next oscillator or switch:
            // then try the bus entries behind it more often.
            if (Want.Red && !Want.BusEntries.isEmpty() && Rng->Percent(60)) PickBusFrequency();
            else if (roll < 30 || (roll < 60 && Want.BusEntries.isEmpty())) PickOscillator();
            else if (roll < 60) PickBusFrequency();
            else if (roll < 68) ClickFamily();
            else if (roll < 76) ToggleWholeMHz();
            else if (roll < 78) About();
            else OpenDialog();
        }
        if (!Failure.isEmpty()) {
            QStringList recent(Recent.begin(), Recent.end());
            QFAIL(qPrintable(QString("after action %1 of the session with seed %2: %3\nlast actions:\n  %4")
                                 .arg(ActionsDone)
                                 .arg(Seed)
                                 .arg(Failure, recent.join("\n  "))));
        }
        qInfo("random session: %zu actions, %zu boxes answered, myosc.cfg %lld bytes, %zu re-activations", ActionsDone,
              Boxes->Boxes.size(), static_cast<long long>(Want.File.size()), Reactivations);
        QStringList counts;
        for (auto it = Counts.cbegin(); it != Counts.cend(); ++it) counts << QString("%1 %2").arg(it.key()).arg(it.value());
        qInfo("random session: %s", qPrintable(counts.join(", ")));
    }
};

QTEST_MAIN(WindowSessionTest)
#include "window_session_test.moc"
