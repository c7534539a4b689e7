// The page's one way into the application (app/): every handler of the
// window, of the add-oscillator dialog and of Ctrl+F's box is the one the
// desktop window calls. This file converts what the page hands over, and the
// steps that come back (app/steps.h) into the actions the page carries out
// (web/app.js), one after the other; and it reads, appends to and words the
// user file that the page keeps in the browser's storage. A note or error
// action waits for the user to close it before the next action runs.
//
// Actions: {op:"set", id, text}      a field's or the dialog edit's text
//          {op:"paint", id, colour}  a field's background ("#FFFFFF")
//          {op:"list", id, entries}  refill a list (entries joined by "\n"),
//                                    nothing selected
//          {op:"show"/"hide", id}    a family picture
//          {op:"check", id, checked} a family button's or the check box's state
//          {op:"title", id, text}    a control's tooltip
//          {op:"note", text, disable: [ids]}  a modal note, the listed
//                                    controls disabled while it is open
//          {op:"error", text}        the exception display
//          {op:"openDialog"}         the add-oscillator dialog opens
//          {op:"close"}              the dialog closes
//          {op:"clickPressed"}       the dialog's button whose press took the
//                                    focus from the edit is clicked now; the
//                                    press's own click is dropped (a press of
//                                    another mouse button than the first
//                                    clicks nothing: PressClickedNothing)
//          {op:"openFind"}           the find box opens, its edit empty
//          {op:"closeFind"}          the find box closes
//          {op:"select", id, index}  a list shows entry `index` as picked
//                                    (no change event) and takes the focus
//          {op:"clipboard", text}    what the copy event puts on the clipboard
//          {op:"copyNote", text, ms} Ctrl+C's note below the bus list, for ms
//          {op:"tree", svg, text}    the clock tree panel shows the SVG
//                                    document svg, or text while svg is ""
//          {op:"openTree"}           the clock tree panel opens beside the
//                                    window, the focus left where it is
//          {op:"closeTree"}          the clock tree panel closes
//          {op:"download", name, text, type}  the page downloads text as a
//                                    file of that name and MIME type (bytes
//                                    in place of text: a Uint8Array)
//          {op:"store", hex}         OK's grown file, for the page to store
//                                    before it carries out the rest
//          {op:"planFields", fields} the planner's fields show the question
//                                    (an object keyed by the question file's
//                                    column names)
//          {op:"plan", rows, red, warnings, chosen}  the planner's list of
//                                    settings: rows of cells in the columns'
//                                    order, whose FDIV is red where red[i]
//          {op:"planAnswer", text}   the planner's answer lines
//          {op:"planRow", index}     the planner's list marks row index
//          {op:"planTree", svg, text}  the planner's picture, as "tree"
//          {op:"planStatus", text}   the planner's status line
//          {op:"openPlanner"}        the planner panel opens, its bus field
//                                    focused

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/main_form.h"
#include "app/new_osc_form.h"
#include "app/planner.h"
#include "catalogue/catalogue.h"
#include "catalogue/messages.h"

