// The batch's CSV reader and its header rules, in-process: what a
// spreadsheet, an editor or a script writes, and what breaks a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cli/csv_input.h"

namespace {

using lokra::cli::CsvReader;
using lokra::cli::CsvRecord;

struct Expected {
    std::size_t line;
    std::vector<std::string> cells;
    std::string problem;  // a part of it; "" for none
};

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> records;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// All records of `bytes`, read `chunk` bytes at a time.
std::vector<CsvRecord> ReadAll(const std::string& bytes, std::size_t chunk) {
    std::size_t at = 0;
    CsvReader reader([&](char* data, std::size_t size) {
        const std::size_t n = std::min({size, chunk, bytes.size() - at});
        std::memcpy(data, bytes.data() + at, n);
        at += n;
        return n;
    });
    std::vector<CsvRecord> records;
    for (CsvRecord r; reader.Next(r);) records.push_back(r);
    return records;
}

class CsvRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvRead, RecordsLinesAndProblems) {
    // One byte at a time too: a BOM, a CRLF or a doubled quote split
    // between two reads reads the same.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}}) {
        const std::vector<CsvRecord> got = ReadAll(GetParam().bytes, chunk);
        const std::vector<Expected>& want = GetParam().records;
        ASSERT_EQ(got.size(), want.size()) << "chunk " << chunk;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].Line, want[i].line) << "record " << i << ", chunk " << chunk;
            if (want[i].problem.empty()) {
                EXPECT_EQ(got[i].Problem, "") << "record " << i;
                EXPECT_EQ(got[i].Cells, want[i].cells) << "record " << i << ", chunk " << chunk;
            } else {
                EXPECT_NE(got[i].Problem.find(want[i].problem), std::string::npos) << got[i].Problem;
            }
        }
    }
}

const std::string kLong(CsvReader::kMaxRecordBytes + 10, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRead,
    ::testing::Values(
        ReadCase{"Plain", "a,b\n1,2\n", {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
        ReadCase{"NoLastLineEnd", "a,b\n1,2", {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
        ReadCase{"CrlfAndBom",
                 "\xEF\xBB\xBF"
                 "a,b\r\n1,2\r\n",
                 {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
        // A BOM only at the start; later it is a cell's bytes.
        ReadCase{"BomLater",
                 "a\n\xEF\xBB\xBF"
                 "b\n",
                 {{1, {"a"}, ""},
                  {2,
                   {"\xEF\xBB\xBF"
                    "b"},
                   ""}}},
        ReadCase{
            "BlankAndCommentLines", "# boards\n\na,b\n  \t\r\n# x,\"y\n1,2\n\n", {{3, {"a", "b"}, ""}, {6, {"1", "2"}, ""}}},
        ReadCase{"SpacesAroundCells", " a , b\t\n", {{1, {"a", "b"}, ""}}},
        ReadCase{"EmptyCells", ",a,,\n", {{1, {"", "a", "", ""}, ""}}},
        ReadCase{"QuotedCells", "\"a,b\",\"say \"\"hi\"\"\",\" keep \"\n", {{1, {"a,b", "say \"hi\"", " keep "}, ""}}},
        ReadCase{"QuotedWithSpacesOutside", " \"a\" ,b\n", {{1, {"a", "b"}, ""}}},
        // A quoted cell may hold line breaks; the next record's line counts them.
        ReadCase{"QuotedLineBreak", "\"a\nb\",c\nd\n", {{1, {"a\nb", "c"}, ""}, {3, {"d"}, ""}}},
        ReadCase{"QuotedAtEnd", "\"a\"", {{1, {"a"}, ""}}}, ReadCase{"EmptyQuoted", "\"\",x\n", {{1, {"", "x"}, ""}}},
        ReadCase{"UnclosedQuote", "a\n\"b,c\n", {{1, {"a"}, ""}, {2, {}, "is not closed"}}},
        ReadCase{"TextAfterQuote", "\"a\"b,c\nd\n", {{1, {}, "after the closing quote of cell 1"}, {2, {"d"}, ""}}},
        ReadCase{"QuoteInsideCell", "ab\"c\",d\ne\n", {{1, {}, "a quote inside cell 1"}, {2, {"e"}, ""}}},
        // Too long: that row is refused and the next line read as usual,
        // also when an unclosed quote would have run to the end.
        ReadCase{"TooLong", "a\n" + kLong + "\nb\n", {{1, {"a"}, ""}, {2, {}, "longer than"}, {3, {"b"}, ""}}},
        ReadCase{"TooLongInQuotes", "\"" + kLong + "\nb\n", {{1, {}, "longer than"}, {2, {"b"}, ""}}},
        ReadCase{"OnlyComments", "# nothing\n\n", {}}, ReadCase{"Empty", "", {}}, ReadCase{"OnlyBom", "\xEF\xBB\xBF", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    std::vector<std::string> cells;
    std::string problem;                              // a part of it; "" for a match
    std::vector<std::optional<std::size_t>> at = {};  // for a match
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class CsvHeaderMatch : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CsvHeaderMatch, ColumnsByNameInAnyOrderAndCase) {
    const lokra::cli::CsvColumns columns{
        .Required = {"family", "osc", "bus"}, .Optional = {"tolerance_ppm"}, .Reserved = {"result", "detail"}};
    CsvRecord record;
    record.Cells = GetParam().cells;
    std::string problem;
    const auto header = lokra::cli::MatchHeader(record, columns, problem);
    if (GetParam().problem.empty()) {
        ASSERT_TRUE(header) << problem;
        EXPECT_EQ(header->At, GetParam().at);
        EXPECT_EQ(header->Names, GetParam().cells);
    } else {
        EXPECT_FALSE(header);
        EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvHeaderMatch,
    ::testing::Values(
        HeaderCase{"InOrder", {"family", "osc", "bus"}, "", {0, 1, 2, std::nullopt}},
        HeaderCase{"AnyOrderAnyCaseWithOthers", {"Board", "BUS", "Tolerance_PPM", "osc", "Family"}, "", {4, 3, 1, 2}},
        HeaderCase{"Missing", {"family", "bus"}, "lacks the column 'osc' (expected family,osc,bus[,tolerance_ppm])"},
        HeaderCase{"MissingTwo", {"bus"}, "lacks the columns 'family' and 'osc'"},
        HeaderCase{"Twice", {"family", "osc", "bus", "OSC"}, "names column 'OSC' twice"},
        HeaderCase{"Reserved", {"family", "osc", "bus", "Result"}, "column 'Result' has the name of a column of the output"},
        HeaderCase{"NoName", {"family", "", "osc", "bus"}, "column 2 of the header has no name"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
