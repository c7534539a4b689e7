#include "cli/rows.h"

#include <algorithm>

namespace lokra::cli {

Format ParseFormat(std::string_view text) {
    if (text == "csv") return Format::Csv;
    if (text == "json") return Format::Json;
    return Format::Table;
}

void Row::AddMembers(const JsonMembers& members) {
    for (const auto& [key, value] : members) AddMember(key, value);
}

namespace {

// Quoted only where a comma, quote or line break would split the cell.
void AppendCsvCell(std::string& out, const std::string& cell) {
    if (cell.find_first_of(",\"\n\r") == std::string::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// `"key": ` of each column in JSON.
std::vector<std::string> JsonKeys(const std::vector<Column>& columns) {
    std::vector<std::string> keys;
    for (const Column& col : columns) {
        std::string key;
        AppendJsonString(key, col.JsonName.empty() ? col.Name : col.JsonName);
        keys.push_back(key + ": ");
    }
    return keys;
}

void AppendObject(OutputText& out, const std::vector<Column>& columns, const std::vector<std::string>& keys, const Row& row) {
    std::string& text = out.Buffer();  // the same string after a Send, emptied
    text += '{';
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) text += ", ";
        text += keys[c];
        const std::string& cell = row.Cells[c];
        if (columns[c].JsonRaw) text += cell;
        else if (cell.empty()) text += "null";
        else AppendJsonString(text, cell);
    }
    bool first = columns.empty();
    for (const RowMember& member : row.Members) {
        if (!first) text += ", ";
        first = false;
        AppendJsonString(text, member.Key);
        text += ": ";
        if (member.Write) member.Write(out);
        else text += member.Value;
    }
    text += '}';
}

// The widths of a table: each column as wide as its name and its widest cell.
std::vector<std::size_t> Widths(const std::vector<Column>& columns, std::size_t count, const RowMaker& make) {
    std::vector<std::size_t> width;
    for (const Column& col : columns) width.push_back(col.Name.size());
    Row row;
    for (std::size_t r = 0; r < count; ++r) {
        row.Cells.clear();
        make(r, row);
        for (std::size_t c = 0; c < columns.size(); ++c) width[c] = std::max(width[c], row.Cells[c].size());
    }
    return width;
}

void AppendTableLine(std::string& text, const std::vector<Column>& columns, const std::vector<std::size_t>& width,
                     const std::vector<std::string>& cells) {
    const std::size_t start = text.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) text += "  ";
        const std::size_t pad = width[c] - cells[c].size();
        if (columns[c].RightAlign) text.append(pad, ' ');
        text += cells[c];
        if (!columns[c].RightAlign) text.append(pad, ' ');
    }
    while (text.size() > start && text.back() == ' ') text.pop_back();
    text += '\n';
}

}  // namespace

void WriteRows(OutputText& out, const std::vector<Column>& columns, Format format, std::size_t count, const RowMaker& make) {
    std::string& text = out.Buffer();
    Row row;
    row.Json = format == Format::Json;
    auto next = [&](std::size_t r) {
        row.Cells.clear();
        row.Members.clear();
        make(r, row);
    };
    switch (format) {
        case Format::Csv: {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c) text += ',';
                text += columns[c].Name;
            }
            text += '\n';
            for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
                next(r);
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (c) text += ',';
                    AppendCsvCell(text, row.Cells[c]);
                }
                text += '\n';
                out.Ready();
            }
            break;
        }
        case Format::Json: {
            const std::vector<std::string> keys = JsonKeys(columns);
            text += '[';
            for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
                next(r);
                text += r ? ",\n " : "\n ";
                AppendObject(out, columns, keys, row);
                out.Ready();
            }
            text += count > 0 ? "\n]\n" : "]\n";
            break;
        }
        case Format::Table: {
            const std::vector<std::size_t> width = Widths(columns, count, make);
            std::vector<std::string> names;
            for (const Column& col : columns) names.push_back(col.Name);
            AppendTableLine(text, columns, width, names);
            for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
                next(r);
                AppendTableLine(text, columns, width, row.Cells);
                out.Ready();
            }
            break;
        }
    }
    out.Ready();
}

void AppendRowObject(OutputText& out, const std::vector<Column>& columns, const Row& row) {
    AppendObject(out, columns, JsonKeys(columns), row);
}

void WriteKeyValues(OutputText& out, const std::vector<Column>& columns, const Row& row) {
    std::size_t width = 0;
    for (const Column& col : columns) width = std::max(width, col.Name.size() + 1);
    std::string& text = out.Buffer();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& col = columns[c];
        if (row.Cells[c].empty()) continue;
        text += col.Name;
        text += ':';
        text.append(width - col.Name.size(), ' ');
        text += row.Cells[c];
        if (!col.Aside.empty()) text += " (" + col.Aside + ")";
        text += '\n';
    }
    out.Ready();
}

}  // namespace lokra::cli
