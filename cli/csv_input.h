#pragma once
// The questions of a batch run: a CSV file, or standard input, read one
// record at a time, however long the file (memory holds one record). What a
// spreadsheet or a hand writes is taken: a UTF-8 byte order mark, CRLF line
// ends, a last line without one, blank lines and lines starting with '#'
// (skipped), cells in double quotes (a quote doubled inside, commas and line
// breaks allowed), spaces around a cell. A record that breaks these rules is
// still returned, with its problem, so that the caller reports that row and
// goes on with the next.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokra::cli {

// Reading the input failed (the system's reason); nothing after it is read.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CsvRecord {
    std::size_t Line = 0;  // where it starts, from 1, counting every line of the file
    std::vector<std::string> Cells;
    std::string Problem;  // empty for a well-formed record
};

// Fills up to `size` bytes, returns how many (0 at the end); throws
// InputError when the read fails.
using ReadBytes = std::function<std::size_t(char* data, std::size_t size)>;

class CsvReader {
public:
    // A record longer than this is a problem of its own, and the reader goes
    // on from the next line: an unclosed quote cannot swallow the file.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 16;

    explicit CsvReader(ReadBytes read);
    // The next record into `record`; false at the end of the input.
    bool Next(CsvRecord& record);

private:
    int Get();  // the next byte, -1 at the end
    void SkipToLineEnd();

    ReadBytes read_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    bool finished_ = false;
    bool started_ = false;  // the byte order mark is looked for once
    std::size_t line_ = 1;
};

// The file a command's --input names ("-": standard input), open for
// reading, bytes as they are (no text mode on Windows either).
class InputFile {
public:
    // Throws InputError with the system's reason when it cannot be opened.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // For a CsvReader; "-" reads standard input.
    std::size_t Read(char* data, std::size_t size);
    // "'boards.csv'" or "standard input", for messages.
    const std::string& Name() const { return name_; }

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    std::string name_;
};

// A header matched against the columns a command reads: each named in any
// order and any case, surrounded by any others, which the output carries
// through as they are.
struct CsvColumns {
    std::vector<std::string> Required;
    std::vector<std::string> Optional;
    // Names the output gives its own columns: an input column by one of
    // them would be shown twice.
    std::vector<std::string> Reserved;
};

struct CsvHeader {
    std::vector<std::string> Names;  // as written
    // Where each of Required, then each of Optional, stands; nullopt for an
    // optional one the header lacks.
    std::vector<std::optional<std::size_t>> At;
};

// The header from the first record, or nullopt with `problem` set: a
// record problem, a column of no name, a name given twice or reserved, a
// required column missing.
std::optional<CsvHeader> MatchHeader(const CsvRecord& record, const CsvColumns& columns, std::string& problem);

// "family,osc,bus[,tolerance_ppm]", for messages and help.
std::string ColumnsText(const CsvColumns& columns);

}  // namespace lokra::cli
