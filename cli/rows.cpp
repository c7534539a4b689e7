#include "cli/rows.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "catalogue/file_io.h"
#include "catalogue/messages.h"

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

// Quoted only where a reader would take the cell apart or change it: a
// comma, quote or line break inside, blanks at either end (trimmed
// otherwise), or a '#' first (a comment line to some readers).
bool NeedsQuotes(const std::string& cell) {
    if (cell.empty()) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return cell.find_first_of(",\"\n\r") != std::string::npos || cell.front() == '#' || blank(cell.front()) ||
           blank(cell.back());
}

void AppendCsvCell(std::string& out, const std::string& cell) {
    if (!NeedsQuotes(cell)) {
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

void AppendCsvLine(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c) out += ',';
        AppendCsvCell(out, cells[c]);
    }
    out += '\n';
}

// `"key": ` of each column in JSON.
std::vector<std::string> JsonKeys(const std::vector<Column>& columns) {
    std::vector<std::string> keys;
    for (const Column& col : columns) {
        std::string key;
        AppendJsonString(key, col.JsonName.empty() ? std::string_view(col.Name) : col.JsonName);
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

// A table goes to a terminal: its cells (a batch's are the input's, its
// column names the input's header) with control characters escaped as
// messages show them, so that no cell can move the cursor, retitle the
// window or clear the screen. Most cells are plain ASCII and stay as they are.
void ToTableCells(std::vector<std::string>& cells) {
    for (std::string& cell : cells)
        if (std::any_of(cell.begin(), cell.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b < 0x20 || b >= 0x7F;
            }))
            cell = EscapedName(cell);
}

// The columns a shown cell takes: one per character (UTF-8 sequence), so
// that "Müller" pads as six. (East Asian wide characters take two on most
// terminals; tables are not laid out for them.)
std::size_t ShownWidth(const std::string& cell) {
    return static_cast<std::size_t>(
        std::count_if(cell.begin(), cell.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string> ColumnNames(const std::vector<Column>& columns) {
    std::vector<std::string> names;
    for (const Column& col : columns) names.push_back(col.Name);
    return names;
}

// The shown column names, and the widths they alone need.
std::vector<std::string> TableHeader(const std::vector<Column>& columns, std::vector<std::size_t>& width) {
    std::vector<std::string> names = ColumnNames(columns);
    ToTableCells(names);
    width.clear();
    for (const std::string& name : names) width.push_back(ShownWidth(name));
    return names;
}

void Widen(std::vector<std::size_t>& width, const std::vector<std::string>& shown) {
    for (std::size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], ShownWidth(shown[c]));
}

// The widths of a table: each column as wide as its name and its widest cell.
std::vector<std::size_t> Widths(const std::vector<Column>& columns, std::size_t count, const RowMaker& make) {
    std::vector<std::size_t> width;
    TableHeader(columns, width);
    Row row;
    for (std::size_t r = 0; r < count; ++r) {
        row.Cells.clear();
        make(r, row);
        ToTableCells(row.Cells);
        Widen(width, row.Cells);
    }
    return width;
}

// `cells` as ToTableCells shows them.
void AppendTableLine(std::string& text, const std::vector<Column>& columns, const std::vector<std::size_t>& width,
                     const std::vector<std::string>& cells) {
    const std::size_t start = text.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) text += "  ";
        const std::size_t pad = width[c] - ShownWidth(cells[c]);
        if (columns[c].RightAlign) text.append(pad, ' ');
        text += cells[c];
        if (!columns[c].RightAlign) text.append(pad, ' ');
    }
    while (text.size() > start && text.back() == ' ') text.pop_back();
    text += '\n';
}

}  // namespace

void WriteRows(OutputText& out, const std::vector<Column>& columns, Format format, std::size_t count, const RowMaker& make) {
    Row row;
    row.Json = format == Format::Json;
    auto next = [&](std::size_t r) {
        row.Cells.clear();
        row.Members.clear();
        make(r, row);
    };
    if (format != Format::Table) {
        RowStream stream(out, columns, format);
        for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
            next(r);
            stream.Add(row);
        }
        stream.Finish();  // no scratch file for these formats
        return;
    }
    // The rows can be made again: measured first, then written, each made
    // twice rather than held.
    std::string& text = out.Buffer();
    const std::vector<std::size_t> width = Widths(columns, count, make);
    std::vector<std::size_t> unused;
    AppendTableLine(text, columns, width, TableHeader(columns, unused));
    for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
        next(r);
        ToTableCells(row.Cells);
        AppendTableLine(text, columns, width, row.Cells);
        out.Ready();
    }
    out.Ready();
}

