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

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/constraint_options.h"
#include "cli/preferences.h"
#include "cli/rows.h"

namespace lokra::cli {

inline constexpr const char* kFindInputHelp =
    "answer each row of a CSV file (- for standard input) with the columns family,osc,bus[,tolerance_ppm], in "
    "place of --family, --osc and --bus";
inline constexpr const char* kDecodeInputHelp =
    "decode each row of a CSV file (- for standard input) with the columns family,osc,synr,refdv,postdiv[,fdiv], "
    "in place of --family, --osc and the registers";
inline constexpr const char* kCrystalsInputHelp =
    "a file (- for standard input) of wanted bus frequencies, one a line, with or in place of --bus";
// The paragraph of find's and decode's help on a batch.
inline constexpr const char* kBatchFooter =
    "With --input: one row per row of the file, the file's own columns first (in any order, others carried "
    "through), then the answer, then result and detail (why a row failed or could not be read, also on "
    "standard error with its line). A header is required; blank lines and lines starting with # are skipped. "
    "Exit 2 when a row could not be read, else 1 when a row failed.";

struct InputOption {
    std::string Path;
    CLI::Option* Option = nullptr;
    std::vector<CLI::Option*> Replaced;
};

// --input FILE on `cmd`. Given, it frees the `replaced` options, whose values
// the file holds, of being required.
std::shared_ptr<InputOption> AddInputOption(CLI::App& cmd, std::vector<CLI::Option*> replaced, const std::string& help);

inline bool Given(const InputOption& input) { return input.Option->count() > 0; }

// UsageError when one of the replaced options, or of `others`, is given
// with --input: "--input and --bus cannot be given together".
void CheckInputAlone(const InputOption& input, const std::vector<const CLI::Option*>& others = {});

// What applies to every row of a find batch. A tolerance_ppm cell, where
// the file has one and it is not empty, takes the place of TolerancePpm.
struct FindBatch {
    const PreferenceName& Prefer;
    const ConstraintOptions& Constraints;
    std::optional<double> TolerancePpm;
    bool Strict = false;  // a flash clock out of its window fails the row
    Format OutputFormat;
    bool AllowOutOfRange = false;  // a request out of range is answered (result out-of-range), not refused
};

// The whole run; returns the exit code.
int RunFindBatch(const InputOption& input, const FindBatch& batch);
int RunDecodeBatch(const InputOption& input, Format format);

// crystals: the file's wanted frequencies, one a line (blank lines and
// comments skipped, a first line "bus" taken for a header), each as
// (where, text), where is "--input 'wanted.txt' line 3" for messages.
// UsageError when the file cannot be read or a line holds more than one
// cell.
std::vector<std::pair<std::string, std::string>> ReadWantedLines(const InputOption& input);

// The same for any file of frequencies, one `what` ("oscillator frequency")
// a line, read for `option` (- for standard input), a first line `header`
// taken for a header.
std::vector<std::pair<std::string, std::string>> ReadFrequencyLines(const std::string& path, const std::string& option,
                                                                    std::string_view header, std::string_view what);

}  // namespace lokra::cli
