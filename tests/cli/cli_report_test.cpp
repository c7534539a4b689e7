// lokracalc-cli report as a script meets it: the engine's page for the
// setting find gives, with the command line as typed, shell-quoted; exit
// codes as find's.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/exports/build_export.h"
#include "engine/constraints.h"
#include "engine/find.h"
#include "engine/exports/report.h"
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
    const std::vector<std::string> args =
        Report({"--family", "corvane", "--osc", " 16", "--bus", "24", "--prefer", "high-vco", "--postdiv", "1"});
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    SettingConstraints constraints;
    constraints.Postdiv = 1;
    auto state = test::PickedState(kCorvane, 16.0f, constraints);
    const FindResult found = FindNearestBus(*state, 24.0f, FindPreference::HighVco);
    ReportSubject subject;
    subject.Setting = found.Setting;
    subject.RequestedBusMHz = 24.0f;
    subject.Choice =
        "high-vco, highest VCO (less jitter), ties by SYNR, then REFDV, among the settings the constraints allow; the "
        "window shows this setting for the 24.00000 MHz entry";
    subject.Constraints = ConstraintsText(state->Selection.Profile, constraints);
    subject.Program = std::string("lokracalc-cli ") + ProgramVersion();
    // As typed, quoted where a shell needs it.
    subject.CommandLine = "lokracalc-cli report --family corvane --osc ' 16' --bus 24 --prefer high-vco --postdiv 1";
    EXPECT_EQ(r.out, ConfigurationReportHtml(*state, subject));
    EXPECT_NE(r.out.find("--osc ' 16' --bus 24"), std::string::npos) << "quoted in the page";
}

// The cells of the report's table row whose first cell is `first`, after it,
// joined by '|' (the page's own markup: <td>, or <td class="n">).
std::string ReportRow(const std::string& html, const std::string& first) {
    const std::size_t at = html.find(">" + first + "</td>");
    if (at == std::string::npos) return {};
    const std::size_t end = html.find("</tr>", at);
    std::string cells;
    for (std::size_t open = html.find("<td", at); open < end; open = html.find("<td", open + 1)) {
        const std::size_t text = html.find('>', open) + 1;
        cells += (cells.empty() ? "" : "|") + html.substr(text, html.find("</td>", text) - text);
    }
    return cells;
}

// Under constraints as without, the report's window_choice check says what
// decode says of the same register bytes: it is about the window's own list,
// which the constraints do not change.
TEST(CliReport, WindowChoiceUnderConstraintsIsDecodes) {
    const std::vector<std::vector<std::string>> questions = {
        {"--family", "corvane", "--osc", "16", "--bus", "24", "--refdv", "1"},
        {"--family", "corvane", "--osc", "16", "--bus", "24", "--postdiv", "1"},
        {"--family", "corvane", "--osc", "16", "--bus", "8", "--synr", "4"},
        {"--family", "corvane", "--osc", "2.2", "--bus", "16", "--vco-min", "60"},
        {"--family", "corvane", "--osc", "12", "--bus", "40", "--vco-min", "80", "--prefer", "low-vco"},
        {"--family", "corvane", "--osc", "8", "--bus", "8", "--vco-max", "50", "--prefer", "high-vco"},
        {"--family", "halden", "--osc", "8", "--bus", "16", "--refdv", "3"},
        {"--family", "halden", "--osc", "16", "--bus", "10", "--postdiv", "2"},
        {"--family", "halden", "--osc", "4", "--bus", "8", "--vco-max", "50"},
        {"--family", "halden", "--osc", "1", "--bus", "8", "--postdiv", "1"},
    };
    int others = 0;
    for (const std::vector<std::string>& question : questions) {
        const CliResult report = RunCli(Report(question));
        ASSERT_EQ(report.exitCode, 0) << question[3] << ' ' << question[5] << ' ' << report.err;
        auto byte = [&](const std::string& name) { return ReportRow(report.out, name).substr(0, 4); };
        const CliResult decode = RunCli({"decode", "--family", question[1], "--osc", question[3], "--synr", byte("SYNR"),
                                         "--refdv", byte("REFDV"), "--postdiv", byte("POSTDIV"), "--format", "csv"});
        std::string decoded;  // result|detail, the detail unquoted (it holds no quote)
        for (const std::string& line : Lines(decode.out))
            if (line.rfind("window_choice,,", 0) == 0) decoded = line.substr(15);
        decoded.replace(decoded.find(','), 1, "|");
        decoded.erase(std::remove(decoded.begin(), decoded.end(), '"'), decoded.end());
        const std::string row = ReportRow(report.out, "window_choice");
        EXPECT_EQ(row, decoded) << question[3] << ' ' << question[5];
        others += row.rfind("other|", 0) == 0;
    }
    EXPECT_GT(others, 3);  // the case that was wrong: the window shows another setting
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
