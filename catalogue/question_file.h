#pragma once
// The planner's question as a small text file that the window, the page and
// lokracalc-cli all read: one CSV header line and one row under it,
//
//   family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max
//   corvane,16,40,,window,,,,,
//
// family, osc and bus are required; an empty cell (or a missing optional
// column) leaves that part of the question unasked. Numbers are written
// with '.', whatever the locale, as lokracalc-cli reads them; the cells are
// kept as text here and read by whoever asks the question, with its own
// rules and messages. A line end may be CRLF; a UTF-8 byte order mark is
// skipped. No cell of a question holds a comma or a quote, so none is
// written quoted; a cell a spreadsheet quoted whole ("corvane") reads as
// its inside.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lokra {

struct QuestionCells {
    std::string Family, Osc, Bus, TolerancePpm, Prefer, Synr, Refdv, Postdiv, VcoMin, VcoMax;
    bool operator==(const QuestionCells&) const = default;
};

// The column names, in the order the file is written.
inline constexpr std::array<const char*, 10> kQuestionColumns = {"family", "osc",   "bus",     "tolerance_ppm", "prefer",
                                                                 "synr",   "refdv", "postdiv", "vco_min",       "vco_max"};

// The longest text that may be a question file; a reader reads at most one
// byte more, so that /dev/zero or a stray large file is refused, not read whole.
inline constexpr std::size_t kMaxQuestionFileBytes = 64 * 1024;

// The file's text for `cells`: the header and the row, each ending in '\n'.
std::string QuestionFileText(const QuestionCells& cells);

// The question a file's text holds, or why it holds none (an unknown or
// repeated column, a required one missing, no row or more than one, a row
// of another length than the header, a cell with a quote or a control
// character, UTF-16 or ';' between cells, over kMaxQuestionFileBytes), in
// `problem`, every name from the file escaped by EscapedName.
std::optional<QuestionCells> ReadQuestionFile(std::string_view text, std::string& problem);

}  // namespace lokra
