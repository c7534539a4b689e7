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
#include "engine/reach.h"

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
    std::vector<std::string> Candidates;
    std::string CandidatesFile;
    bool AllowOutOfRange = false;
};

// The wanted frequencies no ranked oscillator reaches, one line each on
// `err` after `lead`, at most kMostLines of them and then how many more.
std::size_t ReportUnreached(std::ostream& err, const std::string& lead, const OscillatorRanking& ranking,
                            const std::vector<float>& wanted, const std::string& constraints) {
    constexpr std::size_t kMostLines = 20;
    std::size_t unreached = 0;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        if (ranking.Reached[w]) continue;
        if (++unreached <= kMostLines)
            err << lead << UnreachedByAnyReason(wanted[w], ranking.Overall, ranking.Ranked.size(), constraints) << '\n';
    }
    if (unreached > kMostLines)
        err << lead << "and " << unreached - kMostLines << " more wanted bus frequencies that no oscillator reaches\n";
    return unreached;
}

std::size_t ReadTop(const std::string& text) {
    // With 1 as the least, a list cut to no rows at all can only come from the ranking or the
    // tolerance, which the reasons printed at the end rely on.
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
        // The test names the list that shuts this one out. For "integer" the first round compares
        // with "catalogue" and stays, the second compares with "integer" and is skipped; "both"
        // equals neither, so both rounds run.
        if (list == (integerOnly ? "catalogue" : "integer")) continue;
        for (std::string& text : FillOscillatorList(selection, integerOnly, user, '.')) entries.push_back(std::move(text));
    }
    return entries;
}

// The user's own oscillators (--candidates, then the lines of
// --candidates-file), each read as --osc reads one, so that what --osc
// refuses is refused with the same words; the row shows it as an echoed
// request.
std::vector<OscillatorCandidate> OwnCandidates(McuFamily family, const std::vector<std::string>& texts,
                                               const CLI::Option& file, const std::string& path) {
    std::vector<OscillatorCandidate> candidates;
    auto add = [&](float mhz) { candidates.push_back({ShortestText(mhz), ClassifyOscillator(family, mhz)}); };
    for (const std::string& text : texts) add(ParseFrequency("--candidates", text));
    if (file.count() > 0)
        ReadFrequencyFile(path, "--candidates-file", "osc", "oscillator frequency", std::cerr,
                          [&](float mhz, std::size_t, const std::string&) { add(mhz); });
    if (candidates.empty())
        throw UsageError("--candidates-file: the file gives no oscillator frequency, and no --candidates is given");
    return candidates;
}

