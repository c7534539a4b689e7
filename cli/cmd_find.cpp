#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/setting_rows.h"
#include "engine/c_export.h"
#include "engine/find.h"

namespace lokra::cli {

namespace {

struct FindOptions {
    std::string family;
    std::string osc;
    std::string bus;
    std::string tolerance;
    std::string prefer = "window";
    std::string format = "table";
    std::string exportAs;
};

struct PreferenceName {
    const char* Name;
    FindPreference Preference;
    const char* Rule;
};

constexpr PreferenceName kPreferences[] = {
    {"window", FindPreference::WindowChoice, "the one the window shows: smallest SYNR, then REFDV"},
    {"low-vco", FindPreference::LowVco, "lowest VCO (less power), ties by SYNR, then REFDV"},
    {"high-vco", FindPreference::HighVco, "highest VCO (less jitter), ties by SYNR, then REFDV"},
};

const PreferenceName& Preference(const std::string& name) {
    for (const PreferenceName& p : kPreferences)
        if (name == p.Name) return p;
    throw UsageError("--prefer: unknown choice '" + name + "' (expected window, low-vco or high-vco)");
}

std::vector<std::string> PreferenceNames() {
    std::vector<std::string> names;
    for (const PreferenceName& p : kPreferences) names.emplace_back(p.Name);
    return names;
}

// Like a frequency, but 0 is a tolerance too (an exact hit).
double ParseTolerance(const std::string& text) {
    Extended value(-1);
    try {
        value = ParseNumber(text, '.');
    } catch (const ConversionError& e) {
        throw UsageError(std::string("--tolerance-ppm: ") + e.what());
    }
    if (!std::isfinite(static_cast<double>(value)) || value < Extended())
        throw UsageError("--tolerance-ppm: '" + text + "' is not a tolerance (a finite number of ppm, 0 or more)");
    return static_cast<double>(value);
}

// The find fields first, then those of a `settings` row from synr on, with
// the same texts and JSON names; `bus` becomes `achieved`.
RowSet FindRow(const FindResult& found, const BusPick& pick, const PreferenceName& prefer) {
    RowSet setting;
    setting.Columns = SettingColumns();
    AddSettingRow(setting, 0, pick);

    auto raw = [](const char* name) { return Column{name, true, true, ""}; };
    RowSet set;
    set.Columns = {Column{"requested", true, false, ""}, Column{"achieved", true, false, ""}, raw("achieved_mhz"),
                   raw("error_ppm"), Column{"prefer", false, false, ""}, Column{"tie", true, false, ""},
                   raw("settings_at_bus")};
    std::vector<std::string> cells = {ShortestFloatText(found.RequestedMHz),
                                      ListEntryText(found.Setting.BusMHz, 5, '.'),
                                      ExactFloatText(found.Setting.BusMHz),
                                      PpmText(found.ErrorPpm),
                                      prefer.Name,
                                      found.Tie ? ListEntryText(found.TiedMHz, 5, '.') : std::string(),
                                      std::to_string(found.SettingsAtBus)};
    for (std::size_t c = 0; c < setting.Columns.size(); ++c) {
        if (setting.Columns[c].Name == "index" || setting.Columns[c].Name == "bus") continue;
        set.Columns.push_back(setting.Columns[c]);
        cells.push_back(setting.Rows[0][c]);
    }
    set.Rows.push_back(std::move(cells));
    set.JsonExtras.push_back({{"requested_mhz", JsonNumber(found.RequestedMHz)}});
    for (const auto& extra : setting.JsonExtras[0])
        if (extra.first != "bus_mhz") set.JsonExtras[0].push_back(extra);
    return set;
}

// One object: a find has one answer.
void WriteJsonObject(std::ostream& out, const RowSet& set) {
    out << '{';
    for (std::size_t c = 0; c < set.Columns.size(); ++c) {
        const Column& col = set.Columns[c];
        const std::string& cell = set.Rows[0][c];
        out << (c ? ", " : "") << JsonString(col.JsonName.empty() ? col.Name : col.JsonName) << ": "
            << (col.JsonRaw ? cell : cell.empty() ? std::string("null") : JsonString(cell));
    }
    for (const auto& [key, value] : set.JsonExtras[0]) out << ", " << JsonString(key) << ": " << value;
    out << "}\n";
}

// "name: value" lines, aligned; empty fields (no tie, no warning) left out.
void WriteKeyValues(std::ostream& out, const RowSet& set, const PreferenceName& prefer) {
    std::size_t width = 0;
    for (const Column& col : set.Columns) width = std::max(width, col.Name.size() + 1);
    for (std::size_t c = 0; c < set.Columns.size(); ++c) {
        const std::string& name = set.Columns[c].Name;
        std::string value = set.Rows[0][c];
        if (value.empty()) continue;
        if (name == "prefer") value += std::string(" (") + prefer.Rule + ")";
        if (name == "tie") value += " (as near as the achieved one; the lower was taken)";
        out << name << ':' << std::string(width - name.size(), ' ') << value << '\n';
    }
}

std::vector<std::pair<std::string, std::string>> ChoiceComment(const FindResult& found, const PreferenceName& prefer) {
    std::vector<std::pair<std::string, std::string>> items = {
        {"Choice", std::string(prefer.Name) + ", " + prefer.Rule},
        {"Candidates", found.SettingsAtBus == 1 ? std::string("1 setting reaches this bus frequency")
                                                : std::to_string(found.SettingsAtBus) + " settings reach this bus frequency"}};
    if (found.Tie)
        items.emplace_back("Tie", ListEntryText(found.TiedMHz, 5, '.') + " MHz lies as near; the lower was taken");
    return items;
}

}  // namespace

void AddFindCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<FindOptions>();
    CLI::App* cmd = app.add_subcommand(
        "find", "The reachable bus frequency nearest to a requested one, with its register bytes and clock "
                "figures, or as a C header fragment");
    cmd->add_option("--family", opts->family, "corvane or halden")->required();
    cmd->add_option("--osc", opts->osc, "oscillator frequency in MHz, read like a list entry")->required();
    cmd->add_option("--bus", opts->bus, "the bus frequency wanted, in MHz")->required();
    CLI::Option* tolerance = cmd->add_option("--tolerance-ppm", opts->tolerance,
                    "exit 1 when the nearest frequency misses the request by more than this many ppm");
    cmd->add_option("--prefer", opts->prefer,
                    "among the settings for that frequency: window (default; the one the window shows), low-vco or "
                    "high-vco")
        ->check(CLI::IsMember(PreferenceNames()));
    CLI::Option* format =
        cmd->add_option("--format", opts->format, "table, csv or json")->check(CLI::IsMember(kFormatNames));
    cmd->add_option("--export", opts->exportAs, "c: print #define lines for firmware instead")
        ->check(CLI::IsMember({"c"}))
        ->excludes(format);
    cmd->footer(
        "Every setting the oscillator allows is searched; of two bus frequencies equally near, the lower is "
        "taken and the output says so. error_ppm = (achieved - requested) / requested * 10^6. Notes of the "
        "oscillator go to standard error.\n"
        "Exit 0: found (and within --tolerance-ppm when given). Exit 1: no bus frequency at all for this "
        "oscillator, or the tolerance is missed; the reason goes to standard error, and standard output "
        "still carries what was found, except with --export c, which then prints nothing, so that no "
        "header for a clock out of tolerance is written. Exit 2: bad usage.");
    cmd->callback([opts, tolerance, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->family);
        const float osc = ParseFrequency("--osc", opts->osc);
        const float bus = ParseFrequency("--bus", opts->bus);
        const bool hasTolerance = tolerance->count() > 0;
        const double tolerancePpm = hasTolerance ? ParseTolerance(opts->tolerance) : 0.0;
        const PreferenceName& prefer = Preference(opts->prefer);

        const auto state = PickOscillator(family, osc, std::cerr);

        const FindResult found = FindNearestBus(*state, bus, prefer.Preference);
        if (!found.Found) {
            std::cerr << "lokracalc-cli: find: " << FamilyName(family) << " with a " << ShortestFloatText(osc)
                      << " MHz oscillator reaches no bus frequency at all\n";
            exitCode = 1;
            return;
        }
        const BusPick shown = ShowSetting(*state, found.Setting, '.');
        const bool fails = hasTolerance && MissesTolerance(found.ErrorPpm, tolerancePpm);

        std::ostringstream out;
        if (!opts->exportAs.empty()) {
            if (!fails) out << CHeaderFragment(family, osc, bus, shown, ChoiceComment(found, prefer));
        } else {
            const RowSet row = FindRow(found, shown, prefer);
            switch (ParseFormat(opts->format)) {
                case Format::Csv: WriteRows(out, row, Format::Csv); break;
                case Format::Json: WriteJsonObject(out, row); break;
                case Format::Table: WriteKeyValues(out, row, prefer); break;
            }
        }
        std::cout << out.str();
        if (fails) {
            std::cerr << "lokracalc-cli: find: the nearest bus frequency, " << ListEntryText(found.Setting.BusMHz, 5, '.')
                      << " MHz (exactly " << ExactFloatText(found.Setting.BusMHz) << "), misses the requested "
                      << ShortestFloatText(bus) << " MHz by " << PpmText(found.ErrorPpm)
                      << " ppm, more than the tolerance of " << JsonNumber(tolerancePpm) << " ppm\n";
        }
        exitCode = fails ? 1 : 0;
    });
}

}  // namespace lokra::cli
