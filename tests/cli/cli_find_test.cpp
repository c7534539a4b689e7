// lokracalc-cli find as a script meets it: standard output, standard error
// and the exit code.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

// Runs the find subcommand through RunCli and checks which bus frequency it picks, how it reports
// it and when it fails. Find puts the subcommand name in front of the options, and the tests
// compare standard output, standard error and the exit code with literal text. One test also runs
// settings and matches its row against the answer of find, so the two commands cannot drift apart.
// The parameterized suites cover --tolerance-ppm, --strict and refused arguments. Exit code 1
// stands for a clock that was missed or cannot be used, and 2 for a command line that was
// rejected.
std::vector<std::string> Find(std::vector<std::string> args) {
    args.insert(args.begin(), "find");
    return args;
}

// The note expected on standard error in the runs below with a 2.2 MHz or 1 MHz oscillator on
// Corvane. It is one line, split here only for width, and ends with the newline so that further
// messages can be appended.
const std::string kRangeNoteLine =
    "note: NOTE: Please keep the following frequency ranges:  LCP-Pierce: 4 - 16MHz FS-Pierce:  2 - 40MHz "
    "Ext. clock:  2 - 50MHz(Corvane), 40MHz(Tessel)\n";

const std::string kNearest24_1 =
    "note: 24.1 MHz is not reached exactly: the nearest bus frequency is 24.00000 MHz, -4149.393 ppm off\n";

// The nearest setting is the answer, and standard error says it is not the request.
TEST(CliFind, TableBetweenTwoEntries) {
    const CliResult r = RunCli(Find({"--family", "corvane", "--osc", "16", "--bus", "24.1"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, kNearest24_1);
    EXPECT_EQ(r.out,
              "requested:       24.1\n"
              "achieved:        24.00000\n"
              "achieved_mhz:    24\n"
              "error_ppm:       -4149.393\n"
              "prefer:          window (the one the window shows: smallest SYNR, then REFDV)\n"
              "settings_at_bus: 24\n"
              "synr:            0xC2\n"
              "refdv:           0xC0\n"
              "postdiv:         0x01\n"
              "vco:             96.00\n"
              "refclk:          16.00\n"
              "lock_time:       166.00\n"
              "fdiv:            0x0F\n");
}

// The register and figure cells are those `settings` shows for that entry.
TEST(CliFind, CsvCellsEqualTheSettingsRowAndNotesGoToStandardError) {
    const CliResult found = RunCli(Find({"--family", "corvane", "--osc", "2.2", "--bus", "40", "--format", "csv"}));
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.err, kRangeNoteLine +
                             "note: 40 MHz is not reached exactly: the nearest bus frequency is 39.60000 MHz, "
                             "-9999.943 ppm off\n");
    const auto lines = Lines(found.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus,synr,refdv,postdiv,vco,refclk,"
              "lock_time,fdiv,fdiv_warning");
    const auto cells = Cells(lines[1]);
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.begin() + 7),
              (std::vector<std::string>{"40", "39.60000", "39.60000228881836", "-9999.943", "window", "", "2"}));

    const CliResult settings = RunCli({"settings", "--family", "corvane", "--osc", "2.2", "--format", "csv"});
    ASSERT_EQ(settings.exitCode, 0);
    bool seen = false;
    for (const std::string& line : Lines(settings.out)) {
        const auto row = Cells(line);
        if (row.size() < 2 || row[1] != cells[1]) continue;
        seen = true;
        EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.end()),
                  std::vector<std::string>(cells.begin() + 7, cells.end()));
        EXPECT_EQ(row.back(), "0.73");  // the flash warning travels along
    }
    EXPECT_TRUE(seen);
}

