// Rows with a run of columns made as they are written (crystals: two per
// wanted frequency, a million from a file) against the same columns and
// cells held whole, in every format; and a line that is far longer than a
// chunk goes out in pieces, never whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/rows.h"

namespace {

using namespace lokra::cli;

// Standard output as the system sees it: the size of each write.
class WriteSizes : public std::stringbuf {
public:
    std::size_t Largest = 0;

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        Largest = std::max(Largest, static_cast<std::size_t>(size));
        return std::stringbuf::xsputn(data, size);
    }
};

const std::vector<Column> kFixed = {Column{.Name = "rank", .RightAlign = true, .JsonRaw = true},
                                    Column{.Name = "name, quoted"}, Column{.Name = "tail", .JsonName = "json_tail"}};
const std::vector<Column> kGroup = {Column{}, Column{.RightAlign = true, .JsonRaw = true}};

std::string RunName(std::size_t item, std::size_t g) { return (g ? "n_" : "t\"") + std::to_string(item); }

// Cells a writer must quote, escape, pad or drop the blanks of; the
// second of a group is a JSON number.
std::string RunCell(std::size_t row, std::size_t item, std::size_t g) {
    if (g) return std::to_string(row * 1000 + item);
    static const char* const kTexts[] = {"a,b", "q\"uote", "\x1b]0;title\x07", "blanks  ", "", "M\xC3\xBCller"};
    return kTexts[(row + item) % 6];
}

std::vector<std::string> FixedCells(std::size_t row) { return {std::to_string(row + 1), "row " + std::to_string(row), ""}; }

enum class Writer { Rows, Stream };

struct Written {
    std::string Text;
    std::size_t Largest = 0;
};

// `rows` rows through a run of `items` at `at`, or (`whole`) the same as
// plain columns and cells.
Written Write(Writer writer, Format format, std::size_t at, std::size_t items, std::size_t rows, bool whole) {
    ColumnRun run{.At = at, .Items = items, .Group = kGroup, .Names = [](std::size_t i, std::vector<std::string>& names) {
                      for (std::size_t g = 0; g < names.size(); ++g) names[g] = RunName(i, g);
                  }};
    std::vector<Column> columns = kFixed;
    if (whole) {
        std::vector<Column> group;
        for (std::size_t i = 0; i < items; ++i)
            for (std::size_t g = 0; g < kGroup.size(); ++g) {
                group.push_back(kGroup[g]);
                group.back().Name = RunName(i, g);
            }
        columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), group.begin(), group.end());
        run = ColumnRun{};
    }
    const auto make = [&](std::size_t r, Row& row) {
        row.Cells = FixedCells(r);
        if (whole) {
            std::vector<std::string> cells;
            for (std::size_t i = 0; i < items; ++i)
                for (std::size_t g = 0; g < kGroup.size(); ++g) cells.push_back(RunCell(r, i, g));
            row.Cells.insert(row.Cells.begin() + static_cast<std::ptrdiff_t>(at), cells.begin(), cells.end());
        } else {
            row.RunCells = [r](std::size_t i, std::vector<std::string>& cells) {
                for (std::size_t g = 0; g < cells.size(); ++g) cells[g] = RunCell(r, i, g);
            };
        }
        if (row.Json) row.AddMember("member", "true");
    };
    WriteSizes sizes;
    std::ostream os(&sizes);
    {
        OutputText out(os);
        if (writer == Writer::Rows) {
            WriteRows(out, columns, run, format, rows, make);
        } else {
            RowStream stream(out, columns, run, format);
            Row row;
            row.Json = format == Format::Json;
            for (std::size_t r = 0; r < rows; ++r) {
                row = Row{.Json = row.Json};
                make(r, row);
                stream.Add(row);
            }
            EXPECT_EQ(stream.Finish(), "");
        }
    }
    return {sizes.str(), sizes.Largest};
}

TEST(ColumnRunRows, AsTheColumnsHeldWhole) {
    for (const Writer writer : {Writer::Rows, Writer::Stream})
        for (const Format format : {Format::Table, Format::Csv, Format::Json})
            for (const std::size_t at : {0, 1, 3})
                for (const std::size_t items : {0, 1, 7}) {
                    SCOPED_TRACE(testing::Message() << "writer " << static_cast<int>(writer) << ", format "
                                                    << static_cast<int>(format) << ", at " << at << ", items " << items);
                    const Written run = Write(writer, format, at, items, 4, false);
                    EXPECT_EQ(run.Text, Write(writer, format, at, items, 4, true).Text);
                    // Terminals and JSON get no control character.
                    if (format != Format::Csv) {
                        EXPECT_EQ(run.Text.find('\x1b'), std::string::npos);
                    }
                }
}

// A line of 200000 columns, megabytes long, goes out a chunk at a time,
// whether the columns are a run or held whole.
TEST(ColumnRunRows, ALongLineGoesOutInPieces) {
    for (const Format format : {Format::Table, Format::Csv, Format::Json})
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << (whole ? ", whole" : ", run"));
            const Written run = Write(Writer::Rows, format, 1, 100000, 2, whole);
            EXPECT_GT(run.Text.size(), std::size_t{2} << 20);
            EXPECT_LT(run.Largest, std::size_t{128} << 10);
        }
}

}  // namespace
