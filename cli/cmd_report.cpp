#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/constraint_options.h"
#include "cli/nearest.h"
#include "cli/question_option.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/preferences.h"
#include "engine/exports/build_export.h"
#include "engine/constraints.h"
#include "engine/find.h"
#include "engine/reach.h"
#include "engine/exports/report.h"

namespace lokra::cli {

namespace {

struct ReportOptions : NearestOptions {};

}  // namespace

void AddReportCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<ReportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "report",
        "The setting find gives, as a one-page HTML report for a design review: the clock tree, the registers "
        "with their range bits, every figure exactly, the checks, the alternatives, the C fragment");
    CLI::Option* family = AddFamilyOption(*cmd, opts->Family);
    CLI::Option* osc = AddOscOption(*cmd, opts->Osc);
    CLI::Option* bus = AddWantedBusOption(*cmd, opts->Bus);
    CLI::Option* tolerance = AddToleranceOption(*cmd, opts->Tolerance);
    CLI::Option* prefer = AddNearestPreferOption(*cmd, opts->Prefer);
    AddAllowOutOfRangeOption(*cmd, opts->AllowOutOfRange);
    const auto constraintOptions = AddConstraintOptions(*cmd);
    const auto questionFile = AddQuestionOption(*cmd,
                                                QuestionOptions({family, osc, bus, tolerance, prefer}, *constraintOptions));
    cmd->footer(
        "The setting is the one find prints for the same options. The page needs no other file and no script; "
        "printed from a browser it fits one A4 page. Notes of the oscillator go to standard error.\n" +
        std::string(kReachFooter) +
        "\nExit 0: written. Exit 1: no bus frequency for this oscillator, none left under the constraints or the "
        "request out of range (nothing is written), or the tolerance is missed (the report is still written, and "
        "says so). Exit 2: bad usage or a failed write.");
    cmd->callback([opts, tolerance, constraintOptions, questionFile, &exitCode] {
        bool toleranceGiven = tolerance->count() > 0;
        ApplyQuestion(*questionFile, *opts, *constraintOptions, toleranceGiven);
        const NearestQuestion question = ReadNearestQuestion(*opts, toleranceGiven, *constraintOptions);

        const std::optional<NearestAnswer> answer = AnswerNearestQuestion(question, "report", std::cerr);
        if (!answer) {
            exitCode = 1;
            return;
        }
        EngineState& state = *answer->State;
        const FindResult& found = answer->Found;
        ReportSubject subject;
        subject.Setting = found.Setting;
        subject.RequestedBusMHz = question.BusMHz;
        subject.Choice = ChoiceText(question.Prefer, *answer);
        subject.Constraints = answer->Constraints;
        if (OutOfRange(found.Reach))
            subject.Reach = OutOfRangeReason(question.Family, question.OscMHz, found, answer->Constraints) +
                            "; written as --allow-out-of-range asks";
        subject.Program = std::string("lokracalc-cli ") + ProgramVersion();
        subject.CommandLine = TypedCommandLine();

        KeepOutputOnFailure(std::cout);  // a missed tolerance is on the page
        OutputText out(std::cout);
        out.Append(ConfigurationReportHtml(state, subject));
        out.Send();
        const bool fails = question.TolerancePpm && MissesTolerance(found.ErrorPpm, *question.TolerancePpm);
        if (fails)
            std::cerr << "lokracalc-cli: report: " << ToleranceMissedReason(found, question.BusMHz, *question.TolerancePpm)
                      << '\n';
        NoteReach(std::cerr, question.Family, question.OscMHz, found, answer->Constraints, fails);
        exitCode = fails ? 1 : 0;
    });
}

}  // namespace lokra::cli