namespace {

using emscripten::val;
using namespace lokra;

// In the module's own memory file system; the page keeps its bytes in the
// browser's storage and puts them here before each load and each append.
constexpr const char* kFile = "/myosc.cfg";

// The one state of the page, made on first use and reset in place: its
// tables are only cleared where picks wrote them.
app::AppState& State() {
    static const std::unique_ptr<app::AppState> state = app::MakeAppState('.');
    return *state;
}
void ResetState() { app::ResetAppState(State(), '.'); }

class Actions {
public:
    Actions() : list_(val::array()) {}
    Actions& Set(const char* id, const std::string& text) { return Push(Op("set").With("id", id).With("text", text)); }
    Actions& Paint(const char* id, const char* colour) { return Push(Op("paint").With("id", id).With("colour", colour)); }
    Actions& List(const char* id, const std::string& entries) {
        return Push(Op("list").With("id", id).With("entries", entries));
    }
    Actions& Show(const char* id) { return Push(Op("show").With("id", id)); }
    Actions& Hide(const char* id) { return Push(Op("hide").With("id", id)); }
    Actions& Check(const char* id, bool checked) {
        Step step = Op("check").With("id", id);
        step.Value.set("checked", checked);
        return Push(step);
    }
    Actions& Title(const char* id, const std::string& text) { return Push(Op("title").With("id", id).With("text", text)); }
    Actions& Note(const std::string& text, const std::vector<const char*>& disabled) {
        val ids = val::array();
        for (const char* id : disabled) ids.call<void>("push", val(id));
        Step step = Op("note").With("text", text);
        step.Value.set("disable", ids);
        return Push(step);
    }
    Actions& Error(const std::string& text) { return Push(Op("error").With("text", text)); }
    Actions& Select(const char* id, std::int32_t index) {
        Step step = Op("select").With("id", id);
        step.Value.set("index", index);
        return Push(step);
    }
    Actions& Clipboard(const std::string& text) { return Push(Op("clipboard").With("text", text)); }
    Actions& Tree(const std::string& svg, const std::string& text) {
        return Push(Op("tree").With("svg", svg).With("text", text));
    }
    Actions& Download(const std::string& name, const std::string& text, const char* type) {
        return Push(Op("download").With("name", name).With("text", text).With("type", type));
    }
    // A download of bytes that are no text: a Uint8Array of its own.
    Actions& DownloadBytes(const std::string& name, const std::string& bytes, const char* type) {
        Step step = Op("download").With("name", name).With("type", type);
        const val view(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
        step.Value.set("bytes", val::global("Uint8Array").new_(view));
        return Push(step);
    }
    Actions& Store(const std::string& hex) { return Push(Op("store").With("hex", hex)); }
    Actions& CopyNote(const std::string& text, int ms) {
        Step step = Op("copyNote").With("text", text);
        step.Value.set("ms", ms);
        return Push(step);
    }
    // An action with nothing but its name.
    Actions& Plain(const char* op) { return Push(Op(op)); }
    val Done() { return list_; }

    struct Step {
        val Value = val::object();
        Step& With(const char* key, const std::string& text) {
            Value.set(key, text);
            return *this;
        }
    };
    static Step Op(const char* op) { return Step().With("op", op); }
    Actions& Push(const Step& step) {
        list_.call<void>("push", step.Value);
        return *this;
    }

private:
    val list_;
};

// The bus list's tooltip on the page, which names the keys that work there:
// browsers keep Ctrl+T (a new tab) and Ctrl+P (print) for themselves.
constexpr const char* kPageBusListToolTip =
    "Bus frequencies the oscillator reaches. Ctrl+F: pick the one nearest to a frequency you type. "
    "Ctrl+C: copy the picked setting as C. Alt+T: its clock tree. Alt+L: the planner. The page's menu (the window's icon, "
    "Shift+F10 or the menu key): these and its configuration report";

// The page's element of a control: its id, the control's own name.
const char* Id(app::Control control) {
    switch (control) {
        case app::Control::CBoxCrystals: return "CBoxCrystals";
        case app::Control::CBoxBus: return "CBoxBus";
        case app::Control::SynEdit: return "SynEdit";
        case app::Control::RefEdit: return "RefEdit";
        case app::Control::PostEdit: return "PostEdit";
        case app::Control::FvcoEdit: return "FvcoEdit";
        case app::Control::FrefEdit: return "FrefEdit";
        case app::Control::LockTimeEdit: return "LockTimeEdit";
        case app::Control::FdivEdit: return "FdivEdit";
    }
    return "";
}

std::string Joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (!out.empty()) out += '\n';
        out += e;
    }
    return out;
}

void AddNote(Actions& a, const app::Note& note) {
    std::vector<const char*> lists;
    if (note.DisableOscillatorList) lists.push_back("CBoxCrystals");
    if (note.DisableBusList) lists.push_back("CBoxBus");
    a.Note(note.Text, lists);
}

