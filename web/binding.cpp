// The page's one way into the engine and the catalogue. Each handler of the
// window and of the add-oscillator dialog runs here, in the desktop window's
// order, and returns what the page is to do, step by step, as a list of
// actions; the page only carries them out (web/app.js). A note action waits
// for the user to close the note before the next action runs.
//
// Actions: {op:"set", id, text}      a field's or the dialog edit's text
//          {op:"paint", id, colour}  a field's background ("#FFFFFF")
//          {op:"list", id, entries}  refill a list (entries joined by "\n"),
//                                    nothing selected
//          {op:"show"/"hide", id}    a family picture
//          {op:"check", id, checked} a family button's or the check box's state
//          {op:"note", text, disable: [ids]}  a modal note, the listed
//                                    controls disabled while it is open
//          {op:"error", text}        the exception display
//          {op:"close"}              the dialog closes
//          {op:"closeFind"}          the find box closes
//          {op:"select", id, index}  a list shows entry `index` as picked
//                                    (no change event) and takes the focus

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "engine/c_export.h"
#include "engine/engine.h"
#include "engine/find.h"
#include "engine/pick_steps.h"
#include "engine/texts.h"
#include "ui/about.h"

namespace {

using emscripten::val;
using namespace lokra;

// In the module's own memory file system; the page keeps its bytes in the
// browser's storage and puts them here before each load and each append.
constexpr const char* kFile = "/myosc.cfg";

struct WebState {
    EngineState Engine;
    CatalogueState Catalogue;
    float PendingOscMHz = 0.0f;
    // A bad text already reported by the edit's focus loss is not reported
    // again by the OK that caused the focus loss.
    bool ExitReportedText = false;
    char DecimalSeparator = '.';
};

// The one state of the page, made on first use. Reset in place: its tables
// are only cleared where a pick wrote them.
WebState& State() {
    static const std::unique_ptr<WebState> state = std::make_unique<WebState>();
    return *state;
}
void ResetState() {
    WebState& s = State();
    ResetEngineState(s.Engine);
    s.Catalogue = CatalogueState{};
    s.PendingOscMHz = 0.0f;
    s.ExitReportedText = false;
    s.DecimalSeparator = '.';
}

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
    Actions& Note(const std::string& text, const std::vector<const char*>& disabled = {}) {
        val ids = val::array();
        for (const char* id : disabled) ids.call<void>("push", val(id));
        Step step = Op("note").With("text", text);
        step.Value.set("disable", ids);
        return Push(step);
    }
    Actions& Error(const std::string& text) { return Push(Op("error").With("text", text)); }
    Actions& Close() { return Push(Op("close")); }
    Actions& CloseFind() { return Push(Op("closeFind")); }
    Actions& Select(const char* id, std::int32_t index) {
        Step step = Op("select").With("id", id);
        step.Value.set("index", index);
        return Push(step);
    }
    // The steps of another handler, after these.
    Actions& Then(const val& more) {
        list_ = list_.call<val>("concat", more);
        return *this;
    }
    val Done() { return list_; }

private:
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
    val list_;
};

constexpr const char* kWhite = "#FFFFFF";
constexpr const char* kRed = "#FF0000";
constexpr const char* kFields[] = {"SynEdit", "RefEdit", "PostEdit", "FvcoEdit", "FrefEdit", "LockTimeEdit", "FdivEdit"};

std::string Joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (!out.empty()) out += '\n';
        out += e;
    }
    return out;
}

void ClearFields(Actions& a) {
    for (const char* id : kFields) a.Set(id, "");
}

void ClearOutputs(Actions& a) {
    a.List("CBoxBus", "").List("CBoxCrystals", "");
    ClearFields(a);
    a.Paint("FdivEdit", kWhite);
}

void FillOscillatorList(Actions& a) {
    WebState& s = State();
    a.List("CBoxCrystals", Joined(lokra::FillOscillatorList(s.Engine.Selection, s.Catalogue.IntegerOscOnly,
                                                            s.Catalogue.UserOscillators, s.DecimalSeparator)));
}

// The stored file's bytes, as hex text (the page's storage holds text).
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

// Puts the stored text into the module's file as bytes. The page writes
// nothing but whole hex bytes; any other text (another program's, or one
// edited by hand) is no file of frequencies, and taking it as none would let
// the next add replace it: NotBytes, with no file, so that nothing reads it.
enum class StoredFile { Written, NotBytes, WriteFailed };
StoredFile WriteFileHex(const std::string& hex) {
    std::remove(kFile);
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = i + 1 < hex.size() ? HexDigit(hex[i + 1]) : -1;
        if (hi < 0 || lo < 0) return StoredFile::NotBytes;
        bytes += static_cast<char>(hi << 4 | lo);
    }
    if (hex.empty()) return StoredFile::Written;  // no file: nothing stored yet
    std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.flush() ? StoredFile::Written : StoredFile::WriteFailed;
}

constexpr const char* kStorageName = "this browser's storage";

