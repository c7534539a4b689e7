#pragma once
// The questions of a batch run: a CSV file, or standard input, read one
// record at a time, however long the file (memory holds one record). What a
// spreadsheet or a hand writes is taken:
// - UTF-8, with or without a byte order mark, and UTF-16 (a spreadsheet's
//   "Unicode text"), in either byte order, with its mark or starting with two
//   ASCII characters, turned into UTF-8 as it is read;
// - ',', ';' (a spreadsheet's CSV where the decimal separator is a comma) or
//   a tab between cells: whichever the first record, the header, holds most
//   of outside quotes (',' when it holds none);
// - LF or CRLF line ends, or CR alone (old Mac files) when the first line
//   ends so; a last line without one;
// - blank lines (blanks only, or empty cells only: a spreadsheet's empty
//   row), and lines starting with '#' until EndComments (skipped, and
//   counted for the caller to say so);
// - cells in double quotes (a quote doubled inside, separators and line
//   breaks allowed), blanks around a cell.
// A record that breaks these rules is still returned, with its problem, so
// that the caller reports that row and goes on with the next.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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
    // A record longer than this is a problem of its own, returned as soon as
    // the limit is reached (a header that never ends stops the run there).
    // The next record starts after its line end: an unclosed quote cannot
    // swallow the file.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 16;
    // How far the rest of such a line is skipped. A line longer still is no
    // text (a device of zeros, a binary file): reading stops (Stopped).
    static constexpr std::size_t kMaxSkipBytes = std::size_t{1} << 20;

    explicit CsvReader(ReadBytes read);
    // The next record into `record`; false at the end of the input, or
    // where reading stopped.
    bool Next(CsvRecord& record);

    // From here on a line starting with '#' is a record like any other: a
    // batch calls it once it has its header, so that no row whose first cell
    // starts with '#' is taken for a comment.
    void EndComments() { comments_ = false; }
    // Between cells: ',', ';' or '\t', decided by the first record.
    char Separator() const { return separator_; }
    // In the numbers of the cells: ',' where ';' separates them (the
    // spreadsheet's locale writes decimal commas), else '.'.
    char DecimalSeparator() const { return separator_ == ';' ? ',' : '.'; }
    // The lines skipped so far: comments, and lines of blanks or empty cells
    // only.
    std::size_t CommentLines() const { return commentLines_; }
    std::size_t BlankLines() const { return blankLines_; }
    // Why reading stopped before the end of the input, and the line; "" when
    // it did not.
    const std::string& Stopped() const { return stopped_; }
    std::size_t StoppedLine() const { return stoppedLine_; }

private:
    enum class Encoding { Utf8, Utf16Le, Utf16Be };
    enum class LineEnds { Unknown, Lf, Cr };

    void Start();
    std::size_t Fill();  // appends what the input gives next; 0 at its end
    void Decode(const unsigned char* bytes, std::size_t size);
    void Append(char32_t point);
    int Get();               // the next byte, -1 at the end
    void Unget() { --at_; }  // the byte Get just returned
    bool Blank(int c) const;
    // Whether `c` ends a line (consuming the LF of a CRLF), counting it.
    bool LineEnd(int c);
    // To the end of the line, `limit` bytes at most; false when it is not
    // reached within them.
    bool SkipLine(std::size_t limit);
    void DecideSeparator();
    bool TooLong(CsvRecord& record, int c);
    bool NextRecord(CsvRecord& record);  // Next, rows of empty cells included

    ReadBytes read_;
    std::vector<char> buffer_;  // UTF-8; room for a whole first record to decide the separator
    std::size_t at_ = 0, end_ = 0;
    bool finished_ = false;
    bool started_ = false;  // the encoding is looked for once
    Encoding encoding_ = Encoding::Utf8;
    std::vector<unsigned char> raw_;  // UTF-16 as read
    int oddByte_ = -1;                // half a UTF-16 unit, cut by a read
    char32_t highSurrogate_ = 0;      // the first of a pair, waiting for the second
    LineEnds lineEnds_ = LineEnds::Unknown;
    char separator_ = ',';
    bool separatorDecided_ = false;
    bool comments_ = true;
    bool skipPending_ = false;  // the rest of a line too long
    std::size_t line_ = 1;
    std::size_t commentLines_ = 0, blankLines_ = 0;
    std::string stopped_;
    std::size_t stoppedLine_ = 0;
};

// "skipped 2 comment lines and 1 blank line", or "" when none was.
std::string SkippedLinesText(const CsvReader& reader);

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
    // Those of Required that the header may lack, as an option gives their
    // value (find --input --family).
    std::vector<std::string> Defaulted;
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

// "family,osc,bus[,tolerance_ppm]" ("[family,]osc,..." where it is
// defaulted), for messages and help.
std::string ColumnsText(const CsvColumns& columns);

}  // namespace lokra::cli
