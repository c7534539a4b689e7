// Where a request stands, as every command that searches for a bus frequency
// says it: refused above the highest or below the lowest bus frequency that
// the oscillator reaches, in every form (nothing on standard output, exit 1),
// unless --allow-out-of-range; inside the range the nearest setting, with a
// note when it is not exactly the request; a batch row's result telling the
// three apart; crystals naming what no oscillator reaches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

const std::string kRangeNoteLine =
    "note: NOTE: Please keep the following frequency ranges:  LCP-Pierce: 4 - 16MHz FS-Pierce:  2 - 40MHz "
    "Ext. clock:  2 - 50MHz(Corvane), 40MHz(Tessel)\n";

const std::string kAbove48 = "48 MHz is above the highest bus frequency a 12 MHz Halden oscillator reaches, 32.00000 MHz";

// Each form a question can be answered in: find's three formats and four
// exports, and the report.
const std::vector<std::vector<std::string>> kForms = {
    {"find"},
    {"find", "--format", "csv"},
    {"find", "--format", "json"},
    {"find", "--export", "c"},
    {"find", "--export", "cmake"},
    {"find", "--export", "make"},
    {"find", "--export", "svg"},
    {"report"},
};

std::vector<std::string> Asked(std::vector<std::string> form, const std::vector<std::string>& question) {
    form.insert(form.begin() + 1, question.begin(), question.end());
    return form;
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> question;
    std::string reason;  // after "lokracalc-cli: COMMAND: "
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CliOutOfRange : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CliOutOfRange, RefusedInEveryFormWithNothingWritten) {
    const RefusedCase& c = GetParam();
    for (const std::vector<std::string>& form : kForms) {
        const CliResult r = RunCli(Asked(form, c.question));
        SCOPED_TRACE(form.size() > 1 ? form[0] + " " + form[2] : form[0]);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "lokracalc-cli: " + form[0] + ": " + c.reason + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOutOfRange,
    ::testing::Values(RefusedCase{"Above", {"--family", "halden", "--osc", "12", "--bus", "48"}, kAbove48},
                      RefusedCase{"Below",
                                  {"--family", "halden", "--osc", "12", "--bus", "0.1"},
                                  "0.1 MHz is below the lowest bus frequency a 12 MHz Halden oscillator reaches, "
                                  "0.50000 MHz"},
                      // Constraints narrow the range; the reason says so.
                      RefusedCase{"AboveUnderConstraints",
                                  {"--family", "corvane", "--osc", "16", "--bus", "24.1", "--postdiv", "1", "--vco-max", "80"},
                                  "24.1 MHz is above the highest bus frequency a 16 MHz Corvane oscillator reaches under "
                                  "the constraints (POSTDIV 0x01; VCO 32 to 80 MHz), 20.00000 MHz"},
                      // A tolerance, however wide, does not let it through.
                      RefusedCase{"AboveWithAWideTolerance",
                                  {"--family", "halden", "--osc", "12", "--bus", "48", "--tolerance-ppm", "1e9"},
                                  kAbove48}),
    [](const auto& info) { return std::string(info.param.name); });

// --allow-out-of-range answers with the nearest setting and says what it is;
// a tolerance still applies on top.
TEST(CliOutOfRange, AllowedIsAnsweredAndSaysSo) {
    const std::vector<std::string> question = {"--family", "halden", "--osc", "12", "--bus", "48", "--allow-out-of-range"};
    for (const std::vector<std::string>& form : kForms) {
        const CliResult r = RunCli(Asked(form, question));
        SCOPED_TRACE(form.size() > 1 ? form[0] + " " + form[2] : form[0]);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "note: " + kAbove48 + "\n");
        EXPECT_NE(r.out.find("32"), std::string::npos);
    }
    const CliResult header = RunCli(Asked({"find", "--export", "c"}, question));
    EXPECT_NE(header.out.find(" * Reach:       " + kAbove48 + "; written as --allow-out-of-range asks\n"), std::string::npos)
        << header.out;
    EXPECT_NE(RunCli(Asked({"report"}, question)).out.find("Out of range: " + kAbove48), std::string::npos);

    std::vector<std::string> tight = Asked({"find", "--export", "c"}, question);
    tight.insert(tight.end(), {"--tolerance-ppm", "10"});
    const CliResult missed = RunCli(tight);
    EXPECT_EQ(missed.exitCode, 1);
    EXPECT_EQ(missed.out, "");
    EXPECT_NE(missed.err.find("more than the tolerance of 10 ppm"), std::string::npos) << missed.err;
}

// Inside the range: exact answers go without a word, even where the float
// reached is not the request's own (6.6 as 6.6000004); a nearest one gets its
// note in every form.
TEST(CliNearest, NoteInEveryFormOnlyWhenNotExact) {
    const std::vector<std::string> exact = {"--family", "corvane", "--osc", "2.2", "--bus", "6.6"};
    const std::vector<std::string> nearest = {"--family", "corvane", "--osc", "16", "--bus", "39.5"};
    const std::string note =
        "note: 39.5 MHz is not reached exactly: the nearest bus frequency is 39.46667 MHz, -843.869 ppm off\n";
    for (const std::vector<std::string>& form : kForms) {
        SCOPED_TRACE(form.size() > 1 ? form[0] + " " + form[2] : form[0]);
        const CliResult hit = RunCli(Asked(form, exact));
        EXPECT_EQ(hit.exitCode, 0);
        EXPECT_EQ(hit.err, kRangeNoteLine);
        EXPECT_NE(hit.out, "");
        const CliResult near = RunCli(Asked(form, nearest));
        EXPECT_EQ(near.exitCode, 0);
        EXPECT_EQ(near.err, note);
        EXPECT_NE(near.out.find("39.46667"), std::string::npos);
    }
}

