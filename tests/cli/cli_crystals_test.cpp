// lokracalc-cli crystals as a script meets it, and its rows against `find`
// run for the same oscillator and bus frequency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

// head is taken by value, so the caller's vector stays as it was and a braced list can be passed
// directly. The subcommand belongs in head, since tail goes after it.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Pins the whole table, with column names made from the wanted frequencies. worst_ppm is the
// largest miss without its sign and sum_ppm the total. The worst miss ranks first: 4.0000 has the
// smaller sum, 9.956 against 10.948, but comes fourth because its worst, 9.956, is above 9.041.
// The sum is formed before rounding, as the printed misses 0.954 + 0.954 + 9.041 would give
// 10.949.
TEST(CliCrystals, TableForThreeWantedFrequencies) {
    const CliResult r =
        RunCli({"crystals", "--family", "corvane", "--bus", "24", "--bus", "40", "--bus", "33.333", "--top", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Three crystals miss by the same: the lower oscillator first.
    EXPECT_EQ(r.out,
              "rank      osc  worst_ppm  sum_ppm    bus_24  ppm_24    bus_40  ppm_40  bus_33.333  ppm_33.333  "
              "one_mhz_note  range_note\n"
              "   1  33.3333      9.041   10.948  23.99998  -0.954  39.99996  -0.954    33.33330       9.041         "
              "false        true\n"
              "   2  36.3636      9.041   10.948  23.99998  -0.954  39.99996  -0.954    33.33330       9.041         "
              "false        true\n"
              "   3  46.1538      9.041   10.948  23.99998  -0.954  39.99996  -0.954    33.33330       9.041         "
              "false        true\n"
              "   4   4.0000      9.956    9.956  24.00000   0.000  40.00000   0.000    33.33333       9.956         "
              "false       false\n");
}

// args goes to both commands and so may hold just options that both know. list is kept apart
// because it goes to crystals alone.
struct AgreeCase {
    const char* name;
    std::vector<std::string> args;  // family, constraints, preference: for find too
    const char* list;
    std::vector<std::string> wanted;
};

void PrintTo(const AgreeCase& c, std::ostream* os) { *os << c.name; }

class CliCrystalsAgree : public ::testing::TestWithParam<AgreeCase> {};

// Every cell of the first rows is what `find` says for that entry, with the
// same constraints and preference; the rows stand in the ranking's order.
TEST_P(CliCrystalsAgree, RowsAreWhatFindSaysForEachEntry) {
    const AgreeCase& c = GetParam();
    std::vector<std::string> args = With({"crystals", "--format", "csv", "--top", "4", "--list", c.list}, c.args);
    // The order matters: the loop below expects the pairs of columns in the order of wanted.
    for (const std::string& w : c.wanted) args.insert(args.end(), {"--bus", w});
    const CliResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // The header and the four rows asked for with --top 4. With fewer, the comparison would cover
    // less than it claims.
    ASSERT_EQ(lines.size(), 5u) << r.out;

    // No miss is below 0, so -1 lets the first row pass the order check without a special case.
    double lastWorst = -1, lastSum = -1;
    for (std::size_t row = 1; row < lines.size(); ++row) {
        // Columns: 0 is the rank, 1 the oscillator, 2 the worst miss, 3 the sum. Then come two for
        // each wanted frequency, achieved and ppm, so the second frequency (w = 1) stands in 6 and
        // 7.
        const auto cells = Cells(lines[row]);
        EXPECT_EQ(cells[0], std::to_string(row));
        double worst = 0, sum = 0;
        for (std::size_t w = 0; w < c.wanted.size(); ++w) {
            // The oscillator is passed on just as crystals printed it, so that text must also be a
            // value find accepts and takes for the same entry.
            const CliResult f = RunCli(With({"find", "--osc", cells[1], "--bus", c.wanted[w], "--format", "csv"}, c.args));
            ASSERT_EQ(f.exitCode, 0) << f.err;
            const auto found = Cells(Lines(f.out).at(1));
            // Compared as text, which holds both commands to the same number of decimals as well
            // as the same value.
            EXPECT_EQ(cells[4 + 2 * w], found[1]) << cells[1] << " at " << c.wanted[w];  // achieved
            EXPECT_EQ(cells[5 + 2 * w], found[3]) << cells[1] << " at " << c.wanted[w];  // error_ppm
            // find reports a signed error, while the ranking goes by size: -0.954 counts as 0.954.
            const double miss = std::fabs(std::strtod(found[3].c_str(), nullptr));
            worst = std::max(worst, miss);
            sum += miss;
        }
        // The worst miss is one of the printed values, not a sum of them, so it has to match but
        // for the parsing.
        EXPECT_NEAR(std::strtod(cells[2].c_str(), nullptr), worst, 1e-9);
        // Every printed number may be off by 0.0005 from rounding. Three misses and the sum itself
        // make four of them, hence 0.002; a case with more wanted frequencies would need more
        // room.
        EXPECT_NEAR(std::strtod(cells[3].c_str(), nullptr), sum, 2e-3);
        // Rows go up by worst miss, and on equal worst by sum. The sum gets the same allowance as
        // above, because it is rebuilt from rounded values.
        EXPECT_TRUE(worst > lastWorst || (worst == lastWorst && sum >= lastSum - 2e-3)) << lines[row];
        lastWorst = worst;
        lastSum = sum;
    }
}

// The cases vary list, family, constraints and preference. With a single wanted frequency, as in
// the second, worst and sum are the same number.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliCrystalsAgree,
    ::testing::Values(
        AgreeCase{"Corvane_both", {"--family", "corvane"}, "both", {"24.1", "40", "48.5"}},
        AgreeCase{"Halden_integer_postdiv0", {"--family", "halden", "--postdiv", "0"}, "integer", {"24.3"}},
        AgreeCase{"Corvane_catalogue_vco_low_vco",
                  {"--family", "corvane", "--vco-max", "60", "--prefer", "low-vco"},
                  "catalogue",
                  {"25", "12.5"}},
        AgreeCase{"Halden_synr3_refdv0x01", {"--family", "halden", "--synr", "3", "--refdv", "0x01"}, "both", {"7", "9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In JSON each row carries, per wanted frequency, the object `find --format
// json` prints for that entry: the setting --prefer chose included.
TEST(CliCrystals, JsonBusesAreFindsObjects) {
    for (const char* prefer : {"window", "high-vco"}) {
        const CliResult r = RunCli({"crystals", "--family", "corvane", "--bus", "1.125", "--top", "1", "--list", "integer",
                                    "--prefer", prefer, "--format", "json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const CliResult f =
            RunCli({"find", "--family", "corvane", "--osc", "4", "--bus", "1.125", "--prefer", prefer, "--format", "json"});
        ASSERT_EQ(f.exitCode, 0);
        std::string object = f.out;
        object.pop_back();  // its line feed
        EXPECT_EQ(r.out,
                  "[\n {\"rank\": 1, \"osc\": \"4.0000\", \"worst_ppm\": 0.000, \"sum_ppm\": 0.000, "
                  "\"bus_1.125\": \"1.12500\", \"ppm_1.125\": 0.000, \"one_mhz_note\": false, "
                  "\"range_note\": false, \"osc_mhz\": 4, \"buses\": [" +
                      object + "]}\n]\n");
    }
}

// err is the beginning of stderr and not the whole, so usage cases can leave out what follows the
// reason. An empty err matches any stderr.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // nullptr: not checked
    const char* err;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class CliCrystalsExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CliCrystalsExit, CodeAndReason) {
    const ExitCase& c = GetParam();
    // An empty directory for the run keeps a user's own oscillator file out of it. Extra entries
    // would change the counts in the messages, 368 for Corvane and 104 for Halden. It has to live
    // until RunCli returns.
    const lokra::test::TempDir noUserFile;
    const CliResult r = RunCli(With({"crystals"}, c.args), noUserFile.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (c.out) {
        EXPECT_EQ(r.out, c.out);
    }
    // If stderr is shorter than err, substr returns what there is and the comparison fails as it
    // should.
    EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCrystalsExit,
    ::testing::Values(
        ExitCase{"ToleranceMissedByAll",
                 {"--family", "corvane", "--bus", "24", "--bus", "40", "--bus", "33.333", "--tolerance-ppm", "9", "--format",
                  "csv"},
                 1,
                 "rank,osc,worst_ppm,sum_ppm,bus_24,ppm_24,bus_40,ppm_40,bus_33.333,ppm_33.333,one_mhz_note,"
                 "range_note\n",
                 "lokracalc-cli: crystals: none of the 368 oscillators reaches every wanted bus frequency within 9 "
                 "ppm; the nearest, 33.3333, misses by up to 9.041 ppm\n"},
        ExitCase{"ToleranceKeepsOnlyThoseWithin",
                 {"--family", "corvane", "--bus", "24", "--bus", "40", "--bus", "33.333", "--tolerance-ppm", "9.041",
                  "--format", "csv", "--top", "50"},
                 0,
                 "rank,osc,worst_ppm,sum_ppm,bus_24,ppm_24,bus_40,ppm_40,bus_33.333,ppm_33.333,one_mhz_note,"
                 "range_note\n"
                 "1,33.3333,9.041,10.948,23.99998,-0.954,39.99996,-0.954,33.33330,9.041,false,true\n"
                 "2,36.3636,9.041,10.948,23.99998,-0.954,39.99996,-0.954,33.33330,9.041,false,true\n"
                 "3,46.1538,9.041,10.948,23.99998,-0.954,39.99996,-0.954,33.33330,9.041,false,true\n",
                 ""},
        ExitCase{"NoSettingLeftAnywhere",
                 {"--family", "halden", "--bus", "24", "--synr", "63", "--format", "csv"},
                 1,
                 "rank,osc,worst_ppm,sum_ppm,bus_24,ppm_24,one_mhz_note,range_note,constraints\n",
                 "lokracalc-cli: crystals: none of the 104 oscillators has a setting left under the constraints "
                 "(SYNR 0x3F)\n"},
        // The tolerance leaves none of those the constraints left: both said.
        ExitCase{"ToleranceMissedByAllThatHaveASetting",
                 {"--family", "halden", "--bus", "24.5", "--synr", "31", "--tolerance-ppm", "0", "--format", "csv"},
                 1,
                 "rank,osc,worst_ppm,sum_ppm,bus_24.5,ppm_24.5,one_mhz_note,range_note,constraints\n",
                 "lokracalc-cli: crystals: none of the 14 oscillators reaches every wanted bus frequency within 0 ppm; "
                 "the nearest, 4.0000, misses by up to 306122.449 ppm\n"
                 "lokracalc-cli: crystals: 90 of the 104 oscillators have no setting left under the constraints "
                 "(SYNR 0x1F) and are not ranked\n"},
        ExitCase{"SomeWithoutSetting",
                 {"--family", "halden", "--bus", "24", "--synr", "3", "--top", "1", "--format", "csv"},
                 0,
                 "rank,osc,worst_ppm,sum_ppm,bus_24,ppm_24,one_mhz_note,range_note,constraints\n"
                 "1,6.0000,0.000,0.000,24.00000,0.000,false,false,SYNR 0x03\n",
                 "lokracalc-cli: crystals: 1 of the 104 oscillators has no setting left under the constraints "
                 "(SYNR 0x03) and is not ranked\n"},
        ExitCase{"BusTwice",
                 {"--family", "corvane", "--bus", "24", "--bus", "24.0"},
                 2,
                 "",
                 "lokracalc-cli: --bus: 24 MHz is given twice\n"},
        ExitCase{"NoBus", {"--family", "corvane"}, 2, "", "lokracalc-cli: crystals: --bus MHZ is required\n"},
        ExitCase{"TopZero",
                 {"--family", "corvane", "--bus", "24", "--top", "0"},
                 2,
                 "",
                 "lokracalc-cli: --top: '0' is not a number of rows (a whole number, 1 or more)\n"},
        ExitCase{"TopNotANumber",
                 {"--family", "corvane", "--bus", "24", "--top", "ten"},
                 2,
                 "",
                 "lokracalc-cli: --top: 'ten' is not a number of rows (a whole number, 1 or more)\n"},
        ExitCase{"UnknownList", {"--family", "corvane", "--bus", "24", "--list", "all"}, 2, "", "lokracalc-cli: "},
        // The user's own candidates in place of the lists: not with them.
        ExitCase{"CandidatesWithList",
                 {"--family", "corvane", "--bus", "24", "--candidates", "8", "--list", "integer"},
                 2,
                 "",
                 "lokracalc-cli: --candidates and --list cannot be given together\n"},
        ExitCase{"CandidatesFileWithUserFile",
                 {"--family", "corvane", "--bus", "24", "--candidates-file", "-", "--user-file", "myosc.cfg"},
                 2,
                 "",
                 "lokracalc-cli: --candidates-file and --user-file cannot be given together\n"},
        ExitCase{"CandidatesFileWithoutAny",
                 {"--family", "corvane", "--bus", "24", "--candidates-file", "-"},
                 2,
                 "",
                 "lokracalc-cli: --candidates-file: the file gives no oscillator frequency, and no --candidates is "
                 "given\n"},
        ExitCase{"BothFromStandardInput",
                 {"--family", "corvane", "--input", "-", "--candidates-file", "-"},
                 2,
                 "",
                 "lokracalc-cli: --input and --candidates-file cannot both read standard input\n"},
        // A Corvane at 1 MHz reaches nothing: said as such, not as a
        // constraint that is not there.
        ExitCase{"CandidateReachingNothing",
                 {"--family", "corvane", "--bus", "24", "--candidates", "1,8", "--format", "csv"},
                 0,
                 "rank,osc,worst_ppm,sum_ppm,bus_24,ppm_24,one_mhz_note,range_note\n"
                 "1,8,0.000,0.000,24.00000,0.000,false,false\n",
                 "lokracalc-cli: crystals: 1 of the 2 oscillators reaches no bus frequency at all and is not ranked\n"},
        ExitCase{"NoCandidateReachesAny",
                 {"--family", "corvane", "--bus", "24", "--candidates", "1", "--format", "csv"},
                 1,
                 "rank,osc,worst_ppm,sum_ppm,bus_24,ppm_24,one_mhz_note,range_note\n",
                 "lokracalc-cli: crystals: none of the 1 oscillator reaches any bus frequency\n"},
        ExitCase{"WideningTheVcoWindow",
                 {"--family", "halden", "--bus", "24", "--vco-max", "80"},
                 2,
                 "",
                 "lokracalc-cli: --vco-max: 80 MHz would widen Halden's VCO window of 32 to 64 MHz; --vco-min and "
                 "--vco-max can only narrow it\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's own stock: each row holds the figures of the list entry of the
// same frequency, in the same order; a file of it (a header, a comment, a
// blank line, CRLF) ranks as the same values on the command line.
TEST(CliCrystalsCandidates, RankedAsTheListEntriesOfTheSameFrequencies) {
    lokra::test::TempDir dir;
    const std::vector<std::string> wanted = {"--family", "corvane", "--bus",  "25",       "--bus",
                                             "40",       "--bus",   "33.333", "--format", "csv"};
    const CliResult own = RunCli(With(With({"crystals"}, wanted), {"--candidates", "8,20", "--candidates", "12,16"}));
    ASSERT_EQ(own.exitCode, 0) << own.err;
    const CliResult lists = RunCli(With(With({"crystals"}, wanted), {"--list", "integer", "--top", "100"}), dir.path());
    ASSERT_EQ(lists.exitCode, 0) << lists.err;
    std::vector<std::vector<std::string>> expected;
    for (const std::string& line : Lines(lists.out)) {
        std::vector<std::string> cells = Cells(line);
        for (const char* osc : {"8.0000", "12.0000", "16.0000", "20.0000"})
            if (cells[1] == osc) expected.push_back(cells);
    }
    const std::vector<std::string> rows = Lines(own.out);
    ASSERT_EQ(rows.size(), 5u) << own.out;
    EXPECT_EQ(rows[0], Lines(lists.out)[0]);
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t r = 0; r < 4; ++r) {
        std::vector<std::string> cells = Cells(rows[r + 1]);
        EXPECT_EQ(cells[0], std::to_string(r + 1));
        EXPECT_EQ(cells[1] + ".0000", expected[r][1]);
        cells.erase(cells.begin(), cells.begin() + 2);
        EXPECT_EQ(cells, std::vector<std::string>(expected[r].begin() + 2, expected[r].end())) << rows[r + 1];
    }

    lokra::test::WriteText(dir / "stock.txt", "osc\r\n# the drawer by the door\r\n8\r\n\r\n20\r\n12\r\n");
    const CliResult file = RunCli(With(With({"crystals"}, wanted), {"--candidates-file", "stock.txt", "--candidates", "16"}),
                                  dir.path());
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, own.out);
}

// A candidate is read as --osc reads an oscillator, so what find refuses
// for --osc, crystals refuses for --candidates and the file's lines, with the
// same reason.
TEST(CliCrystalsCandidates, RefusedAsOscRefusesThem) {
    lokra::test::TempDir dir;
    for (const std::string text : {"abc", "0", "-8", "1e999", "nan", "8 MHz", "1,5e"}) {
        const CliResult osc = RunCli({"find", "--family", "halden", "--bus", "24", "--osc", text});
        ASSERT_EQ(osc.exitCode, 2) << text;
        const std::string reason = Lines(osc.err).at(0).substr(std::string("lokracalc-cli: --osc: ").size());

        const CliResult listed = RunCli({"crystals", "--family", "halden", "--bus", "24", "--candidates", "8," + text});
        EXPECT_EQ(listed.exitCode, 2) << text;
        if (text.find(',') == std::string::npos) {
            EXPECT_EQ(Lines(listed.err).at(0), "lokracalc-cli: --candidates: " + reason) << text;
        }
        lokra::test::WriteText(dir / "stock.txt", "8\n\"" + text + "\"\n");
        const CliResult filed = RunCli({"crystals", "--family", "halden", "--bus", "24", "--candidates-file", "stock.txt"},
                                       dir.path());
        EXPECT_EQ(filed.exitCode, 2) << text;
        EXPECT_EQ(Lines(filed.err).at(0), "lokracalc-cli: --candidates-file 'stock.txt' line 2: " + reason) << text;
    }
}

// The user's frequencies join the catalogue list; a text both lists offer
// is one row.
TEST(CliCrystals, UserValuesJoinAndEachEntryStandsOnce) {
    // Declared outside the lambda because both runs below read the file from this directory.
    lokra::test::TempDir dir;
    {
        // The inner block closes the stream, and so writes the data out, before the CLI is
        // started. Binary mode keeps the bytes from being changed as line ends on Windows.
        std::ofstream file(dir / "myosc.cfg", std::ios::binary);
        // The file is bare floats, one after the other in the machine's byte order, with no header
        // or count.
        for (const float mhz : {2.5f, 12.0f}) file.write(reinterpret_cast<const char*>(&mhz), sizeof mhz);
    }
    // --top 1000 is more than either list holds, so no row is cut off and the sizes can be
    // compared.
    auto rows = [&](const char* list) {
        const CliResult r = RunCli(
            {"crystals", "--family", "corvane", "--bus", "40", "--list", list, "--top", "1000", "--format", "csv"},
            dir.path());
        // EXPECT, because an ASSERT cannot be used in a lambda that returns a value.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> osc;
        for (const std::string& line : Lines(r.out)) osc.push_back(Cells(line).at(1));
        osc.erase(osc.begin());  // the header
        return osc;
    };
    // The sum below comes to 369, one more than the 368 oscillators counted without a user file:
    // 2.5 is new, while 12 was there already.
    const auto both = rows("both");
    // 49 whole MHz, 362 table slots, 2 of the user's; 42 table values are
    // whole MHz, "29.8210" stands twice in the table, 12 is the user's too.
    EXPECT_EQ(both.size(), 49u + 362u + 2u - 42u - 1u - 1u);
    // Counted by the printed text, since that is what makes two entries one row: the user's 12 and
    // the whole number 12 both print as 12.0000.
    EXPECT_EQ(std::count(both.begin(), both.end(), "2.5000"), 1);
    EXPECT_EQ(std::count(both.begin(), both.end(), "12.0000"), 1);
    EXPECT_EQ(std::count(both.begin(), both.end(), "29.8210"), 1);
    // The integer list takes in neither the table nor the user's file, so it stays at the 49 whole
    // values and 2.5000 is absent.
    const auto integer = rows("integer");
    EXPECT_EQ(integer.size(), 49u);
    EXPECT_EQ(std::count(integer.begin(), integer.end(), "2.5000"), 0);
}

}  // namespace
