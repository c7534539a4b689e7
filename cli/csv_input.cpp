/*
 * Turns a stream of bytes into CSV records and matches a header against the columns a command
 * reads. CsvReader pulls blocks through its read function, a job InputFile::Read can do, and Next
 * takes them byte by byte through Get, so a record may span blocks. Position, end flag and line
 * number live in the reader and carry over from one Next to the following one. MatchHeader takes a
 * finished record and gives the position of each wanted column.
 */
#include "cli/csv_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "catalogue/file_io.h"
#include "cli/options.h"

namespace lokra::cli {

namespace {

// CR counts as a blank, which is how CRLF line ends vanish: it is trimmed off an unquoted last
// cell or passed over after a closing quote.
bool Blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

void TrimBlanks(std::string& cell) {
    std::size_t end = cell.size();
    while (end > 0 && Blank(static_cast<unsigned char>(cell[end - 1]))) --end;
    cell.resize(end);
    std::size_t start = 0;
    while (start < cell.size() && Blank(static_cast<unsigned char>(cell[start]))) ++start;
    cell.erase(0, start);
}

}  // namespace

CsvReader::CsvReader(ReadBytes read) : read_(std::move(read)), buffer_(std::size_t{1} << 16) {}

int CsvReader::Get() {
    if (at_ == end_) {
        if (finished_) return -1;
        at_ = 0;
        end_ = read_(buffer_.data(), buffer_.size());
        if (end_ == 0) {
            finished_ = true;
            return -1;
        }
    }
    // Through unsigned char, byte 0xFF comes out as 255 and cannot be mistaken for the -1 of the
    // end.
    return static_cast<unsigned char>(buffer_[at_++]);
}

void CsvReader::SkipToLineEnd() {
    for (int c = Get(); c != -1; c = Get())
        if (c == '\n') {
            ++line_;
            return;
        }
}

bool CsvReader::Next(CsvRecord& record) {
    record.Cells.clear();
    record.Problem.clear();
    // The byte order mark a spreadsheet's "CSV UTF-8" starts with, before the
    // first byte is looked at (the read may give it one byte at a time).
    if (!started_) {
        started_ = true;
        while (end_ < 3 && !finished_) {
            const std::size_t n = read_(buffer_.data() + end_, buffer_.size() - end_);
            if (n == 0) finished_ = true;
            end_ += n;
        }
        // Left in, the mark would become part of the first cell, and a first column "osc" would
        // not be found in the header.
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) at_ = 3;
    }
    int c = Get();
    // Blank lines and comments are no records.
    for (;;) {
        while (Blank(c)) c = Get();
        if (c == -1) return false;
        if (c == '\n') {
            ++line_;
            c = Get();
            continue;
        }
        if (c == '#') {
            SkipToLineEnd();
            c = Get();
            continue;
        }
        break;
    }
    // Taken after the skipping, so it is the record's own first line. `c` already holds the first
    // byte, and the loop below looks at it before calling Get.
    record.Line = line_;
    std::string cell;
    bool quoted = false;      // the cell started with a quote
    bool inQuotes = false;    // within it
    bool afterQuote = false;  // its closing quote was seen
    std::size_t bytes = 0;
    // Only unquoted cells are trimmed; blanks inside quotes belong to the cell.
    auto endCell = [&] {
        if (!quoted) TrimBlanks(cell);
        record.Cells.push_back(std::move(cell));
        cell.clear();
        quoted = afterQuote = false;
    };
    auto problem = [&](std::string text) {
        if (record.Problem.empty()) record.Problem = std::move(text);
    };
    // Counts the cell being read, so it has to be asked before endCell: with two cells stored it
    // gives 3.
    auto cellNumber = [&] { return std::to_string(record.Cells.size() + 1); };
    for (;; c = Get()) {
        if (c == -1) {
            if (inQuotes) problem("the quote that opens cell " + cellNumber() + " is not closed");
            endCell();
            break;
        }
        if (++bytes > kMaxRecordBytes) {
            problem("the row is longer than " + std::to_string(kMaxRecordBytes) + " bytes");
            record.Cells.clear();
            record.Cells.shrink_to_fit();
            cell = std::string();
            // If the byte over the limit is the '\n' itself, the line is already used up, and
            // skipping would lose the following one. An open quote is given up here: reading
            // resumes on the next line as if it were closed.
            if (c != '\n') SkipToLineEnd();
            else ++line_;
            return true;
        }
        if (inQuotes) {
            if (c == '"') {
                // One byte of lookahead tells a doubled quote from the closing one: "a""b" gives
                // a"b.
                const int next = Get();
                if (next == '"') {
                    cell += '"';
                    continue;
                }
                inQuotes = false;
                afterQuote = true;
                // `next` is looked at as any byte after the quote.
                if (next == -1) {
                    endCell();
                    break;
                }
                c = next;
            } else {
                // Line breaks inside a cell count as well, so the Line of later records stays
                // right.
                if (c == '\n') ++line_;
                cell += static_cast<char>(c);
                continue;
            }
        }
        if (c == '\n') {
            ++line_;
            endCell();
            break;
        }
        if (c == ',') {
            endCell();
            continue;
        }
        // Blanks after the closing quote are dropped. Other text is dropped too but marks the row,
        // and the cell keeps what was quoted.
        if (afterQuote) {
            if (!Blank(c)) problem("text after the closing quote of cell " + cellNumber());
            continue;
        }
        if (c == '"') {
            // A quote opens the cell only if nothing but blanks came before, and those are thrown
            // away. Elsewhere, as in 5"x, the quote is dropped and reported, and commas go on
            // splitting.
            if (std::all_of(cell.begin(), cell.end(), [](char b) { return Blank(static_cast<unsigned char>(b)); })) {
                cell.clear();
                quoted = inQuotes = true;
            } else {
                problem("a quote inside cell " + cellNumber() + ", which does not start with one");
            }
            continue;
        }
        cell += static_cast<char>(c);
    }
    return true;
}

