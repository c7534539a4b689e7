// A batch answers each row as the single command answers that question:
// thousands of rows of a fixed pseudo-random mix (runs of one oscillator,
// oscillators without a bus frequency, misses of the tolerance, rows that
// cannot be read) run as one batch, in-process, and each row run again as
// a single command, with a fresh state. Also the streamed table against
// the table of rows that can be made twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/csv_input.h"
#include "cli/rows.h"
#include "tests/support/cli_in_process.h"
#include "tests/support/test_files.h"

namespace {

using CliRun = lokra::test::InProcessRun;

CliRun Cli(std::vector<std::string> args) { return lokra::test::RunCliInProcess(std::move(args)); }

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::size_t at = 0;
    lokra::cli::CsvReader reader([&](char* data, std::size_t size) {
        const std::size_t n = std::min(size, text.size() - at);
        text.copy(data, n, at);
        at += n;
        return n;
    });
    std::vector<std::vector<std::string>> rows;
    // As a batch reads them: after the header a line starting with '#' is a row.
    for (lokra::cli::CsvRecord r; reader.Next(r); reader.EndComments()) rows.push_back(r.Cells);
    return rows;
}

// The rows of a batch's JSON array, each from its '{' to its '}' (a
// decode's object spans lines).
std::vector<std::string> JsonRows(const std::string& text) {
    std::vector<std::string> rows;
    const std::string start = "\n {\"line\": ";
    for (std::size_t at = text.find(start); at != std::string::npos;) {
        const std::size_t next = text.find(start, at + 1);
        std::string row = text.substr(at + 2, (next == std::string::npos ? text.rfind("\n]") : next) - at - 2);
        if (!row.empty() && row.back() == ',') row.pop_back();
        rows.push_back(row);
        at = next;
    }
    return rows;
}

// The command's object of a batch's JSON row: after its key, to the row's end.
std::string CommandObject(const std::string& row, const std::string& command) {
    const std::size_t at = row.rfind("\"" + command + "\": ");
    return row.substr(at + command.size() + 4, row.size() - at - command.size() - 5);
}

// A fixed sequence (a 64-bit LCG's high bits): the same rows everywhere.
struct Sequence {
    std::uint64_t state;
    std::uint32_t Next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::size_t Below(std::size_t n) { return Next() % n; }
    template <typename T>
    const T& Of(const std::vector<T>& items) {
        return items[Below(items.size())];
    }
};

// What a single run says on standard error, as a batch row's detail says
// it: the single one names options where the batch names columns, and the
// command line's decimal separator where the batch names the file's.
const std::string kFindLead = "lokracalc-cli: find: ";
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
std::string AsOption(std::string detail) {
    if (detail.rfind("tolerance_ppm: ", 0) == 0) detail.replace(0, 13, "tolerance-ppm");
    const std::string fileRule = "a file separated by commas takes", fileEnd = "; in one separated by ';' it is ',')";
    if (const std::size_t at = detail.find(fileRule); at != std::string::npos && detail.ends_with(fileEnd)) {
        detail.replace(detail.size() - fileEnd.size(), fileEnd.size(), ")");
        detail.replace(at, fileRule.size(), "the command line takes");
    }
    // An option's own problem (a constraint beyond the row's family) names it already.
    return (detail.rfind("--", 0) == 0 ? "lokracalc-cli: " : "lokracalc-cli: --") + detail;
}

const std::vector<std::string> kFamilies = {"corvane", "halden"};
// List entries, oscillators that reach nothing or give notes, odd ones.
const std::vector<std::string> kOscillators = {"16",     "8",  "4",   "2.2", "1",  "0.16", "50", "14.31818",
                                               "12.288", "60", "3.5", "10",  "25", "1.5",  "40"};

std::string Bus(Sequence& s) {
    switch (s.Below(8)) {
        case 0: return std::to_string(s.Below(60));
        case 1: return "0." + std::to_string(s.Below(1000));
        default: return std::to_string(1 + s.Below(50)) + "." + std::to_string(s.Below(100000));
    }
}