// The table's cells in the scratch file, each as its length in four bytes
// (least significant first) and its bytes, a row after another; written
// and read back through a buffer of a chunk.
struct RowStream::Spool {
    static constexpr std::size_t kChunk = std::size_t{1} << 16;
    file_io::File File = file_io::File::Scratch();
    std::string Pending;
    std::string Failure;
    std::uintmax_t Written = 0;
    // Reading back.
    std::vector<unsigned char> In;
    std::size_t At = 0, End = 0;
    std::uintmax_t ReadOffset = 0;

    Spool() {
        if (!File.Valid()) Failure = File.LastError().Reason;
    }
    void Put(const std::string& cell) {
        const auto n = static_cast<std::uint32_t>(cell.size());
        for (int shift = 0; shift < 32; shift += 8) Pending += static_cast<char>((n >> shift) & 0xFF);
        Pending += cell;
        if (Pending.size() >= kChunk) Flush();
    }
    void Flush() {
        std::size_t done = 0;
        while (Failure.empty() && done < Pending.size()) {
            const auto n = File.Append(reinterpret_cast<const unsigned char*>(Pending.data()) + done, Pending.size() - done);
            if (!n) Failure = File.LastError().Reason;
            else if (*n == 0) Failure = "nothing could be written";
            else done += *n;
        }
        Written += done;
        Pending.clear();
    }
    // The next `size` bytes into `out`; false when the file ends first.
    bool Take(std::size_t size, std::string& out) {
        out.clear();
        while (out.size() < size) {
            if (At == End) {
                if (ReadOffset >= Written) return false;
                In.resize(kChunk);
                End = File.ReadAt(In.data(), In.size(), ReadOffset);
                At = 0;
                ReadOffset += End;
                if (End == 0) return false;
            }
            const std::size_t n = std::min(size - out.size(), End - At);
            out.append(reinterpret_cast<const char*>(In.data()) + At, n);
            At += n;
        }
        return true;
    }
};

RowStream::RowStream(OutputText& out, const std::vector<Column>& columns, Format format)
    : out_(out), columns_(columns), format_(format) {
    std::string& text = out_.Buffer();
    switch (format_) {
        case Format::Csv:
            // A batch's header names are the input's: quoted as its cells are.
            AppendCsvLine(text, ColumnNames(columns_));
            break;
        case Format::Json:
            keys_ = JsonKeys(columns_);
            text += '[';
            break;
        case Format::Table:
            TableHeader(columns_, width_);
            spool_ = std::make_unique<Spool>();
            break;
    }
    out_.Ready();
}

RowStream::~RowStream() = default;

void RowStream::Add(const Row& row) {
    std::string& text = out_.Buffer();
    switch (format_) {
        case Format::Csv: AppendCsvLine(text, row.Cells); break;
        case Format::Json:
            text += count_ ? ",\n " : "\n ";
            AppendObject(out_, columns_, keys_, row);
            break;
        case Format::Table:
            shown_ = row.Cells;
            ToTableCells(shown_);
            Widen(width_, shown_);
            for (const std::string& cell : shown_) spool_->Put(cell);
            break;
    }
    ++count_;
    out_.Ready();
}

bool RowStream::Failed() const { return spool_ && !spool_->Failure.empty(); }

std::string RowStream::Finish() {
    std::string& text = out_.Buffer();
    if (format_ == Format::Json) text += count_ > 0 ? "\n]\n" : "]\n";
    if (format_ != Format::Table) {
        out_.Ready();
        return {};
    }
    spool_->Flush();
    if (!spool_->Failure.empty()) return spool_->Failure;
    std::vector<std::size_t> unused;
    AppendTableLine(text, columns_, width_, TableHeader(columns_, unused));
    std::vector<std::string> cells(columns_.size());
    std::string length;
    for (std::size_t r = 0; r < count_ && !out_.Failed(); ++r) {
        for (std::string& cell : cells) {
            if (!spool_->Take(4, length)) return "the scratch file ended early";
            std::uint32_t n = 0;
            for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(length[static_cast<std::size_t>(i)]);
            if (!spool_->Take(n, cell)) return "the scratch file ended early";
        }
        AppendTableLine(text, columns_, width_, cells);
        out_.Ready();
    }
    out_.Ready();
    return {};
}

void AppendRowObject(OutputText& out, const std::vector<Column>& columns, const Row& row) {
    AppendObject(out, columns, JsonKeys(columns), row);
}

std::string RowObject(const std::vector<Column>& columns, const Row& row) {
    std::ostringstream text;
    {
        OutputText out(text);
        AppendRowObject(out, columns, row);
    }
    return text.str();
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
        if (!col.Aside.empty()) text += " (" + std::string(col.Aside) + ")";
        text += '\n';
    }
    out.Ready();
}

}  // namespace lokra::cli
