#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/constraint_options.h"
#include "cli/nearest.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/preferences.h"
#include "engine/outputs/build_export.h"
#include "engine/constraints.h"
#include "engine/find.h"
#include "engine/outputs/report.h"

namespace lokra::cli {

namespace {

struct ReportOptions {
    std::string Family;
    std::string Osc;
    std::string Bus;
    std::string Tolerance;
    std::string Prefer = "window";
};

}  // namespace

void AddReportCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<ReportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "report",
        "The setting find gives, as a one-page HTML report for a design review: the clock tree, the registers "
        "with their range bits, every figure exactly, the checks, the alternatives, the C fragment");
    AddFamilyOption(*cmd, opts->Family);
    AddOscOption(*cmd, opts->Osc);
    cmd->add_option("--bus", opts->Bus, "the bus frequency wanted, in MHz")->type_name("MHZ")->required();
    CLI::Option* tolerance = cmd->add_option(
                                    "--tolerance-ppm", opts->Tolerance,
                                    "exit 1 when the nearest frequency misses the request by more than this many ppm")
                                 ->type_name("PPM");
    AddPreferOption(*cmd, opts->Prefer,
                    "among the settings for that frequency: window (default; the one the window shows), low-vco or "
                    "high-vco");
    const auto constraintOptions = AddConstraintOptions(*cmd);
    cmd->footer(
        "The setting is the one find prints for the same options. The page needs no other file and no script; "
        "printed from a browser it fits one A4 page. Notes of the oscillator go to standard error.\n"
        "Exit 0: written. Exit 1: no bus frequency for this oscillator (or none left under the constraints: "
        "nothing is written), or the tolerance is missed (the report is still written, and says so). "
        "Exit 2: bad usage or a failed write.");
    cmd->callback([opts, tolerance, constraintOptions, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->Family);
        const float osc = ParseFrequency("--osc", opts->Osc);
        const float bus = ParseFrequency("--bus", opts->Bus);
        const bool hasTolerance = tolerance->count() > 0;
        const double tolerancePpm = hasTolerance ? ParseTolerance(opts->Tolerance) : 0.0;
        const PreferenceName& prefer = Preference(opts->Prefer);
        const SettingConstraints constraints = ReadConstraints(*constraintOptions, family);

        const auto state = PickOscillator(family, osc, std::cerr, constraints);
        const FindResult found = FindNearestBus(*state, bus, prefer.Preference);
        if (!found.Found) {
            std::cerr << "lokracalc-cli: report: " << NothingFoundReason(*state, family, osc, constraints) << '\n';
            exitCode = 1;
            return;
        }
        ReportSubject subject;
        subject.Setting = found.Setting;
        subject.RequestedBusMHz = bus;
        subject.Choice = std::string(prefer.Name) + ", " + prefer.Rule;
        subject.Constraints = ConstraintsText(state->Selection.Profile, constraints);
        subject.Program = std::string("lokracalc-cli ") + ProgramVersion();
        subject.CommandLine = TypedCommandLine();

        OutputText out(std::cout);
        out.Append(ConfigurationReportHtml(*state, subject));
        out.Send();
        const bool fails = hasTolerance && MissesTolerance(found.ErrorPpm, tolerancePpm);
        if (fails) std::cerr << "lokracalc-cli: report: " << ToleranceMissedReason(found, bus, tolerancePpm) << '\n';
        exitCode = fails ? 1 : 0;
    });
}

}  // namespace lokra::cli
