#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>

#include "catalogue/catalogue.h"
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/constraint_options.h"
#include "cli/nearest.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/rows.h"
#include "cli/setting_rows.h"
#include "engine/crystals.h"

namespace lokra::cli {

namespace {

struct CrystalsOptions {
    std::string Family;
    std::vector<std::string> Buses;
    std::string List = "both";
    std::string UserFile = kUserOscillatorFile;
    std::string Top = "10";
    std::string Tolerance;
    std::string Prefer = "window";
    std::string Format = "table";
};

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

std::vector<Column> RankingColumns() {
    auto raw = [](std::string name) { return Column{.Name = std::move(name), .RightAlign = true, .JsonRaw = true}; };
    return {raw("rank"),         Column{.Name = "osc", .RightAlign = true},
            raw("worst_ppm"),    raw("sum_ppm"),
            raw("one_mhz_note"), raw("range_note")};
}

// Two columns per wanted frequency, after sum_ppm, made as they are written:
// a million wanted frequencies from a file hold no more than their floats.
ColumnRun WantedColumns(const std::vector<float>& wanted) {
    return ColumnRun{.At = 4,
                     .Items = wanted.size(),
                     .Group = {Column{.RightAlign = true}, Column{.RightAlign = true, .JsonRaw = true}},
                     .Names = [&wanted](std::size_t w, std::vector<std::string>& names) {
                         const std::string mhz = ShortestText(wanted[w]);
                         names[0] = "bus_" + mhz;
                         names[1] = "ppm_" + mhz;
                     }};
}

// The row of a ranked oscillator. What it found for each wanted frequency
// is found again here (the ranking keeps only the errors), on `state`, a
// wanted frequency at a time as its cells are written; in JSON each bus goes
// out as it is made, behind the row's cells.
class RankingRow {
public:
    RankingRow(EngineState& state, const std::vector<float>& wanted, const PreferenceName& prefer,
               const SettingConstraints& constraints)
        : state_(state), wanted_(wanted), prefer_(prefer), constraints_(constraints), busColumns_(FindRowColumns(prefer)) {}

    void Make(std::size_t r, const OscillatorFit& fit, Row& row) {
        PickFit(state_, fit, constraints_);  // a ranked entry has settings
        row.Add(std::to_string(r + 1));
        row.Add(fit.EntryText);
        row.Add(PpmText(fit.WorstPpm));
        row.Add(PpmText(fit.SumPpm));
        row.RunCells = [this](std::size_t w, std::vector<std::string>& cells) {
            const FindResult bus = Found(w);
            cells[0] = BusFrequencyText(bus.Setting.BusMHz, '.');
            cells[1] = PpmText(bus.ErrorPpm);
        };
        row.Add(JsonBool(fit.Pick.OneMHzNote));
        row.Add(JsonBool(fit.Pick.RangeNote));
        if (!row.Json) return;
        row.AddMember("osc_mhz", JsonNumber(fit.Pick.OscMHz));
        row.AddStreamedMember("buses", [this](OutputText& out) { WriteBuses(out); });
    }

private:
    // The state holds the row's pick.
    FindResult Found(std::size_t w) const { return FindNearestBus(state_, wanted_[w], prefer_.Preference); }

    void WriteBuses(OutputText& out) {
        out.Buffer() += '[';
        Row bus;
        bus.Json = true;
        for (std::size_t b = 0; b < wanted_.size(); ++b) {
            if (b) out.Buffer() += ", ";
            bus.Cells.clear();
            bus.Members.clear();
            const FindResult found = Found(b);
            // The figures depend on the oscillator and the family only; the
            // state holds this row's pick.
            MakeFindRow(bus, found, ShowSetting(state_, found.Setting, '.'), prefer_);
            AppendRowObject(out, busColumns_, bus);
            out.Ready();
        }
        out.Buffer() += ']';
    }

    EngineState& state_;
    const std::vector<float>& wanted_;
    const PreferenceName& prefer_;
    const SettingConstraints& constraints_;
    const std::vector<Column> busColumns_;
};

std::string Oscillators(std::size_t n) { return n == 1 ? "1 oscillator" : std::to_string(n) + " oscillators"; }

}  // namespace

void AddCrystalsCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<CrystalsOptions>();
    CLI::App* cmd = app.add_subcommand("crystals",
                                       "The oscillators that come nearest to the bus frequencies wanted: every entry of the "
                                       "window's oscillator lists, ranked");
    AddFamilyOption(*cmd, opts->Family);
    CLI::Option* bus = cmd->add_option("--bus", opts->Buses, "a bus frequency wanted, in MHz; give --bus once per frequency")
                           ->type_name("MHZ")
                           ->required();
    const auto input = AddInputOption(*cmd, {bus}, kCrystalsInputHelp);
    AddChoiceOption(*cmd, "--list", opts->List, {"integer", "catalogue", "both"},
                    "integer (whole MHz), catalogue (crystal table and the user's frequencies) or both (default)");
    CLI::Option* userFile = AddUserFileOption(*cmd, opts->UserFile);
    cmd->add_option("--top", opts->Top, "how many oscillators to show, best first (default 10)")->type_name("N");
    CLI::Option* tolerance = cmd->add_option("--tolerance-ppm", opts->Tolerance,
                                             "only oscillators that reach every wanted frequency within this many ppm")
                                 ->type_name("PPM");
    AddPreferOption(*cmd, opts->Prefer,
                    "which setting stands behind each frequency (JSON shows them): window (default), low-vco or "
                    "high-vco");
    AddFormatOption(*cmd, opts->Format);
    const auto constraintOptions = AddConstraintOptions(*cmd);
    cmd->footer(
        "Each oscillator entry is searched as `find` searches it: the nearest bus frequency to each wanted one, "
        "of two equally near the lower. Ranked by the largest absolute error over the wanted frequencies "
        "(worst_ppm), then their sum (sum_ppm), then the oscillator frequency. The notes a pick of the entry "
        "shows are the columns one_mhz_note and range_note.\n"
        "Exit 0: at least one oscillator shown. Exit 1: no oscillator within --tolerance-ppm, or none with a "
        "setting left under the constraints; the reason goes to standard error. Exit 2: bad usage.");
    cmd->callback([opts, tolerance, userFile, constraintOptions, input, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->Family);
        const std::vector<float> wanted = ReadWantedFrequencies(opts->Buses, *input, std::cerr);
        const std::size_t top = ReadTop(opts->Top);
        const bool hasTolerance = tolerance->count() > 0;
        const double tolerancePpm = hasTolerance ? ParseTolerance(opts->Tolerance) : 0.0;
        const PreferenceName& prefer = Preference(opts->Prefer);
        const SettingConstraints constraints = ReadConstraints(*constraintOptions, family);

        const std::vector<std::string> entries = OscillatorEntries(
            family, opts->List, LoadUserFile(opts->UserFile, userFile->count() > 0, std::cerr));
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

        std::vector<Column> columns = RankingColumns();
        const std::size_t at = columns.size();
        const ConstraintsColumn constraintsColumn = MakeConstraintsColumn(state->Selection.Profile, constraints);
        InsertConstraintsColumn(columns, constraintsColumn, at);
        RankingRow ranked(*state, wanted, prefer, constraints);
        OutputText out(std::cout);
        WriteRows(out, columns, WantedColumns(wanted), ParseFormat(opts->Format), shown.size(), [&](std::size_t r, Row& row) {
            ranked.Make(r, *shown[r], row);
            AddConstraintsCells(row, constraintsColumn, at);
        });
        out.Send();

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
