#pragma once
// Output rows and their formats: an aligned table, CSV, JSON, or the
// "name: value" lines of a single result. Rows are written as they are
// made, one at a time, in the format asked for only: however many there
// are, the command holds one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/json.h"
#include "cli/output.h"

namespace lokra::cli {

enum class Format { Table, Csv, Json };
Format ParseFormat(std::string_view text);
inline const std::vector<std::string> kFormatNames = {"table", "csv", "json"};

struct Column {
    std::string Name;
    bool RightAlign = false;  // in tables
    bool JsonRaw = false;     // the cell is a JSON number, not a string
    // Texts of the program's own that outlive the column (a command may have
    // a column per wanted frequency, a million of them, so a column is kept
    // small):
    std::string_view JsonName;  // the key in JSON when it differs from Name
    // In the "name: value" lines, said in parentheses after a value.
    std::string_view Aside;
};

// Columns alike but for their names, a group of them per item, standing in
// one run among the other columns (crystals: bus_X and ppm_X for each wanted
// frequency, a million of them from a file). Neither their descriptions nor
// a row's cells of them are held: both are made an item at a time as they
// are written (Row::RunCells).
struct ColumnRun {
    std::size_t At = 0;         // how many of the other columns come before it
    std::size_t Items = 0;      // none: no run
    std::vector<Column> Group;  // one item's columns; their names come from Names
    // The names of item `item`'s columns, one per column of Group, into `names`
    // (sized as Group).
    std::function<void(std::size_t item, std::vector<std::string>& names)> Names;
};

// A member that only a row's JSON object shows, after its cells: a value
// already written as JSON, or, for one too large to hold (crystals' buses),
// one that `Write` appends to the output in pieces.
struct RowMember {
    std::string Key;
    std::string Value;
    std::function<void(OutputText&)> Write;
};

// One row: its cells, plain texts (an empty one is null in JSON), and the
// members only JSON shows, which a row maker adds only when `Json` is set.
struct Row {
    bool Json = false;
    std::vector<std::string> Cells;  // one per column, a run's left out
    std::vector<RowMember> Members;
    // With a ColumnRun: the cells of item `item`, one per column of its
    // group, into `cells` (sized as the group); asked for while they are
    // written, items in order, after the row maker has returned.
    std::function<void(std::size_t item, std::vector<std::string>& cells)> RunCells;

    void Add(std::string cell) { Cells.push_back(std::move(cell)); }
    // Made in place: a row of settings adds nine a row.
    void AddMember(std::string key, std::string value) {
        RowMember& member = Members.emplace_back();
        member.Key = std::move(key);
        member.Value = std::move(value);
    }
    void AddMembers(const JsonMembers& members);
    void AddStreamedMember(std::string key, std::function<void(OutputText&)> write) {
        Members.push_back({std::move(key), {}, std::move(write)});
    }
};

// Makes row `index` into `row`, which comes empty, its Json flag set.
using RowMaker = std::function<void(std::size_t index, Row& row)>;

// Writes `count` rows, each as it is made, in `format`: a table (whose column
// widths come from a first pass over the rows, so each row is made twice),
// CSV, or a JSON array with one object a line. Stops making rows once the
// output has failed; the failure is then reported as any lost output is.
void WriteRows(OutputText& out, const std::vector<Column>& columns, Format format, std::size_t count, const RowMaker& make);
// The same with `run` among the columns. The lines go out in pieces as they
// are made, so that a line of millions of cells is never held whole.
void WriteRows(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run, Format format, std::size_t count,
               const RowMaker& make);

// A table's widths, one per column: four bytes, as a run may have millions.
using ColumnWidths = std::vector<std::uint32_t>;

// The JSON keys of a row's members, `"key": `, by their place (rows.cpp).
using MemberKeys = std::vector<std::pair<std::string, std::string>>;

// Rows written one at a time where their number is not known before (a
// batch read from a stream): CSV and JSON as they come; a table, whose widths
// need every row first, keeps the cells in a scratch file until Finish, so
// that memory holds one row however many there are (the disk holds their
// cells, about the size of the table).
class RowStream {
public:
    // `columns` must outlive the stream.
    RowStream(OutputText& out, const std::vector<Column>& columns, Format format);
    // With `run` among the columns; it too must outlive the stream.
    RowStream(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run, Format format);
    // Columns that would end with the statement.
    RowStream(OutputText&, std::vector<Column>&&, Format) = delete;
    RowStream(OutputText&, std::vector<Column>&&, const ColumnRun&, Format) = delete;
    RowStream(OutputText&, const std::vector<Column>&, ColumnRun&&, Format) = delete;
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    void Add(const Row& row);
    // Whether the table's scratch file has failed: then more rows are in vain,
    // and Finish says why.
    bool Failed() const;
    // Ends the JSON array, or writes the table. Returns "", or why the
    // table's scratch file failed; then no line of the table is written.
    std::string Finish();

private:
    struct Spool;
    void AddToSpool(const Row& row);

    OutputText& out_;
    const std::vector<Column>& columns_;
    const ColumnRun& run_;
    std::vector<std::string> keys_;  // JSON
    MemberKeys memberKeys_;          // JSON
    ColumnWidths width_;             // table
    std::unique_ptr<Spool> spool_;   // table
    Format format_;
    std::size_t count_ = 0;
};

// A single row as a JSON object, as WriteRows writes it, without a line
// feed: the cells (an empty one as null), then its members.
void AppendRowObject(OutputText& out, const std::vector<Column>& columns, const Row& row);
std::string RowObject(const std::vector<Column>& columns, const Row& row);

// A single row as "name: value" lines, the values aligned; empty cells (no
// tie, no warning) left out.
void WriteKeyValues(OutputText& out, const std::vector<Column>& columns, const Row& row);

}  // namespace lokra::cli