void Add(Actions& a, const app::MainFormSteps& steps) {
    const app::AppState& s = State();
    const app::Overloaded add{
        [&](const app::SetText& step) { a.Set(Id(step.Field), step.Text); },
        [&](const app::PaintFdiv& step) { a.Paint("FdivEdit", step.Red ? "#FF0000" : "#FFFFFF"); },
        [&](const app::FillOscillatorList& step) { a.List("CBoxCrystals", Joined(step.Entries)); },
        [&](const app::FillBusList& step) { a.List("CBoxBus", app::BusEntryTexts(s, step.Count)); },
        [&](const app::ShowFamily& step) {
            const bool halden = step.Family == kHalden;
            a.Check("RadioButtonCorvane", !halden).Check("RadioButtonHalden", halden);
            if (halden) a.Hide("ImageCorvane").Show("ImageHalden");
            else a.Hide("ImageHalden").Show("ImageCorvane");
        },
        [&](const app::CheckIntegerOscOnly& step) { a.Check("IntegerCheckBox", step.Checked); },
        [&](const app::SetToolTip& step) {
            a.Title(Id(step.Target), step.Target == app::Control::CBoxBus ? kPageBusListToolTip : step.Text);
        },
        [&](const app::Note& step) { AddNote(a, step); },
        [&](const app::Error& step) { a.Error(step.Text); },
        [&](const app::OpenNewOscForm&) { a.Plain("openDialog"); },
        [&](const app::OpenFindBox&) { a.Plain("openFind"); },
        [&](const app::CloseFindBox&) { a.Plain("closeFind"); },
        [&](const app::SelectBusEntry& step) { a.Select("CBoxBus", step.Index); },
        [&](const app::CopyToClipboard& step) { a.Clipboard(step.Text); },
        [&](const app::ShowCopyNote& step) { a.CopyNote(step.Text, app::kCopyNoteMs); },
        [&](const app::ShowClockTree& step) { a.Tree(step.Svg, step.Text); },
        [&](const app::OpenClockTreeWindow&) { a.Plain("openTree"); },
        [&](const app::CloseClockTreeWindow&) { a.Plain("closeTree"); },
        [&](const app::SaveReport& step) { a.Download(step.FileName, step.Html, "text/html"); },
    };
    for (const app::MainFormStep& step : steps) std::visit(add, step);
}

void Add(Actions& a, const app::NewOscFormSteps& steps) {
    const app::Overloaded add{
        [&](const app::SetEditText& step) { a.Set("NewOscEdit", step.Text); },
        [&](const app::Note& step) { AddNote(a, step); },
        [&](const app::Error& step) { a.Error(step.Text); },
        [&](const app::CloseNewOscForm&) { a.Plain("close"); },
        [&](const app::ClickPressedButton&) { a.Plain("clickPressed"); },
    };
    for (const app::NewOscFormStep& step : steps) std::visit(add, step);
}

// The actions of one handler's steps.
template <class Steps>
val Converted(const Steps& steps) {
    Actions a;
    Add(a, steps);
    return a.Done();
}

