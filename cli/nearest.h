#pragma once
// What `find` and `crystals` share besides the --prefer choices
// (preferences.h): the row that shows one found bus frequency with its
// setting; and what `find` and `report` share: the question they answer.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/preferences.h"
#include "cli/rows.h"
#include "engine/constraints.h"
#include "engine/find.h"

namespace lokra::cli {

struct ConstraintOptions;

// The question of find and report as typed: --family, --osc, --bus,
// --tolerance-ppm and --prefer (the constraints are options of their own).
struct NearestOptions {
    std::string Family;
    std::string Osc;
    std::string Bus;
    std::string Tolerance;
    std::string Prefer = "window";
    bool AllowOutOfRange = false;
};

// --bus, --tolerance-ppm and --prefer with the help find and report give.
CLI::Option* AddWantedBusOption(CLI::App& cmd, std::string& bus);
CLI::Option* AddToleranceOption(CLI::App& cmd, std::string& tolerance);
CLI::Option* AddNearestPreferOption(CLI::App& cmd, std::string& prefer);
// --allow-out-of-range, for find and report; with `ranking`, as crystals
// takes it: a wanted frequency out of range of some oscillators ranks them
// all the same, one out of range of every one refuses the ranking.
void AddAllowOutOfRangeOption(CLI::App& cmd, bool& allow, bool ranking = false);

// The paragraph of the help of find, report and crystals on the reachable
// range and on exact and nearest answers.
extern const char* const kReachFooter;

// The question read, in the order of its options (the first bad one is the
// one reported); the tolerance only when `toleranceGiven`.
struct NearestQuestion {
    McuFamily Family;
    float OscMHz;
    float BusMHz;
    std::optional<double> TolerancePpm;
    const PreferenceName& Prefer;
    SettingConstraints Constraints;
    bool AllowOutOfRange;
};
NearestQuestion ReadNearestQuestion(const NearestOptions& options, bool toleranceGiven, const ConstraintOptions& constraints);

// What the prefer field says of the rule: among the settings the
// constraints allow, when `constrained`. A text of the program's own that
// outlives the columns it stands in.
std::string_view PreferAside(const PreferenceName& prefer, bool constrained);

// requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus
std::vector<Column> FindColumns(const PreferenceName& prefer, bool constrained = false);
// Those, then the figures of the setting (setting_rows.h).
std::vector<Column> FindRowColumns(const PreferenceName& prefer, bool constrained = false);

// The find fields, then the figures of the setting with the same texts and
// JSON names as a `settings` row; JSON adds requested_mhz before their
// numbers.
void MakeFindRow(Row& row, const FindResult& found, const BusPick& pick, const PreferenceName& prefer);

// The oscillator picked under the question's constraints and the setting
// nearest its bus frequency; none, when there is no bus frequency at all,
// none left under the constraints, or the request lies outside the range
// reached (unless AllowOutOfRange): then the reason is on `err`, as
// "lokracalc-cli: COMMAND: ...".
struct NearestAnswer {
    std::unique_ptr<EngineState> State;
    FindResult Found;
    std::string Constraints;  // ConstraintsText of the question's, empty for none
};
std::optional<NearestAnswer> AnswerNearestQuestion(const NearestQuestion& question, std::string_view command,
                                                   std::ostream& err);

// That as a "note: " line on `err`, unless `toleranceMissed` (whose reason
// already says by how much).
void NoteReach(std::ostream& err, McuFamily family, float oscMHz, const FindResult& found, std::string_view constraints,
               bool toleranceMissed);

// The batch row's result word for where the answer stands: found (exact),
// nearest, or out-of-range.
const char* ReachResult(BusReach reach);

// How the setting was chosen among those at its bus frequency, for the
// Choice line of the exports and of the report: the --prefer rule, "among
// the settings the constraints allow" with constraints, and when the window
// shows another setting for that entry, which.
std::string ChoiceText(const PreferenceName& prefer, const NearestAnswer& answer);

}  // namespace lokra::cli
