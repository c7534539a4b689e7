// Usage errors name what was typed wrong, and say what to type instead.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitsTwoNamingTheArgument) {
    const CliResult r = RunCli(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
}

const std::string kTopHelp = "\nRun 'lokracalc-cli --help' for usage.\n";
const std::string kSettingsHelp = "\nRun 'lokracalc-cli settings --help' for usage.\n";
const std::string kCommaHint = " is not a valid floating point value (the command line takes '.' as the decimal separator: ";

std::vector<std::string> Settings(std::vector<std::string> more) {
    std::vector<std::string> args = {"settings", "--family", "corvane"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"UnknownCommand",
                  {"bogus"},
                  "lokracalc-cli: unknown command 'bogus' (expected settings, oscillators, add, find, crystals or decode)" +
                      kTopHelp},
        UsageCase{"UnknownOptionBeforeTheCommand",
                  {"--bogus", "settings"},
                  "lokracalc-cli: settings: unknown option '--bogus'" + kSettingsHelp},
        UsageCase{"UnknownOptionAlone", {"--bogus"}, "lokracalc-cli: unknown option '--bogus'" + kTopHelp},
        UsageCase{"SingleDashOption", Settings({"-osc", "16"}),
                  "lokracalc-cli: settings: unknown option '-osc' (did you mean --osc?)" + kSettingsHelp},
        UsageCase{"UpperCaseOption", Settings({"--OSC", "16"}),
                  "lokracalc-cli: settings: unknown option '--OSC' (did you mean --osc?)" + kSettingsHelp},
        UsageCase{"ValueGluedToTheOption", Settings({"--osc16"}),
                  "lokracalc-cli: settings: unknown option '--osc16' (did you mean --osc?)" + kSettingsHelp},
        UsageCase{"OptionOfAnotherCommand",
                  {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--all"},
                  "lokracalc-cli: find: unknown option '--all'\nRun 'lokracalc-cli find --help' for usage.\n"},
        UsageCase{"StrayArgument", Settings({"--osc", "16", "40"}),
                  "lokracalc-cli: settings: unexpected argument '40'" + kSettingsHelp},
        UsageCase{"NoCommand", {}, "lokracalc-cli: A subcommand is required" + kTopHelp},
        // Dashes only: no option name to suggest another by.
        UsageCase{"EndOfOptionsAlone", {"--"}, "lokracalc-cli: unexpected argument '--'" + kTopHelp},
        UsageCase{"ThreeDashes", {"settings", "---"}, "lokracalc-cli: settings: unknown option '---'" + kSettingsHelp},
        UsageCase{"FourDashesAfterOptions", Settings({"--osc", "16", "----"}),
                  "lokracalc-cli: settings: unknown option '----'" + kSettingsHelp},
        // After "--" an option name is an argument, which no command takes.
        UsageCase{"OptionAfterEndOfOptions",
                  {"settings", "--", "--family", "corvane", "--osc", "16"},
                  "lokracalc-cli: settings: unexpected argument '--family'" + kSettingsHelp},
        UsageCase{"DecimalCommaOsc", Settings({"--osc", "16,5"}), "lokracalc-cli: --osc: '16,5'" + kCommaHint + "16.5)\n"},
        UsageCase{"DecimalCommaBus",
                  {"find", "--family", "corvane", "--osc", "16", "--bus", "24,1"},
                  "lokracalc-cli: --bus: '24,1'" + kCommaHint + "24.1)\n"},
        UsageCase{"DecimalCommaTolerance",
                  {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--tolerance-ppm", "0,5"},
                  "lokracalc-cli: --tolerance-ppm: '0,5'" + kCommaHint + "0.5)\n"},
        UsageCase{"DecimalCommaNewOscillator", {"add", "--osc", "3,5"}, "lokracalc-cli: --osc: '3,5'" + kCommaHint + "3.5)\n"},
        // Not a number with either separator: no hint.
        UsageCase{"TwoCommas", Settings({"--osc", "1,2,3"}),
                  "lokracalc-cli: --osc: '1,2,3' is not a valid floating point value\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliVersion, AlsoAfterACommandAndItsOptions) {
    const CliResult top = RunCli({"--version"});
    ASSERT_EQ(top.exitCode, 0);
    ASSERT_EQ(top.out.rfind("lokracalc-cli ", 0), 0u);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"settings", "--version"}, Settings({"--osc", "16", "--version"}),
          std::vector<std::string>{"find", "--family", "corvane", "--version"}}) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << args.back();
        EXPECT_EQ(r.out, top.out);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
