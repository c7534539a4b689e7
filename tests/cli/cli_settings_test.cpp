/*
 * Checks the settings command through its three formats, table, CSV and JSON, and the refusals it
 * gives for bad arguments. Each test starts the program, splits its output into lines and compares
 * chosen rows with literal texts. Notes go to standard error and leave the exit code at 0, so the
 * rows can still be read by a script. Row numbers count from 0 after a leading line, the CSV
 * header or JSON's opening bracket, so row n stands on line n + 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/run_cli.h"

namespace {

// Compared byte for byte, double spaces and final newline included.
const std::string kRangeNoteLine =
    "note: NOTE: Please keep the following frequency ranges:  LCP-Pierce: 4 - 16MHz FS-Pierce:  2 - 40MHz "
    "Ext. clock:  2 - 50MHz(Corvane), 40MHz(Tessel)\n";

TEST(CliSettings, CsvRowsAreTheWindowTexts) {
    const CliResult r = RunCli({"settings", "--family", "corvane", "--osc", "16", "--format", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = Lines(r.out);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "index,bus,synr,refdv,postdiv,vco,refclk,lock_time,fdiv,fdiv_warning");
    EXPECT_EQ(lines[1], "0,0.50000,0x00,0xC0,0x10,32.00,16.00,166.00,N/A,");
    // The commas on both sides make this match a whole cell, so 140.00000 would not do. The index
    // has no comma before it, which makes the bus the first cell that can match.
    const auto bus40 = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find(",40.00000,") != std::string::npos; });
    ASSERT_NE(bus40, lines.end());
    EXPECT_EQ(bus40->substr(bus40->find(',')), ",40.00000,0x44,0x81,0x00,80.00,8.00,182.00,0x0F,");
    // The row's own index must agree with its place: its line number less one for the header.
    EXPECT_EQ(bus40->substr(0, bus40->find(',')), std::to_string(bus40 - lines.begin() - 1));
}

TEST(CliSettings, NotesOnStandardErrorAndTheFlashWarningColumn) {
    const CliResult r = RunCli({"settings", "--family", "corvane", "--osc", "2.2", "--format", "csv"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kRangeNoteLine);
    for (const std::string& line : Lines(r.out)) {
        if (line.rfind("index", 0) == 0) continue;
        const bool na = line.find(",N/A,") != std::string::npos;
        // The last two columns are either N/A with an empty warning, 5 characters, or the divider
        // with a warning, 10 characters. The 0.73 is 2.2 / 3 to two decimals.
        EXPECT_EQ(line.substr(line.size() - (na ? 5 : 10)), na ? std::string(",N/A,") : std::string(",0x02,0.73")) << line;
    }

    const CliResult internal = RunCli({"settings", "--family", "halden", "--osc", "1", "--format", "csv"});
    EXPECT_EQ(internal.err,
              "note: 1MHz valid for Halden Internal Reference (PEI mode) only!  Use 4-16MHz crystal osc. in PEE mode.\n");
    EXPECT_EQ(Lines(internal.out).size(), 1u + 449u);
}

TEST(CliSettings, AllListsEverySettingInTableOrder) {
    const CliResult r = RunCli({"settings", "--family", "halden", "--osc", "8", "--all", "--format", "csv"});
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = Lines(r.out);
    // One header line and 2560 settings; the last one's index, 2559, confirms that numbering
    // starts at 0 and skips nothing.
    ASSERT_EQ(lines.size(), 1u + 2560u);
    EXPECT_EQ(lines[1], "0,0.50000,0x01,0x80,0x1F,32.00,8.00,182.00,N/A,");
    EXPECT_EQ(lines.back().substr(0, 14), "2559,32.00000,");
}

TEST(CliSettings, JsonCarriesThePlainNumbers) {
    const CliResult r = RunCli({"settings", "--family", "corvane", "--osc", "33", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = Lines(r.out);
    ASSERT_GT(lines.size(), 69u);
    EXPECT_EQ(lines.front(), "[");
    EXPECT_EQ(lines.back(), "]");
    // Each value appears twice: as the text of the CSV, and as a number without that rounding. The
    // bus is 33 / 64 = 0.515625, shown as 0.51563. The refdv number is 1 where the register byte
    // is 0xC1, so the byte's upper bits are not part of it. N/A becomes null.
    EXPECT_EQ(lines[68],
              " {\"index\": 67, \"bus\": \"0.51563\", \"synr_hex\": \"0x00\", \"refdv_hex\": \"0xC1\", "
              "\"postdiv_hex\": \"0x10\", \"vco\": \"33.00\", \"refclk\": \"16.50\", \"lock_time\": \"165.52\", "
              "\"fdiv\": \"N/A\", \"fdiv_warning\": null, \"bus_mhz\": 0.515625, \"synr\": 0, \"refdv\": 1, "
              "\"postdiv\": 16, \"vco_mhz\": 33, \"refclk_mhz\": 16.5, \"lock_time_us\": 165.5151515151515, "
              "\"fdiv_value\": null, \"flash_clock_mhz\": null},");
}

// An oscillator that reaches nothing: find's reason and exit 1, and an empty
// list in every format (a header, or JSON's []).
TEST(CliSettings, NoBusFrequencyAtAllExitsOne) {
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--all", "--format", "csv"},
          std::vector<std::string>{"--format", "json"}}) {
        std::vector<std::string> args = {"settings", "--family", "halden", "--osc", "0.16"};
        args.insert(args.end(), more.begin(), more.end());
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        // One line in each case: the header alone, or [] on a single line rather than the two
        // brackets on lines of their own.
        EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
        // Range notes may come before the error, so the comparison starts at the program's name.
        // If the name is absent, find returns npos and substr throws, which fails the test.
        EXPECT_EQ(r.err.substr(r.err.find("lokracalc-cli: ")),
                  "lokracalc-cli: settings: Halden with a 0.16 MHz oscillator reaches no bus frequency at all\n");
    }
}

TEST(CliSettings, TableAlignsColumns) {
    const CliResult r = RunCli({"settings", "--family", "halden", "--osc", "8"});
    ASSERT_EQ(r.exitCode, 0);
    const auto lines = Lines(r.out);
    // Both sides give the column just past the text's end: "bus" is 3 characters long and
    // "0.50000" is 7.
    ASSERT_GT(lines.size(), 2u);
    // Right-aligned numbers end under their header.
    EXPECT_EQ(lines[0].find("bus") + 3, lines[1].find("0.50000") + 7);
}

// One refused command line. The mentions text need only occur somewhere in the message, so wording
// around it can change freely; the name also becomes the test's name and must be unique and free
// of punctuation.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadArgs.
void PrintTo(const BadArgs& b, std::ostream* os) { *os << b.name; }

class CliSettingsRejects : public ::testing::TestWithParam<BadArgs> {};

TEST_P(CliSettingsRejects, WithExitTwoAndNothingOnStandardOutput) {
    const CliResult r = RunCli(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
}

// The oscillator rows fall into two kinds with different messages: text that is no number, such as
// 8MHz, and numbers that are no frequency. 1e39 belongs to the second kind, since it reads as a
// number but exceeds the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSettingsRejects,
    ::testing::Values(
        BadArgs{"UnknownFamily", {"settings", "--family", "brisa", "--osc", "8"}, "--family: unknown family 'brisa'"},
        BadArgs{"MissingOsc", {"settings", "--family", "halden"}, "settings: --osc MHZ is required"},
        BadArgs{"MissingFamily", {"settings", "--osc", "8"}, "settings: --family FAMILY is required"},
        BadArgs{"MissingBoth", {"settings"}, "settings: --family FAMILY and --osc MHZ are required"},
        BadArgs{"OscNotANumber",
                {"settings", "--family", "halden", "--osc", "8MHz"},
                "--osc: '8MHz' is not a valid floating point value"},
        BadArgs{"OscComma", {"settings", "--family", "halden", "--osc", "8,0"}, "'8,0' is not a valid"},
        BadArgs{"OscInfinite", {"settings", "--family", "halden", "--osc", "1e39"}, "--osc: '1e39' is not a frequency"},
        BadArgs{"OscZero", {"settings", "--family", "halden", "--osc", "0"}, "--osc: '0' is not a frequency"},
        BadArgs{"OscNegative", {"settings", "--family", "corvane", "--osc", "-4"}, "--osc: '-4' is not a frequency"},
        BadArgs{"UnknownFormat", {"settings", "--family", "corvane", "--osc", "4", "--format", "xml"}, "--format"},
        BadArgs{"NoCommand", {}, "no command given"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSettings, HelpAndVersion) {
    const CliResult help = RunCli({"settings", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--family"), std::string::npos);
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // test that does not depend on the version number.
    EXPECT_EQ(version.out.rfind("lokracalc-cli ", 0), 0u);
}

}  // namespace
