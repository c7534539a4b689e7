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

// The byte order mark of UTF-8, which a spreadsheet's "CSV UTF-8" starts with.
constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

std::string Count(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

CsvReader::CsvReader(ReadBytes read)
    : read_(std::move(read)), buffer_(2 * kMaxRecordBytes + 64), raw_(kMaxRecordBytes / 2) {}

void CsvReader::Start() {
    started_ = true;
    // The first bytes alone (a read may give them one at a time): what
    // follows them is read in the encoding they show.
    unsigned char head[4];
    std::size_t have = 0;
    while (have < 4) {
        const std::size_t n = read_(reinterpret_cast<char*>(head) + have, 4 - have);
        if (n == 0) break;
        have += n;
    }
    // Two ASCII characters in two bytes each, the other byte 0: no text in
    // UTF-8 starts so.
    const auto ascii16 = [&](std::size_t zero, std::size_t letter) {
        return have == 4 && head[zero] == 0 && head[zero + 2] == 0 && head[letter] != 0 && head[letter] < 0x80 &&
               head[letter + 2] != 0 && head[letter + 2] < 0x80;
    };
    std::size_t skip = 0;
    if (have >= 3 && std::memcmp(head, kUtf8Mark, 3) == 0) {
        skip = 3;
    } else if (have >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        encoding_ = head[0] == 0xFF ? Encoding::Utf16Le : Encoding::Utf16Be;
        skip = 2;
    } else if (ascii16(1, 0) || ascii16(0, 1)) {
        encoding_ = head[1] == 0 ? Encoding::Utf16Le : Encoding::Utf16Be;
    }
    if (encoding_ == Encoding::Utf8) {
        std::memcpy(buffer_.data(), head + skip, have - skip);
        end_ = have - skip;
    } else {
        Decode(head + skip, have - skip);
    }
    if (have < 4) {
        // The input has ended (a read gave nothing): it is not asked again.
        finished_ = true;
        if (oddByte_ >= 0) Append(0xFFFD);
        oddByte_ = -1;
    }
}

void CsvReader::Append(char32_t point) {
    char* out = buffer_.data() + end_;
    if (point < 0x80) {
        out[0] = static_cast<char>(point);
        end_ += 1;
    } else if (point < 0x800) {
        out[0] = static_cast<char>(0xC0 | (point >> 6));
        out[1] = static_cast<char>(0x80 | (point & 0x3F));
        end_ += 2;
    } else if (point < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (point >> 12));
        out[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (point & 0x3F));
        end_ += 3;
    } else {
        out[0] = static_cast<char>(0xF0 | (point >> 18));
        out[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (point & 0x3F));
        end_ += 4;
    }
}

