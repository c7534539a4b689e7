// The clock-tree picture through lokracalc-cli: find --export svg draws the
// setting it found, decode --format svg the bytes it was given, legal or
// not, each the engine's own picture of that setting to the byte; and what
// refuses an export refuses the picture too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exports/clock_tree.h"
#include "engine/find.h"
#include "tests/support/engine_states.h"
#include "tests/support/run_cli.h"

namespace {

using namespace lokra;

std::string FamilyArg(McuFamily family) { return family == kHalden ? "halden" : "corvane"; }

// Each case puts its question twice: family, osc, bus and prefer go to the engine, args to the
// command line. The two must agree, or the pictures differ through the case itself. Cases without
// --prefer carry WindowChoice, which also holds the CLI to that default.
struct FindCase {
    const char* name;
    McuFamily family;
    float osc;
    float bus;
    FindPreference prefer;
    std::vector<std::string> args;  // after find
};

// googletest finds this by argument-dependent lookup and prints the case name in a report instead
// of the bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class CliFindSvg : public ::testing::TestWithParam<FindCase> {};

TEST_P(CliFindSvg, IsThePictureOfTheFoundSetting) {
    const FindCase& c = GetParam();
    std::vector<std::string> args = {"find", "--export", "svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;

    const auto state = test::PickedState(c.family, c.osc);
    const FindResult found = FindNearestBus(*state, c.bus, c.prefer);
    // found.Setting is read on the next line, so the test must stop here if nothing was found.
    ASSERT_TRUE(found.Found);
    // The registers come from the setting as it is shown, and go into the same ClockTreeSvg that
    // the decode test calls with the bytes of its cases.
    const BusPick shown = ShowSetting(*state, found.Setting, '.');
    EXPECT_EQ(r.out, ClockTreeSvg(*state, ShownRegisters(shown)));
    // rfind with position 0 can match at the very start alone, so this is a starts-with check. The
    // equality above would still hold if engine and CLI lost the XML declaration together; this
    // line would not.
    EXPECT_EQ(r.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFindSvg,
                         ::testing::Values(FindCase{"Corvane16Bus40",
                                                    kCorvane,
                                                    16.0f,
                                                    40.0f,
                                                    FindPreference::WindowChoice,
                                                    {"--family", "corvane", "--osc", "16", "--bus", "40"}},
                                           FindCase{"Corvane2_2FlashWarning",
                                                    kCorvane,
                                                    2.2f,
                                                    20.0f,
                                                    FindPreference::WindowChoice,
                                                    {"--family", "corvane", "--osc", "2.2", "--bus", "20"}},
                                           FindCase{"Halden1Internal",
                                                    kHalden,
                                                    1.0f,
                                                    20.0f,
                                                    FindPreference::WindowChoice,
                                                    {"--family", "halden", "--osc", "1", "--bus", "20"}},
                                           FindCase{"BusBelow1MHz",
                                                    kCorvane,
                                                    16.0f,
                                                    0.5f,
                                                    FindPreference::WindowChoice,
                                                    {"--family", "corvane", "--osc", "16", "--bus", "0.5"}},
                                           FindCase{"HighVco",
                                                    kCorvane,
                                                    16.0f,
                                                    24.0f,
                                                    FindPreference::HighVco,
                                                    {"--family", "corvane", "--osc", "16", "--bus", "24", "--prefer",
                                                     "high-vco"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes stand twice, in registers for the engine and as text in args for the CLI, and must
// match. exitCode also says whether the picture has to contain a failed mark: 1 for yes, 0 for no.
struct DecodeCase {
    const char* name;
    McuFamily family;
    float osc;
    // Filled in the order SYNR, REFDV, POSTDIV, FDIV. An empty fourth value goes with args that
    // have no --fdiv.
    DecodeRequest registers;
    std::vector<std::string> args;  // the bytes
    int exitCode;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class CliDecodeSvg : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CliDecodeSvg, IsThePictureOfTheBytesGiven) {
    const DecodeCase& c = GetParam();
    std::vector<std::string> args = {"decode", "--format", "svg", "--family", FamilyArg(c.family), "--osc"};
    args.push_back(c.family == kHalden && c.osc == 8.0f ? "8" : "16");
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const auto state = test::PickedState(c.family, c.osc);
    EXPECT_EQ(r.out, ClockTreeSvg(*state, c.registers));
    // A failing check is marked, and only then.
    EXPECT_EQ(r.out.find("class=\"fail\"") != std::string::npos, c.exitCode == 1) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliDecodeSvg,
    ::testing::Values(
        DecodeCase{"Legal", kCorvane, 16.0f, {0x44, 0x81, 0, {}}, {"--synr", "0x44", "--refdv", "0x81", "--postdiv", "0"}, 0},
        DecodeCase{
            "RangeBitsMissing", kCorvane, 16.0f, {0x04, 0x01, 0, {}}, {"--synr", "4", "--refdv", "1", "--postdiv", "0"}, 1},
        DecodeCase{"FdivGiven",
                   kCorvane,
                   16.0f,
                   {0x44, 0x81, 0, std::uint8_t{3}},
                   {"--synr", "0x44", "--refdv", "0x81", "--postdiv", "0", "--fdiv", "3"},
                   1},
        DecodeCase{
            "HaldenIllegal", kHalden, 8.0f, {0x47, 0x20, 40, {}}, {"--synr", "0x47", "--refdv", "0x20", "--postdiv", "40"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// As for the build files: no picture of a clock that --strict or the
// tolerance refuses, so that no review shows it as the answer.
TEST(CliFindSvgRefused, PrintsNothingAndExitsOne) {
    // The elements are written out as vectors because a range-for over a braced list must deduce
    // one element type from them. The first is refused by --strict, the second by a tolerance of 1
    // ppm.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"find", "--family", "corvane", "--osc", "2.2", "--bus", "40", "--export", "svg",
                                   "--strict"},
          std::vector<std::string>{"find", "--family", "corvane", "--osc", "16", "--bus", "24.1", "--tolerance-ppm", "1",
                                   "--export", "svg"}}) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 1) << args[3];
        EXPECT_EQ(r.out, "") << args[3];
        // Searched for, not compared whole: the reason may be worded freely as long as it is
        // reported under the find command.
        EXPECT_NE(r.err.find("lokracalc-cli: find: "), std::string::npos) << r.err;
    }
}

// --format and --export exclude each other, as for the other exports.
TEST(CliFindSvgUsage, ExportAndFormatTogetherIsUsage) {
    // 16 MHz and a bus of 40 MHz succeed with --export svg in the first find case, so the added
    // --format accounts for the exit code. 2 stands for bad usage, 1 for a request that was
    // understood but refused.
    const CliResult r =
        RunCli({"find", "--family", "corvane", "--osc", "16", "--bus", "40", "--export", "svg", "--format", "json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
}

}  // namespace
