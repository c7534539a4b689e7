// The edges of the number options, all read by one reader under their range
// rules: each row is a place where a reader that converts too early, counts
// digits wrongly or lets a value wrap would answer differently.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

struct NumberCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string errStart;  // the start of standard error ("" when it must be empty)
};

class CliNumberOption : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CliNumberOption, AcceptsOrRefusesAsItsRuleSays) {
    const NumberCase& c = GetParam();
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.errStart.empty()) EXPECT_EQ(r.err, "");
    else EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    if (c.exitCode == 2) {
        EXPECT_EQ(r.out, "");
    }
}

std::vector<std::string> Find(std::vector<std::string> tail) {
    std::vector<std::string> args = {"find", "--family", "halden", "--osc", "16", "--bus", "24"};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

std::vector<std::string> Top(const std::string& top) {
    return {"crystals", "--family", "corvane", "--bus", "24", "--top", top, "--list", "integer"};
}

std::vector<std::string> Decode(const std::string& synr) {
    return {"decode", "--family", "corvane", "--osc", "16", "--synr", synr, "--refdv", "0xC0", "--postdiv", "0"};
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CliNumberOption,
    ::testing::Values(
        // Compared as read, not as a double: this one rounds to -0.
        NumberCase{"ToleranceTinyNegative", Find({"--tolerance-ppm", "-1e-4000"}), 2,
                   "lokracalc-cli: --tolerance-ppm: '-1e-4000' is not a tolerance (a finite number of ppm, 0 or more)\n"},
        NumberCase{"ToleranceNegativeZero", Find({"--tolerance-ppm", "-0"}), 0, ""},
        NumberCase{"ToleranceBeyondDouble", Find({"--tolerance-ppm", "1e309"}), 2,
                   "lokracalc-cli: --tolerance-ppm: '1e309' is not a tolerance"},
        NumberCase{"ToleranceDecimalComma", Find({"--tolerance-ppm", "2,5"}), 2, "lokracalc-cli: --tolerance-ppm: "},
        // A frequency is rounded to float before its range is checked.
        NumberCase{"BusRoundsToZero", Find({"--vco-min", "1e-50"}), 2,
                   "lokracalc-cli: --vco-min: '1e-50' is not a frequency (a finite number of MHz above 0)\n"},
        NumberCase{"OscRoundsToInfinity",
                   {"settings", "--family", "corvane", "--osc", "3.4028236e38"},
                   2,
                   "lokracalc-cli: --osc: '3.4028236e38' is not a frequency"},
        NumberCase{"AddBeyondFloat",
                   {"add", "--osc", "3.5e38", "--user-file", "/nonexistent/lokra/myosc.cfg"},
                   2,
                   "lokracalc-cli: --osc: '3.5e38' is beyond the range of a float\n"},
        // A lone separator reads as 0 in the window, and is no number here.
        NumberCase{"ToleranceLoneSeparator", Find({"--tolerance-ppm", "."}), 2,
                   "lokracalc-cli: --tolerance-ppm: '.' is not a tolerance (a finite number of ppm, 0 or more)\n"},
        NumberCase{"ToleranceSignedSeparatorWithExponent", Find({"--tolerance-ppm", "-.e5"}), 2,
                   "lokracalc-cli: --tolerance-ppm: '-.e5' is not a tolerance"},
        NumberCase{"ToleranceLeadingSeparator", Find({"--tolerance-ppm", ".5e6"}), 0, ""},
        // add reads as the dialog does: 0, which the range check refuses.
        NumberCase{"AddLoneSeparatorAsTheDialog", {"add", "--osc", ".", "--user-file", "/nonexistent/lokra/myosc.cfg"}, 1, ""},
        // --top: any whole number, however long; beyond the list, all of it.
        NumberCase{"TopLeadingZeros", Top("0000000001"), 0, ""}, NumberCase{"TopBillion", Top("1000000000"), 0, ""},
        NumberCase{"TopBeyondSizeT", Top("999999999999999999999999999999"), 0, ""},
        NumberCase{"TopZero", Top("0000"), 2,
                   "lokracalc-cli: --top: '0000' is not a number of rows (a whole number, 1 or more)\n"},
        NumberCase{"TopWithSign", Top("+1"), 2, "lokracalc-cli: --top: '+1' is not a number of rows"},
        NumberCase{"TopFraction", Top("2.5"), 2, "lokracalc-cli: --top: '2.5' is not a number of rows"},
        // A register byte: leading zeros are fine, a long number must not wrap.
        NumberCase{"DividerLeadingZeros", Find({"--postdiv", "0x000000"}), 0, ""},
        NumberCase{"DividerLongNumber", Find({"--postdiv", "18446744073709551616"}), 2,
                   "lokracalc-cli: --postdiv: '18446744073709551616' is more than a register byte\n"},
        NumberCase{"DividerBareHexPrefix", Find({"--postdiv", "0x"}), 2,
                   "lokracalc-cli: --postdiv: '0x' is not a register value (decimal, or hex after 0x)\n"},
        NumberCase{"DecodeByteWraps", Decode("65538"), 2,
                   "lokracalc-cli: --synr: '65538' is not a register byte (0 to 255, or 0x00 to 0xFF)\n"},
        NumberCase{"DecodeByteUpperHex", Decode("0X02"), 1, ""},
        NumberCase{"DecodeByteSigned", Decode("+2"), 2, "lokracalc-cli: --synr: '+2' is not a register byte"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