// 16.5 lies exactly between 16 and 17, so the lower entry wins and the other is named as the tie.
// The error is -0.5 / 16.5 = -30303.030 ppm. With low-vco the choice is SYNR 0 and REFDV 0, a VCO
// of 2 * 16 * 1 = 32 MHz. The _hex fields hold the whole register byte, such as 0xC0, while the
// plain refdv is 0 without the range bits.
TEST(CliFind, JsonObjectStatesTheTieAndTheChoice) {
    const CliResult r =
        RunCli(Find({"--family", "halden", "--osc", "16", "--bus", "16.5", "--prefer", "low-vco", "--format", "json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"requested\": \"16.5\", \"achieved\": \"16.00000\", \"achieved_mhz\": 16, \"error_ppm\": -30303.030, "
              "\"prefer\": \"low-vco\", \"tie\": \"17.00000\", \"settings_at_bus\": 32, \"synr_hex\": \"0x00\", "
              "\"refdv_hex\": \"0xC0\", \"postdiv_hex\": \"0x00\", \"vco\": \"32.00\", \"refclk\": \"16.00\", "
              "\"lock_time\": \"166.00\", \"fdiv\": \"0x0F\", \"fdiv_warning\": null, \"requested_mhz\": 16.5, "
              "\"synr\": 0, \"refdv\": 0, \"postdiv\": 0, \"vco_mhz\": 32, \"refclk_mhz\": 16, \"lock_time_us\": 166, "
              "\"fdiv_value\": 15, \"flash_clock_mhz\": null}\n");

    // The same request as a table. A different --prefer changes the setting chosen at a frequency,
    // but not the frequency or the tie.
    const CliResult table = RunCli(Find({"--family", "halden", "--osc", "16", "--bus", "16.5", "--prefer", "high-vco"}));
    EXPECT_NE(table.out.find("\ntie:             17.00000 (as near as the achieved one; the lower was taken)\n"),
              std::string::npos);
    EXPECT_NE(table.out.find("\nprefer:          high-vco (highest VCO (less jitter), ties by SYNR, then REFDV)\n"),
              std::string::npos);
}

// One run with a tolerance: bus and tolerance are passed on as typed, exportC adds --export c, and
// err is the whole of standard error, empty when the tolerance is met.
struct ToleranceCase {
    const char* name;
    const char* bus;
    const char* tolerance;
    bool exportC;
    int exitCode;
    const char* err;
};

void PrintTo(const ToleranceCase& c, std::ostream* os) { *os << c.name; }

class CliFindTolerance : public ::testing::TestWithParam<ToleranceCase> {};

// Checks that a missed tolerance gives exit code 1 and that its effect on standard output depends
// on the mode. A table is still printed, since a reader can see the error in it, but an exported
// header could be compiled unnoticed.
TEST_P(CliFindTolerance, ExitAndReason) {
    const ToleranceCase& c = GetParam();
    std::vector<std::string> args = {"--family", "corvane", "--osc", "16", "--bus", c.bus, "--tolerance-ppm", c.tolerance};
    if (c.exportC) args.insert(args.end(), {"--export", "c"});
    const CliResult r = RunCli(Find(args));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    // What was found stays on standard output, but no header for a missed clock.
    const bool withheld = c.exportC && c.exitCode != 0;
    // Compares two booleans, so it fails both when a withheld header appears and when an expected
    // answer is absent.
    EXPECT_EQ(r.out.empty(), withheld) << r.out;
    if (!withheld) {
        // Searches for one typical line of the output in question: a define for the C header, the
        // achieved frequency for the table.
        EXPECT_NE(r.out.find(c.exportC ? "#define LOKRA_SYNR" : "achieved:        24.00000"), std::string::npos);
    }
}

// Holds both figures, so a script's log shows how far the clock is off. The %-free text is matched
// whole, and the sign tells that the result lies below the request.
constexpr const char* kMissed24_1 =
    "lokracalc-cli: find: the nearest bus frequency, 24.00000 MHz (exactly 24), misses the requested 24.1 MHz by "
    "-4149.393 ppm, more than the tolerance of 4149 ppm\n";

INSTANTIATE_TEST_SUITE_P(Cases, CliFindTolerance,
                         ::testing::Values(ToleranceCase{"Within", "24.1", "4150", false, 0, kNearest24_1.c_str()},
                                           ToleranceCase{"Missed", "24.1", "4149", false, 1, kMissed24_1},
                                           ToleranceCase{"MissedExport", "24.1", "4149", true, 1, kMissed24_1},
                                           ToleranceCase{"WithinExport", "24.1", "1e4", true, 0, kNearest24_1.c_str()},
                                           ToleranceCase{"ExactHitZero", "24", "0", false, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// --strict: a header only for a clock whose flash can be written.
struct StrictCase {
    // Serves as the suffix of the test name, so it must be unique here and hold only letters and
    // digits.
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the whole of standard error
};

void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class CliFindStrict : public ::testing::TestWithParam<StrictCase> {};

// Covers --strict and also missed tolerances for the cmake and make exports. Standard error is
// compared whole, which fixes the order too: oscillator notes come first, then the reason for the
// failure.
TEST_P(CliFindStrict, ExitAndNothingWrittenOnFailure) {
    const StrictCase& c = GetParam();
    const CliResult r = RunCli(Find(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    // The export decides what a failure does to standard output: with it nothing may be written,
    // without it the answer is still printed. The check therefore works in both directions for
    // each case.
    const bool exporting = std::find(c.args.begin(), c.args.end(), "--export") != c.args.end();
    EXPECT_EQ(r.out.empty(), exporting && c.exitCode != 0) << r.out;
}

// For 2.2 MHz, FDIV 1 gives 2.2 / 2 = 1.1 MHz, above the limit of 1.05, and FDIV 2 gives 2.2 / 3 =
// 0.73 MHz, below 0.8. No divider lands in the range, so strict mode has to refuse.
const std::string kStrictWarned =
    "lokracalc-cli: find: --strict: FDIV 0x02 gives a flash clock of 0.73 MHz, outside 0.8 - 1.05 MHz, and no divider "
    "does better for this oscillator\n";
// Here the bus clock is the reason, not the divider: at 0.5 MHz there is no FDIV to offer at all,
// although the 16 MHz oscillator itself is fine.
const std::string kStrictSlow =
    "lokracalc-cli: find: --strict: the bus clock 0.50000 MHz is below 1 MHz: no flash divider, NVM erase/write not "
    "possible\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFindStrict,
    ::testing::Values(
        StrictCase{"InRangeC", {"--family", "corvane", "--osc", "16", "--bus", "40", "--export", "c", "--strict"}, 0, ""},
        StrictCase{"WarnedC",
                   {"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--export", "c", "--strict"},
                   1,
                   kRangeNoteLine + kStrictWarned},
        StrictCase{"WarnedCMake",
                   {"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--export", "cmake", "--strict"},
                   1,
                   kRangeNoteLine + kStrictWarned},
        StrictCase{"WarnedMake",
                   {"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--export", "make", "--strict"},
                   1,
                   kRangeNoteLine + kStrictWarned},
        StrictCase{"WarnedWithoutStrict",
                   {"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--export", "make"},
                   0,
                   kRangeNoteLine},
        StrictCase{
            "BelowOneMHz", {"--family", "corvane", "--osc", "16", "--bus", "0.5", "--export", "c", "--strict"}, 1, kStrictSlow},
        // Without an export the answer is still printed, as for a missed tolerance.
        StrictCase{"WarnedTable",
                   {"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--strict"},
                   1,
                   kRangeNoteLine + kStrictWarned},
        StrictCase{
            "HaldenNeverWarns", {"--family", "halden", "--osc", "8", "--bus", "25", "--export", "cmake", "--strict"}, 0, ""},
        StrictCase{"ToleranceMissedCMake",
                   {"--family", "corvane", "--osc", "16", "--bus", "24.1", "--tolerance-ppm", "1", "--export", "cmake"},
                   1,
                   "lokracalc-cli: find: the nearest bus frequency, 24.00000 MHz (exactly 24), misses the requested "
                   "24.1 MHz by -4149.393 ppm, more than the tolerance of 1 ppm\n"},
        StrictCase{"ToleranceMissedMake",
                   {"--family", "corvane", "--osc", "16", "--bus", "24.1", "--tolerance-ppm", "1", "--export", "make"},
                   1,
                   "lokracalc-cli: find: the nearest bus frequency, 24.00000 MHz (exactly 24), misses the requested "
                   "24.1 MHz by -4149.393 ppm, more than the tolerance of 1 ppm\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliFind, JsonCarriesEveryFigureAsANumber) {
    const CliResult warned = RunCli(Find({"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--format", "json"}));
    ASSERT_EQ(warned.exitCode, 0);
    EXPECT_NE(warned.out.find("\"vco_mhz\": 79.20000457763672, \"refclk_mhz\": 2.200000047683716, "
                              "\"lock_time_us\": 266.3636338415225, \"fdiv_value\": 2, "
                              "\"flash_clock_mhz\": 0.7333333492279053}"),
              std::string::npos)
        << warned.out;
    const CliResult slow = RunCli(Find({"--family", "corvane", "--osc", "16", "--bus", "0.5", "--format", "json"}));
    EXPECT_NE(slow.out.find("\"fdiv\": \"N/A\""), std::string::npos) << slow.out;
    EXPECT_NE(slow.out.find("\"fdiv_value\": null, \"flash_clock_mhz\": null}"), std::string::npos) << slow.out;
}

// An oscillator for which no setting exists is a result, not a usage error, so the exit code is 1
// and not 2. Standard output stays empty with and without an export.
TEST(CliFind, NoSettingAtAllExitsOne) {
    const CliResult halden = RunCli(Find({"--family", "halden", "--osc", "1000", "--bus", "24"}));
    EXPECT_EQ(halden.exitCode, 1);
    EXPECT_EQ(halden.out, "");
    EXPECT_EQ(halden.err, "lokracalc-cli: find: Halden with a 1000 MHz oscillator reaches no bus frequency at all\n");

    const CliResult corvane = RunCli(Find({"--family", "corvane", "--osc", "1", "--bus", "24", "--export", "c"}));
    EXPECT_EQ(corvane.exitCode, 1);
    EXPECT_EQ(corvane.out, "");
    // Both oscillator notes come before the error, in this order. The additions work because
    // kRangeNoteLine is a std::string; two literals alone could not be joined with a plus.
    EXPECT_EQ(corvane.err,
              "note: 1MHz valid for Halden Internal Reference (PEI mode) only!  Use 4-16MHz crystal osc. in PEE mode.\n" +
                  kRangeNoteLine + "lokracalc-cli: find: Corvane with a 1 MHz oscillator reaches no bus frequency at all\n");
}

// One refused command line, with a piece of text that must appear in the message so that the
// refusal is known to be for the intended reason.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliFindUsage : public ::testing::TestWithParam<UsageCase> {};

// Besides exit code 2 and empty standard output, the message must open standard error.
TEST_P(CliFindUsage, ExitsTwoWithNothingOnStandardOutput) {
    const UsageCase& c = GetParam();
    const CliResult r = RunCli(Find(c.args));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // Position 0 makes this a prefix test. It also means that no oscillator note may come before a
    // usage error.
    EXPECT_EQ(r.err.rfind("lokracalc-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
}

// A complete and valid command line; the cases built on it differ only in what With appends.
const std::vector<std::string> kGood = {"--family", "corvane", "--osc", "16", "--bus", "24"};

// Copies kGood before appending, so cases do not affect each other and the fault lies in the added
// options.
std::vector<std::string> With(std::vector<std::string> extra) {
    std::vector<std::string> args = kGood;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFindUsage,
    ::testing::Values(UsageCase{"UnknownFamily", {"--family", "tessel", "--osc", "16", "--bus", "24"}, "--family"},
                      UsageCase{"MissingBus", {"--family", "corvane", "--osc", "16"}, "--bus"},
                      UsageCase{"MissingOsc", {"--family", "corvane", "--bus", "24"}, "--osc"},
                      UsageCase{"BusNotANumber", {"--family", "corvane", "--osc", "16", "--bus", "24MHz"}, "--bus"},
                      UsageCase{"BusZero", {"--family", "corvane", "--osc", "16", "--bus", "0"}, "--bus"},
                      UsageCase{"BusNegative", {"--family", "corvane", "--osc", "16", "--bus", "-24"}, "--bus"},
                      UsageCase{"BusBeyondFloat", {"--family", "corvane", "--osc", "16", "--bus", "1e39"}, "--bus"},
                      UsageCase{"OscNotFinite", {"--family", "corvane", "--osc", "inf", "--bus", "24"}, "--osc"},
                      UsageCase{"ToleranceNegative", With({"--tolerance-ppm", "-1"}), "--tolerance-ppm"},
                      UsageCase{"ToleranceNotANumber", With({"--tolerance-ppm", "ten"}), "--tolerance-ppm"},
                      UsageCase{"ToleranceEmpty", With({"--tolerance-ppm", ""}), "--tolerance-ppm"},
                      UsageCase{"UnknownPrefer", With({"--prefer", "fast"}), "--prefer"},
                      UsageCase{"UnknownFormat", With({"--format", "xml"}), "--format"},
                      UsageCase{"UnknownExport", With({"--export", "rust"}), "--export"},
                      UsageCase{"ExportWithFormat", With({"--export", "c", "--format", "csv"}),
                                "find: --format and --export cannot be given together"},
                      UsageCase{"PrefixWithoutExport", With({"--prefix", "CLK_"}), "--prefix"},
                      UsageCase{"PrefixEmpty", With({"--export", "c", "--prefix", ""}), "--prefix: the prefix is empty"},
                      UsageCase{"PrefixDigitFirst", With({"--export", "cmake", "--prefix", "1CLK_"}), "'1CLK_' cannot start"},
                      UsageCase{"PrefixDash", With({"--export", "make", "--prefix", "CLK-"}), "'CLK-' is not part of"},
                      UsageCase{"PrefixReserved", With({"--export", "c", "--prefix", "_CLK"}), "reserved"},
                      UsageCase{"PrefixDoubleUnderscore", With({"--export", "c", "--prefix", "__clk"}), "reserved"},
                      UsageCase{"PrefixUnderscoreAlone", With({"--export", "c", "--prefix", "_"}), "reserved"},
                      UsageCase{"PrefixTooLong", With({"--export", "c", "--prefix", std::string(44, 'A')}), "longer than 43"},
                      UsageCase{"PrefixBadEvenWhenStrictFails",
                                {"--family", "corvane", "--osc", "2.2", "--bus", "39.6", "--export", "c", "--strict",
                                 "--prefix", "A B"},
                                "'A B'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