// What the oscillators without a ranking lack: a setting under the
// constraints, or without constraints (a candidate of the user's) any bus
// frequency at all.
std::string LackText(bool constrained, const std::string& constraintsText, bool one) {
    if (!constrained) return one ? "reaches no bus frequency at all" : "reach no bus frequency at all";
    return (one ? "has" : "have") + std::string(" no setting left under the constraints (") + constraintsText + ")";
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
                                       "window's oscillator lists, or your own, ranked");
    AddFamilyOption(*cmd, opts->Family);
    CLI::Option* bus = cmd->add_option("--bus", opts->Buses, "a bus frequency wanted, in MHz; give --bus once per frequency")
                           ->type_name("MHZ")
                           ->required();
    const auto input = AddInputOption(*cmd, {bus}, kCrystalsInputHelp);
    CLI::Option* list = AddChoiceOption(
        *cmd, "--list", opts->List, {"integer", "catalogue", "both"},
        "integer (whole MHz), catalogue (crystal table and the user's frequencies) or both (default)");
    CLI::Option* userFile = AddUserFileOption(*cmd, opts->UserFile);
    CLI::Option* candidates =
        cmd->add_option("--candidates", opts->Candidates,
                        "your own oscillators to rank, in MHz, in place of the window's lists: 8,12,16 or 8 12 16 "
                        "(each read as --osc reads it)")
            ->type_name("MHZ")
            ->delimiter(',');
    CLI::Option* candidatesFile =
        cmd->add_option("--candidates-file", opts->CandidatesFile,
                        "a file (- for standard input) of your own oscillators, one a line, with or in place of "
                        "--candidates")
            ->type_name("FILE");
    cmd->add_option("--top", opts->Top, "how many oscillators to show, best first (default 10)")->type_name("N");
    CLI::Option* tolerance = cmd->add_option("--tolerance-ppm", opts->Tolerance,
                                             "only oscillators that reach every wanted frequency within this many ppm")
                                 ->type_name("PPM");
    AddPreferOption(*cmd, opts->Prefer,
                    "which setting stands behind each frequency (JSON shows them): window (default), low-vco or "
                    "high-vco");
    AddAllowOutOfRangeOption(*cmd, opts->AllowOutOfRange, true);
    AddFormatOption(*cmd, opts->Format);
    const auto constraintOptions = AddConstraintOptions(*cmd);
    cmd->footer(
        "Each oscillator entry (or each of --candidates and --candidates-file) is searched as `find` searches it: "
        "the nearest bus frequency to each wanted one, of two equally near the lower. Ranked by the largest "
        "absolute error over the wanted frequencies (worst_ppm), then their sum (sum_ppm); of those that miss by "
        "the same, those whose pick shows no note first, then the lower oscillator frequency. The notes a pick "
        "shows are the columns one_mhz_note and range_note.\n"
        "A wanted frequency that no oscillator reaches (above the highest or below the lowest bus frequency of "
        "each, under the constraints when given) is named on standard error (the first 20, then how many "
        "more); without --tolerance-ppm or "
        "--allow-out-of-range that refuses the ranking.\n"
        "Exit 0: at least one oscillator shown. Exit 1: no oscillator within --tolerance-ppm, none with a "
        "setting left under the constraints (of --candidates: none that reaches a bus frequency), or a wanted "
        "frequency that none reaches; the reason goes to standard error. Exit 2: bad usage.");
    cmd->callback([opts, tolerance, list, userFile, candidates, candidatesFile, constraintOptions, input, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->Family);
        if (Given(*input) && input->Path == "-" && candidatesFile->count() > 0 && opts->CandidatesFile == "-")
            throw UsageError("--input and --candidates-file cannot both read standard input");
        const std::vector<float> wanted = ReadWantedFrequencies(opts->Buses, *input, std::cerr);
        const std::size_t top = ReadTop(opts->Top);
        const bool hasTolerance = tolerance->count() > 0;
        const double tolerancePpm = hasTolerance ? ParseTolerance(opts->Tolerance) : 0.0;
        const PreferenceName& prefer = Preference(opts->Prefer);
        const SettingConstraints constraints = ReadConstraints(*constraintOptions, family);

        std::vector<OscillatorCandidate> tried;
        const bool own = candidates->count() > 0 || candidatesFile->count() > 0;
        if (own) {
            const std::string given = candidates->count() > 0 ? "--candidates" : "--candidates-file";
            for (const CLI::Option* lists : {list, userFile})
                if (lists->count() > 0) throw UsageError(given + " and " + lists->get_name() + " cannot be given together");
            tried = OwnCandidates(family, opts->Candidates, *candidatesFile, opts->CandidatesFile);
        } else {
            const std::vector<std::string> entries = OscillatorEntries(
                family, opts->List, LoadUserFile(opts->UserFile, userFile->count() > 0, std::cerr));
            tried = EntryCandidates(family, entries, '.');
        }
        auto state = std::make_unique<EngineState>();  // one set of tables for every entry
        LoadFamilyProfile(state->Selection, family);
        const OscillatorRanking ranking = RankOscillators(*state, tried, wanted, prefer.Preference, constraints);
        const std::size_t triedCount = ranking.Ranked.size() + ranking.WithoutSetting;
        const std::string constraintsText = ConstraintsText(state->Selection.Profile, constraints);

        // A wanted frequency that no oscillator reaches refuses the ranking,
        // as find refuses it, unless a tolerance decides what is near enough.
        const bool refuse = !hasTolerance && !opts->AllowOutOfRange;
        const std::size_t unreached = ranking.Ranked.empty()
                                          ? 0
                                          : ReportUnreached(std::cerr,
                                                            refuse ? "lokracalc-cli: crystals: " : "note: ", ranking, wanted,
                                                            constraintsText);
        const bool refused = refuse && unreached > 0;

        std::vector<const OscillatorFit*> shown;
        for (const OscillatorFit& fit : ranking.Ranked) {
            if (refused) break;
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
            std::cerr << "lokracalc-cli: crystals: none of the " << Oscillators(triedCount)
                      << (constraints.Any() ? " has a setting left under the constraints (" + constraintsText + ")"
                                            : std::string(" reaches any bus frequency"))
                      << '\n';
        } else if (shown.empty() && !refused) {
            const OscillatorFit& best = ranking.Ranked.front();
            std::cerr << "lokracalc-cli: crystals: none of the " << Oscillators(ranking.Ranked.size())
                      << " reaches every wanted bus frequency within " << JsonNumber(tolerancePpm) << " ppm; the nearest, "
                      << best.EntryText << ", misses by up to " << PpmText(best.WorstPpm) << " ppm\n";
        }
        // Also when the tolerance then leaves none: the count above is of
        // the ranked ones only.
        if (!ranking.Ranked.empty() && ranking.WithoutSetting > 0) {
            const bool one = ranking.WithoutSetting == 1;
            std::cerr << "lokracalc-cli: crystals: " << ranking.WithoutSetting << " of the " << Oscillators(triedCount)
                      << ' ' << LackText(constraints.Any(), constraintsText, one)
                      << (one ? " and is not ranked\n" : " and are not ranked\n");
        }
        exitCode = shown.empty() ? 1 : 0;
    });
}

}  // namespace lokra::cli
