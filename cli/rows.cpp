#include "cli/rows.h"

#include <algorithm>
#include <ostream>

namespace lokra::cli {

Format ParseFormat(std::string_view text) {
    if (text == "csv") return Format::Csv;
    if (text == "json") return Format::Json;
    return Format::Table;
}

namespace {

// Quoted only where a comma, quote or line break would split the cell.
std::string CsvCell(const std::string& cell) {
    if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void WriteTable(std::ostream& out, const RowSet& set) {
    const std::size_t cols = set.Columns.size();
    std::vector<std::size_t> width(cols);
    for (std::size_t c = 0; c < cols; ++c) width[c] = set.Columns[c].Name.size();
    for (const auto& row : set.Rows)
        for (std::size_t c = 0; c < cols; ++c) width[c] = std::max(width[c], row[c].size());
    auto line = [&](auto cellOf) {
        std::string text;
        for (std::size_t c = 0; c < cols; ++c) {
            const std::string cell = cellOf(c);
            const std::string pad(width[c] - cell.size(), ' ');
            if (c) text += "  ";
            text += set.Columns[c].RightAlign ? pad + cell : cell + pad;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    line([&](std::size_t c) { return set.Columns[c].Name; });
    for (const auto& row : set.Rows) line([&](std::size_t c) { return row[c]; });
}

}  // namespace

std::string RowObject(const RowSet& set, std::size_t r) {
    JsonMembers members;
    for (std::size_t c = 0; c < set.Columns.size(); ++c) {
        const std::string& cell = set.Rows[r][c];
        const Column& col = set.Columns[c];
        members.emplace_back(col.JsonName.empty() ? col.Name : col.JsonName, col.JsonRaw    ? cell
                                                                             : cell.empty() ? "null"
                                                                                            : JsonString(cell));
    }
    if (r < set.JsonExtras.size()) members.insert(members.end(), set.JsonExtras[r].begin(), set.JsonExtras[r].end());
    return JsonObject(members);
}

void WriteRows(std::ostream& out, const RowSet& set, Format format) {
    switch (format) {
        case Format::Csv: {
            const std::size_t cols = set.Columns.size();
            for (std::size_t c = 0; c < cols; ++c) out << (c ? "," : "") << set.Columns[c].Name;
            out << '\n';
            for (const auto& row : set.Rows) {
                for (std::size_t c = 0; c < cols; ++c) out << (c ? "," : "") << CsvCell(row[c]);
                out << '\n';
            }
            break;
        }
        case Format::Json: {
            std::vector<std::string> objects;
            for (std::size_t r = 0; r < set.Rows.size(); ++r) objects.push_back(RowObject(set, r));
            out << JsonArray(objects, JsonLayout::Lines) << '\n';
            break;
        }
        case Format::Table: WriteTable(out, set); break;
    }
}

void WriteKeyValues(std::ostream& out, const RowSet& set) {
    std::size_t width = 0;
    for (const Column& col : set.Columns) width = std::max(width, col.Name.size() + 1);
    for (std::size_t c = 0; c < set.Columns.size(); ++c) {
        const Column& col = set.Columns[c];
        std::string value = set.Rows[0][c];
        if (value.empty()) continue;
        if (!col.Aside.empty()) value += " (" + col.Aside + ")";
        out << col.Name << ':' << std::string(width - col.Name.size(), ' ') << value << '\n';
    }
}

}  // namespace lokra::cli
