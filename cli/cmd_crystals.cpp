#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "catalogue/catalogue.h"
#include "cli/commands.h"
#include "cli/constraint_options.h"
#include "cli/nearest.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/rows.h"
#include "engine/crystals.h"

namespace lokra::cli {

namespace {

struct CrystalsOptions {
    std::string family;
    std::vector<std::string> buses;
    std::string list = "both";
    std::string userFile = kUserOscillatorFile;
    std::string top = "10";
    std::string tolerance;
    std::string prefer = "window";
    std::string format = "table";
};

std::vector<float> ReadWanted(const std::vector<std::string>& texts) {
    std::vector<float> wanted;
    for (const std::string& text : texts) {
        const float mhz = ParseFrequency("--bus", text);
        // Twice the same frequency would count its error twice in the sum.
        if (std::find(wanted.begin(), wanted.end(), mhz) != wanted.end())
            throw UsageError("--bus: " + ShortestFloatText(mhz) + " MHz is given twice");
        wanted.push_back(mhz);
    }
    return wanted;
}

std::size_t ReadTop(const std::string& text) {
    static constexpr NumberRule kTop{
        .Syntax = NumberSyntax::Whole, .Min = 1, .OutOfRange = "is not a number of rows (a whole number, 1 or more)"};
    // Any whole number is a count; one beyond size_t is as good as all rows.
    const double top = ReadNumberOption("--top", text, kTop);
    return static_cast<std::size_t>(std::min(top, static_cast<double>(std::numeric_limits<std::size_t>::max())));
}

// The entries of the window's lists for the family, the whole-MHz one and/or
// the catalogue one with the user's frequencies; the ranking tries a text
// that both offer once.
std::vector<std::string> OscillatorEntries(McuFamily family, const std::string& list, const UserOscillatorList& user) {
    FamilySelection selection;
    LoadFamilyProfile(selection, family);
    std::vector<std::string> entries;
    for (const bool integerOnly : {true, false}) {
        if (list == (integerOnly ? "catalogue" : "integer")) continue;
        for (std::string& text : FillOscillatorList(selection, integerOnly, user, '.')) entries.push_back(std::move(text));
    }
    return entries;
}

RowSet RankingRows(EngineState& state, const std::vector<float>& wanted, const std::vector<const OscillatorFit*>& fits,
                   const PreferenceName& prefer) {
    auto raw = [](std::string name) { return Column{.Name = std::move(name), .RightAlign = true, .JsonRaw = true}; };
    RowSet rows;
    rows.Columns = {raw("rank"), Column{.Name = "osc", .RightAlign = true}, raw("worst_ppm"), raw("sum_ppm")};
    for (const float bus : wanted) {
        const std::string mhz = ShortestFloatText(bus);
        rows.Columns.push_back(Column{.Name = "bus_" + mhz, .RightAlign = true});
        rows.Columns.push_back(raw("ppm_" + mhz));
    }
    rows.Columns.push_back(raw("one_mhz_note"));
    rows.Columns.push_back(raw("range_note"));

    for (std::size_t r = 0; r < fits.size(); ++r) {
        const OscillatorFit& fit = *fits[r];
        std::vector<std::string> cells = {std::to_string(r + 1), fit.EntryText, PpmText(fit.WorstPpm), PpmText(fit.SumPpm)};
        std::vector<std::string> buses;
        // The figures of a setting depend on the oscillator and the family
        // only, not on the tables, which hold the last entry tried.
        state.SelectedOscMHz = fit.Pick.OscMHz;
        for (const FindResult& bus : fit.Buses) {
            cells.push_back(BusFrequencyText(bus.Setting.BusMHz, '.'));
            cells.push_back(PpmText(bus.ErrorPpm));
            const RowSet found = FindRow(bus, ShowSetting(state, bus.Setting, '.'), prefer);
            buses.push_back(RowObject(found, 0));
        }
        cells.push_back(JsonBool(fit.Pick.OneMHzNote));
        cells.push_back(JsonBool(fit.Pick.RangeNote));
        rows.Rows.push_back(std::move(cells));
        rows.JsonExtras.push_back({{"osc_mhz", JsonNumber(fit.Pick.OscMHz)}, {"buses", JsonArray(buses, JsonLayout::Inline)}});
    }
    return rows;
}

std::string Oscillators(std::size_t n) { return n == 1 ? "1 oscillator" : std::to_string(n) + " oscillators"; }

}  // namespace

void AddCrystalsCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<CrystalsOptions>();
    CLI::App* cmd = app.add_subcommand("crystals",
                                       "The oscillators that come nearest to the bus frequencies wanted: every entry of the "
                                       "window's oscillator lists, ranked");
    AddFamilyOption(*cmd, opts->family);
    cmd->add_option("--bus", opts->buses, "a bus frequency wanted, in MHz; give --bus once per frequency")
        ->type_name("MHZ")
        ->required();
    AddChoiceOption(*cmd, "--list", opts->list, {"integer", "catalogue", "both"},
                    "integer (whole MHz), catalogue (crystal table and the user's frequencies) or both (default)");
    CLI::Option* userFile = AddUserFileOption(*cmd, opts->userFile);
    cmd->add_option("--top", opts->top, "how many oscillators to show, best first (default 10)")->type_name("N");
    CLI::Option* tolerance = cmd->add_option("--tolerance-ppm", opts->tolerance,
                                             "only oscillators that reach every wanted frequency within this many ppm")
                                 ->type_name("PPM");
    AddPreferOption(*cmd, opts->prefer,
                    "which setting stands behind each frequency (JSON shows them): window (default), low-vco or "
                    "high-vco");
    AddFormatOption(*cmd, opts->format);
    const auto constraintOptions = AddConstraintOptions(*cmd);
    cmd->footer(
        "Each oscillator entry is searched as `find` searches it: the nearest bus frequency to each wanted one, "
        "of two equally near the lower. Ranked by the largest absolute error over the wanted frequencies "
        "(worst_ppm), then their sum (sum_ppm), then the oscillator frequency. The notes a pick of the entry "
        "shows are the columns one_mhz_note and range_note.\n"
        "Exit 0: at least one oscillator shown. Exit 1: no oscillator within --tolerance-ppm, or none with a "
        "setting left under the constraints; the reason goes to standard error. Exit 2: bad usage.");
    cmd->callback([opts, tolerance, userFile, constraintOptions, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->family);
        const std::vector<float> wanted = ReadWanted(opts->buses);
        const std::size_t top = ReadTop(opts->top);
        const bool hasTolerance = tolerance->count() > 0;
        const double tolerancePpm = hasTolerance ? ParseTolerance(opts->tolerance) : 0.0;
        const PreferenceName& prefer = Preference(opts->prefer);
        const SettingConstraints constraints = ReadConstraints(*constraintOptions, family);

        const std::vector<std::string> entries = OscillatorEntries(
            family, opts->list, LoadUserFile(opts->userFile, userFile->count() > 0, std::cerr));
        auto state = std::make_unique<EngineState>();  // one set of tables for every entry
        LoadFamilyProfile(state->Selection, family);
        const OscillatorRanking ranking = RankOscillators(*state, entries, wanted, prefer.Preference, constraints, '.');
        const std::size_t tried = ranking.Ranked.size() + ranking.WithoutSetting;
        const std::string constraintsText = ConstraintsText(state->Selection.Profile, constraints);

        std::vector<const OscillatorFit*> shown;
        for (const OscillatorFit& fit : ranking.Ranked) {
            if (shown.size() == top) break;
            if (hasTolerance && MissesTolerance(fit.WorstPpm, tolerancePpm)) break;  // so are all after it
            shown.push_back(&fit);
        }

        RowSet rows = RankingRows(*state, wanted, shown, prefer);
        AddConstraintsColumn(rows, state->Selection.Profile, constraints, rows.Columns.size());
        std::ostringstream out;
        WriteRows(out, rows, ParseFormat(opts->format));
        std::cout << out.str();

        if (ranking.Ranked.empty()) {
            std::cerr << "lokracalc-cli: crystals: none of the " << Oscillators(tried)
                      << " has a setting left under the constraints (" << constraintsText << ")\n";
        } else if (shown.empty()) {
            const OscillatorFit& best = ranking.Ranked.front();
            std::cerr << "lokracalc-cli: crystals: none of the " << Oscillators(ranking.Ranked.size())
                      << " reaches every wanted bus frequency within " << JsonNumber(tolerancePpm) << " ppm; the nearest, "
                      << best.EntryText << ", misses by up to " << PpmText(best.WorstPpm) << " ppm\n";
        }
        // Also when the tolerance then leaves none: the count above is of
        // the ranked ones only.
        if (!ranking.Ranked.empty() && ranking.WithoutSetting > 0) {
            const bool one = ranking.WithoutSetting == 1;
            std::cerr << "lokracalc-cli: crystals: " << ranking.WithoutSetting << " of the " << Oscillators(tried)
                      << (one ? " has" : " have") << " no setting left under the constraints (" << constraintsText
                      << (one ? ") and is not ranked\n" : ") and are not ranked\n");
        }
        exitCode = shown.empty() ? 1 : 0;
    });
}

}  // namespace lokra::cli
