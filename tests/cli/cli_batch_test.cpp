// find --input, decode --input and crystals --input as a script meets them:
// the rows, the messages with their lines, the exit codes, standard input,
// and an output that cannot be written. (Row-for-row equality with single
// runs over thousands of rows: tests/cli/lib/batch_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

// Runs lokracalc-cli with `args`, "FILE" among them standing for a file
// holding `input`, or with `input` on its standard input where "-" is given.
CliResult RunBatch(std::vector<std::string> args, const std::string& input, StdoutTo to = StdoutTo::Captured) {
    // The folder object is declared first, so it lives until the child has been run and its result
    // returned. A path inside it means nothing after this function ends, so callers compare only
    // the text and exit code they get back.
    lokra::test::TempDir dir;
    const std::filesystem::path file = dir.path() / "questions.csv";
    // The unnamed stream closes at the end of this statement, so every byte is in the file before
    // the child starts. Binary mode keeps the line ends and odd bytes of `input` as given, which
    // the CRLF and Latin-1 cases rely on. The file is written even when the input also goes
    // through "-".
    std::ofstream(file, std::ios::binary) << input;
    bool stdinUsed = false;
    for (std::string& a : args) {
        // The bare name, not the full path, goes on the command line. The messages echo it as
        // given, so expected texts can say 'questions.csv' whatever the temporary folder is
        // called.
        if (a == "FILE") a = "questions.csv";  // in the working directory
        stdinUsed = stdinUsed || a == "-";
    }
    // RunCli takes the arguments without the program's path. The branch below starts the process
    // itself, because it has to feed its input, and so must put CliPath() in front.
    if (!stdinUsed) return RunCli(args, dir.path(), to);
    args.insert(args.begin(), CliPath());
    lokra::test::ChildProcess child(args, dir.path(), to);
    // An EXPECT rather than an ASSERT: the function returns a value, and a fatal assertion
    // compiles only in functions returning void. After a failed write the child is still waited
    // for, so its messages and exit code reach the caller.
    EXPECT_TRUE(child.WriteInput(input));
    return child.Finish(std::chrono::seconds(30));
}

TEST(CliBatch, FindRowsInCsv) {
    const CliResult r = RunBatch({"find", "--input", "FILE", "--format", "csv"},
                                 "board,family,osc,bus,tolerance_ppm\n"
                                 "A,corvane,16,40,\n"
                                 "\"B, rev 2\",corvane,16,24.1,10\n"
                                 "C,halden,0.16,5,\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "board,family,osc,bus,tolerance_ppm,requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus,"
              "synr,refdv,postdiv,vco,refclk,lock_time,fdiv,fdiv_warning,result,detail\n"
              "A,corvane,16,40,,40,40.00000,40,0.000,window,,8,0x44,0x81,0x00,80.00,8.00,182.00,0x0F,,found,\n"
              "\"B, rev 2\",corvane,16,24.1,10,24.1,24.00000,24,-4149.393,window,,24,0xC2,0xC0,0x01,96.00,16.00,166.00,"
              "0x0F,,missed,\"the nearest bus frequency, 24.00000 MHz (exactly 24), misses the requested 24.1 MHz by "
              "-4149.393 ppm, more than the tolerance of 10 ppm\"\n"
              "C,halden,0.16,5,,,,,,,,,,,,,,,,,none,Halden with a 0.16 MHz oscillator reaches no bus frequency at all\n");
    EXPECT_EQ(r.err,
              "lokracalc-cli: find: 2 rows of 3 found no bus frequency, asked for one out of range, or missed the "
              "tolerance (or --strict)\n");
}

TEST(CliBatch, DecodeRowsInATable) {
    const CliResult r = RunBatch({"decode", "--input", "FILE"},
                                 "family,osc,synr,refdv,postdiv,fdiv\n"
                                 "corvane,16,0x44,0x81,0,\n"
                                 "corvane,16,0x44,0x81,0,0x0D\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "family   osc  synr  refdv  postdiv  fdiv  synr_hex  refdv_hex  postdiv_hex       bus    vco  refclk  "
              "lock_time  fdiv_used  flash_clock  failed       result  detail\n"
              "corvane  16   0x44  0x81   0              0x44      0x81       0x00         40.00000  80.00    8.00     "
              "182.00  0x0F              1.00               pass\n"
              "corvane  16   0x44  0x81   0        0x0D  0x44      0x81       0x00         40.00000  80.00    8.00     "
              "182.00  0x0D              1.14  flash_clock  fail    flash_clock: 1.14 MHz with FDIV 0x0D outside 0.8 to "
              "1.05 MHz (the engine chooses 0x0F)\n");
}

