// Usage errors name what was typed wrong, and say what to type instead.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

// One wrong command line and the complete standard error it must give. The friend PrintTo makes
// googletest show the case by its name in place of its contents.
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
    // The whole text is compared, not a part of it, so any change to a message, to the list of
    // commands or to the help line has to be made in the expected texts as well.
    EXPECT_EQ(r.err, GetParam().err);
}

const std::string kTopHelp = "\nRun 'lokracalc-cli --help' for usage.\n";
const std::string kSettingsHelp = "\nRun 'lokracalc-cli settings --help' for usage.\n";
const std::string kFindHelp = "\nRun 'lokracalc-cli find --help' for usage.\n";
const std::string kCommands = "(expected settings, oscillators, add, find, crystals, decode, report, completion or help)";
const std::string kCommaHint = " is not a valid floating point value (the command line takes '.' as the decimal separator: ";

// Leaves out --osc, which the command requires, so each row decides whether and how it is given.
// Where a row misspells it, as in -osc or --osc16, the expected message is about the unknown
// option and not about the missing one, which fixes which error is reported first.
std::vector<std::string> Settings(std::vector<std::string> more) {
    std::vector<std::string> args = {"settings", "--family", "corvane"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A complete command that works as it stands, so an error can only come from what the row adds.
std::vector<std::string> Find(std::vector<std::string> more) {
    std::vector<std::string> args = {"find", "--family", "corvane", "--osc", "16", "--bus", "24"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"UnknownCommand", {"bogus"}, "lokracalc-cli: unknown command 'bogus' " + kCommands + kTopHelp},
        UsageCase{"UnknownOptionBeforeTheCommand",
                  {"--bogus", "settings"},
                  "lokracalc-cli: settings: unknown option '--bogus'" + kSettingsHelp},
        UsageCase{"UnknownOptionAlone", {"--bogus"}, "lokracalc-cli: unknown option '--bogus'" + kTopHelp},
        UsageCase{"SingleDashOption", Settings({"-osc", "16"}),
                  "lokracalc-cli: settings: unknown option '-osc' (did you mean --osc?)" + kSettingsHelp},
        // Not -o with the file "utput=x.csv": nothing may be written there.
        UsageCase{"SingleDashOutput", Settings({"--osc", "16", "-output=x.csv"}),
                  "lokracalc-cli: settings: unknown option '-output=x.csv' (did you mean --output?)" + kSettingsHelp},
        UsageCase{"UpperCaseOption", Settings({"--OSC", "16"}),
                  "lokracalc-cli: settings: unknown option '--OSC' (did you mean --osc?)" + kSettingsHelp},
        UsageCase{"ValueGluedToTheOption", Settings({"--osc16"}),
                  "lokracalc-cli: settings: unknown option '--osc16' (did you mean --osc?)" + kSettingsHelp},
        UsageCase{"OptionOfAnotherCommand",
                  {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--all"},
                  "lokracalc-cli: find: unknown option '--all'\nRun 'lokracalc-cli find --help' for usage.\n"},
        UsageCase{"StrayArgument", Settings({"--osc", "16", "40"}),
                  "lokracalc-cli: settings: unexpected argument '40'" + kSettingsHelp},
        UsageCase{"NoCommand", {}, "lokracalc-cli: no command given " + kCommands + kTopHelp},
        // Dashes only: no option name to suggest another by.
        UsageCase{"EndOfOptionsAlone", {"--"}, "lokracalc-cli: unexpected argument '--'" + kTopHelp},
        UsageCase{"ThreeDashes", {"settings", "---"}, "lokracalc-cli: settings: unknown option '---'" + kSettingsHelp},
        UsageCase{"FourDashesAfterOptions", Settings({"--osc", "16", "----"}),
                  "lokracalc-cli: settings: unknown option '----'" + kSettingsHelp},
        // After "--" an option name is an argument, which no command takes.
        UsageCase{"OptionAfterEndOfOptions",
                  {"settings", "--", "--family", "corvane", "--osc", "16"},
                  "lokracalc-cli: settings: unexpected argument '--family'" + kSettingsHelp},
        UsageCase{"DecimalCommaOsc", Settings({"--osc", "16,5"}),
                  "lokracalc-cli: --osc: '16,5'" + kCommaHint + "16.5)" + kSettingsHelp},
        UsageCase{"DecimalCommaBus",
                  {"find", "--family", "corvane", "--osc", "16", "--bus", "24,1"},
                  "lokracalc-cli: --bus: '24,1'" + kCommaHint + "24.1)" + kFindHelp},
        UsageCase{"DecimalCommaTolerance", Find({"--tolerance-ppm", "0,5"}),
                  "lokracalc-cli: --tolerance-ppm: '0,5'" + kCommaHint + "0.5)" + kFindHelp},
        UsageCase{"DecimalCommaNewOscillator",
                  {"add", "--osc", "3,5"},
                  "lokracalc-cli: --osc: '3,5'" + kCommaHint + "3.5)\nRun 'lokracalc-cli add --help' for usage.\n"},
        // Not a number with either separator: no hint.
        UsageCase{"TwoCommas", Settings({"--osc", "1,2,3"}),
                  "lokracalc-cli: --osc: '1,2,3' is not a valid floating point value" + kSettingsHelp},
        // What CLI11 finds wrong, in the program's words and naming the value.
        UsageCase{"RequiredMissing",
                  {"settings"},
                  "lokracalc-cli: settings: --family FAMILY and --osc MHZ are required" + kSettingsHelp},
        UsageCase{"OptionTwice", Settings({"--osc", "16", "--osc=8"}),
                  "lokracalc-cli: settings: --osc is given 2 times; give it once" + kSettingsHelp},
        UsageCase{"OptionWithoutValue", Settings({"--osc"}),
                  "lokracalc-cli: settings: --osc needs a value (--osc MHZ)" + kSettingsHelp},
        UsageCase{"OptionWithAnEmptyValue", Settings({"--osc", "16", "--format="}),
                  "lokracalc-cli: settings: --format needs a value (--format {table,csv,json})" + kSettingsHelp},
        UsageCase{"UnknownChoice", Settings({"--osc", "16", "--format", "xml"}),
                  "lokracalc-cli: --format: unknown choice 'xml' (expected table, csv or json)" + kSettingsHelp},
        UsageCase{"FlagWithAValue", Settings({"--osc", "16", "--all=yes please"}),
                  "lokracalc-cli: settings: --all takes no value" + kSettingsHelp},
        UsageCase{"VersionWithAValue", {"--version=x"}, "lokracalc-cli: --version takes no value" + kTopHelp},
        UsageCase{"ExcludedTogether", Find({"--export", "c", "--format", "csv"}),
                  "lokracalc-cli: find: --format and --export cannot be given together" + kFindHelp},
        UsageCase{"NeededOptionMissing", Find({"--prefix", "CLK_"}),
                  "lokracalc-cli: find: --prefix is only for --export" + kFindHelp},
        // What was typed is shown with its control characters escaped, in
        // every usage message: it can neither end the line nor send the
        // terminal an escape.
        UsageCase{"EscapeInACommand", {"\x1b[31mx"}, "lokracalc-cli: unknown command '\\x1B[31mx' " + kCommands + kTopHelp},
        UsageCase{"EscapeInAnOption", Settings({"--\x1b]0;owned\x07"}),
                  "lokracalc-cli: settings: unknown option '--\\x1B]0;owned\\x07'" + kSettingsHelp},
        UsageCase{"LineBreakInAFamily",
                  {"settings", "--family", "corvane\nlokracalc-cli: fine", "--osc", "16"},
                  "lokracalc-cli: --family: unknown family 'corvane\\nlokracalc-cli: fine' (expected corvane or halden)" +
                      kSettingsHelp},
        UsageCase{"DirectionOverrideInANumber", Settings({"--osc", "16\xe2\x80\xae"}),
                  "lokracalc-cli: --osc: '16\\u202E' is not a valid floating point value" + kSettingsHelp},
        UsageCase{"EscapeInAChoice", Settings({"--osc", "16", "--format", "\x1b[2J"}),
                  "lokracalc-cli: --format: unknown choice '\\x1B[2J' (expected table, csv or json)" + kSettingsHelp},
        // (A direction override, which every system takes in a file name.)
        UsageCase{"OverrideInAFileName",
                  {"crystals", "--family", "corvane", "--input", "no\xe2\x80\xaetxt.csv"},
                  "lokracalc-cli: --input: cannot open 'no\\u202Etxt.csv': No such file or directory\nRun "
                  "'lokracalc-cli crystals --help' for usage.\n"},
        // help names the commands when it is given none of them.
        UsageCase{"HelpOfAnUnknownCommand",
                  {"help", "bogus"},
                  "lokracalc-cli: help: unknown command 'bogus' " + kCommands + kTopHelp},
        UsageCase{
            "HelpOfTwoCommands", {"help", "settings", "find"}, "lokracalc-cli: help: unexpected argument 'find'" + kTopHelp}),
    [](const auto& info) { return std::string(info.param.name); });

// Choices are taken in any case, as the family is: the output is the one of
// the choice as listed.
TEST(CliChoices, AnyCaseIsTheChoice) {
    // Each pair holds the options as typed and as listed. The third pair changes the case of two
    // options at once, so one being accepted cannot hide the other being refused.
    for (const auto& [typed, listed] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"--format", "CSV"}, {"--format", "csv"}},
             {{"--export", "CMake"}, {"--export", "cmake"}},
             {{"--prefer", "High-VCO", "--format", "Json"}, {"--prefer", "high-vco", "--format", "json"}}}) {
        std::vector<std::string> upper = Find(typed), lower = Find(listed);
        // Index 2 is the value after "find" and "--family", so the family's case is varied in
        // every round along with the choice.
        upper[2] = "CORVANE";
        const CliResult a = RunCli(upper), b = RunCli(lower);
        // Stops here on a refusal: two refused runs would both print nothing and so compare equal.
        // For output without a "Regenerate" line, find returns npos and the substr calls below
        // take the whole text.
        ASSERT_EQ(a.exitCode, 0) << a.err;
        // The regenerating line says what was typed; the rest is the same.
        EXPECT_EQ(a.out.substr(0, a.out.find("Regenerate")), b.out.substr(0, b.out.find("Regenerate")));
    }
    const CliResult crystals = RunCli({"crystals", "--family", "halden", "--bus", "8", "--list", "INTEGER"});
    EXPECT_EQ(crystals.out, RunCli({"crystals", "--family", "halden", "--bus", "8", "--list", "integer"}).out);
    // Rules out the same false match as above, two refusals with equal, empty output.
    EXPECT_EQ(crystals.exitCode, 0);
}

TEST(CliVersion, AlsoAfterACommandAndItsOptions) {
    const CliResult top = RunCli({"--version"});
    // These must hold before the loop, because this output is the reference that the later runs
    // are compared with; an empty or failed one would make those comparisons meaningless.
    ASSERT_EQ(top.exitCode, 0);
    ASSERT_EQ(top.out.rfind("lokracalc-cli ", 0), 0u);
    // The first and last command lines lack options their commands require, --osc among them, so
    // --version has to be acted on before required options are checked. The middle one has all
    // that settings needs, and must print the version instead of the settings.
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
