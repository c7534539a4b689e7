// lokracalc-cli decode as a script meets it: the report, its formats and the
// exit code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

// Runs the decode subcommand through RunCli and compares what comes back with literal text. Decode
// puts the subcommand name in front of the options a test supplies, and RunCli returns the exit
// code, standard output and standard error separately. The plain tests pin the report as a table,
// as CSV and as JSON, and the parameterized suite at the end feeds in arguments that must be
// refused. Exit code 0 means no check failed, 1 means the report was printed but a check failed,
// and 2 means the command line was rejected before any report.
std::vector<std::string> Decode(std::vector<std::string> args) {
    args.insert(args.begin(), "decode");
    return args;
}

// A setting that passes the checks. The low six bits of 0x44 give SYNR 4 and those of 0x81 give
// REFDV 1, so REFCLK is 16 / (1 + 1) = 8 MHz, the VCO is 2 * 8 * (4 + 1) = 80 MHz and, with
// POSTDIV 0, the bus is 80 / 2 = 40 MHz.
const std::vector<std::string> kBus40 = {"--family", "corvane", "--osc", "16",        "--synr",
                                         "0x44",     "--refdv", "0x81",  "--postdiv", "0"};

// Pins the whole table, column spacing included, so a change to any label, width or rounding fails
// here. No --fdiv is given, so the report takes the engine's 0x0F: 16 / (15 + 1) = 1.00 MHz.
TEST(CliDecode, TableOfFiguresAndChecks) {
    const CliResult r = RunCli(Decode(kBus40));
    // Stops the test here on a failure and shows standard error, since comparing the report would
    // add nothing.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "item                  value  result  detail\n"
              "family              Corvane\n"
              "oscillator               16          MHz\n"
              "synr                   0x44          SYNR 4, VCO range bits 0x40\n"
              "refdv                  0x81          REFDV 1, REFCLK range bits 0x80\n"
              "postdiv                0x00          POSTDIV 0\n"
              "vco                   80.00          MHz (exactly 80)\n"
              "refclk                 8.00          MHz (exactly 8)\n"
              "bus                40.00000          MHz (exactly 40)\n"
              "lock_time            182.00          us at most\n"
              "fdiv                   0x0F          the engine's choice\n"
              "flash_clock            1.00          MHz = oscillator / (FDIV + 1)\n"
              "synr_value                   pass    4 within 0 to 63 (bits 7-6: VCO range)\n"
              "refdv_value                  pass    1 within 0 to 63 (Corvane)\n"
              "postdiv_value                pass    0 within 0 to 31\n"
              "vco_window                   pass    VCO 80.00 MHz within 32 to 120 MHz\n"
              "refclk_window                pass    REFCLK 8.00 MHz within 1 to 40 MHz\n"
              "bus_window                   pass    bus 40.00000 MHz within 0.5 to 50 MHz\n"
              "vco_range_bits               pass    0x40 given, as the engine sets for VCO 80.00 MHz\n"
              "refclk_range_bits            pass    0x80 given, as the engine sets for REFCLK 8.00 MHz\n"
              "flash_clock                  pass    1.00 MHz with FDIV 0x0F within 0.8 to 1.05 MHz\n"
              "window_choice                pass    the window shows this setting for the 40.00000 MHz entry\n");
    // Bytes in decimal read the same.
    const CliResult decimal =
        RunCli(Decode({"--family", "corvane", "--osc", "16", "--synr", "68", "--refdv", "0X81", "--postdiv", "0x00"}));
    // 68 is 0x44 and the prefix 0X is accepted in upper case, so the same bytes must give the same
    // report to the last character.
    EXPECT_EQ(decimal.out, r.out);
}

// SYNR 0x04 leaves the VCO range bits at 0x00, while 8 MHz * 2 * (4 + 1) = 80 MHz needs 0x40. That
// one mismatch is enough for exit code 1, yet the full report still goes to standard output.
TEST(CliDecode, FailedCheckExitsOneWithTheReport) {
    const CliResult r = RunCli(Decode(
        {"--family", "halden", "--osc", "8", "--synr", "0x04", "--refdv", "0x80", "--postdiv", "0", "--format", "csv"}));
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u + 10u + 10u);  // Halden: no flash clock figure
    EXPECT_EQ(lines[0], "item,value,result,detail");
    EXPECT_EQ(lines[11], "synr_value,,pass,4 within 0 to 63 (bits 7-6: VCO range)");
    // A detail with a comma is quoted, so every line has four cells.
    EXPECT_EQ(lines[17], "vco_range_bits,,fail,\"0x00 given, the engine sets 0x40 for VCO 80.00 MHz\"");
    EXPECT_EQ(lines[20], "window_choice,,fail,the window offers no 40.00000 MHz entry for this oscillator");
}

