#pragma once
// Shared by the commands: reading options the way the window reads its
// entries, and writing rows as an aligned table, CSV or JSON.

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace lokra::cli {

// Bad usage: printed on standard error, exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Lower(std::string_view text);

// The usage error for a text that is not a number, with a hint where the
// text is a number written with a decimal comma.
UsageError NotANumber(std::string_view option, std::string_view text, const ConversionError& error);

McuFamily ParseFamily(std::string_view option, std::string_view text);

// ParseNumber with '.', rounded to float; must be finite and above 0.
float ParseFrequency(std::string_view option, std::string_view text);

enum class Format { Table, Csv, Json };
Format ParseFormat(std::string_view text);
inline const std::vector<std::string> kFormatNames = {"table", "csv", "json"};

// One line per note on standard error, line breaks shown as spaces.
void PrintNotes(std::ostream& err, const NoteList& notes);

// What picking the oscillator in the window runs: a fresh state (8 MiB, on
// the heap) for the family, the pick's notes on `err`, the enumeration.
std::unique_ptr<EngineState> PickOscillator(McuFamily family, float oscMHz, std::ostream& err);

// A JSON value already written as JSON (number, string with quotes, null).
std::string JsonString(std::string_view text);
std::string JsonNumber(double value);

struct Column {
    std::string Name;
    bool RightAlign = false;  // in tables
    bool JsonRaw = false;     // the cell is a JSON number, not a string
    std::string JsonName;     // the key in JSON when it differs from Name
};

// The cells are plain texts; `json` carries extra members per row (already
// JSON-encoded values) that only the JSON form shows.
struct RowSet {
    std::vector<Column> Columns;
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::vector<std::pair<std::string, std::string>>> JsonExtras;
};

void WriteRows(std::ostream& out, const RowSet& rows, Format format);

}  // namespace lokra::cli