// A register cell without 0x is decimal, as --synr reads it: the row shows
// the byte as read beside the cell, so that "58" meant as 0x58 is seen as
// 0x3A, not only as checks that fail for no visible reason.
TEST(CliBatch, DecodeShowsTheBytesAsRead) {
    const CliResult r = RunBatch({"decode", "--input", "FILE", "--format", "csv"},
                                 "board,family,osc,synr,refdv,postdiv\nB7,halden,8,58,07,0\nB8,halden,8,0x58,0x07,0x0\n");
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // The register cells as given, then the bytes as read.
    auto registers = [&](std::size_t line) {
        const std::vector<std::string> cells = Cells(lines[line]);
        return std::vector<std::string>(cells.begin() + 3, cells.begin() + 9);
    };
    EXPECT_EQ(registers(0), (std::vector<std::string>{"synr", "refdv", "postdiv", "synr_hex", "refdv_hex", "postdiv_hex"}));
    EXPECT_EQ(registers(1), (std::vector<std::string>{"58", "07", "0", "0x3A", "0x07", "0x00"}));
    EXPECT_EQ(registers(2), (std::vector<std::string>{"0x58", "0x07", "0x0", "0x58", "0x07", "0x00"}));
}

struct BatchCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    std::vector<std::string> args;
    // The bytes of questions.csv, or of standard input when `args` holds "-". NoSuchFile leaves it
    // empty and names another file instead.
    std::string input;
    int exitCode;
    std::vector<std::string> err;  // parts of standard error, in order
    std::string out;               // standard output, whole; "*" for any
    // GoogleTest finds this by argument-dependent lookup and prints the short name for a failing
    // case, instead of a dump of the object's bytes.
    friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }
};

class CliBatchCase : public ::testing::TestWithParam<BatchCase> {};

