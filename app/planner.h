#pragma once
// The planner: a window beside the main one that takes a wanted bus
// frequency (with its tolerance, constraints and preference, and any
// oscillator typed in, stored nowhere) and shows the nearest setting, its
// error, every setting that reaches that bus frequency and the picture of
// the one chosen. It has a state of its own, so nothing it asks changes the
// main window. Its words are find's (engine/reach.h), so what it says is what
// lokracalc-cli find and report print for the same question.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/steps.h"
#include "catalogue/question_file.h"
#include "engine/constraints.h"
#include "engine/engine.h"
#include "engine/find.h"

namespace lokra::app::planner {

// The question as the planner's fields hold it: numbers in the state's
// decimal separator, an empty text for a part not asked. Family is a
// family's Id ("corvane"), Prefer a --prefer value ("window").
using Question = QuestionCells;

// One setting that reaches the bus frequency found, as the list shows it.
struct SettingRow {
    std::string Synr, Refdv, Postdiv;  // the register bytes, range bits included
    std::string Vco, Refclk, LockTime, Fdiv;
    bool FdivRed = false;      // the flash clock out of range: the main window paints FDIV red
    std::string FlashWarning;  // then the main window's warning, else empty
    // The --prefer rules that pick it ("window, low-vco"), empty for none.
    std::string PickedBy;
    // The setting the main window shows for this bus frequency.
    bool Window = false;
    bool operator==(const SettingRow&) const = default;
};

// What the planner shows for the question, all at once.
struct ShowPlan {
    // Why there is no answer: a field that reads no number or no choice, a
    // constraint the family cannot meet, no setting at all, or a request out
    // of range (find's words). When set, every other member is empty.
    std::string Problem;
    // The oscillator's notes (the pick's, as the main window shows them in
    // boxes), each on one line; shown with a problem too.
    std::vector<std::string> OscillatorNotes;
    std::string Achieved;   // "39.46667 MHz"
    std::string ErrorPpm;   // "-843.869 ppm"
    std::string ErrorHz;    // "-33332.82 Hz"
    std::string ReachNote;  // find's note: empty when exact
    std::string TiedWith;   // a higher bus frequency as near ("17.00000"), passed over; empty for none
    // With a tolerance: find's reason when it is missed, else "within".
    std::string Tolerance;
    bool ToleranceMissed = false;
    std::string Constraints;  // ConstraintsText, empty for none
    std::vector<SettingRow> Rows;
    std::int32_t Chosen = -1;  // the row the preference picks
    bool operator==(const ShowPlan&) const = default;
};

// The row `Row` of the list is chosen (marked, with its picture).
struct ChooseRow {
    std::int32_t Row = 0;
    bool operator==(const ChooseRow&) const = default;
};

// The planner's fields show the question (a file was opened).
struct ShowQuestion {
    Question Fields;
    bool operator==(const ShowQuestion&) const = default;
};

// The question is kept as a file the user chooses (FileName suggested):
// Text is the file's content.
struct SaveQuestion {
    std::string FileName;
    std::string Text;
    bool operator==(const SaveQuestion&) const = default;
};

using PlannerStep = std::variant<ShowPlan, ChooseRow, ShowQuestion, SaveQuestion, ShowClockTree, CopyToClipboard,
                                 ShowCopyNote, SaveReport, Error>;
using PlannerSteps = std::vector<PlannerStep>;

struct PlannerState {
    char DecimalSeparator = '.';
    Question Asked;  // the last question, as typed
    // The answer to it: the pick under its constraints and what was found.
    std::unique_ptr<EngineState> Engine;
    McuFamily Family = kStartFamily;
    float OscMHz = 0.0f;
    SettingConstraints Constraints;
    FindPreference Prefer = FindPreference::WindowChoice;
    std::optional<FindResult> Found;     // its Setting: the preference's pick
    std::vector<PllCandidate> Settings;  // those at the found bus frequency, in table order
    // Under constraints, the picture's line on the settings at that bus
    // frequency they leave out; empty without constraints.
    std::string LeftOutNote;
    std::int32_t Chosen = -1;
};

// The question as a new planner starts with it: the main window's family
// and oscillator (empty: none picked) and nothing else asked.
Question StartQuestion(McuFamily family, std::string_view oscText);

// The user asked `question` (Enter in any field, or a change of a choice):
// the plan, then the picture of the setting chosen (or the text that says
// none is).
PlannerSteps Ask(PlannerState& state, const Question& question);

// The user chose row `row` of the list: it is marked and drawn. A row the
// list does not hold changes nothing.
PlannerSteps Choose(PlannerState& state, std::int32_t row);

// The lokracalc-cli command (`command`: find or report) that gives the
// chosen setting for the question asked: its family, oscillator, bus,
// preference and constraints; where the user chose another row than the
// preference's pick, that row's three dividers fixed in place of the
// question's. Empty while nothing is chosen.
std::vector<std::string> ChosenCommand(const PlannerState& state, const char* command);

// Ctrl+C in the planner: the chosen setting as C lines, with the request and
// the error, signed "Lokra Calc <edition> <version>, planner" with
// ChosenCommand's find; a note says what was copied, or that nothing was.
PlannerSteps CopyChosen(PlannerState& state, std::string_view edition);

// Ctrl+P in the planner: the configuration report of the chosen setting for
// the question asked (under ChosenCommand's constraints, which it names), to
// be saved.
PlannerSteps ReportChosen(PlannerState& state, std::string_view edition);

// Ctrl+S: the last question asked, as its file.
PlannerSteps Save(const PlannerState& state);

// Ctrl+O: a file's text. Its question in the fields, then asked; or the
// error that says why the file holds none (the fields keep theirs).
PlannerSteps Open(PlannerState& state, std::string_view fileText);

// What the planner's answer says, line by line: the nearest bus frequency
// and its error, find's note (or that it is exact), the tolerance, the
// constraints, the chosen row's flash warning and the oscillator's notes;
// or the problem, then those notes.
std::vector<std::string> AnswerLines(const ShowPlan& plan, std::int32_t chosen);

// The list's column titles, in the order of SettingRow's members.
std::vector<std::string> SettingColumns();

// What the picture shows for the chosen setting (kNoPlannedTreeText without).
ShowClockTree ChosenClockTree(PlannerState& state);

}  // namespace lokra::app::planner
