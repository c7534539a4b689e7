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
    bool header = false;  // the first record is a header: '#' starts rows after it
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// All records of `bytes`, read `chunk` bytes at a time.
std::vector<CsvRecord> ReadAll(const std::string& bytes, std::size_t chunk, bool header) {
    std::size_t at = 0;
    CsvReader reader([&](char* data, std::size_t size) {
        const std::size_t n = std::min({size, chunk, bytes.size() - at});
        std::memcpy(data, bytes.data() + at, n);
        at += n;
        return n;
    });
    std::vector<CsvRecord> records;
    for (CsvRecord r; reader.Next(r);) {
        records.push_back(r);
        if (header) reader.EndComments();
    }
    return records;
}

// `text` as UTF-16 in either byte order, with or without its mark.
std::string Utf16(const std::u16string& text, bool littleEndian, bool mark) {
    std::string bytes;
    for (const char16_t unit : (mark ? u"\uFEFF" : u"") + text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

const std::u16string kWide = u"a,\u00fc\r\n\U0001F600,2\r\n";
const std::vector<Expected> kWideRecords = {{1, {"a", "\xc3\xbc"}, ""}, {2, {"\xf0\x9f\x98\x80", "2"}, ""}};

class CsvRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvRead, RecordsLinesAndProblems) {
    // One byte at a time too: a BOM, a CRLF, a doubled quote or a UTF-16
    // unit split between two reads reads the same.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        const std::vector<CsvRecord> got = ReadAll(GetParam().bytes, chunk, GetParam().header);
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
        // Empty cells only: a spreadsheet's empty row, a blank line; the
        // separator is decided by the first row with text.
        ReadCase{"EmptyRows", ",,\na;b\n;\n\"\";  ;\n1;2\n;;", {{2, {"a", "b"}, ""}, {5, {"1", "2"}, ""}}},
        ReadCase{"OnlyComments", "# nothing\n\n", {}}, ReadCase{"Empty", "", {}}, ReadCase{"OnlyBom", "\xEF\xBB\xBF", {}},
        // Blanks and comments count towards the limit too: no line is read
        // for ever.
        ReadCase{"TooLongBlank", std::string(kLong.size(), ' ') + "\na\n", {{1, {}, "longer than"}, {2, {"a"}, ""}}},
        ReadCase{"TooLongComment", "#" + kLong + "\na\n", {{1, {}, "longer than"}, {2, {"a"}, ""}}},
        // Comments only before the header: after it a '#' starts a row.
        ReadCase{"HashAfterTheHeader",
                 "# boards\na,b\n#1,2\n # x\n",
                 {{2, {"a", "b"}, ""}, {3, {"#1", "2"}, ""}, {4, {"# x"}, ""}},
                 true},
        // CR alone ends lines where the first line ends so, quoted ones too;
        // in a file of LF or CRLF it is a blank.
        ReadCase{"CrOnly", "a,b\r1,2\r\r3,4", {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}, {4, {"3", "4"}, ""}}},
        ReadCase{"CrOnlyQuotedLineBreak", "\"a\rb\",c\rd\r", {{1, {"a\rb", "c"}, ""}, {3, {"d"}, ""}}},
        ReadCase{"CrAloneInALfFile", "a,b\n1\r,2\r\n", {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
        // The separator: the one the header holds most of outside quotes.
        ReadCase{"Semicolons", "a;b\r\n1,5;\"x;y\"\r\n", {{1, {"a", "b"}, ""}, {2, {"1,5", "x;y"}, ""}}},
        ReadCase{"Tabs", "a\tb\tc\n1\t\t 3 \n", {{1, {"a", "b", "c"}, ""}, {2, {"1", "", "3"}, ""}}},
        ReadCase{"MostOutsideQuotes", "\"x;y;z\",a,b\n1;2,3,4\n", {{1, {"x;y;z", "a", "b"}, ""}, {2, {"1;2", "3", "4"}, ""}}},
        // UTF-16 as spreadsheets save "Unicode text", read as UTF-8.
        ReadCase{"Utf16LittleEndian", Utf16(kWide, true, true), kWideRecords},
        ReadCase{"Utf16BigEndian", Utf16(kWide, false, true), kWideRecords},
        ReadCase{"Utf16WithoutMark", Utf16(kWide, true, false), kWideRecords},
        // One NUL after a letter is no UTF-16 yet: a cell's byte.
        ReadCase{"NulAfterALetter", std::string("a\0,b\n", 5), {{1, {std::string("a\0", 2), "b"}, ""}}},
        ReadCase{"Utf16LoneSurrogate",
                 Utf16(std::u16string{u'a', 0xD800, u',', 0xDC00, u'\n'}, true, true),
                 {{1, {"a\xef\xbf\xbd", "\xef\xbf\xbd"}, ""}}},
        ReadCase{"Utf16OddLength", Utf16(u"a\n", true, true) + "x", {{1, {"a"}, ""}, {2, {"\xef\xbf\xbd"}, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A source of zeros without end, after `start`, counting what it gives.
struct Endless {
    std::string start;
    std::size_t given = 0;
    std::size_t Read(char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i, ++given) data[i] = given < start.size() ? start[given] : '\0';
        return size;
    }
};

// A header that never ends is refused at the limit, not read for ever; a
// row that never ends stops the reading a little later (the rows before it
// are answered), with the reason.
TEST(CsvReadEndless, StopsNearTheLimit) {
    Endless header;
    CsvReader first([&](char* data, std::size_t size) { return header.Read(data, size); });
    CsvRecord record;
    ASSERT_TRUE(first.Next(record));
    EXPECT_NE(record.Problem.find("longer than"), std::string::npos);
    EXPECT_LT(header.given, 3 * CsvReader::kMaxRecordBytes);

    Endless row{"a\nb\n"};
    CsvReader later([&](char* data, std::size_t size) { return row.Read(data, size); });
    ASSERT_TRUE(later.Next(record));
    later.EndComments();
    ASSERT_TRUE(later.Next(record));
    EXPECT_EQ(record.Cells, std::vector<std::string>{"b"});
    ASSERT_TRUE(later.Next(record));
    EXPECT_NE(record.Problem.find("longer than"), std::string::npos);
    EXPECT_FALSE(later.Next(record));
    EXPECT_EQ(later.StoppedLine(), 3u);
    EXPECT_NE(later.Stopped().find("nothing after it is read"), std::string::npos) << later.Stopped();
    EXPECT_LT(row.given, CsvReader::kMaxSkipBytes + 3 * CsvReader::kMaxRecordBytes);
    EXPECT_FALSE(later.Next(record));
}

struct HeaderCase {
    const char* name;
    std::vector<std::string> cells;
    std::string problem;                              // a part of it; "" for a match
    std::vector<std::optional<std::size_t>> at = {};  // for a match
    bool familyOption = false;                        // --family is given: the column may be missing
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class CsvHeaderMatch : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CsvHeaderMatch, ColumnsByNameInAnyOrderAndCase) {
    lokra::cli::CsvColumns columns{
        .Required = {"family", "osc", "bus"}, .Optional = {"tolerance_ppm"}, .Reserved = {"result", "detail"}};
    if (GetParam().familyOption) columns.Defaulted = {"family"};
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
        // Where a column seems to be there, what the header holds says why.
        HeaderCase{"MissingShowsTheNames",
                   {"family", "osc", "bus\u200b"},
                   "lacks the column 'bus' (expected family,osc,bus[,tolerance_ppm]); its columns are 'family', 'osc' "
                   "and 'bus\u200b'"},
        HeaderCase{"MissingShowsTheFirstNames",
                   {"family;osc;bus", "a", "b", "c", "d", "e", "f", "g"},
                   "; its columns are 'family;osc;bus', 'a', 'b', 'c', 'd', 'e' and 2 more"},
        HeaderCase{"Twice", {"family", "osc", "bus", "OSC"}, "names column 'OSC' twice"},
        HeaderCase{"Reserved", {"family", "osc", "bus", "Result"}, "column 'Result' has the name of a column of the output"},
        HeaderCase{"NoName", {"family", "", "osc", "bus"}, "column 2 of the header has no name"},
        // --family stands in for a missing family column (Defaulted).
        HeaderCase{"FamilyDefaulted", {"bus", "osc"}, "", {std::nullopt, 1, 0, std::nullopt}, true},
        HeaderCase{
            "DefaultedButOscMissing", {"bus"}, "lacks the column 'osc' (expected [family],osc,bus[,tolerance_ppm])", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