// The refusal for a stored text that is not whole bytes, worded as the one
// for a file that ends in stray bytes.
std::string NotBytesMessage(std::size_t length) {
    return "Frequency not added: the user oscillator file kept in " + std::string(kStorageName) + " is " +
           std::to_string(length) +
           " characters of text that are no whole number of hex bytes, so it is not a file of frequencies this page "
           "wrote. Nothing was written to it.";
}

// The page's storage: "" when the bytes were kept, else the browser's reason.
EM_JS(char*, StoreUserFileJs, (const char* hex), {
    var reason = Module.storeUserFile(UTF8ToString(hex));
    var size = lengthBytesUTF8(reason) + 1;
    var out = _malloc(size);
    stringToUTF8(reason, out, size);
    return out;
});

std::string StoreUserFile(const std::string& hex) {
    char* reason = StoreUserFileJs(hex.c_str());
    std::string text(reason);
    std::free(reason);
    return text;
}

// ---- the window ---------------------------------------------------------

// The family's button checked, the other one not, and the family's picture.
void ShowFamily(Actions& a, McuFamily family) {
    const bool halden = family == McuFamily::Halden;
    a.Check("RadioButtonCorvane", !halden).Check("RadioButtonHalden", halden);
    if (halden) a.Hide("ImageCorvane").Show("ImageHalden");
    else a.Hide("ImageHalden").Show("ImageCorvane");
}

// The page starts like the program: the stored file loaded once (a text
// that is no file gives no values, as an unreadable myosc.cfg does), the
// separator of the browser's locale, Corvane with whole MHz only. The
// controls are set from that state, whatever the browser restored into them.
val Start(const std::string& separator, const std::string& storedHex) {
    ResetState();
    WebState& s = State();
    s.DecimalSeparator = separator.size() == 1 && static_cast<unsigned char>(separator[0]) < 0x80 ? separator[0] : '.';
    if (WriteFileHex(storedHex) == StoredFile::Written) LoadUserOscillators(s.Catalogue.UserOscillators, kFile);
    Actions a;
    ShowFamily(a, s.Engine.Selection.Family);
    a.Check("IntegerCheckBox", s.Catalogue.IntegerOscOnly);
    a.Set("NewOscEdit", "0");  // the dialog's edit as the dialog is made
    ClearOutputs(a);
    FillOscillatorList(a);
    return a.Done();
}

// One step of a pick as the window takes it; `shown` is the bus pick whose
// divider a SetFdivText step writes.
void AddStep(Actions& a, const PickStep& step, const BusPick& shown) {
    switch (step.What) {
        case PickStep::Kind::Note: {
            std::vector<const char*> lists;
            if (step.DisableOscillatorList) lists.push_back("CBoxCrystals");
            if (step.DisableBusList) lists.push_back("CBoxBus");
            a.Note(step.Text, lists);
            break;
        }
        case PickStep::Kind::PaintFdivWhite: a.Paint("FdivEdit", kWhite); break;
        case PickStep::Kind::PaintFdivRed: a.Paint("FdivEdit", kRed); break;
        case PickStep::Kind::SetFdivText: a.Set("FdivEdit", shown.FdivText); break;
    }
}

val CBoxCrystalsChange(const std::string& entryText) {
    WebState& s = State();
    Actions a;
    // Outputs first: whatever the entry turns out to be, nothing of the last
    // oscillator stays on screen.
    a.List("CBoxBus", "").Paint("FdivEdit", kWhite);
    ClearFields(a);
    const McuFamily family = s.Engine.Selection.Family;
    OscillatorPick pick;
    try {
        pick = ReadOscillatorEntry(family, entryText, s.DecimalSeparator);
    } catch (const ConversionError& e) {
        return a.Error(e.what()).Done();
    }
    for (const PickStep& step : OscillatorPickSteps(pick)) AddStep(a, step, {});

    RunOscillatorPick(s.Engine, pick);
    return a.List("CBoxBus", BusEntryTexts(s.Engine, s.DecimalSeparator)).Done();
}

val CBoxBusChange(int index);

// Ctrl+F's OK: a text that is not a number gets the conversion error and the
// box stays open; otherwise the box closes, then the nearest entry is picked
// as the user's pick would, with all its effects and notes.
val FindBusOk(const std::string& text) {
    WebState& s = State();
    Actions a;
    float busMHz = 0.0f;
    try {
        busMHz = ParseFrequencyText(text, s.DecimalSeparator);
    } catch (const std::runtime_error& e) {  // no number, or no frequency
        return a.Error(e.what()).Done();
    }
    a.CloseFind();
    const std::optional<std::int32_t> index = NearestBusEntry(s.Engine, busMHz);
    if (!index) return a.Done();
    a.Select("CBoxBus", *index);
    return a.Then(CBoxBusChange(*index)).Done();
}

val CBoxBusChange(int index) {
    WebState& s = State();
    Actions a;
    const std::optional<BusPick> shown = PickBus(s.Engine, index, s.DecimalSeparator);
    if (!shown) return a.Done();
    a.Set("SynEdit", shown->SynText).Set("RefEdit", shown->RefText).Set("PostEdit", shown->PostText);
    a.Set("FvcoEdit", shown->VcoText).Set("FrefEdit", shown->RefclkText).Set("LockTimeEdit", shown->LockTimeText);
    for (const PickStep& step : BusPickSteps(*shown)) AddStep(a, step, *shown);
    return a.Done();
}

