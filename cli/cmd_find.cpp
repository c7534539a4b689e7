#include <iostream>
#include <memory>

#include "cli/batch.h"
#include "cli/build_output.h"
#include "cli/commands.h"
#include "cli/constraint_options.h"
#include "cli/nearest.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/preferences.h"
#include "cli/question_option.h"
#include "cli/rows.h"
#include "engine/constraints.h"
#include "engine/find.h"
#include "engine/reach.h"

namespace lokra::cli {

namespace {

struct FindOptions : NearestOptions {
    std::string Format = "table";
};

std::vector<std::pair<std::string, std::string>> ChoiceComment(const NearestAnswer& answer, const NearestQuestion& question) {
    const FindResult& found = answer.Found;
    const std::string allowed = answer.Constraints.empty() ? "" : " the constraints allow";
    std::vector<std::pair<std::string, std::string>> items = {
        {"Choice", ChoiceText(question.Prefer, answer)},
        {"Candidates", found.SettingsAtBus == 1
                           ? "1 setting" + allowed + " reaches this bus frequency"
                           : std::to_string(found.SettingsAtBus) + " settings" + allowed + " reach this bus frequency"}};
    if (found.Tie)
        items.emplace_back("Tie", BusFrequencyText(found.TiedMHz, '.') + " MHz lies as near; the lower was taken");
    if (!answer.Constraints.empty()) items.emplace_back("Constraints", answer.Constraints);
    if (OutOfRange(found.Reach))
        items.emplace_back("Reach", OutOfRangeReason(question.Family, question.OscMHz, found, answer.Constraints) +
                                        "; written as --allow-out-of-range asks");
    return items;
}

// find --input: the batch, with the options that apply to every row.
int RunFindInput(const FindOptions& opts, const ExportChoice& exportChoice, const CLI::Option& tolerance,
                 const ConstraintOptions& constraints, const InputOption& input) {
    CheckInputAlone(input);
    if (Exporting(exportChoice)) throw UsageError("--input and --export cannot be given together");
    const std::optional<double> tolerancePpm = tolerance.count() > 0 ? std::optional<double>(ParseTolerance(opts.Tolerance))
                                                                     : std::nullopt;
    KeepOutputOnFailure(std::cout);  // each row says how it fared
    return RunFindBatch(input, {DefaultFamily(input, opts.Family), Preference(opts.Prefer), constraints, tolerancePpm,
                                exportChoice.Strict, ParseFormat(opts.Format), opts.AllowOutOfRange});
}

// The found setting as find's row: CSV, a JSON object, or "name: value"
// lines; the constraints after the find fields, before the setting's.
void WriteFindRow(OutputText& out, Format format, const NearestQuestion& question, const EngineState& state,
                  const FindResult& found, const BusPick& shown) {
    const std::size_t at = FindColumns(question.Prefer).size();
    const ConstraintsColumn constraintsColumn = MakeConstraintsColumn(state.Selection.Profile, question.Constraints);
    std::vector<Column> columns = FindRowColumns(question.Prefer, constraintsColumn.Shown);
    InsertConstraintsColumn(columns, constraintsColumn, at);
    auto make = [&](std::size_t, Row& row) {
        MakeFindRow(row, found, shown, question.Prefer);
        AddConstraintsCells(row, constraintsColumn, at);
    };
    if (format == Format::Csv) {
        WriteRows(out, columns, Format::Csv, 1, make);
        return;
    }
    Row row;
    row.Json = format == Format::Json;
    make(0, row);
    if (row.Json) {
        AppendRowObject(out, columns, row);
        out.Append("\n");
    } else {
        WriteKeyValues(out, columns, row);
    }
}

// One question: the setting found, as its row or an export (none where the
// tolerance or --strict fails it), and why it fails or is not the request.
int RunSingleFind(const FindOptions& opts, const ExportChoice& exportChoice, bool toleranceGiven,
                  const ConstraintOptions& constraints) {
    const NearestQuestion question = ReadNearestQuestion(opts, toleranceGiven, constraints);
    CheckExportOptions(exportChoice);

    const std::optional<NearestAnswer> answer = AnswerNearestQuestion(question, "find", std::cerr);
    if (!answer) return 1;
    EngineState& state = *answer->State;
    const FindResult& found = answer->Found;
    const BusPick shown = ShowSetting(state, found.Setting, '.');
    const bool fails = question.TolerancePpm && MissesTolerance(found.ErrorPpm, *question.TolerancePpm);
    const bool strictFails = StrictFails(exportChoice, shown);

    OutputText out(std::cout);
    if (!Exporting(exportChoice)) WriteFindRow(out, ParseFormat(opts.Format), question, state, found, shown);
    else if (!fails && !strictFails)
        out.Append(ExportText(exportChoice, state, question.BusMHz, shown, ChoiceComment(*answer, question)));
    out.Send();
    if (fails)
        std::cerr << "lokracalc-cli: find: " << ToleranceMissedReason(found, question.BusMHz, *question.TolerancePpm) << '\n';
    if (strictFails) ReportStrictFailure(std::cerr, "find", question.Family, shown);
    NoteReach(std::cerr, question.Family, question.OscMHz, found, answer->Constraints, fails);
    return fails || strictFails ? 1 : 0;
}

}  // namespace

void AddFindCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<FindOptions>();
    auto exportChoice = std::make_shared<ExportChoice>();
    CLI::App* cmd = app.add_subcommand(
        "find",
        "The reachable bus frequency nearest to a requested one, with its register bytes and clock "
        "figures, or as a file for a firmware build (C header, CMake or make) or a picture of its clock tree "
        "(SVG)");
    CLI::Option* family = AddFamilyOption(*cmd, opts->Family);
    CLI::Option* osc = AddOscOption(*cmd, opts->Osc);
    CLI::Option* bus = AddWantedBusOption(*cmd, opts->Bus);
    const auto input = AddInputOption(*cmd, {family, osc, bus}, kFindInputHelp, family);
    CLI::Option* tolerance = AddToleranceOption(*cmd, opts->Tolerance);
    CLI::Option* prefer = AddNearestPreferOption(*cmd, opts->Prefer);
    AddAllowOutOfRangeOption(*cmd, opts->AllowOutOfRange);
    CLI::Option* format = AddFormatOption(*cmd, opts->Format);
    AddExportOptions(cmd, *exportChoice, format);
    const auto constraintOptions = AddConstraintOptions(*cmd);
    const auto questionFile = AddQuestionOption(*cmd,
                                                QuestionOptions({family, osc, bus, tolerance, prefer}, *constraintOptions));
    cmd->footer(
        std::string("Every setting the oscillator allows is searched; of two bus frequencies equally near, the lower is "
                    "taken and the output says so. error_ppm = (achieved - requested) / requested * 10^6. Notes of the "
                    "oscillator go to standard error.\n") +
        kReachFooter +
        "\nExit 0: found, the nearest inside the range, or with --allow-out-of-range the nearest outside it (each "
        "within --tolerance-ppm when given). Exit 1: no bus "
        "frequency at all for this oscillator, the request out of range, or the tolerance is missed; the reason goes "
        "to standard error, and standard output still carries what was found when only the tolerance is missed, "
        "except with --export, which then prints nothing, so that no header for a clock out of tolerance is "
        "written. " +
        StrictFooter() +
        " Exit 2: bad usage.\n"
        "--synr, --refdv, --postdiv, --vco-min and --vco-max search only the settings they admit; the output "
        "states them, and when none is left the reason goes to standard error with exit 1.\n" +
        kBatchFooter +
        " The options apply to every row; a tolerance_ppm cell takes the place of --tolerance-ppm. result: found "
        "(exactly the bus frequency asked for), nearest (the nearest inside the range), out-of-range (refused, or "
        "answered with --allow-out-of-range), missed (the tolerance), strict (--strict) or none (no bus frequency, "
        "or none under the constraints).");
    cmd->callback([opts, exportChoice, tolerance, constraintOptions, input, questionFile, &exitCode] {
        if (Given(*input) && questionFile->Option->count() > 0)
            throw UsageError("--question and --input cannot be given together");
        bool toleranceGiven = tolerance->count() > 0;
        ApplyQuestion(*questionFile, *opts, *constraintOptions, toleranceGiven);
        exitCode = Given(*input) ? RunFindInput(*opts, *exportChoice, *tolerance, *constraintOptions, *input)
                                 : RunSingleFind(*opts, *exportChoice, toleranceGiven, *constraintOptions);
    });
}

}  // namespace lokra::cli
