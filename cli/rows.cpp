#include "cli/rows.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "catalogue/file_io.h"
#include "catalogue/messages.h"

namespace lokra::cli {

// Other text, an empty one included, gives Table without an error, so the spelling has to be
// checked before this call.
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

const ColumnRun kNoRun{};

// Hands `each(column, text)` the texts of a line in order, the run's items
// in their place: the column names, or with `row` its cells.
template <typename Each>
void EachText(const std::vector<Column>& columns, const ColumnRun& run, const Row* row, Each each) {
    std::vector<std::string> texts(run.Group.size());
    for (std::size_t c = 0; c <= columns.size(); ++c) {
        if (c == run.At)
            for (std::size_t i = 0; i < run.Items; ++i) {
                if (row) row->RunCells(i, texts);
                else run.Names(i, texts);
                for (std::size_t g = 0; g < texts.size(); ++g) each(run.Group[g], texts[g]);
            }
        if (c < columns.size()) each(columns[c], row ? row->Cells[c] : columns[c].Name);
    }
}

// Hands `each(column)` the columns of a line in order, the run's in their
// place.
template <typename Each>
void EachColumn(const std::vector<Column>& columns, const ColumnRun& run, Each each) {
    for (std::size_t c = 0; c <= columns.size(); ++c) {
        if (c == run.At)
            for (std::size_t i = 0; i < run.Items; ++i)
                for (const Column& col : run.Group) each(col);
        if (c < columns.size()) each(columns[c]);
    }
}

// The column names, or with `row` its cells, as a CSV line.
void AppendCsvLine(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run, const Row* row) {
    std::string& text = out.Buffer();  // the same string after a Send, emptied
    bool first = true;
    EachText(columns, run, row, [&](const Column&, const std::string& cell) {
        if (!first) text += ',';
        first = false;
        AppendCsvCell(text, cell);
        out.Ready();
    });
    text += '\n';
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

// A JSON object's punctuation, its lengths known here: a row of settings
// appends each a dozen times.
constexpr std::string_view kBetween = ", ", kAfterKey = ": ", kNull = "null";

// `"key": ` of member `i` named `key`. `keys` keeps them by their place:
// the rows of a command have the same members in the same order, so each
// key is escaped once, not once a row.
const std::string& MemberKey(MemberKeys& keys, std::size_t i, const std::string& key) {
    if (i >= keys.size()) keys.resize(i + 1);
    auto& [name, written] = keys[i];
    if (written.empty() || name != key) {  // never written: empty; once written, never empty
        name = key;
        written.clear();
        AppendJsonString(written, key);
        written += kAfterKey;
    }
    return written;
}

// `keys` are JsonKeys(columns); a run's are made from its names.
void AppendObject(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run,
                  const std::vector<std::string>& keys, MemberKeys& memberKeys, const Row& row) {
    std::string& text = out.Buffer();
    text += '{';
    bool first = true;
    const auto value = [&](const Column& col, const std::string& cell) {
        if (col.JsonRaw) text += cell;
        else if (cell.empty()) text += kNull;
        else AppendJsonString(text, cell);
    };
    std::vector<std::string> names(run.Group.size()), cells(run.Group.size());
    for (std::size_t c = 0; c <= columns.size(); ++c) {
        if (c == run.At)
            for (std::size_t i = 0; i < run.Items; ++i) {
                run.Names(i, names);
                row.RunCells(i, cells);
                for (std::size_t g = 0; g < cells.size(); ++g) {
                    if (!first) text += kBetween;
                    first = false;
                    AppendJsonString(text, names[g]);
                    text += kAfterKey;
                    value(run.Group[g], cells[g]);
                }
                out.Ready();
            }
        if (c == columns.size()) break;
        if (!first) text += kBetween;
        first = false;
        text += keys[c];
        value(columns[c], row.Cells[c]);
        out.Ready();
    }
    for (std::size_t m = 0; m < row.Members.size(); ++m) {
        const RowMember& member = row.Members[m];
        if (!first) text += kBetween;
        first = false;
        text += MemberKey(memberKeys, m, member.Key);
        if (member.Write) member.Write(out);
        else text += member.Value;
    }
    text += '}';
}

// A table goes to a terminal: its cells (a batch's are the input's, its
// column names the input's header) with control characters escaped as
// messages show them, so that no cell can move the cursor, retitle the
// window or clear the screen. Most cells are plain ASCII and stay as they
// are; `escaped` holds the others.
const std::string& Shown(const std::string& cell, std::string& escaped) {
    if (std::none_of(cell.begin(), cell.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b >= 0x7F;
        }))
        return cell;
    escaped = EscapedName(cell);
    return escaped;
}

// The columns a shown cell takes: one per character (UTF-8 sequence), so
// that "Müller" pads as six. (East Asian wide characters take two on most
// terminals; tables are not laid out for them.)
std::size_t ShownWidth(std::string_view cell) {
    return static_cast<std::size_t>(
        std::count_if(cell.begin(), cell.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void Widen(std::uint32_t& width, std::string_view shown) {
    width = std::max(width, static_cast<std::uint32_t>(ShownWidth(shown)));
}

// Widens `width`, one per column in order, to the shown texts of a line (the
// names without `row`).
void Widen(ColumnWidths& width, const std::vector<Column>& columns, const ColumnRun& run, const Row* row) {
    width.resize(columns.size() + run.Items * run.Group.size());
    std::size_t k = 0;
    std::string escaped;
    EachText(columns, run, row, [&](const Column&, const std::string& text) { Widen(width[k++], Shown(text, escaped)); });
}

// A line of a table, given a shown cell at a time and sent out in pieces. A
// line ends without blanks: blanks are held back until text follows them.
class TableLine {
public:
    TableLine(OutputText& out, const ColumnWidths& width) : out_(out), width_(width) {}
    void Cell(const Column& col, std::string_view shown) {
        if (k_) blanks_ += 2;
        const std::size_t pad = width_[k_++] - ShownWidth(shown);
        if (col.RightAlign) blanks_ += pad;
        const std::size_t end = shown.find_last_not_of(' ');
        if (end != std::string_view::npos) {
            std::string& text = out_.Buffer();
            text.append(blanks_, ' ');
            text.append(shown.substr(0, end + 1));
            blanks_ = 0;
            out_.Ready();
        }
        blanks_ += shown.size() - (end == std::string_view::npos ? 0 : end + 1);
        if (!col.RightAlign) blanks_ += pad;
    }
    void End() {
        out_.Buffer() += '\n';
        out_.Ready();
    }

private:
    OutputText& out_;
    const ColumnWidths& width_;
    std::size_t k_ = 0;
    std::size_t blanks_ = 0;
};

// The column names, or with `row` its cells, as a line of a table with
// these widths.
void AppendTableLine(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run, const ColumnWidths& width,
                     const Row* row) {
    TableLine line(out, width);
    std::string escaped;
    EachText(columns, run, row, [&](const Column& col, const std::string& text) { line.Cell(col, Shown(text, escaped)); });
    line.End();
}

}  // namespace

void WriteRows(OutputText& out, const std::vector<Column>& columns, Format format, std::size_t count, const RowMaker& make) {
    WriteRows(out, columns, kNoRun, format, count, make);
}

void WriteRows(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run, Format format, std::size_t count,
               const RowMaker& make) {
    Row row;
    row.Json = format == Format::Json;
    auto next = [&](std::size_t r) {
        row.Cells.clear();
        row.Members.clear();
        row.RunCells = nullptr;
        make(r, row);
    };
    if (format == Format::Table) {
        // The rows can be made again: measured first, then written, each made
        // twice rather than held.
        ColumnWidths width;
        Widen(width, columns, run, nullptr);
        for (std::size_t r = 0; r < count; ++r) {
            next(r);
            Widen(width, columns, run, &row);
        }
        AppendTableLine(out, columns, run, width, nullptr);
        for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
            next(r);
            AppendTableLine(out, columns, run, width, &row);
        }
        out.Ready();
        return;
    }
    RowStream stream(out, columns, run, format);
    for (std::size_t r = 0; r < count && !out.Failed(); ++r) {
        next(r);
        stream.Add(row);
    }
    stream.Finish();  // no scratch file for these formats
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
    std::string Length;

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
    // The next cell into `cell`; false when the file ends first.
    bool Next(std::string& cell) {
        if (!Take(4, Length)) return false;
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(Length[static_cast<std::size_t>(i)]);
        return Take(n, cell);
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
    : RowStream(out, columns, kNoRun, format) {}

RowStream::RowStream(OutputText& out, const std::vector<Column>& columns, const ColumnRun& run, Format format)
    : out_(out), columns_(columns), run_(run), format_(format) {
    switch (format_) {
        case Format::Csv:
            // A batch's header names are the input's: quoted as its cells are.
            AppendCsvLine(out_, columns_, run_, nullptr);
            break;
        case Format::Json:
            keys_ = JsonKeys(columns_);
            out_.Buffer() += '[';
            break;
        case Format::Table:
            Widen(width_, columns_, run_, nullptr);
            spool_ = std::make_unique<Spool>();
            break;
    }
    out_.Ready();
}

// Defined here because `Spool` is incomplete in the header, and the unique_ptr needs the whole
// type to delete it.
RowStream::~RowStream() = default;

void RowStream::Add(const Row& row) {
    switch (format_) {
        case Format::Csv: AppendCsvLine(out_, columns_, run_, &row); break;
        case Format::Json:
            out_.Buffer() += count_ ? ",\n " : "\n ";
            AppendObject(out_, columns_, run_, keys_, memberKeys_, row);
            break;
        case Format::Table: {
            std::size_t k = 0;
            std::string escaped;
            EachText(columns_, run_, &row, [&](const Column&, const std::string& cell) {
                const std::string& shown = Shown(cell, escaped);
                Widen(width_[k++], shown);
                spool_->Put(shown);
            });
            break;
        }
    }
    ++count_;
    out_.Ready();
}

bool RowStream::Failed() const { return spool_ && !spool_->Failure.empty(); }

std::string RowStream::Finish() {
    if (format_ == Format::Json) out_.Buffer() += count_ > 0 ? "\n]\n" : "]\n";
    if (format_ != Format::Table) {
        out_.Ready();
        return {};
    }
    spool_->Flush();
    if (!spool_->Failure.empty()) return spool_->Failure;
    AppendTableLine(out_, columns_, run_, width_, nullptr);
    std::string cell;
    for (std::size_t r = 0; r < count_ && !out_.Failed(); ++r) {
        TableLine line(out_, width_);
        bool whole = true;
        EachColumn(columns_, run_, [&](const Column& col) {
            if (whole && (whole = spool_->Next(cell))) line.Cell(col, cell);
        });
        if (!whole) return "the scratch file ended early";
        line.End();
    }
    out_.Ready();
    return {};
}

void AppendRowObject(OutputText& out, const std::vector<Column>& columns, const Row& row) {
    MemberKeys memberKeys;
    AppendObject(out, columns, kNoRun, JsonKeys(columns), memberKeys, row);
}

std::string RowObject(const std::vector<Column>& columns, const Row& row) {
    std::ostringstream text;
    {
        // The inner block ends the life of `out` before `text` is read; nothing in this function
        // sends the buffer explicitly.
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