// The family button that became checked (a click on the checked one raises
// nothing, so the page calls this only for a change).
val RadioButtonClick(int family) {
    WebState& s = State();
    const McuFamily f = family == 1 ? McuFamily::Halden : McuFamily::Corvane;
    Actions a;
    ShowFamily(a, f);
    LoadFamilyProfile(s.Engine.Selection, f);
    ClearOutputs(a);
    FillOscillatorList(a);
    return a.Done();
}

val IntegerCheckBoxClick(bool checked) {
    Actions a;
    ClearOutputs(a);
    State().Catalogue.IntegerOscOnly = checked;
    FillOscillatorList(a);
    return a.Done();
}

val BitBtn1Click() { return Actions().Note(lokra::ui::kAboutText).Done(); }

// The shown setting as the window's Ctrl+C copies it, or "" with no bus
// entry picked.
std::string CopySettingAsC(int index) { return CopiedSettingAsC(State().Engine, index, "web edition"); }

// ---- the add-oscillator dialog -------------------------------------------

// Every showing is a new attempt, whatever the last one ended with.
void NewOscShown() { State().ExitReportedText = false; }
// Typing again, or coming back into the edit, starts a new attempt too.
void NewOscEditChanged() { State().ExitReportedText = false; }

// What the edit lets through of one typed character: digits and backspace as
// they are, ',' and '.' as the locale's separator, nothing else ("").
std::string NewOscEditKeyPress(const std::string& typed) {
    if (typed.size() != 1) return {};
    const std::optional<char> c = TypedOscCharacter(typed[0], State().DecimalSeparator);
    return c ? std::string(1, *c) : std::string();
}

// The edit's text read as the dialog reads it: an empty edit shows "0" again.
std::optional<float> ReadEdit(Actions& a, std::string text, bool report) {
    if (text.empty()) {
        text = "0";
        a.Set("NewOscEdit", text);
    }
    try {
        return static_cast<float>(ParseNumber(text, State().DecimalSeparator));
    } catch (const ConversionError& e) {
        if (report) a.Error(e.what());
        return std::nullopt;
    }
}

val NewOscEditExit(const std::string& text) {
    WebState& s = State();
    Actions a;
    const std::optional<float> value = ReadEdit(a, text, true);
    if (value) s.PendingOscMHz = *value;
    s.ExitReportedText = !value;
    return a.Done();
}

// OK. Enter in the edit reaches it without the edit losing the focus, so the
// text on the screen is read afresh; a text that is not a number is reported
// and the dialog stays open. `storedHex` is the file as the browser's storage
// holds it now (another tab may have added to it since this page started).
val NewOscOk(const std::string& text, const std::string& storedHex) {
    WebState& s = State();
    Actions a;
    const bool alreadyReported = std::exchange(s.ExitReportedText, false);
    const std::optional<float> value = ReadEdit(a, text, !alreadyReported);
    if (!value) return a.Done();
    s.PendingOscMHz = *value;

    AddResult result;
    switch (WriteFileHex(storedHex)) {
        case StoredFile::NotBytes: result = {AddOutcome::Misaligned, NotBytesMessage(storedHex.size()), {}}; break;
        case StoredFile::WriteFailed:
            result = {AddOutcome::WriteFailed, OscWriteFailedMessage(kFile, std::strerror(errno)), {}};
            break;
        case StoredFile::Written:
            result = AddUserOscillator(s.PendingOscMHz, s.Catalogue.UserOscillators, kFile);
            // Added only once the browser has kept it.
            if (result.Outcome == AddOutcome::Added) {
                if (const std::string reason = StoreUserFile(ReadFileHex()); !reason.empty())
                    result = {AddOutcome::WriteFailed, OscWriteFailedMessage(kStorageName, reason), {}};
            }
            break;
    }
    return a.Note(result.ShownText()).Close().Done();
}

}  // namespace

EMSCRIPTEN_BINDINGS(lokra_web) {
    emscripten::function("Start", &Start);
    emscripten::function("CBoxCrystalsChange", &CBoxCrystalsChange);
    emscripten::function("CBoxBusChange", &CBoxBusChange);
    emscripten::function("RadioButtonClick", &RadioButtonClick);
    emscripten::function("IntegerCheckBoxClick", &IntegerCheckBoxClick);
    emscripten::function("BitBtn1Click", &BitBtn1Click);
    emscripten::function("CopySettingAsC", &CopySettingAsC);
    emscripten::function("FindBusOk", &FindBusOk);
    emscripten::function("NewOscShown", &NewOscShown);
    emscripten::function("NewOscEditChanged", &NewOscEditChanged);
    emscripten::function("NewOscEditKeyPress", &NewOscEditKeyPress);
    emscripten::function("NewOscEditExit", &NewOscEditExit);
    emscripten::function("NewOscOk", &NewOscOk);
}