// The module file's bytes, as hex text (the page's storage holds text).
std::string ReadFileHex() {
    std::ifstream in(kFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a stored text. The page stores nothing but whole hex bytes;
// any other text (another program's, or one edited by hand) is no file of
// frequencies: nullopt, so that nothing reads it, replaces it or passes it
// on as one.
std::optional<std::string> StoredBytes(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = i + 1 < hex.size() ? HexDigit(hex[i + 1]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi << 4 | lo);
    }
    return bytes;
}

// Puts the stored text into the module's file as bytes; no file for a text
// that is no bytes (NotBytes), or for an empty one (nothing stored yet).
enum class StoredFile { Written, NotBytes, WriteFailed };
StoredFile WriteFileHex(const std::string& hex) {
    std::remove(kFile);
    const std::optional<std::string> bytes = StoredBytes(hex);
    if (!bytes) return StoredFile::NotBytes;
    if (bytes->empty()) return StoredFile::Written;
    std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    return out.flush() ? StoredFile::Written : StoredFile::WriteFailed;
}

// Where the page keeps the user file, as its messages name it (never the
// module's own file, which the user does not know).
constexpr const char* kStorageName = "this browser's storage";
constexpr const char* kStoredFileName = "kept in this browser's storage";

// What a stored text that is not whole bytes is, in the words of a file
// that ends in stray bytes.
std::string NotBytesText(std::size_t length) {
    return std::to_string(length) + " characters of text that are no whole number of hex bytes";
}

// The refusal for a stored text that is not whole bytes: `refused` says what
// was not done, and `untouched` what that left as it was.
std::string NotBytesMessage(std::size_t length, const char* refused, const char* untouched) {
    return std::string(refused) + ": the user oscillator file " + kStoredFileName + " is " + NotBytesText(length) +
           ", so it is not a file of frequencies this page wrote. " + untouched;
}

// The refusals that the file's own bytes cause, worded with the storage's
// name in place of the module's file.
AddResult NamingTheStorage(AddResult result, const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (result.Outcome == AddOutcome::Misaligned) result.Message = OscMisalignedMessage(kStoredFileName, bytes.size());
    if (result.Outcome == AddOutcome::Foreign) {
        if (const std::optional<ForeignValue> foreign = FirstForeignValue({data, bytes.size()}))
            result.Message = OscForeignValueMessage(kStoredFileName, *foreign);
    }
    return result;
}

// The dialog's OK on the file as the storage holds it now (another tab may
// have added to it since this page started), put into the module's file and
// appended to there. An append that passed leaves the grown file in `kept`
// for the page to store, and counts as added only once it is stored: with
// `storageRefusal` (the browser's reason the page could not store it) it is
// reported as failed.
AddResult AddToStoredFile(const std::string& storedHex, float mhz, const UserOscillatorList& loaded,
                          const std::string& storageRefusal, std::string& kept) {
    switch (WriteFileHex(storedHex)) {
        case StoredFile::NotBytes:
            return {AddOutcome::Misaligned,
                    NotBytesMessage(storedHex.size(), "Frequency not added", "Nothing was written to it."),
                    {}};
        case StoredFile::WriteFailed:
            return {AddOutcome::WriteFailed, OscWriteFailedMessage(kStorageName, std::strerror(errno)), {}};
        case StoredFile::Written: break;
    }
    AddResult result = NamingTheStorage(AddUserOscillator(mhz, loaded, kFile), *StoredBytes(storedHex));
    if (result.Outcome != AddOutcome::Added) return result;
    if (!storageRefusal.empty()) return {AddOutcome::WriteFailed, OscWriteFailedMessage(kStorageName, storageRefusal), {}};
    kept = ReadFileHex();
    return result;
}

// ---- the window ---------------------------------------------------------

// The page starts like the program: the stored file loaded once (a text
// that is no file gives no values, as an unreadable myosc.cfg does), the
// separator of the browser's locale, the window and the dialog as they are
// made. The controls are set from that state, whatever the browser restored
// into them.
val Start(const std::string& separator, const std::string& storedHex) {
    ResetState();
    app::AppState& s = State();
    s.DecimalSeparator = app::DecimalSeparatorOf(separator);
    const bool stored = WriteFileHex(storedHex) == StoredFile::Written;
    Actions a;
    Add(a, app::main_form::FormCreate(s, stored ? std::optional<std::filesystem::path>(kFile) : std::nullopt));
    Add(a, app::new_osc_form::FormCreate(s));
    return a.Done();
}

val CBoxCrystalsChange(const std::string& entryText) {
    return Converted(app::main_form::CBoxCrystalsChange(State(), entryText));
}
val CBoxBusChange(int index) { return Converted(app::main_form::CBoxBusChange(State(), index)); }

// The family button that became checked (a click on the checked one raises
// nothing, so the page calls this only for a change): 0 Corvane, 1 Halden.
val RadioButtonClick(int family) {
    return Converted(family == 1 ? app::main_form::RadioButtonHaldenClick(State())
                                 : app::main_form::RadioButtonCorvaneClick(State()));
}
val IntegerCheckBoxClick(bool checked) { return Converted(app::main_form::IntegerCheckBoxClick(State(), checked)); }
val NewOscButtonClick() { return Converted(app::main_form::NewOscButtonClick(State())); }
val BitBtn1Click() { return Converted(app::main_form::BitBtn1Click(State())); }
val CopySettingAsC() { return Converted(app::main_form::CopySettingAsC(State(), "web edition")); }
val FindBusEntry() { return Converted(app::main_form::FindBusEntry(State())); }
val FindBusOk(const std::string& text) { return Converted(app::find_bus_box::BitBtn1Click(State(), text)); }
val ClockTree() { return Converted(app::main_form::ClockTree(State())); }
val CloseClockTree() { return Converted(app::main_form::CloseClockTree(State())); }
val ConfigurationReport() { return Converted(app::main_form::ConfigurationReport(State(), "web edition")); }

// ---- the add-oscillator dialog -------------------------------------------

void NewOscFormShow() { app::new_osc_form::FormShow(State()); }

// What the edit lets through of one typed character: digits and backspace as
// they are, ',' and '.' as the locale's separator, nothing else ("").
std::string NewOscEditKeyPress(const std::string& typed) {
    if (typed.size() != 1) return {};
    const std::optional<char> c = TypedOscCharacter(typed[0], State().DecimalSeparator);
    return c ? std::string(1, *c) : std::string();
}

val NewOscEditExit(const std::string& text, bool byPress) {
    return Converted(app::new_osc_form::NewOscEditExit(State(), text, byPress));
}

// The press that NewOscEditExit was told of, and asked to click, is of a
// mouse button that clicks nothing.
void PressClickedNothing() { app::new_osc_form::PressClickedNothing(State()); }

// OK; `storedHex` is the file as the browser's storage holds it now, read
// while no other tab may change it. When the frequency passes every check,
// the actions begin with {op:"store", hex}, the grown file: the rest (the
// "added" note, the dialog closed) holds once the page has stored it. If the
// browser refuses that, OK is called again with its reason as
// `storageRefusal`, and says so instead.
val NewOscOk(const std::string& text, const std::string& storedHex, const std::string& storageRefusal) {
    std::string kept;
    const app::NewOscFormSteps steps = app::new_osc_form::BitBtn1Click(
        State(), text, [&](float mhz, const UserOscillatorList& loaded) {
            return AddToStoredFile(storedHex, mhz, loaded, storageRefusal, kept);
        });
    Actions a;
    if (!kept.empty()) a.Store(kept);
    Add(a, steps);
    return a.Done();
}

// Ctrl+S: the stored file as the download myosc.cfg, byte for byte; a note
// instead while nothing is stored, while the stored text is no bytes (the
// refusal OK gives, since no file would be the one stored), or with
// `readRefusal`, the reason the page could not read its storage.
val SaveUserFile(const std::string& storedHex, const std::string& readRefusal) {
    Actions a;
    const std::optional<std::string> bytes = StoredBytes(storedHex);
    if (!readRefusal.empty()) {
        a.Note(
            "myosc.cfg not saved (nothing was downloaded): " + std::string(kStorageName) + " cannot be read: " + readRefusal,
            {});
    } else if (!bytes) {
        a.Note(NotBytesMessage(storedHex.size(), "myosc.cfg not saved", "Nothing was downloaded."), {});
    } else if (bytes->empty()) {
        a.Note("No oscillator frequencies have been added in this browser yet.", {});
    } else {
        a.DownloadBytes(kUserOscillatorFile, *bytes, "application/octet-stream");
    }
    return a.Done();
}

val NewOscCancel() { return Converted(app::new_osc_form::BitBtn2Click(State())); }

// The question before a dropped file `name` of `size` bytes replaces the
// stored file, whose size it tells (or what it is, when it is no bytes).
std::string ReplaceQuestion(const std::string& storedHex, const std::string& name, std::uint32_t size) {
    const std::optional<std::string> bytes = StoredBytes(storedHex);
    return "Replace the user oscillator file kept in this browser (" +
           (bytes ? std::to_string(bytes->size()) + " bytes" : NotBytesText(storedHex.size())) + ") with " + name + " (" +
           std::to_string(size) + " bytes)?";
}

// ---- the planner ----------------------------------------------------------
// A state of its own: nothing it asks changes the window's.

app::planner::PlannerState& Planner() {
    static app::planner::PlannerState state;
    return state;
}
// The plan shown, for the answer lines of each row chosen.
app::planner::ShowPlan& ShownPlan() {
    static app::planner::ShowPlan plan;
    return plan;
}
bool& PlannerStarted() {
    static bool started = false;
    return started;
}

// The question's cells, in the file's column order.
std::array<std::string*, kQuestionColumns.size()> Cells(app::planner::Question& q) {
    return {&q.Family, &q.Osc, &q.Bus, &q.TolerancePpm, &q.Prefer, &q.Synr, &q.Refdv, &q.Postdiv, &q.VcoMin, &q.VcoMax};
}
val FieldsObject(app::planner::Question q) {
    val fields = val::object();
    const auto cells = Cells(q);
    for (std::size_t i = 0; i < cells.size(); ++i) fields.set(kQuestionColumns[i], *cells[i]);
    return fields;
}
app::planner::Question QuestionOf(const val& fields) {
    app::planner::Question q;
    const auto cells = Cells(q);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const val cell = fields[kQuestionColumns[i]];
        if (cell.isString()) *cells[i] = cell.as<std::string>();
    }
    return q;
}

