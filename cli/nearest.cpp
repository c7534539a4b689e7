#include "cli/nearest.h"

#include "cli/constraint_options.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/setting_rows.h"
#include "engine/decode.h"
#include "engine/exports/clock_tree.h"
#include "engine/reach.h"

namespace lokra::cli {

CLI::Option* AddWantedBusOption(CLI::App& cmd, std::string& bus) {
    return cmd.add_option("--bus", bus, "the bus frequency wanted, in MHz")->type_name("MHZ")->required();
}

CLI::Option* AddToleranceOption(CLI::App& cmd, std::string& tolerance) {
    return cmd
        .add_option("--tolerance-ppm", tolerance,
                    "exit 1 when the nearest frequency misses the request by more than this many ppm")
        ->type_name("PPM");
}

CLI::Option* AddNearestPreferOption(CLI::App& cmd, std::string& prefer) {
    return AddPreferOption(cmd, prefer,
                           "among the settings for that frequency: window (default; the one the window shows), low-vco or "
                           "high-vco");
}

void AddAllowOutOfRangeOption(CLI::App& cmd, bool& allow, bool ranking) {
    cmd.add_flag("--allow-out-of-range", allow,
                 ranking ? "rank the oscillators even when a wanted bus frequency lies outside the range of bus "
                           "frequencies of each of them (otherwise that refuses the ranking, exit 1)"
                         : "answer with the nearest setting even for a bus frequency above the highest or below the "
                           "lowest that the oscillator reaches (otherwise refused, exit 1)");
}

const char* const kReachFooter =
    "A bus frequency above the highest or below the lowest that the oscillator reaches (under the constraints, "
    "when given) is refused: exit 1, nothing on standard output, the reason on standard error; "
    "--allow-out-of-range gives the nearest setting instead. Inside that range the nearest setting is the "
    "answer; when it is not exactly the one asked for, a note on standard error says by how much. Exact means "
    "at most 4 floats apart (under 0.5 ppm), the most that rounding the typed oscillator, the VCO, the bus and "
    "the typed request can put between a setting and its own decimal value.";

NearestQuestion ReadNearestQuestion(const NearestOptions& options, bool toleranceGiven, const ConstraintOptions& constraints) {
    const McuFamily family = ParseFamily("--family", options.Family);
    const float osc = ParseFrequency("--osc", options.Osc);
    const float bus = ParseFrequency("--bus", options.Bus);
    const std::optional<double> tolerance = toleranceGiven ? std::optional<double>(ParseTolerance(options.Tolerance))
                                                           : std::nullopt;
    const PreferenceName& prefer = Preference(options.Prefer);
    return {family, osc, bus, tolerance, prefer, ReadConstraints(constraints, family), options.AllowOutOfRange};
}

std::optional<NearestAnswer> AnswerNearestQuestion(const NearestQuestion& question, std::string_view command,
                                                   std::ostream& err) {
    // The constraints narrow the enumeration itself.
    auto state = PickOscillator(question.Family, question.OscMHz, err, question.Constraints);
    const FindResult found = FindNearestBus(*state, question.BusMHz, question.Prefer.Preference);
    if (!found.Found) {
        err << "lokracalc-cli: " << command << ": "
            << NothingFoundReason(question.Family, question.OscMHz, question.Constraints) << '\n';
        return std::nullopt;
    }
    std::string constraints = ConstraintsText(state->Selection.Profile, question.Constraints);
    if (OutOfRange(found.Reach) && !question.AllowOutOfRange) {
        err << "lokracalc-cli: " << command << ": " << OutOfRangeReason(question.Family, question.OscMHz, found, constraints)
            << '\n';
        return std::nullopt;
    }
    return NearestAnswer{std::move(state), found, std::move(constraints)};
}

void NoteReach(std::ostream& err, McuFamily family, float oscMHz, const FindResult& found, std::string_view constraints,
               bool toleranceMissed) {
    const std::string note = toleranceMissed ? std::string() : ReachNote(family, oscMHz, found, constraints);
    if (!note.empty()) err << "note: " << note << '\n';
}

const char* ReachResult(BusReach reach) {
    switch (reach) {
        case BusReach::Exact: return "found";
        case BusReach::Nearest: return "nearest";
        case BusReach::AboveHighest:
        case BusReach::BelowLowest: break;
    }
    return "out-of-range";
}

std::string ChoiceText(const PreferenceName& prefer, const NearestAnswer& answer) {
    // What the window shows for the entry, as decode says it.
    const bool constrained = !answer.Constraints.empty();
    const Decoded decoded = DecodeFoundSetting(*answer.State, answer.Found.Setting, constrained, '.');
    const std::string text = std::string(prefer.Name) + ", " + std::string(PreferAside(prefer, constrained));
    // Without constraints the rule's words say whether it is the window's.
    if (!constrained && decoded.WindowSetting == answer.Found.Setting) return text;
    return text + "; " + decoded.WindowShows;
}

std::string_view PreferAside(const PreferenceName& prefer, bool constrained) {
    return constrained ? prefer.Constrained : prefer.Rule;
}

std::vector<Column> FindColumns(const PreferenceName& prefer, bool constrained) {
    return {Column{.Name = "requested", .RightAlign = true},
            Column{.Name = "achieved", .RightAlign = true},
            Column{.Name = "achieved_mhz", .RightAlign = true, .JsonRaw = true},
            Column{.Name = "error_ppm", .RightAlign = true, .JsonRaw = true},
            Column{.Name = "prefer", .Aside = PreferAside(prefer, constrained)},
            Column{.Name = "tie", .RightAlign = true, .Aside = "as near as the achieved one; the lower was taken"},
            Column{.Name = "settings_at_bus", .RightAlign = true, .JsonRaw = true}};
}

std::vector<Column> FindRowColumns(const PreferenceName& prefer, bool constrained) {
    std::vector<Column> columns = FindColumns(prefer, constrained);
    for (Column& figure : SettingFigureColumns()) columns.push_back(std::move(figure));
    return columns;
}

void MakeFindRow(Row& row, const FindResult& found, const BusPick& pick, const PreferenceName& prefer) {
    row.Add(ShortestText(found.RequestedMHz));
    row.Add(BusFrequencyText(found.Setting.BusMHz, '.'));
    row.Add(ExactFloatText(found.Setting.BusMHz));
    row.Add(PpmText(found.ErrorPpm));
    row.Add(prefer.Name);
    // With 24 and 25 MHz both 0.5 away from a requested 24.5, achieved shows 24 and tie shows 25.
    row.Add(found.Tie ? BusFrequencyText(found.TiedMHz, '.') : std::string());
    row.Add(std::to_string(found.SettingsAtBus));
    AddSettingFigureCells(row, pick);
    if (!row.Json) return;
    row.AddMember("requested_mhz", JsonNumber(found.RequestedMHz));
    AddSettingFigureMembers(row, pick);
}

}  // namespace lokra::cli
