// find with fixed dividers: its answer is the nearest frequency among the
// rows of `settings --all` that have those dividers, and its output says
// which constraints it worked under.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

// The value of a plain member of a one-line JSON object ("bus_mhz": 0.5).
std::string Member(const std::string& line, const std::string& key) {
    // The opening quote is part of the search text, so "synr" does not match inside "fixed_synr".
    // The first match in the line counts.
    const std::string tag = "\"" + key + "\": ";
    const std::size_t at = line.find(tag);
    // An absent key gives an empty string. std::stoi throws on that and so fails the test, but
    // std::strtod quietly turns it into 0.
    if (at == std::string::npos) return {};
    const std::size_t begin = at + tag.size();
    // The value runs to the next comma or closing brace: from "bus_mhz": 0.5, comes 0.5. A string
    // value would keep its quotes and be cut at a comma inside it. With neither character left,
    // the count is huge and substr stops at the end of the line.
    return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

// bus is parsed from JSON text in the same way as achieved_mhz later, which is what lets the test
// compare the two exactly.
struct Row {
    double bus;
    int synr, refdv, postdiv;
};

// Every setting of the pick, in the engine's table order.
std::vector<Row> Listing(const std::string& family, const std::string& osc) {
    const CliResult r = RunCli({"settings", "--family", family, "--osc", osc, "--all", "--format", "json"});
    // An ASSERT cannot stand in a function that returns a value. If the command fails, the rows
    // most likely come back empty and the caller's check on kept ends the test.
    EXPECT_EQ(r.exitCode, 0);
    std::vector<Row> rows;
    for (const std::string& line : Lines(r.out)) {
        // Lines that hold no setting, such as the brackets of the array, have no bus_mhz and would
        // make std::stoi throw below.
        if (line.find("\"bus_mhz\"") == std::string::npos) continue;
        rows.push_back({std::strtod(Member(line, "bus_mhz").c_str(), nullptr), std::stoi(Member(line, "synr")),
                        std::stoi(Member(line, "refdv")), std::stoi(Member(line, "postdiv"))});
    }
    return rows;
}

struct FilterCase {
    const char* name;
    const char* family;
    const char* osc;
    const char* bus;
    int synr, refdv, postdiv;  // -1: free
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class CliFindConstrained : public ::testing::TestWithParam<FilterCase> {};

// The expected answer is worked out here by brute force from the full listing, so find's own
// search under constraints is checked against a second, simpler route.
TEST_P(CliFindConstrained, EqualsAFilterOverTheFullListing) {
    const FilterCase& c = GetParam();
    std::vector<std::string> args = {"find", "--family", c.family, "--osc", c.osc, "--bus", c.bus, "--format", "json"};
    // A free divider adds no option at all. The test is for the sign and not for zero, because 0
    // is a real divider value: the postdiv0 case must pass --postdiv 0.
    auto fix = [&](const char* option, int value) {
        if (value >= 0) args.insert(args.end(), {option, std::to_string(value)});
    };
    fix("--synr", c.synr);
    fix("--refdv", c.refdv);
    fix("--postdiv", c.postdiv);

    std::vector<Row> kept;
    for (const Row& row : Listing(c.family, c.osc))
        if ((c.synr < 0 || row.synr == c.synr) && (c.refdv < 0 || row.refdv == c.refdv) &&
            (c.postdiv < 0 || row.postdiv == c.postdiv))
            kept.push_back(row);
    // front() below needs at least one row. This also catches a case whose dividers no setting
    // has, which find would refuse with exit code 1.
    ASSERT_FALSE(kept.empty());
    // Nearest by the floats, the lower of two equally near: the first row at
    // the smallest distance, the listing being ordered by bus frequency.
    const double wanted = std::strtof(c.bus, nullptr);
    // The strict < keeps the earlier row on a tie, and among rows with the same bus frequency it
    // keeps the first in table order, whose registers are expected below. The wanted value was
    // read as a float before widening, so 24.1 is about 24.1000004 here; reading it as a double
    // could tip a near tie the other way.
    const Row* best = &kept.front();
    for (const Row& row : kept)
        if (std::fabs(row.bus - wanted) < std::fabs(best->bus - wanted)) best = &row;
    // Counted over the kept rows, so settings_at_bus has to be the number under the constraints
    // and not that of the whole table. Each comparison adds 0 or 1.
    int atBus = 0;
    for (const Row& row : kept) atBus += row.bus == best->bus;

    const CliResult r = RunCli(args);
    // Stops before the members are read: a failed find prints no JSON, and std::stoi would throw
    // on the empty strings.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::strtod(Member(r.out, "achieved_mhz").c_str(), nullptr), best->bus);
    EXPECT_EQ(std::stoi(Member(r.out, "synr")), best->synr);
    EXPECT_EQ(std::stoi(Member(r.out, "refdv")), best->refdv);
    EXPECT_EQ(std::stoi(Member(r.out, "postdiv")), best->postdiv);
    EXPECT_EQ(std::stoi(Member(r.out, "settings_at_bus")), atBus);
}

// The cases fix one or two dividers, for both families. The postdiv0 case also shows that a fixed
// 0 is not mistaken for a free divider.
INSTANTIATE_TEST_SUITE_P(Cases, CliFindConstrained,
                         ::testing::Values(FilterCase{"Corvane_16MHz_synr4", "corvane", "16", "24.1", 4, -1, -1},
                                           FilterCase{"Corvane_16MHz_refdv3_postdiv2", "corvane", "16", "7", -1, 3, 2},
                                           FilterCase{"Corvane_2_2MHz_postdiv0_above_all", "corvane", "2.2", "49", -1, -1, 0},
                                           FilterCase{"Halden_8MHz_synr15_refdv7", "halden", "8", "3.3", 15, 7, -1},
                                           FilterCase{"Halden_internal_postdiv5", "halden", "1", "4.1", -1, -1, 5},
                                           // 16.5 lies as near to 16 as to 17: the lower.
                                           FilterCase{"Halden_16MHz_tie_refdv15", "halden", "16", "16.5", -1, 15, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// An export says which rule chose the setting, among which settings, and
// what the window shows for the entry when that is another.
TEST(CliFindConstraints, TheChoiceSaysWhatTheWindowShows) {
    const std::string windowShows = "the window shows SYNR 0xC2, REFDV 0xC0, POSTDIV 0x01 for the 24.00000 MHz entry";
    const struct {
        std::vector<std::string> options;
        std::string choice, candidates;
    } cases[] = {
        {{}, "window, the one the window shows: smallest SYNR, then REFDV", "24 settings reach this bus frequency"},
        {{"--prefer", "low-vco"},
         "low-vco, lowest VCO (less power), ties by SYNR, then REFDV; " + windowShows,
         "24 settings reach this bus frequency"},
        {{"--refdv", "1"},
         "window, smallest SYNR, then REFDV, among the settings the constraints allow; " + windowShows,
         "2 settings the constraints allow reach this bus frequency"},
        {{"--postdiv", "1"},
         "window, smallest SYNR, then REFDV, among the settings the constraints allow; the window shows this setting "
         "for the 24.00000 MHz entry",
         "16 settings the constraints allow reach this bus frequency"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--export", "c"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(" * Choice:      " + c.choice + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" * Candidates:  " + c.candidates + "\n"), std::string::npos) << r.out;
    }
}

TEST(CliFindConstraints, TheOutputStatesThem) {
    const std::vector<std::string> base = {"find",      "--family", "corvane",   "--osc", "16",        "--bus", "19.9",
                                           "--postdiv", "0x01",     "--vco-min", "60",    "--vco-max", "80"};
    const CliResult table = RunCli(base);
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("\nsettings_at_bus: 8\nconstraints:     POSTDIV 0x01; VCO 60 to 80 MHz\nsynr:"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("\nvco:             80.00\n"), std::string::npos);  // the bound itself is inside

    auto args = base;
    args.insert(args.end(), {"--format", "csv"});
    const auto lines = Lines(RunCli(args).out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Cells(lines[0]).at(7), "constraints");
    EXPECT_EQ(Cells(lines[1]).at(7), "POSTDIV 0x01; VCO 60 to 80 MHz");

    args = base;
    args.insert(args.end(), {"--format", "json"});
    const std::string json = RunCli(args).out;
    EXPECT_NE(json.find("\"fixed_synr\": null, \"fixed_refdv\": null, \"fixed_postdiv\": 1, \"vco_min_mhz\": 60, "
                        "\"vco_max_mhz\": 80}"),
              std::string::npos)
        << json;

    args = base;
    args.insert(args.end(), {"--export", "c"});
    EXPECT_NE(RunCli(args).out.find(" * Constraints: POSTDIV 0x01; VCO 60 to 80 MHz\n"), std::string::npos);

    // The rule's words hold among the settings allowed.
    EXPECT_NE(table.out.find("\nprefer:          window (smallest SYNR, then REFDV, among the settings the constraints "
                             "allow)\n"),
              std::string::npos)
        << table.out;

    // Without constraints the output has no such field at all.
    const CliResult plain = RunCli({"find", "--family", "corvane", "--osc", "16", "--bus", "24.1", "--format", "csv"});
    EXPECT_EQ(plain.out.find("constraints"), std::string::npos);
}

// For exit code 1, err is the whole of stderr. For 2 it leaves out the closing help line, which
// the test appends itself.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CliFindConstraintRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CliFindConstraintRefused, ExitAndReason) {
    const RefusedCase& c = GetParam();
    // The bus frequency is the same for every case and is given here, so args leaves it out.
    std::vector<std::string> args = {"find", "--bus", "24.1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    // Bad usage ends with the way to the help; a setting not found does not.
    EXPECT_EQ(r.err, c.exitCode == 2 ? c.err + std::string("Run 'lokracalc-cli find --help' for usage.\n") : c.err);
}

// Shared by the plain and the export case, which must give the same reason word for word. The
// cases pass just --vco-min 90; the 120 is Corvane's own upper limit, filled in for the side left
// open.
constexpr const char* kNothingLeftTogether =
    "lokracalc-cli: find: no setting is left under the constraints (SYNR 0x04; VCO 90 to 120 MHz): Corvane with a "
    "16 MHz oscillator has 11078 settings without them; each constraint alone leaves some, together they leave none\n";

// Exit code 2 is for an argument that is wrong in itself, 1 for valid constraints that no setting
// meets. Several values sit right at a limit: 32 is the first beyond 31, 0x10 the first beyond
// 0x0F, 0x100 the first beyond a byte, and 31.9 lies just under 32. Messages repeat a register
// value in hex whatever the input: 129 is 128 + 1, so it is shown as 0x81, with 0x01 as the value
// to give. REFDV 20 would leave a REFCLK of 16 / 21, about 0.76 MHz.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFindConstraintRefused,
    ::testing::Values(
        RefusedCase{"SynrWithRangeBits",
                    {"--family", "corvane", "--osc", "16", "--synr", "0x44"},
                    2,
                    "lokracalc-cli: --synr: 0x44 sets bit 7 or 6, which hold the VCO range bits; give SYNR without "
                    "them (0x00 to 0x3F), here 0x04\n"},
        RefusedCase{"RefdvWithRangeBits",
                    {"--family", "corvane", "--osc", "16", "--refdv", "129"},
                    2,
                    "lokracalc-cli: --refdv: 0x81 sets bit 7 or 6, which hold the REFCLK range bits; give REFDV "
                    "without them, here 0x01\n"},
        RefusedCase{"RefdvBeyondHalden",
                    {"--family", "halden", "--osc", "16", "--refdv", "0x10"},
                    2,
                    "lokracalc-cli: --refdv: 0x10 is beyond Halden's REFDV, 0x00 to 0x0F (15)\n"},
        RefusedCase{"PostdivBeyond",
                    {"--family", "corvane", "--osc", "16", "--postdiv", "32"},
                    2,
                    "lokracalc-cli: --postdiv: 0x20 is beyond POSTDIV, 0x00 to 0x1F (31)\n"},
        RefusedCase{"NotAByte",
                    {"--family", "corvane", "--osc", "16", "--synr", "0x100"},
                    2,
                    "lokracalc-cli: --synr: '0x100' is more than a register byte\n"},
        RefusedCase{"NotAWholeNumber",
                    {"--family", "corvane", "--osc", "16", "--postdiv", "1.0"},
                    2,
                    "lokracalc-cli: --postdiv: '1.0' is not a register value (decimal, or hex after 0x)\n"},
        RefusedCase{"VcoMinWidens",
                    {"--family", "corvane", "--osc", "16", "--vco-min", "31.9"},
                    2,
                    "lokracalc-cli: --vco-min: 31.9 MHz would widen Corvane's VCO window of 32 to 120 MHz; "
                    "--vco-min and --vco-max can only narrow it\n"},
        RefusedCase{"VcoEmpty",
                    {"--family", "corvane", "--osc", "16", "--vco-min", "80", "--vco-max", "60"},
                    2,
                    "lokracalc-cli: --vco-min 80 MHz lies above --vco-max 60 MHz: no VCO frequency is left\n"},
        RefusedCase{"VcoBoundNotANumber",
                    {"--family", "corvane", "--osc", "16", "--vco-max", "fast"},
                    2,
                    "lokracalc-cli: --vco-max: 'fast' is not a valid floating point value\n"},
        // No REFDV brings 16 MHz to a REFCLK of 1 MHz or more above 15.
        RefusedCase{"NothingLeftOneAlone",
                    {"--family", "corvane", "--osc", "16", "--refdv", "20"},
                    1,
                    "lokracalc-cli: find: no setting is left under the constraints (REFDV 0x14): Corvane with a 16 "
                    "MHz oscillator has 11078 settings without them; none has REFDV 0x14\n"},
        RefusedCase{"NothingLeftTogether",
                    {"--family", "corvane", "--osc", "16", "--synr", "4", "--vco-min", "90"},
                    1,
                    kNothingLeftTogether},
        RefusedCase{"NothingLeftExport",
                    {"--family", "corvane", "--osc", "16", "--synr", "4", "--vco-min", "90", "--export", "c"},
                    1,
                    kNothingLeftTogether}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