// An empty `err` list checks nothing on standard error, whereas an empty `out` demands that
// nothing was printed. Only "*" leaves the output open, so a refused file or option pair uses ""
// to prove that no header slipped out first.
TEST_P(CliBatchCase, OutputMessagesAndExit) {
    const BatchCase& c = GetParam();
    const CliResult r = RunBatch(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::size_t at = 0;
    for (const std::string& part : c.err) {
        const std::size_t found = r.err.find(part, at);
        EXPECT_NE(found, std::string::npos) << "'" << part << "' in:\n" << r.err;
        if (found != std::string::npos) at = found + part.size();
    }
    if (c.out != "*") {
        EXPECT_EQ(r.out, c.out);
    }
}

const std::string kFindCsv = "find,--input,FILE,--format,csv";
// Splits `joined` at its commas and appends `more` as it stands. Args(kFindCsv, {"--vco-max",
// "100"}) gives seven arguments: the five of kFindCsv, then the option and its value.
std::vector<std::string> Args(const std::string& joined, std::vector<std::string> more = {}) {
    std::vector<std::string> args = Cells(joined);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}
// Fits only an input whose header is exactly family,osc,bus, since the output repeats the input's
// header as written. A case with other columns or another spelling writes out its own line.
const std::string kFindHeaderOut =
    "family,osc,bus,requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus,synr,refdv,postdiv,vco,refclk,"
    "lock_time,fdiv,fdiv_warning,result,detail\n";
// The answer's cells from `requested` on; a case puts its own input cells and a comma in front.
// The empty cells are `tie`, `fdiv_warning` and, at the very end, `detail`.
const std::string kCorvane16Bus40 = "40,40.00000,40,0.000,window,,8,0x44,0x81,0x00,80.00,8.00,182.00,0x0F,,found,\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBatchCase,
    ::testing::Values(
        // What editors and spreadsheets write reads as the plain file does.
        BatchCase{"BomCrlfCommentsBlankLinesNoLastLineEnd",
                  Args(kFindCsv),
                  "\xEF\xBB\xBF# boards of rev 3\r\n# A\r\nfamily,osc,bus\r\n\r\ncorvane, 16 ,\"40\"",
                  0,
                  {"find: 'questions.csv': skipped 2 comment lines and 1 blank line\n"},
                  kFindHeaderOut + "corvane,16,40," + kCorvane16Bus40},
        // Old Mac line ends, as "CSV (Macintosh)" writes them.
        BatchCase{"CrOnlyLineEnds",
                  Args(kFindCsv),
                  "family,osc,bus\rcorvane,16,40\r\"corvane\",\"16\",\"40\"\r",
                  0,
                  {},
                  kFindHeaderOut + "corvane,16,40," + kCorvane16Bus40 + "corvane,16,40," + kCorvane16Bus40},
        // After the header a line starting with '#' is a row: a board named
        // "#12" is answered, and a comment there is an unreadable row that
        // says why, never a row dropped without a word.
        BatchCase{"HashAfterTheHeaderIsARow",
                  Args(kFindCsv),
                  "# boards\nboard,family,osc,bus\n#12,corvane,16,40\n# not a comment here\n# rev 2, see notes, -, -\n",
                  2,
                  {"find: 'questions.csv' line 4: 1 cell where the header has 4 (after the header a line starting with # "
                   "is a row, not a comment)\n",
                   "find: 'questions.csv' line 5: family: unknown family 'see notes' (expected corvane or halden) (after "
                   "the header a line starting with # is a row, not a comment)\n",
                   "find: 'questions.csv': skipped 1 comment line\n", "find: 2 rows of 3 could not be read\n"},
                  "board," + kFindHeaderOut + "\"#12\",corvane,16,40," + kCorvane16Bus40 +
                      "\"# not a comment here\",,,,,,,,,,,,,,,,,,,error,\"1 cell where the header has 4 (after the header a "
                      "line starting with # is a row, not a comment)\"\n"
                      "\"# rev 2\",see notes,-,-,,,,,,,,,,,,,,,,error,\"family: unknown family 'see notes' (expected corvane "
                      "or halden) (after the header a line starting with # is a row, not a comment)\"\n"},
        // A spreadsheet's CSV where the decimal separator is a comma: cells
        // separated by ';', numbers with decimal commas (a point there may
        // group thousands, so it is refused, not guessed).
        BatchCase{"SemicolonsAndDecimalCommas",
                  Args(kFindCsv),
                  "family;osc;bus\r\ncorvane;16;40,0\r\ncorvane;16;1.000\r\n",
                  2,
                  {"line 3: bus: '1.000' is not a valid floating point value (in a file separated by ';' the decimal "
                   "separator is ',')\n"},
                  kFindHeaderOut + "corvane,16,\"40,0\"," + kCorvane16Bus40 +
                      "corvane,16,1.000,,,,,,,,,,,,,,,,error,\"bus: '1.000' is not a valid floating point value (in a file "
                      "separated by ';' the decimal separator is ',')\"\n"},
        // --family for a file without a family column, or a row with an
        // empty family cell; a row's own family still holds.
        BatchCase{"FamilyOptionAsTheDefault",
                  Args(kFindCsv, {"--family", "corvane"}),
                  "osc,bus\n16,40\n",
                  0,
                  {},
                  "osc,bus,requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus,synr,refdv,postdiv,vco,"
                  "refclk,lock_time,fdiv,fdiv_warning,result,detail\n16,40," +
                      kCorvane16Bus40},
        BatchCase{"FamilyCellOverTheOption",
                  Args("find,--input,FILE,--format,csv,--family,halden"),
                  "family,osc,bus\ncorvane,16,40\n,8,25\n",
                  0,
                  {},
                  kFindHeaderOut + "corvane,16,40," + kCorvane16Bus40 +
                      ",8,25,25,25.00000,25,0.000,window,,1,0x58,0x07,0x00,50.00,1.00,406.00,0x18,,found,\n"},
        BatchCase{"FamilyNeitherColumnNorOption",
                  Args(kFindCsv),
                  "osc,bus\n16,40\n",
                  2,
                  {"line 1: the header lacks the column 'family' (expected family,osc,bus[,tolerance_ppm])"},
                  ""},
        BatchCase{"FamilyOptionBad",
                  Args(kFindCsv, {"--family", "tessel"}),
                  "osc,bus\n16,40\n",
                  2,
                  {"--family: unknown family 'tessel' (expected corvane or halden)"},
                  ""},
        BatchCase{"DecodeFamilyOption",
                  Args("decode,--input,FILE,--format,csv,--family,corvane"),
                  "osc,synr,refdv,postdiv\n16,0x44,0x81,0\n",
                  0,
                  {},
                  "*"},
        BatchCase{"ColumnsInAnyOrderAndCase",
                  Args(kFindCsv),
                  "BUS,Osc,Family\n40,16,CORVANE\n",
                  0,
                  {},
                  "BUS,Osc,Family,requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus,synr,refdv,"
                  "postdiv,vco,refclk,lock_time,fdiv,fdiv_warning,result,detail\n40,16,CORVANE," +
                      kCorvane16Bus40},
        BatchCase{"HeaderOnly", Args(kFindCsv), "family,osc,bus\n", 0, {}, kFindHeaderOut},
        BatchCase{"HeaderOnlyJson", Args("find,--input,FILE,--format,json"), "family,osc,bus\n", 0, {}, "[]\n"},
        BatchCase{"StandardInput",
                  Args("find,--input,-,--format,csv"),
                  "family,osc,bus\ncorvane,16,40\n",
                  0,
                  {},
                  kFindHeaderOut + "corvane,16,40," + kCorvane16Bus40},
        // Rows that cannot be read: each named with its line, the others
        // answered, exit 2.
        BatchCase{"UnreadableRows",
                  Args(kFindCsv),
                  "family,osc,bus\n"
                  "corvane,\"1,5\",40\n"
                  "\n"
                  "corvane,16,40,x\n"
                  "corvane,16,40\n"
                  "tessel,16,40\n"
                  "corvane,16,\"40\n",
                  2,
                  {"find: 'questions.csv' line 2: osc: '1,5' is not a valid floating point value (a file separated by "
                   "commas takes '.' as the decimal separator: 1.5; in one separated by ';' it is ',')\n",
                   "find: 'questions.csv' line 4: 4 cells where the header has 3\n",
                   "find: 'questions.csv' line 6: family: unknown family 'tessel' (expected corvane or halden)\n",
                   "find: 'questions.csv' line 7: the quote that opens cell 3 is not closed\n",
                   "find: 'questions.csv': skipped 1 blank line\n", "find: 4 rows of 5 could not be read\n"},
                  "*"},
        // A file that gives no questions: exit 2 before any output.
        BatchCase{"Empty",
                  Args(kFindCsv),
                  "",
                  2,
                  {"find: 'questions.csv' has no header line (expected family,osc,bus[,tolerance_ppm])"},
                  ""},
        BatchCase{
            "MissingColumn",
            Args(kFindCsv),
            "family,osc\ncorvane,16\n",
            2,
            {"find: 'questions.csv' line 1: the header lacks the column 'bus' (expected family,osc,bus[,tolerance_ppm])"},
            ""},
        BatchCase{"ColumnOfTheOutput",
                  Args(kFindCsv),
                  "family,osc,bus,vco\ncorvane,16,40,80\n",
                  2,
                  {"line 1: the header's column 'vco' has the name of a column of the output; rename it"},
                  ""},
        BatchCase{"NoSuchFile",
                  Args("find,--input,no-such.csv"),
                  "",
                  2,
                  {"find: --input: cannot open 'no-such.csv': No such file or directory"},
                  ""},
        // The options the file takes the place of.
        BatchCase{"WithOsc",
                  Args("find,--input,FILE,--osc,16,--family,corvane"),
                  "family,osc,bus\n",
                  2,
                  {"--input and --osc cannot be given together"},
                  ""},
        BatchCase{"WithBus",
                  Args("find,--input,FILE,--bus,40"),
                  "family,osc,bus\n",
                  2,
                  {"--input and --bus cannot be given together"},
                  ""},
        BatchCase{"WithExport",
                  Args("find,--input,FILE,--export,c"),
                  "family,osc,bus\n",
                  2,
                  {"--input and --export cannot be given together"},
                  ""},
        BatchCase{"DecodeWithFdiv",
                  Args("decode,--input,FILE,--fdiv,3"),
                  "family,osc,synr,refdv,postdiv\n",
                  2,
                  {"--input and --fdiv cannot be given together"},
                  ""},
        BatchCase{"DecodeAsPicture",
                  Args("decode,--input,FILE,--format,SVG"),
                  "family,osc,synr,refdv,postdiv\n",
                  2,
                  {"--input and --format svg cannot be given together"},
                  ""},
        // The run's options apply to every row; one a family refuses makes
        // that family's rows unreadable only.
        BatchCase{"ConstraintForOneFamily",
                  Args(kFindCsv, {"--vco-max", "100"}),
                  "family,osc,bus\nhalden,8,25\ncorvane,16,40\n",
                  2,
                  {"find: 'questions.csv' line 2: --vco-max: 100 MHz would widen Halden's VCO window of 32 to 64 MHz"},
                  "*"},
        BatchCase{"DecodeBadByte",
                  Args("decode,--input,FILE,--format,csv"),
                  "family,osc,synr,refdv,postdiv\ncorvane,16,0x144,0x81,0\n",
                  2,
                  {"decode: 'questions.csv' line 2: synr: '0x144' is not a register byte (0 to 255, or 0x00 to 0xFF)"},
                  "*"},
        // JSON holds only UTF-8: a Latin-1 cell makes its row unreadable
        // there (shown escaped), not in CSV, which carries the bytes through.
        BatchCase{
            "NotUtf8InJson",
            Args("find,--input,FILE,--format,json"),
            "board,family,osc,bus\nM\xfcller,corvane,16,40\n",
            2,
            {"line 2: the cell of column 'board' is no UTF-8 text, which JSON needs (save the file as UTF-8)"},
            "[\n {\"line\": 2, \"input\": {\"board\": \"M\\\\xFCller\", \"family\": \"corvane\", \"osc\": \"16\", \"bus\": "
            "\"40\"}, \"result\": \"error\", \"detail\": \"the cell of column 'board' is no UTF-8 text, which JSON "
            "needs (save the file as UTF-8)\", \"find\": null}\n]\n"},
        // Also in a row that cannot be read for another reason: the JSON
        // stays UTF-8.
        BatchCase{
            "NotUtf8InJsonInARowOfTooManyCells",
            Args("find,--input,FILE,--format,json"),
            "board,family,osc,bus\nM\xfcller,corvane,16,40,x\n",
            2,
            {"line 2: 5 cells where the header has 4"},
            "[\n {\"line\": 2, \"input\": {\"board\": \"M\\\\xFCller\", \"family\": \"corvane\", \"osc\": \"16\", \"bus\": "
            "\"40\"}, \"result\": \"error\", \"detail\": \"5 cells where the header has 4\", \"find\": null}\n]\n"},
        BatchCase{"NotUtf8InCsv", Args(kFindCsv), "board,family,osc,bus\nM\xfcller,corvane,16,40\n", 0, {}, "*"},
        // A cell never sends the terminal an escape through a message.
        BatchCase{"EscapeInAMessage",
                  Args(kFindCsv),
                  "family,osc,bus\ncorvane,\x1b[31m,40\n",
                  2,
                  {"line 2: osc: '\\x1B[31m' is not a valid floating point value\n"},
                  "*"},
        // Two exports joined: the second one's byte order mark is shown,
        // not left to make "corvane" look unknown.
        BatchCase{"ByteOrderMarkInTheMiddle",
                  Args(kFindCsv),
                  "family,osc,bus\ncorvane,16,40\n\xef\xbb\xbf"
                  "corvane,16,40\n",
                  2,
                  {"line 3: family: unknown family '\\uFEFFcorvane' (expected corvane or halden)\n"},
                  "*"},
        // A NUL byte in a cell is shown escaped, and the reason goes on after it.
        BatchCase{"NulInACell",
                  Args(kFindCsv),
                  std::string("family,osc,bus\ncorvane,16,24\0x\nhal\0den,16,24\n", 45),
                  2,
                  {"line 2: bus: '24\\x00x' is not a valid floating point value\n",
                   "line 3: family: unknown family 'hal\\x00den' (expected corvane or halden)\n"},
                  "*"},
        // crystals: wanted frequencies one a line, a header optional.
        BatchCase{"CrystalsTwice",
                  Args("crystals,--family,corvane,--input,FILE,--bus,40"),
                  "bus\n24\n40\n",
                  2,
                  {"--input 'questions.csv' line 3: 40 MHz is given twice"},
                  ""},
        // The line named is the repeated one's, past blank lines and comments.
        BatchCase{"CrystalsTwiceAcrossSkippedLines",
                  Args("crystals,--family,corvane,--input,FILE"),
                  "bus\n24\n\n# later\n30\n\n24\n",
                  2,
                  {"lokracalc-cli: crystals: --input 'questions.csv': skipped 1 comment line and 2 blank lines\n",
                   "lokracalc-cli: --input 'questions.csv' line 7: 24 MHz is given twice\n"},
                  ""},
        BatchCase{"CrystalsTwiceOnTheCommandLine",
                  Args("crystals,--family,corvane,--input,FILE,--bus,24,--bus,24"),
                  "30\n",
                  2,
                  {"lokracalc-cli: --bus: 24 MHz is given twice\n"},
                  ""},
        BatchCase{"CrystalsDecimalComma",
                  Args("crystals,--family,corvane,--input,FILE"),
                  "bus\n24,5\n",
                  2,
                  {"--input 'questions.csv' line 2: 2 cells; give one wanted frequency a line (if 24,5 is one number, "
                   "write 24.5)\n"},
                  ""},
        BatchCase{"CrystalsTwoCells",
                  Args("crystals,--family,corvane,--input,FILE"),
                  "24,40\n",
                  2,
                  {"--input 'questions.csv' line 1: 2 cells; give one wanted frequency a line"},
                  ""},
        BatchCase{"CrystalsEscapeInALine",
                  Args("crystals,--family,corvane,--input,FILE"),
                  "24\n\x1b[31m\n",
                  2,
                  {"lokracalc-cli: --input 'questions.csv' line 2: '\\x1B[31m' is not a valid floating point value\n"},
                  ""},
        BatchCase{"CrystalsNone",
                  Args("crystals,--family,corvane,--input,FILE"),
                  "# none yet\n",
                  2,
                  {"--input: the file gives no wanted bus frequency, and no --bus is given"},
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The notes of a pick go out once per run of the oscillator, not per row.
TEST(CliBatch, NotesOnlyWhereThePickChanges) {
    const CliResult r = RunBatch({"find", "--input", "FILE", "--format", "csv"},
                                 "family,osc,bus\nhalden,1,7\nhalden,1,5\nhalden,8,5\nhalden,1,6\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("note: line 5: "), std::string::npos) << r.err;
}

// A table from standard input is the table from the file, though it is
// read once.
TEST(CliBatch, TableFromStandardInputAsFromTheFile) {
    // The cells differ in width (16 and 2.2, 40 and 0.75), so the columns line up only if every
    // row was seen before the first was printed. The 0.16 MHz row finds nothing, hence exit 1 from
    // both runs.
    const std::string input = "family,osc,bus\ncorvane,16,40\nhalden,8,0.75\ncorvane,2.2,40\nhalden,0.16,1\n";
    const CliResult file = RunBatch({"find", "--input", "FILE"}, input);
    const CliResult piped = RunBatch({"find", "--input", "-"}, input);
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.out, file.out);
    // One header and four rows. Without this, two equally empty outputs would pass the comparison
    // above.
    EXPECT_EQ(Lines(file.out).size(), 5u);
}

// A table goes to a terminal: the input's control characters, in its cells
// and its header, are shown escaped as messages show them, never sent; and
// the columns stay aligned under a name with a character of two bytes.
TEST(CliBatch, TableShowsControlCharactersEscaped) {
    const CliResult r = RunBatch({"find", "--input", "FILE"},
                                 "board,family,osc,bus,\"note\x1b[2J\"\n"
                                 "\"x\x1b]0;owned\x07\",corvane,16,40,\"tab\there\"\n"
                                 "M\xc3\xbcller,corvane,16,24,\"two\nlines\"\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count_if(r.out.begin(), r.out.end(), [](unsigned char c) { return c != '\n' && (c < 0x20 || c == 0x7F); }), 0)
        << r.out;
    for (const char* shown : {"note\\x1B[2J", "x\\x1B]0;owned\\x07", "tab\\there", "two\\nlines"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << " in:\n" << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // Where the family column starts, in characters.
    auto familyAt = [&lines](const std::string& line) {
        const std::size_t at = line.find(&line == &lines[0] ? "family" : "corvane");
        return std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    for (const std::string& line : lines) EXPECT_EQ(familyAt(line), familyAt(lines[1])) << line;
}

TEST(CliBatch, CrystalsInputIsTheBusList) {
    const CliResult options =
        RunCli({"crystals", "--family", "halden", "--bus", "24", "--bus", "23.333", "--bus", "8", "--format", "csv"});
    const CliResult file = RunBatch({"crystals", "--family", "halden", "--bus", "24", "--input", "FILE", "--format", "csv"},
                                    "bus\r\n23.333\r\n\r\n8\r\n");
    ASSERT_EQ(options.exitCode, 0) << options.err;
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, options.out);
}

#ifndef _WIN32
// A first line that never ends stops the run at the limit of a record, with
// that message and exit 2, for every command that reads one; so does a row
// that never ends, a little later, after the rows before it.
TEST(CliBatch, EndlessInputStops) {
    for (const char* command : {"find", "decode"}) {
        const CliResult r = RunCli({command, "--input", "/dev/zero"});
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_EQ(r.err,
                  std::string("lokracalc-cli: ") + command + ": '/dev/zero' line 1: the row is longer than 65536 bytes\n");
    }
    const CliResult crystals = RunCli({"crystals", "--family", "corvane", "--input", "/dev/zero"});
    EXPECT_EQ(crystals.exitCode, 2);
    EXPECT_NE(crystals.err.find("--input '/dev/zero' line 1: the row is longer than 65536 bytes\n"), std::string::npos)
        << crystals.err;

    lokra::test::TempDir dir;
    std::ofstream(dir.path() / "start.csv", std::ios::binary) << "family,osc,bus\ncorvane,16,40\n";
    const CliResult row = lokra::test::RunProcess(
        {"/bin/sh", "-c", "cat start.csv /dev/zero | '" + CliPath() + "' find --input - --format csv"}, dir.path(),
        StdoutTo::Captured, std::chrono::seconds(30));
    EXPECT_EQ(row.exitCode, 2);
    EXPECT_EQ(Lines(row.out).size(), 3u) << row.out;
    EXPECT_NE(row.err.find("standard input line 3: the line goes on past 1048576 bytes without an end, which is no "
                           "text; nothing after it is read\n"),
              std::string::npos)
        << row.err;
}

// A table whose cells have nowhere to wait: said, exit 2, no line of it.
TEST(CliBatch, TableWithoutAScratchFile) {
    lokra::test::TempDir dir;
    std::ofstream(dir.path() / "questions.csv", std::ios::binary) << "family,osc,bus\ncorvane,16,40\n";
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"/usr/bin/env", "TMPDIR=/nonexistent-lokra-dir", CliPath(), "find", "--input", "questions.csv"});
        return lokra::test::RunProcess(args, dir.path(), StdoutTo::Captured, std::chrono::seconds(30));
    };
    const CliResult table = run({});
    EXPECT_EQ(table.exitCode, 2);
    EXPECT_EQ(table.out, "");
    EXPECT_EQ(table.err,
              "lokracalc-cli: find: cannot keep the table's rows in a temporary file: No such file or directory "
              "(--format csv and json need none)\n");
    const CliResult csv = run({"--format", "csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
}

// An output that cannot be written ends the run with the usual message and
// exit 2, in every format.
TEST(CliBatch, LostOutputExitsTwo) {
    // Two thousand rows make tens of kilobytes of output, more than a stdio buffer usually holds,
    // so a write can fail in the middle of the run and not only at the final flush. The postdiv
    // cell cycles through 0 to 31 to vary the rows.
    std::string input = "family,osc,synr,refdv,postdiv\n";
    for (int i = 0; i < 2000; ++i) input += "corvane,16,0x44,0x81," + std::to_string(i % 32) + "\n";
    for (const char* format : {"table", "csv", "json"}) {
        // /dev/full accepts being opened and then fails each write with "No space left on device",
        // the reason expected below. Exit 2 must win over whatever the rows themselves would have
        // given.
        const CliResult r = RunBatch({"decode", "--input", "FILE", "--format", format}, input, StdoutTo::DevFull);
        EXPECT_EQ(r.exitCode, 2) << format;
        // Searched for rather than compared whole, so other text on standard error does not fail
        // the test.
        EXPECT_NE(r.err.find("lokracalc-cli: cannot write the output: No space left on device\n"), std::string::npos)
            << format << ": " << r.err;
    }
}
#endif

}  // namespace