InputFile::InputFile(const std::string& path) {
    if (path == "-") {
        file_ = stdin;
        name_ = "standard input";
#ifdef _WIN32
        // Bytes as they are: no CRLF turned into LF, no end at a Ctrl+Z.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        return;
    }
    name_ = "'" + path + "'";
#ifdef _WIN32
    file_ = ::_wfopen(file_io::PathFromText(path).c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    // errno on both systems: the C runtime's own code, in its own words.
    if (!file_) throw InputError("cannot open " + name_ + ": " + std::generic_category().message(errno));
    // Set only for a file opened here, so the destructor leaves standard input open.
    owned_ = true;
}

InputFile::~InputFile() {
    if (owned_) std::fclose(file_);
}

std::size_t InputFile::Read(char* data, std::size_t size) {
    const std::size_t n = std::fread(data, 1, size, file_);
    // Bytes that came before a failure are handed over first; the stream's error flag stays set,
    // so a later call that gets none throws.
    if (n == 0 && std::ferror(file_))
        throw InputError("cannot read " + name_ + ": " + std::generic_category().message(errno));
    return n;
}

// Names in `columns` must be lower case: the header's are lowered before comparing, these are not.
// `problem` is written only on failure.
std::optional<CsvHeader> MatchHeader(const CsvRecord& record, const CsvColumns& columns, std::string& problem) {
    if (!record.Problem.empty()) {
        problem = record.Problem;
        return std::nullopt;
    }
    CsvHeader header;
    header.Names = record.Cells;
    std::vector<std::string> lower;
    for (std::size_t i = 0; i < header.Names.size(); ++i) {
        const std::string name = Lower(header.Names[i]);
        // A trailing comma is enough for this: "osc,bus," has a third, empty cell.
        if (name.empty()) {
            problem = "column " + std::to_string(i + 1) + " of the header has no name";
            return std::nullopt;
        }
        if (std::find(lower.begin(), lower.end(), name) != lower.end()) {
            problem = "the header names column '" + header.Names[i] + "' twice";
            return std::nullopt;
        }
        if (std::find(columns.Reserved.begin(), columns.Reserved.end(), name) != columns.Reserved.end()) {
            problem = "the header's column '" + header.Names[i] + "' has the name of a column of the output; rename it";
            return std::nullopt;
        }
        lower.push_back(name);
    }
    auto find = [&](const std::string& name) -> std::optional<std::size_t> {
        const auto it = std::find(lower.begin(), lower.end(), name);
        if (it == lower.end()) return std::nullopt;
        return static_cast<std::size_t>(it - lower.begin());
    };
    std::vector<std::string> missing;
    for (const std::string& name : columns.Required) {
        // Positions follow the order of Required, not of the header: for required family and osc,
        // the header "bus,osc,family" gives 2 and 1. In a returned header these entries all hold a
        // value.
        header.At.push_back(find(name));
        if (!header.At.back()) missing.push_back("'" + name + "'");
    }
    for (const std::string& name : columns.Optional) header.At.push_back(find(name));
    if (!missing.empty()) {
        problem = "the header lacks the column" + std::string(missing.size() == 1 ? " " : "s ") + ListText(missing, "and") +
                  " (expected " + ColumnsText(columns) + ")";
        return std::nullopt;
    }
    return header;
}

std::string ColumnsText(const CsvColumns& columns) {
    std::string text;
    for (const std::string& name : columns.Required) text += (text.empty() ? "" : ",") + name;
    for (const std::string& name : columns.Optional) text += "[," + name + "]";
    return text;
}

}  // namespace lokra::cli
