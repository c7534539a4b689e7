#pragma once
// Output rows and their formats: an aligned table, CSV, JSON, or the
// "name: value" lines of a single result.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.h"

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

// The cells are plain texts; `JsonExtras` carries extra members per row
// (already JSON-encoded values) that only the JSON form shows.
struct RowSet {
    std::vector<Column> Columns;
    std::vector<std::vector<std::string>> Rows;
    std::vector<JsonMembers> JsonExtras;
};

void WriteRows(std::ostream& out, const RowSet& rows, Format format);

// Row `row` as one JSON object, as WriteRows writes it, without a line feed:
// the cells (an empty one as null), then the row's extras.
std::string RowObject(const RowSet& rows, std::size_t row);

// The first row as "name: value" lines, the values aligned; empty cells (no
// tie, no warning) left out.
void WriteKeyValues(std::ostream& out, const RowSet& rows);

}  // namespace lokra::cli