void AddAnswer(Actions& a) {
    a.Push(Actions::Op("planAnswer").With("text", Joined(app::planner::AnswerLines(ShownPlan(), ShownPlan().Chosen))));
}

void Add(Actions& a, const app::planner::PlannerSteps& steps) {
    const app::Overloaded add{
        [&](const app::planner::ShowPlan& step) {
            ShownPlan() = step;
            val rows = val::array(), red = val::array(), warnings = val::array();
            for (const app::planner::SettingRow& r : step.Rows) {
                val cells = val::array();
                for (const std::string* cell :
                     {&r.Synr, &r.Refdv, &r.Postdiv, &r.Vco, &r.Refclk, &r.LockTime, &r.Fdiv, &r.PickedBy})
                    cells.call<void>("push", *cell);
                cells.call<void>("push", std::string(r.Window ? "shown" : ""));
                rows.call<void>("push", cells);
                red.call<void>("push", r.FdivRed);
                warnings.call<void>("push", r.FlashWarning);
            }
            Actions::Step plan = Actions::Op("plan");
            plan.Value.set("rows", rows);
            plan.Value.set("red", red);
            plan.Value.set("warnings", warnings);
            plan.Value.set("chosen", step.Chosen);
            a.Push(plan);
            AddAnswer(a);
            a.Push(Actions::Op("planStatus").With("text", ""));
        },
        [&](const app::planner::ChooseRow& step) {
            ShownPlan().Chosen = step.Row;
            Actions::Step row = Actions::Op("planRow");
            row.Value.set("index", step.Row);
            a.Push(row);
            AddAnswer(a);
        },
        [&](const app::planner::ShowQuestion& step) {
            Actions::Step fields = Actions::Op("planFields");
            fields.Value.set("fields", FieldsObject(step.Fields));
            a.Push(fields);
        },
        [&](const app::planner::SaveQuestion& step) { a.Download(step.FileName, step.Text, "text/csv"); },
        [&](const app::ShowClockTree& step) { a.Push(Actions::Op("planTree").With("svg", step.Svg).With("text", step.Text)); },
        [&](const app::CopyToClipboard& step) { a.Clipboard(step.Text); },
        [&](const app::ShowCopyNote& step) { a.Push(Actions::Op("planStatus").With("text", step.Text)); },
        [&](const app::SaveReport& step) { a.Download(step.FileName, step.Html, "text/html"); },
        [&](const app::Error& step) { a.Error(step.Text); },
    };
    for (const app::planner::PlannerStep& step : steps) std::visit(add, step);
}