TEST(CliDecode, JsonHasThePlainNumbersAndTheChecks) {
    std::vector<std::string> args = kBus40;
    // An --fdiv of 0x0D replaces the engine's choice: 16 / (13 + 1) = 1.142857 MHz lies above the
    // 1.05 MHz limit, so the flash_clock check fails and the exit code is 1.
    args.insert(args.end(), {"--fdiv", "0x0D", "--format", "json"});
    const CliResult r = RunCli(Decode(args));
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the rest.
    EXPECT_EQ(r.out.rfind("{\"family\": \"Corvane\", \"osc_mhz\": 16, \"internal_reference\": false, ", 0), 0u) << r.out;
    // Looks for fragments rather than the whole object; each failure prints the fragment that was
    // not found.
    for (const char* part :
         {"\"synr\": 4, \"refdv\": 1, \"postdiv\": 0", "\"vco_mhz\": 80, \"refclk_mhz\": 8, \"bus_mhz\": 40",
          "\"lock_time_us\": 182, \"fdiv_value\": 13, \"fdiv_given\": true, "
          "\"flash_clock_mhz\": 1.1428571939468384, \"passed\": false, \"checks\": [\n",
          " {\"check\": \"flash_clock\", \"result\": \"fail\", \"detail\": \"1.14 MHz with FDIV 0x0D "
          "outside 0.8 to 1.05 MHz (the engine chooses 0x0F)\"},\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // The closing brackets stand on their own line and the output ends with a newline.
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "\n]}\n");
}

// A VCO beyond the float range is no number JSON knows.
TEST(CliDecode, JsonStaysJsonForAnInfiniteVco) {
    // 3e38 still fits in a float, whose maximum is about 3.4e38, but multiplying it by 2 * (63 +
    // 1) overflows to infinity. The text field then says INF in quotes and the numeric field
    // becomes null.
    const CliResult r = RunCli(Decode(
        {"--family", "corvane", "--osc", "3e38", "--synr", "0x3F", "--refdv", "0", "--postdiv", "0", "--format", "json"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\"vco\": \"INF\", "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"vco_mhz\": null, "), std::string::npos) << r.out;
    // The search is case-sensitive, so it catches a bare inf written as a number but not the
    // quoted INF expected above.
    EXPECT_EQ(r.out.find("inf,"), std::string::npos) << r.out;
}

// Two settings reach 24 MHz from 16 MHz. The given one runs the VCO at 2 * 8 * 3 = 48 MHz, the
// window's at 2 * 16 * 3 = 96 MHz with POSTDIV 1 halving the bus.
TEST(CliDecode, NamesTheFindRuleThatPicksAnotherSetting) {
    const CliResult r = RunCli(Decode(
        {"--family", "corvane", "--osc", "16", "--synr", "0x02", "--refdv", "0x81", "--postdiv", "0", "--format", "csv"}));
    // The result "other" is information, not a failure, so the exit code stays 0.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Lines(r.out).back(),
              "window_choice,,other,\"the window shows SYNR 0xC2, REFDV 0xC0, POSTDIV 0x01 for the 24.00000 MHz "
              "entry; find --prefer low-vco picks this one\"");
}

// A note about the oscillator goes to standard error and leaves the exit code at 0, so the report
// on standard output stays parseable. The n/a result of refclk_window does not count as a failure
// either.
TEST(CliDecode, NotesOfTheOscillatorOnStandardError) {
    const CliResult r =
        RunCli(Decode({"--family", "halden", "--osc", "1", "--synr", "0x5F", "--refdv", "0", "--postdiv", "0"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.err,
              "note: 1MHz valid for Halden Internal Reference (PEI mode) only!  Use 4-16MHz crystal osc. in PEE mode.\n");
    EXPECT_NE(r.out.find("refclk_window                n/a     no REFCLK window with the internal reference"), std::string::npos)
        << r.out;
}

// One refused command line. The name becomes part of the test name, so it must be unique in the
// suite and made of letters and digits; mentions is a piece of text that standard error has to
// contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliDecodeUsage : public ::testing::TestWithParam<UsageCase> {};

// Standard output must stay empty, so a script that redirects it never takes an error message for
// a report.
TEST_P(CliDecodeUsage, ExitsTwoWithNothingOnStandardOutput) {
    const CliResult r = RunCli(Decode(GetParam().args));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
}

// Varies only the SYNR text in an otherwise valid command line, so a refusal can come only from
// that value.
std::vector<std::string> WithSynr(const std::string& synr) {
    return {"--family", "corvane", "--osc", "16", "--synr", synr, "--refdv", "0x81", "--postdiv", "0"};
}

// The SYNR cases probe the byte parser: 256 and 0x100 are one above the largest byte, and the
// twenty nines exceed even 64 bits, so they must be refused rather than wrap round. A bare 0x, an
// empty value, a leading blank and trailing letters are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliDecodeUsage,
    ::testing::Values(
        UsageCase{"ByteTooLarge", WithSynr("256"), "--synr: '256' is not a register byte"},
        UsageCase{"HexTooLarge", WithSynr("0x100"), "--synr: '0x100'"},
        UsageCase{"LongDecimal", WithSynr("99999999999999999999"), "--synr: '9999"},
        UsageCase{"Negative", WithSynr("-1"), "--synr: '-1'"}, UsageCase{"HexWithoutDigits", WithSynr("0x"), "--synr: '0x'"},
        UsageCase{"Empty", WithSynr(""), "--synr: ''"}, UsageCase{"NotHex", WithSynr("0xG1"), "--synr: '0xG1'"},
        UsageCase{"TrailingLetter", WithSynr("12a"), "--synr: '12a'"}, UsageCase{"Blank", WithSynr(" 12"), "--synr: ' 12'"},
        UsageCase{"BadFdiv",
                  {"--family", "corvane", "--osc", "16", "--synr", "0x44", "--refdv", "0x81", "--postdiv", "0", "--fdiv", "x"},
                  "--fdiv: 'x'"},
        UsageCase{"MissingPostdiv",
                  {"--family", "corvane", "--osc", "16", "--synr", "0x44", "--refdv", "0x81"},
                  "decode: --postdiv BYTE is required"},
        UsageCase{"UnknownFamily",
                  {"--family", "tessel", "--osc", "16", "--synr", "0", "--refdv", "0", "--postdiv", "0"},
                  "--family"},
        UsageCase{"OscZero", {"--family", "halden", "--osc", "0", "--synr", "0", "--refdv", "0", "--postdiv", "0"}, "--osc"},
        UsageCase{"UnknownFormat",
                  {"--family", "halden", "--osc", "8", "--synr", "0", "--refdv", "0", "--postdiv", "0", "--format", "xml"},
                  "--format"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
