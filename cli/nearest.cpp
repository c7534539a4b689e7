/*
 * Answers which bus frequency lies nearest a wanted one and lays the answer out as a row. The
 * options are stored as text during the parse; ReadNearestQuestion turns them into values, and
 * AnswerNearestQuestion picks the oscillator and searches it. MakeFindRow adds its cells without
 * naming a column, so their order must stay that of FindRowColumns. The two Reason functions only
 * word a failure.
 */
#include "cli/nearest.h"

#include "cli/constraint_options.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/setting_rows.h"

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

void AddNearestPreferOption(CLI::App& cmd, std::string& prefer) {
    AddPreferOption(cmd, prefer,
                    "among the settings for that frequency: window (default; the one the window shows), low-vco or "
                    "high-vco");
}

NearestQuestion ReadNearestQuestion(const NearestOptions& options, bool toleranceGiven, const ConstraintOptions& constraints) {
    const McuFamily family = ParseFamily("--family", options.Family);
    const float osc = ParseFrequency("--osc", options.Osc);
    const float bus = ParseFrequency("--bus", options.Bus);
    // Without the option its text is empty and would be refused as a usage error. No tolerance
    // also differs from 0, which asks for an exact hit.
    const std::optional<double> tolerance = toleranceGiven ? std::optional<double>(ParseTolerance(options.Tolerance))
                                                           : std::nullopt;
    // The question keeps a reference to this entry, not a copy, so the entry has to outlive it.
    const PreferenceName& prefer = Preference(options.Prefer);
    return {family, osc, bus, tolerance, prefer, ReadConstraints(constraints, family)};
}

std::optional<NearestAnswer> AnswerNearestQuestion(const NearestQuestion& question, std::string_view command,
                                                   std::ostream& err) {
    // The constraints narrow the enumeration itself.
    auto state = PickOscillator(question.Family, question.OscMHz, err, question.Constraints);
    const FindResult found = FindNearestBus(*state, question.BusMHz, question.Prefer.Preference);
    if (!found.Found) {
        // NothingFoundReason may run another pick on the state, which does no harm here because
        // the state is dropped on return.
        err << "lokracalc-cli: " << command << ": "
            << NothingFoundReason(*state, question.Family, question.OscMHz, question.Constraints) << '\n';
        return std::nullopt;
    }
    return NearestAnswer{std::move(state), found};
}

std::vector<Column> FindColumns(const PreferenceName& prefer) {
    // A tie cell may be empty, which is no JSON number, so tie is not among the JsonRaw columns.
    return {Column{.Name = "requested", .RightAlign = true},
            Column{.Name = "achieved", .RightAlign = true},
            Column{.Name = "achieved_mhz", .RightAlign = true, .JsonRaw = true},
            Column{.Name = "error_ppm", .RightAlign = true, .JsonRaw = true},
            Column{.Name = "prefer", .Aside = prefer.Rule},
            Column{.Name = "tie", .RightAlign = true, .Aside = "as near as the achieved one; the lower was taken"},
            Column{.Name = "settings_at_bus", .RightAlign = true, .JsonRaw = true}};
}

std::vector<Column> FindRowColumns(const PreferenceName& prefer) {
    std::vector<Column> columns = FindColumns(prefer);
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

std::string NothingFoundReason(EngineState& state, McuFamily family, float oscMHz, const SettingConstraints& constraints) {
    // Whether the constraints are what leaves nothing: the pick without them.
    if (constraints.Any()) RunOscillatorPick(state, ClassifyOscillator(family, oscMHz));
    // Candidates in the pick without constraints mean that the constraints ruled them out; zero
    // means that the oscillator itself reaches nothing. When no constraint was set, the caller's
    // pick is judged as it stands.
    if (state.CandidateCount > 0) return NoSettingLeftReason(state, constraints);
    return NoBusFrequencyReason(family, oscMHz);
}

// Only words the miss; the comparison with the tolerance is the caller's. For 24.1 requested and
// 24 found the miss is 0.1 / 24.1, about 4149.378 ppm.
std::string ToleranceMissedReason(const FindResult& found, float requestedMHz, double tolerancePpm) {
    return "the nearest bus frequency, " + BusFrequencyExactText(found.Setting.BusMHz) + ", misses the requested " +
           ShortestText(requestedMHz) + " MHz by " + PpmText(found.ErrorPpm) + " ppm, more than the tolerance of " +
           JsonNumber(tolerancePpm) + " ppm";
}

}  // namespace lokra::cli