// Ctrl+L, Alt+L and the menu: the panel opens; at its first opening its
// fields show the window's family and oscillator (`oscText`, the
// oscillator list's shown entry, "" for none) and nothing is asked.
val PlannerOpen(const std::string& oscText) {
    Actions a;
    if (!PlannerStarted()) {
        PlannerStarted() = true;
        Planner().DecimalSeparator = State().DecimalSeparator;
        Add(a, app::planner::PlannerSteps{
                   app::planner::ShowQuestion{app::planner::StartQuestion(State().Engine.Selection.Family, oscText)}});
    }
    return a.Plain("openPlanner").Done();
}
val Planned(const app::planner::PlannerSteps& steps) {
    Actions a;
    Add(a, steps);
    return a.Done();
}
val PlannerAsk(const val& fields) { return Planned(app::planner::Ask(Planner(), QuestionOf(fields))); }
val PlannerChoose(int row) { return Planned(app::planner::Choose(Planner(), row)); }
val PlannerCopy() { return Planned(app::planner::CopyChosen(Planner(), "web edition")); }
val PlannerReport() { return Planned(app::planner::ReportChosen(Planner(), "web edition")); }
val PlannerSave() { return Planned(app::planner::Save(Planner())); }
val PlannerOpenFile(const std::string& text) { return Planned(app::planner::Open(Planner(), text)); }
std::string PlannerColumns() { return Joined(app::planner::SettingColumns()); }
// The most a question file may hold, from the reader's own limit.
double MaxQuestionFileBytes() { return static_cast<double>(kMaxQuestionFileBytes); }

}  // namespace

