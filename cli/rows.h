#pragma once
// Output rows and their formats: an aligned table, CSV, JSON, or the
// "name: value" lines of a single result. Rows are written as they are
// made, one at a time, in the format asked for only: however many there
// are, the command holds one.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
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
    std::string JsonName;     // the key in JSON when it differs from Name
    // In the "name: value" lines, said in parentheses after a value.
    std::string Aside;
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
    std::vector<std::string> Cells;
    std::vector<RowMember> Members;

    void Add(std::string cell) { Cells.push_back(std::move(cell)); }
    void AddMember(std::string key, std::string value) { Members.push_back({std::move(key), std::move(value), {}}); }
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

// A single row as a JSON object, as WriteRows writes it, without a line
// feed: the cells (an empty one as null), then its members.
void AppendRowObject(OutputText& out, const std::vector<Column>& columns, const Row& row);
std::string RowObject(const std::vector<Column>& columns, const Row& row);

// A single row as "name: value" lines, the values aligned; empty cells (no
// tie, no warning) left out.
void WriteKeyValues(OutputText& out, const std::vector<Column>& columns, const Row& row);

}  // namespace lokra::cli