// UTF-16 units to UTF-8 at the buffer's end; a surrogate without its other
// half becomes U+FFFD, which no number or family reads as.
void CsvReader::Decode(const unsigned char* bytes, std::size_t size) {
    constexpr char32_t kReplacement = 0xFFFD;
    for (std::size_t i = 0; i < size; ++i) {
        if (oddByte_ < 0) {
            oddByte_ = bytes[i];
            continue;
        }
        const auto first = static_cast<char32_t>(oddByte_), second = static_cast<char32_t>(bytes[i]);
        oddByte_ = -1;
        const char32_t unit = encoding_ == Encoding::Utf16Le ? first | second << 8 : first << 8 | second;
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (highSurrogate_ != 0) {
            if (low) {
                Append(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
                highSurrogate_ = 0;
                continue;
            }
            Append(kReplacement);
            highSurrogate_ = 0;
        }
        if (high) highSurrogate_ = unit;
        else Append(low ? kReplacement : unit);
    }
}

std::size_t CsvReader::Fill() {
    const std::size_t before = end_;
    while (!finished_ && end_ == before) {
        const std::size_t room = buffer_.size() - end_;
        if (encoding_ == Encoding::Utf8) {
            const std::size_t n = read_(buffer_.data() + end_, room);
            if (n == 0) finished_ = true;
            end_ += n;
            continue;
        }
        // Each unit gives 3 bytes at most, a pair 4; one more U+FFFD may
        // come from a half pair before and one at the end. (The callers
        // leave room for a record at least.)
        if (room < 16) break;
        const std::size_t n = read_(reinterpret_cast<char*>(raw_.data()), std::min(raw_.size(), (room - 8) / 3 * 2));
        if (n == 0) {
            finished_ = true;
            if (oddByte_ >= 0 || highSurrogate_ != 0) Append(0xFFFD);
            oddByte_ = -1;
            highSurrogate_ = 0;
        }
        Decode(raw_.data(), n);
    }
    return end_ - before;
}

int CsvReader::Get() {
    if (at_ == end_) {
        at_ = end_ = 0;
        if (Fill() == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
}

bool CsvReader::Blank(int c) const { return c == ' ' || c == '\r' || (c == '\t' && separator_ != '\t'); }

bool CsvReader::LineEnd(int c) {
    if (c == '\r') {
        const int next = Get();
        if (next != '\n') {
            if (next != -1) Unget();
            // A CR alone ends lines only in a file whose first line ends so.
            if (lineEnds_ == LineEnds::Lf) return false;
            lineEnds_ = LineEnds::Cr;
            ++line_;
            return true;
        }
        c = next;
    }
    if (c != '\n') return false;
    if (lineEnds_ == LineEnds::Unknown) lineEnds_ = LineEnds::Lf;
    ++line_;
    return true;
}

bool CsvReader::SkipLine(std::size_t limit) {
    for (std::size_t n = 0;; ++n) {
        const int c = Get();
        if (c == -1 || LineEnd(c)) return true;
        if (n >= limit) return false;
    }
}

// The separator is the one the first record holds most of outside quotes:
// the whole record is looked at in the buffer before any cell is cut.
void CsvReader::DecideSeparator() {
    separatorDecided_ = true;
    std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    static constexpr char kSeparators[] = {',', ';', '\t'};
    std::size_t count[3] = {0, 0, 0};
    bool inQuotes = false;
    for (std::size_t i = 0;; ++i) {
        if (i == end_ && (end_ > kMaxRecordBytes || Fill() == 0)) break;
        const char c = buffer_[i];
        if (c == '"') inQuotes = !inQuotes;  // a doubled quote turns twice
        else if (!inQuotes && (c == '\n' || c == '\r')) break;
        else if (!inQuotes)
            for (std::size_t k = 0; k < 3; ++k) count[k] += c == kSeparators[k];
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < 3; ++k)
        if (count[k] > count[best]) best = k;
    separator_ = kSeparators[best];
}

// The record at hand is too long: returned with its problem at once, the
// rest of its line skipped by the next call.
bool CsvReader::TooLong(CsvRecord& record, int c) {
    record.Problem = "the row is longer than " + std::to_string(kMaxRecordBytes) + " bytes";
    record.Cells.clear();
    record.Cells.shrink_to_fit();
    skipPending_ = !LineEnd(c);
    return true;
}

bool CsvReader::Next(CsvRecord& record) {
    for (;;) {
        const bool decided = separatorDecided_;
        if (!NextRecord(record)) return false;
        if (!record.Problem.empty() ||
            std::any_of(record.Cells.begin(), record.Cells.end(), [](const std::string& cell) { return !cell.empty(); }))
            return true;
        // Empty cells only: an empty row among others, as a spreadsheet
        // writes it (";;;"), is a blank line. Its separators decide nothing.
        ++blankLines_;
        if (!decided) separatorDecided_ = false;
    }
}

bool CsvReader::NextRecord(CsvRecord& record) {
    record.Cells.clear();
    record.Problem.clear();
    if (!stopped_.empty()) return false;
    if (!started_) Start();
    if (skipPending_) {
        skipPending_ = false;
        const std::size_t line = line_;
        if (!SkipLine(kMaxSkipBytes)) {
            stopped_ = "the line goes on past " + std::to_string(kMaxSkipBytes) +
                       " bytes without an end, which is no text; nothing after it is read";
            stoppedLine_ = line;
            return false;
        }
    }
    // Blank lines and comments are no records; each counts towards the
    // limit of a record, so that no line is read for ever.
    record.Line = line_;
    std::size_t bytes = 0;
    int c = Get();
    for (;;) {
        if (c == -1) {
            if (bytes > 0) ++blankLines_;
            return false;
        }
        if (LineEnd(c)) {
            ++blankLines_;
            bytes = 0;
            record.Line = line_;
            c = Get();
            continue;
        }
        if (++bytes > kMaxRecordBytes) return TooLong(record, c);
        if (Blank(c)) {
            c = Get();
            continue;
        }
        if (c == '#' && comments_) {
            if (!SkipLine(kMaxRecordBytes - bytes)) return TooLong(record, Get());
            ++commentLines_;
            bytes = 0;
            record.Line = line_;
            c = Get();
            continue;
        }
        break;
    }
    if (!separatorDecided_) {
        Unget();
        DecideSeparator();
        c = Get();
    }
    std::string cell;
    bool quoted = false;      // the cell started with a quote
    bool inQuotes = false;    // within it
    bool afterQuote = false;  // its closing quote was seen
    auto endCell = [&] {
        if (!quoted) {
            std::size_t end = cell.size();
            while (end > 0 && Blank(static_cast<unsigned char>(cell[end - 1]))) --end;
            cell.resize(end);
            // Blanks before the cell were never added to it.
        }
        record.Cells.push_back(std::move(cell));
        cell.clear();
        quoted = afterQuote = false;
    };
    auto problem = [&](std::string text) {
        if (record.Problem.empty()) record.Problem = std::move(text);
    };
    auto cellNumber = [&] { return std::to_string(record.Cells.size() + 1); };
    for (;; c = Get()) {
        if (c == -1) {
            if (inQuotes) problem("the quote that opens cell " + cellNumber() + " is not closed");
            endCell();
            break;
        }
        if (++bytes > kMaxRecordBytes) {
            cell = std::string();
            return TooLong(record, c);
        }
        if (inQuotes) {
            if (c == '"') {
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
                // A line break inside quotes is the cell's, as it is; the
                // lines still count (a CRLF at its LF).
                cell += static_cast<char>(c);
                if (c == '\r') {
                    const int next = Get();
                    if (next != -1) Unget();
                    if (next == '\n') continue;
                }
                if (c == '\n' || c == '\r') LineEnd(c);
                continue;
            }
        }
        if (LineEnd(c)) {
            endCell();
            break;
        }
        if (c == separator_) {
            endCell();
            continue;
        }
        if (afterQuote) {
            if (!Blank(c)) problem("text after the closing quote of cell " + cellNumber());
            continue;
        }
        if (c == '"') {
            if (cell.empty()) {
                quoted = inQuotes = true;
            } else {
                problem("a quote inside cell " + cellNumber() + ", which does not start with one");
            }
            continue;
        }
        // Blanks before a cell are no part of it.
        if (cell.empty() && Blank(c)) continue;
        cell += static_cast<char>(c);
    }
    return true;
}

std::string SkippedLinesText(const CsvReader& reader) {
    const std::size_t comments = reader.CommentLines(), blanks = reader.BlankLines();
    if (comments == 0 && blanks == 0) return {};
    std::string text = "skipped ";
    if (comments > 0) text += Count(comments, "comment line");
    if (comments > 0 && blanks > 0) text += " and ";
    if (blanks > 0) text += Count(blanks, "blank line");
    return text;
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

namespace {

// "its columns are 'a', 'b' and 'c'", the first few of them: what the
// header holds where it seems to lack a column (a name with a character
// that shows nothing, cells another separator would part, UTF-32).
std::string HeldNamesText(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 6;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) shown.push_back("'" + names[i] + "'");
    if (names.size() > kShown) shown.push_back(std::to_string(names.size() - kShown) + " more");
    return (names.size() == 1 ? "its one column is " : "its columns are ") + ListText(shown, "and");
}

bool Defaulted(const CsvColumns& columns, const std::string& name) {
    return std::find(columns.Defaulted.begin(), columns.Defaulted.end(), name) != columns.Defaulted.end();
}

}  // namespace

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
        header.At.push_back(find(name));
        if (!header.At.back() && !Defaulted(columns, name)) missing.push_back("'" + name + "'");
    }
    for (const std::string& name : columns.Optional) header.At.push_back(find(name));
    if (!missing.empty()) {
        problem = "the header lacks the column" + std::string(missing.size() == 1 ? " " : "s ") + ListText(missing, "and") +
                  " (expected " + ColumnsText(columns) + "); " + HeldNamesText(header.Names);
        return std::nullopt;
    }
    return header;
}

std::string ColumnsText(const CsvColumns& columns) {
    std::string text;
    for (const std::string& name : columns.Required) {
        if (Defaulted(columns, name)) {
            text += (text.empty() ? "[" : "[,") + name + "]";
            continue;
        }
        text += (text.empty() ? "" : ",") + name;
    }
    for (const std::string& name : columns.Optional) text += "[," + name + "]";
    return text;
}

}  // namespace lokra::cli