EMSCRIPTEN_BINDINGS(lokra_web) {
    emscripten::function("Start", &Start);
    emscripten::function("CBoxCrystalsChange", &CBoxCrystalsChange);
    emscripten::function("CBoxBusChange", &CBoxBusChange);
    emscripten::function("RadioButtonClick", &RadioButtonClick);
    emscripten::function("IntegerCheckBoxClick", &IntegerCheckBoxClick);
    emscripten::function("NewOscButtonClick", &NewOscButtonClick);
    emscripten::function("BitBtn1Click", &BitBtn1Click);
    emscripten::function("CopySettingAsC", &CopySettingAsC);
    emscripten::function("FindBusEntry", &FindBusEntry);
    emscripten::function("FindBusOk", &FindBusOk);
    emscripten::function("ClockTree", &ClockTree);
    emscripten::function("CloseClockTree", &CloseClockTree);
    emscripten::function("ConfigurationReport", &ConfigurationReport);
    emscripten::function("NewOscFormShow", &NewOscFormShow);
    emscripten::function("NewOscEditKeyPress", &NewOscEditKeyPress);
    emscripten::function("NewOscEditExit", &NewOscEditExit);
    emscripten::function("PressClickedNothing", &PressClickedNothing);
    emscripten::function("NewOscOk", &NewOscOk);
    emscripten::function("NewOscCancel", &NewOscCancel);
    emscripten::function("SaveUserFile", &SaveUserFile);
    emscripten::function("ReplaceQuestion", &ReplaceQuestion);
    emscripten::function("PlannerOpen", &PlannerOpen);
    emscripten::function("PlannerAsk", &PlannerAsk);
    emscripten::function("PlannerChoose", &PlannerChoose);
    emscripten::function("PlannerCopy", &PlannerCopy);
    emscripten::function("PlannerReport", &PlannerReport);
    emscripten::function("PlannerSave", &PlannerSave);
    emscripten::function("PlannerOpenFile", &PlannerOpenFile);
    emscripten::function("MaxQuestionFileBytes", &MaxQuestionFileBytes);
    emscripten::function("PlannerColumns", &PlannerColumns);
}