// Rows in runs of one family and oscillator, now and then one that cannot
// be read.
template <typename MakeRest>
std::string Rows(Sequence& s, std::size_t count, const std::string& header, MakeRest rest) {
    std::string text = header + "\n";
    std::string family, osc;
    for (std::size_t i = 0, run = 0; i < count; ++i) {
        if (run == 0) {
            run = 1 + s.Below(20);
            family = s.Of(kFamilies);
            osc = s.Of(kOscillators);
        }
        --run;
        const bool bad = s.Below(50) == 0;
        text += (bad && s.Below(2) ? std::string("corvan") : family) + "," + (bad && s.Below(2) ? "\"1,5\"" : osc) + "," +
                rest(s, family, osc) + "\n";
    }
    return text;
}

std::filesystem::path WriteFile(const lokra::test::TempDir& dir, const std::string& text) {
    const std::filesystem::path path = dir.path() / "rows.csv";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct FindOptions {
    const char* name;
    std::vector<std::string> args;
    friend void PrintTo(const FindOptions& c, std::ostream* os) { *os << c.name; }
};

class BatchFind : public ::testing::TestWithParam<FindOptions> {};

TEST_P(BatchFind, EachRowAsTheSingleFind) {
    Sequence s{20261220};
    const std::string text = Rows(
        s, 1500, "family,osc,bus,tolerance_ppm", [](Sequence& q, const std::string&, const std::string&) {
            static const std::vector<std::string> tolerances = {"", "", "", "0", "10", "1000", "100000", "-1"};
            return Bus(q) + "," + q.Of(tolerances);
        });
    lokra::test::TempDir dir;
    const std::string path = WriteFile(dir, text).string();
    const std::vector<std::vector<std::string>> input = CsvRows(text);
    std::vector<std::string> args = {"find", "--input", path, "--format", "csv"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun csv = Cli(args);
    args[4] = "json";
    const CliRun json = Cli(args);
    const auto rows = CsvRows(csv.out);
    const auto objects = JsonRows(json.out);
    ASSERT_EQ(rows.size(), input.size());
    ASSERT_EQ(objects.size(), input.size() - 1);
    bool unreadable = false, failed = false;
    for (std::size_t i = 1; i < input.size(); ++i) {
        const std::vector<std::string>& in = input[i];
        std::vector<std::string> single = {"find", "--family", in[0], "--osc", in[1], "--bus", in[2], "--format", "csv"};
        // The row's tolerance in place of the run's.
        for (std::size_t a = 0; a < GetParam().args.size(); ++a) {
            if (!in[3].empty() && GetParam().args[a] == "--tolerance-ppm") ++a;
            else single.push_back(GetParam().args[a]);
        }
        if (!in[3].empty()) single.insert(single.end(), {"--tolerance-ppm", in[3]});
        const CliRun one = Cli(single);
        const std::vector<std::string>& row = rows[i];
        ASSERT_GE(row.size(), 6u);
        const std::string& result = row[row.size() - 2];
        const std::string& detail = row.back();
        const std::vector<std::string> answer(row.begin() + 4, row.end() - 2);
        const std::vector<std::vector<std::string>> oneRows = CsvRows(one.out);
        SCOPED_TRACE("row " + std::to_string(i) + ": " + in[0] + "," + in[1] + "," + in[2] + "," + in[3]);
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 4), in);
        switch (one.code) {
            case 0: {
                // A nearest answer says so, in the words of the single find's note.
                const std::size_t at = one.err.find(" is not reached exactly: ");
                const std::size_t start = at == std::string::npos ? at : one.err.rfind("note: ", at) + 6;
                EXPECT_EQ(result, at == std::string::npos ? "found" : "nearest");
                EXPECT_EQ(detail, at == std::string::npos ? "" : one.err.substr(start, one.err.find('\n', at) - start));
                break;
            }
            case 1: {
                // Each reason the single find gives, in its order.
                std::string reasons;
                std::istringstream lines(one.err);
                for (std::string line; std::getline(lines, line);)
                    if (line.rfind(kFindLead, 0) == 0)
                        reasons += (reasons.empty() ? "" : "; ") + line.substr(kFindLead.size());
                const bool outOfRange = reasons.find(" is above the highest bus frequency ") != std::string::npos ||
                                        reasons.find(" is below the lowest bus frequency ") != std::string::npos;
                EXPECT_EQ(result, outOfRange                                                  ? "out-of-range"
                                  : oneRows.empty()                                           ? "none"
                                  : reasons.find("misses the requested") != std::string::npos ? "missed"
                                                                                              : "strict");
                EXPECT_EQ(detail, reasons);
                failed = true;
                break;
            }
            default:
                EXPECT_EQ(result, "error");
                EXPECT_EQ(AsOption(detail), FirstLine(one.err));
                unreadable = true;
        }
        if (oneRows.size() == 2) EXPECT_EQ(answer, oneRows[1]);
        else EXPECT_EQ(answer, std::vector<std::string>(answer.size()));
        // JSON: the single find's object, or null where it prints none.
        single[8] = "json";
        const CliRun oneJson = Cli(single);
        const std::string object = CommandObject(objects[i - 1], "find");
        EXPECT_EQ(object, oneJson.out.empty() ? "null" : oneJson.out.substr(0, oneJson.out.size() - 1));
    }
    EXPECT_EQ(csv.code, unreadable ? 2 : failed ? 1 : 0);
    EXPECT_EQ(json.code, csv.code);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BatchFind,
    ::testing::Values(FindOptions{"Defaults", {}},
                      // Constraints that leave nothing for the faster
                      // oscillators, although each alone leaves some: the
                      // picks behind the reason must not stand in for the
                      // next row's.
                      FindOptions{"HighVcoConstrained", {"--prefer", "high-vco", "--synr", "3", "--refdv", "0"}},
                      FindOptions{"VcoWindow", {"--vco-min", "60", "--vco-max", "90"}},
                      FindOptions{"LowVcoStrict", {"--prefer", "low-vco", "--strict", "--tolerance-ppm", "500"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchDecode, EachRowAsTheSingleDecode) {
    Sequence s{4096};
    const std::string text = Rows(
        s, 1500, "family,osc,synr,refdv,postdiv,fdiv", [](Sequence& q, const std::string& family, const std::string& osc) {
            // A third the window's own setting for a bus frequency (which
            // passes, or fails only the flash clock), with FDIV now and then.
            if (q.Below(3) == 0) {
                const CliRun found = Cli({"find", "--family", family, "--osc", osc, "--bus", Bus(q), "--format", "csv"});
                const auto rows = CsvRows(found.out);
                if (rows.size() == 2) {
                    const std::vector<std::string>& r = rows[1];
                    const std::string fdiv = r[13] == "N/A" || q.Below(2) ? "" : r[13];
                    return r[7] + "," + r[8] + "," + r[9] + "," + fdiv;
                }
            }
            // Register bytes as boards hold them: often legal, the range bits
            // now right, now wrong; now and then any byte at all.
            auto byte = [&q](unsigned limit) {
                const unsigned value = q.Below(4) == 0 ? static_cast<unsigned>(q.Below(256))
                                                       : static_cast<unsigned>(q.Below(limit));
                return q.Below(2) ? std::to_string(value) : "0x" + std::string(value < 16 ? "0" : "") + [&] {
                    std::ostringstream hex;
                    hex << std::uppercase << std::hex << value;
                    return hex.str();
                }();
            };
            const std::string fdiv = q.Below(3) == 0 ? byte(64) : "";
            return byte(8) + "," + byte(4) + "," + byte(4) + "," + fdiv;
        });
    lokra::test::TempDir dir;
    const std::string path = WriteFile(dir, text).string();
    const std::vector<std::vector<std::string>> input = CsvRows(text);
    const CliRun csv = Cli({"decode", "--input", path, "--format", "csv"});
    const CliRun json = Cli({"decode", "--input", path, "--format", "json"});
    const auto rows = CsvRows(csv.out);
    const auto objects = JsonRows(json.out);
    ASSERT_EQ(rows.size(), input.size());
    ASSERT_EQ(objects.size(), input.size() - 1);
    // The bytes as read, then the figures, as the single report shows them.
    const std::vector<std::string> figures = {"synr",   "refdv",     "postdiv", "bus",        "vco",
                                              "refclk", "lock_time", "fdiv",    "flash_clock"};
    std::size_t passed = 0;
    for (std::size_t i = 1; i < input.size(); ++i) {
        const std::vector<std::string>& in = input[i];
        std::vector<std::string> single = {"decode", "--family", in[0], "--osc",     in[1], "--synr",
                                           in[2],    "--refdv",  in[3], "--postdiv", in[4]};
        if (!in[5].empty()) single.insert(single.end(), {"--fdiv", in[5]});
        SCOPED_TRACE("row " + std::to_string(i) + ": " + in[0] + "," + in[1] + "," + in[2] + "," + in[3] + "," + in[4] +
                     "," + in[5]);
        const std::vector<std::string>& row = rows[i];
        ASSERT_EQ(row.size(), 6u + 10u + 2u);
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 6), in);
        single.insert(single.end(), {"--format", "csv"});
        const CliRun one = Cli(single);
        single.back() = "json";
        const CliRun oneJson = Cli(single);
        const std::string object = CommandObject(objects[i - 1], "decode");
        if (one.code == 2) {
            EXPECT_EQ(row[16], "error");
            EXPECT_EQ(AsOption(row[17]), FirstLine(one.err));
            EXPECT_EQ(object, "null");
            continue;
        }
        EXPECT_EQ(object, oneJson.out.substr(0, oneJson.out.size() - 1));
        std::map<std::string, std::string> value;
        std::string failedNames, details;
        for (const std::vector<std::string>& line : CsvRows(one.out)) {
            if (line[2].empty()) value[line[0]] = line[1];
            if (line[2] == "fail") {
                failedNames += (failedNames.empty() ? "" : " ") + line[0];
                details += (details.empty() ? "" : "; ") + line[0] + ": " + line[3];
            }
        }
        for (std::size_t f = 0; f < figures.size(); ++f) EXPECT_EQ(row[6 + f], value[figures[f]]) << figures[f];
        EXPECT_EQ(row[15], failedNames);
        EXPECT_EQ(row[16], one.code == 0 ? "pass" : "fail");
        EXPECT_EQ(row[17], details);
        passed += one.code == 0;
    }
    // The mix holds both.
    EXPECT_GT(passed, 20u);
    EXPECT_LT(passed, input.size() - 20);
    EXPECT_EQ(csv.code, 2);
}

// The input's own cells and header names go out as CSV that reads back as
// the same cells: quotes doubled, separators, line breaks, a leading '#' and
// the blanks a reader would trim all survive, and every row has as many
// cells as the header.
TEST(BatchCsv, EchoedCellsReadBackAsTheInput) {
    const std::string text =
        "board,\"note, with comma\",\"say \"\"hi\"\"\",\"two\nlines\",\"#tag\",\" padded \",semi;colon,family,osc,bus\n"
        "\"A \"\"1\"\"\",\"a, b\",\"\"\"\",\"x\ny\",\"#1\",\" lead\",\"tab\there\",corvane,16,40\n"
        "\"#12\",,\"\"\"\"\"\",\"\r\",\"trail \",\"a;b\",\"\",corvane,16,24\n";
    lokra::test::TempDir dir;
    const std::vector<std::vector<std::string>> input = CsvRows(text);
    ASSERT_EQ(input.size(), 3u);
    const CliRun csv = Cli({"find", "--input", WriteFile(dir, text).string(), "--format", "csv"});
    EXPECT_EQ(csv.code, 0) << csv.err;
    const std::vector<std::vector<std::string>> output = CsvRows(csv.out);
    ASSERT_EQ(output.size(), input.size()) << csv.out;
    for (std::size_t r = 0; r < input.size(); ++r) {
        ASSERT_EQ(output[r].size(), output[0].size()) << "row " << r;
        ASSERT_GE(output[r].size(), input[r].size()) << "row " << r;
        EXPECT_EQ(std::vector<std::string>(output[r].begin(), output[r].begin() + input[r].size()), input[r]) << "row " << r;
    }
}

// Files as a spreadsheet saves them (tests/cli/fixtures, made with
// LibreOffice): each is answered as the plain file is, its own cells echoed
// as it writes them, an empty row of the sheet (";;;;") skipped as a blank
// line; where the decimal separator cannot be told (tabs from a locale of
// decimal commas), each number written with a comma is refused with the
// reason.
TEST(BatchCsv, SpreadsheetFilesAsThePlainFile) {
    auto path = [](const char* name) { return std::string(LOKRA_CLI_FIXTURES) + "/" + name; };
    const CliRun plain = Cli({"find", "--input", path("boards.csv"), "--format", "csv"});
    ASSERT_EQ(plain.code, 1) << plain.err;  // a row misses its tolerance
    const std::vector<std::vector<std::string>> want = CsvRows(plain.out);
    ASSERT_EQ(want.size(), 5u);
    for (const char* name : {"boards-semicolon-decimal-comma.csv", "boards-utf16-tab.txt", "boards-utf16-comma.csv",
                             "boards-semicolon-empty-row.csv"}) {
        SCOPED_TRACE(name);
        const CliRun r = Cli({"find", "--input", path(name), "--format", "csv"});
        EXPECT_EQ(r.code, plain.code) << r.err;
        const std::string skipped = std::strstr(name, "empty-row")
                                        ? "lokracalc-cli: find: '" + path(name) + "': skipped 1 blank line\n"
                                        : "";
        EXPECT_EQ(r.err, skipped + plain.err);
        const std::vector<std::vector<std::string>> got = CsvRows(r.out);
        ASSERT_EQ(got.size(), want.size()) << r.out;
        EXPECT_EQ(got[0], want[0]);
        for (std::size_t i = 1; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), want[i].size());
            // The board's name and family as they are, the answer the same.
            EXPECT_EQ(got[i][0], want[i][0]);
            EXPECT_EQ(got[i][1], want[i][1]);
            EXPECT_EQ(std::vector<std::string>(got[i].begin() + 5, got[i].end()),
                      std::vector<std::string>(want[i].begin() + 5, want[i].end()));
        }
    }
    const CliRun refused = Cli({"find", "--input", path("boards-utf16-tab-decimal-comma.txt"), "--format", "csv"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(" line 2: bus: '24,5' is not a valid floating point value (a file separated by tabs "
                               "takes '.' as the decimal separator: 24.5; in one separated by ';' it is ',')\n"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("find: 4 rows of 4 could not be read\n"), std::string::npos) << refused.err;
}

// The streamed table is the table that makes each row twice, byte for byte.
TEST(RowStreamTable, AsTheTableOfRowsMadeTwice) {
    using namespace lokra::cli;
    const std::vector<Column> columns = {Column{.Name = "name"}, Column{.Name = "mhz", .RightAlign = true},
                                         Column{.Name = "empty"}, Column{.Name = "note"}};
    const std::vector<std::vector<std::string>> cells = {
        {"a", "1.5", "", "x"}, {"longer name", "100.25", "", ""}, {"", "0", "", std::string(70000, 'n')}};
    std::ostringstream twice, streamed;
    {
        OutputText out(twice);
        WriteRows(out, columns, Format::Table, cells.size(), [&](std::size_t r, Row& row) { row.Cells = cells[r]; });
    }
    {
        OutputText out(streamed);
        RowStream stream(out, columns, Format::Table);
        Row row;
        for (const auto& c : cells) {
            row.Cells = c;
            stream.Add(row);
        }
        EXPECT_EQ(stream.Finish(), "");
    }
    EXPECT_EQ(streamed.str(), twice.str());
}

#ifndef _WIN32
// Where the scratch file cannot be made, the table says why and writes nothing.
TEST(RowStreamTable, NoScratchFileIsAReasonAndNoLine) {
    using namespace lokra::cli;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent-lokra-dir", 1);
    std::ostringstream text;
    std::string reason;
    {
        OutputText out(text);
        const std::vector<Column> columns = {Column{.Name = "a"}};
        RowStream stream(out, columns, Format::Table);
        Row row;
        row.Cells = {"x"};
        stream.Add(row);
        reason = stream.Finish();
    }
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(text.str(), "");
}
#endif

}  // namespace
