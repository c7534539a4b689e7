#pragma once
// Many questions in one run: `find --input` and `decode --input` answer a
// CSV of questions (csv_input.h), one output row per input row, written as
// it is answered (rows.h, RowStream), and `crystals --input` takes its
// wanted frequencies from a file.
//
// The rows of a table or CSV: the input's own columns as read, then the
// columns of the command's answer, then `result` and `detail` (why a row
// failed or could not be read). JSON rows: {"line", "input" (the input's
// columns), "result", "detail", and "find" or "decode": the object the
// single command prints for that question, or null}.
//
// Exit 2 when a row could not be read (or the file, or its header), else 1
// when a row failed (decode: a check; find: nothing found, a request out of
// range, or the tolerance missed), else 0.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/constraint_options.h"
#include "cli/preferences.h"
#include "cli/rows.h"

namespace lokra::cli {

inline constexpr const char* kFindInputHelp =
    "answer each row of a CSV file (- for standard input) with the columns family,osc,bus[,tolerance_ppm], in "
    "place of --osc and --bus; --family, given, is the family of a row without one";
inline constexpr const char* kDecodeInputHelp =
    "decode each row of a CSV file (- for standard input) with the columns family,osc,synr,refdv,postdiv[,fdiv], "
    "in place of --osc and the registers; --family, given, is the family of a row without one";
inline constexpr const char* kCrystalsInputHelp =
    "a file (- for standard input) of wanted bus frequencies, one a line, with or in place of --bus";
// The paragraph of find's and decode's help on a batch.
inline constexpr const char* kBatchFooter =
    "With --input: one row per row of the file, the file's own columns first (in any order, others carried "
    "through), then the answer, then result and detail (why a row failed or could not be read; an unreadable "
    "row's reason also on standard error with its line, failed rows counted there). A header is required; blank lines (empty cells only, too), and lines starting with # before it, "
    "are skipped and counted on standard error. Cells separated by ',', ';' (then with decimal commas) or tabs, "
    "as the header shows; UTF-8 or UTF-16. Exit 2 when a row could not be read, else 1 when a row failed.";

struct InputOption {
    std::string Path;
    CLI::Option* Option = nullptr;
    std::vector<CLI::Option*> Replaced;
    CLI::Option* Default = nullptr;  // one of Replaced that may still be given
};

// --input FILE on `cmd`. Given, it frees the `replaced` options, whose values
// the file holds, of being required; `defaulting` (--family), one of them,
// may still be given, for the rows without a value of their own.
std::shared_ptr<InputOption> AddInputOption(CLI::App& cmd, std::vector<CLI::Option*> replaced, const std::string& help,
                                            CLI::Option* defaulting = nullptr);

inline bool Given(const InputOption& input) { return input.Option->count() > 0; }

// The family of the rows without one: --family (`text`) where it is given.
std::optional<McuFamily> DefaultFamily(const InputOption& input, const std::string& text);

// UsageError when one of the replaced options, or of `others`, is given
// with --input: "--input and --bus cannot be given together".
void CheckInputAlone(const InputOption& input, const std::vector<const CLI::Option*>& others = {});

// What applies to every row of a find batch. A tolerance_ppm cell, where
// the file has one and it is not empty, takes the place of TolerancePpm;
// a family cell likewise of Family (--family), without which the file
// must have one.
struct FindBatch {
    std::optional<McuFamily> Family;
    const PreferenceName& Prefer;
    const ConstraintOptions& Constraints;
    std::optional<double> TolerancePpm;
    bool Strict = false;  // a flash clock out of its window fails the row
    Format OutputFormat;
    bool AllowOutOfRange = false;  // a request out of range is answered (result out-of-range), not refused
};

// The whole run; returns the exit code.
int RunFindBatch(const InputOption& input, const FindBatch& batch);
int RunDecodeBatch(const InputOption& input, Format format, std::optional<McuFamily> family);

// crystals: the wanted frequencies, those of --bus (`buses`) first, then,
// with --input, the file's, one a line (blank lines and comments skipped and
// counted on `err`, a first line "bus" taken for a header). Holds the
// frequencies only, however long the file. UsageError, naming the option
// or the line, for a text that is no frequency, a line of more than one
// cell, a frequency given twice, a file that cannot be read, or none at all.
std::vector<float> ReadWantedFrequencies(const std::vector<std::string>& buses, const InputOption& input, std::ostream& err);

// A file of frequencies, one `what` ("oscillator frequency") a line, read
// for `option` (- for standard input) as the batches read their files (the
// separator and decimal comma of a spreadsheet's file; blank lines and
// comments skipped and counted on `err`; a first line `header` taken for a
// header): each value, read as --osc reads one, with its line and the file's
// name. UsageError, naming the line, as for ReadWantedFrequencies.
void ReadFrequencyFile(const std::string& path, const std::string& option, std::string_view header, std::string_view what,
                       std::ostream& err,
                       const std::function<void(float mhz, std::size_t line, const std::string& fileName)>& value);

}  // namespace lokra::cli