// Runs find --input over `csv` with `extra` options.
CliResult FindBatch(const std::string& csv, std::vector<std::string> extra = {}) {
    lokra::test::TempDir dir;
    std::ofstream(dir.path() / "boards.csv", std::ios::binary) << csv;
    std::vector<std::string> args = {"find", "--input", "boards.csv", "--format", "csv"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args, dir.path());
}

// "board|result,detail" of each row (the detail quoted when it holds a comma).
std::vector<std::string> Outcomes(const std::string& out) {
    std::vector<std::string> rows;
    for (const std::string& line : Lines(out)) {
        const std::size_t detail = line.back() == '"' ? line.rfind(",\"") : line.rfind(',');
        const std::size_t result = line.rfind(',', detail - 1);
        rows.push_back(line.substr(0, line.find(',')) + "|" + line.substr(result + 1));
    }
    return rows;
}

const std::string kBoards =
    "board,family,osc,bus\n"
    "exact,corvane,16,40\n"
    "rounded,corvane,2.2,6.6\n"
    "nearest,corvane,16,39.5\n"
    "above,halden,12,48\n"
    "below,halden,12,0.1\n";

// found keeps meaning exactly what was asked; a nearest row is no failure,
// a row out of range is refused and fails the run.
TEST(CliNearest, BatchRowsTellExactNearestAndOutOfRangeApart) {
    const CliResult r = FindBatch(kBoards);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Outcomes(r.out),
              (std::vector<std::string>{
                  "board|result,detail", "exact|found,", "rounded|found,",
                  "nearest|nearest,\"39.5 MHz is not reached exactly: the nearest bus frequency is 39.46667 MHz, "
                  "-843.869 ppm off\"",
                  "above|out-of-range,\"" + kAbove48 + "\"",
                  "below|out-of-range,\"0.1 MHz is below the lowest bus frequency a 12 MHz Halden oscillator reaches, "
                  "0.50000 MHz\""}));
    // A refused row has no answer, as the single find prints none.
    EXPECT_NE(r.out.find("\nabove,halden,12,48" + std::string(16, ',') + "out-of-range,"), std::string::npos) << r.out;
    const std::string rangeNote = "note: line 3: " + kRangeNoteLine.substr(6);  // the 2.2 MHz oscillator's
    EXPECT_EQ(r.err, rangeNote +
                         "lokracalc-cli: find: 2 rows of 5 found no bus frequency, asked for one out of range, or missed the "
                         "tolerance (or --strict)\n"
                         "note: find: 1 row of 5 got the nearest setting, not the bus frequency asked for (result nearest or "
                         "out-of-range)\n");

    const CliResult allowed = FindBatch(kBoards, {"--allow-out-of-range"});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_NE(allowed.out.find("\nabove,halden,12,48,48,32.00000,"), std::string::npos) << allowed.out;
    const std::vector<std::string> answered = Outcomes(allowed.out);
    ASSERT_EQ(answered.size(), 6u);
    EXPECT_EQ(answered[4], "above|out-of-range,\"" + kAbove48 + "\"");
    EXPECT_EQ(allowed.err,
              rangeNote +
                  "note: find: 3 rows of 5 got the nearest setting, not the bus frequency asked for (result nearest or "
                  "out-of-range)\n");
}

TEST(CliCrystalsReach, WantedFrequenciesNoOscillatorReaches) {
    const std::vector<std::string> wanted = {"crystals", "--family", "halden", "--bus", "25",       "--bus", "40",
                                             "--bus",    "50",       "--top",  "2",     "--format", "csv"};
    const std::string header =
        "rank,osc,worst_ppm,sum_ppm,bus_25,ppm_25,bus_40,ppm_40,bus_50,ppm_50,one_mhz_note,range_note\n";
    const std::string lines =
        "40 MHz is above the highest bus frequency any of the 104 oscillators reaches, 32.00000 MHz\n"
        "50 MHz is above the highest bus frequency any of the 104 oscillators reaches, 32.00000 MHz\n";
    auto prefixed = [&](const std::string& lead) {
        std::string out;
        for (const std::string& line : Lines(lines)) out += lead + line + "\n";
        return out;
    };

    const CliResult refused = RunCli(wanted);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, header);
    EXPECT_EQ(refused.err, prefixed("lokracalc-cli: crystals: "));

    std::vector<std::string> allowed = wanted;
    allowed.push_back("--allow-out-of-range");
    const CliResult ranked = RunCli(allowed);
    EXPECT_EQ(ranked.exitCode, 0);
    EXPECT_EQ(Lines(ranked.out).size(), 3u);
    EXPECT_EQ(ranked.err, prefixed("note: "));

    // A tolerance decides on its own: here none is near enough.
    std::vector<std::string> tolerant = wanted;
    tolerant.insert(tolerant.end(), {"--tolerance-ppm", "1000"});
    const CliResult none = RunCli(tolerant);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, header);
    EXPECT_EQ(none.err.rfind(prefixed("note: ") + "lokracalc-cli: crystals: none of the 104 oscillators reaches every", 0), 0u)
        << none.err;

    // Every wanted frequency reached by some oscillator: not a word.
    const CliResult reached = RunCli({"crystals", "--family", "halden", "--bus", "25", "--bus", "32", "--top", "1"});
    EXPECT_EQ(reached.exitCode, 0);
    EXPECT_EQ(reached.err, "");
}

}  // namespace
