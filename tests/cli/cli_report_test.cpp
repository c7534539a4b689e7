// lokracalc-cli report as a script meets it: the engine's page for the
// setting find gives, with the command line as typed, shell-quoted; exit
// codes as find's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/outputs/build_export.h"
#include "engine/constraints.h"
#include "engine/find.h"
#include "engine/outputs/report.h"
#include "tests/support/engine_states.h"
#include "tests/support/run_cli.h"

namespace {

using namespace lokra;

// Puts the command name in front, so in the finished list the oscillator's value is args[4] when
// --family and --osc come first.
std::vector<std::string> Report(std::vector<std::string> args) {
    args.insert(args.begin(), "report");
    return args;
}

TEST(CliReport, IsTheEnginesPageForWhatFindFinds) {
    // The space in ' 16' is deliberate input: the number must still be read as 16, while the page
    // must show the argument with its space, which forces the quoting.
    const std::vector<std::string> args =
        Report({"--family", "corvane", "--osc", " 16", "--bus", "24", "--prefer", "high-vco", "--postdiv", "1"});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // The expected page is built from the engine directly, with the same inputs as the command
    // line. FindNearestBus is not given the constraints; they reach it only through the state, so
    // the pick has to run first.
    SettingConstraints constraints;
    constraints.Postdiv = 1;
    auto state = test::FreshState(McuFamily::Corvane);
    RunOscillatorPick(*state, ClassifyOscillator(McuFamily::Corvane, 16.0f), constraints);
    const FindResult found = FindNearestBus(*state, 24.0f, FindPreference::HighVco);
    ReportSubject subject;
    subject.Setting = found.Setting;
    subject.RequestedBusMHz = 24.0f;
    subject.Choice = "high-vco, highest VCO (less jitter), ties by SYNR, then REFDV";
    subject.Constraints = ConstraintsText(state->Selection.Profile, constraints);
    subject.Program = std::string("lokracalc-cli ") + ProgramVersion();
    // As typed, quoted where a shell needs it.
    subject.CommandLine = "lokracalc-cli report --family corvane --osc ' 16' --bus 24 --prefer high-vco --postdiv 1";
    // The page is compared whole, so text that differs from run to run, such as a time of day,
    // could not be added to it without breaking this.
    EXPECT_EQ(r.out, ConfigurationReportHtml(*state, subject));
    EXPECT_NE(r.out.find("--osc ' 16' --bus 24"), std::string::npos) << "quoted in the page";
}

TEST(CliReport, MissedToleranceIsWrittenAndExitsOne) {
    // The request is held as a float, and 24.1 becomes about 24.10000038. The miss is therefore
    // -0.10000038 / 24.10000038, or -4149.393 ppm, where exact decimals would give -4149.378.
    const CliResult r = RunCli(Report({"--family", "corvane", "--osc", "16", "--bus", "24.1", "--tolerance-ppm", "1"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(r.err,
              "lokracalc-cli: report: the nearest bus frequency, 24.00000 MHz (exactly 24), misses the requested "
              "24.1 MHz by -4149.393 ppm, more than the tolerance of 1 ppm\n");
}

// Exit 1 as for a missed tolerance, but there a nearest setting exists and its page is still
// written; here no setting is left to describe, so standard output stays empty.
TEST(CliReport, NothingToReportExitsOneWithNothingWritten) {
    for (const std::vector<std::string>& args :
         {Report({"--family", "corvane", "--osc", "1", "--bus", "24"}),
          Report({"--family", "corvane", "--osc", "16", "--bus", "24", "--synr", "63", "--refdv", "0"})}) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 1) << args[4];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("lokracalc-cli: report: "), std::string::npos) << r.err;
    }
}

TEST(CliReport, BadUsageExitsTwo) {
    for (const std::vector<std::string>& args :
         {Report({"--family", "corvane", "--osc", "16"}), Report({"--family", "corvane", "--osc", "16", "--bus", "x"}),
          Report({"--family", "corvane", "--osc", "16", "--bus", "24", "--format", "json"})}) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
