/*
 * Turns option texts into values, prepares the engine state for an oscillator, and writes rows of
 * text cells as CSV, JSON or an aligned table. ParseFamily and ParseFrequency throw UsageError
 * with the option's name in front. PickOscillator loads the profile, classifies the frequency,
 * prints the notes and runs the enumeration, in that order. Command arguments are kept in one
 * static list, empty until RememberCommandArguments fills it. For output, WriteRows handles a
 * whole RowSet and calls JsonObject for each JSON row.
 */
#include "cli/common.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/digits.h"

namespace lokra::cli {

std::string Lower(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

UsageError NotANumber(std::string_view option, std::string_view text, const ConversionError& error) {
    std::string message = std::string(option) + ": " + error.what();
    // A decimal comma is what a desktop set to such a locale teaches; the
    // window takes it, the command line does not.
    if (text.find(',') != std::string_view::npos) {
        // A second parse with ',' decides whether the hint fits: "16,5" passes and the message
        // shows "16.5", while "a,b" throws again and keeps the plain message, which is why the
        // catch is empty.
        try {
            ParseNumber(text, ',');
            std::string dotted(text);
            std::replace(dotted.begin(), dotted.end(), ',', '.');
            message += " (the command line takes '.' as the decimal separator: " + dotted + ")";
        } catch (const ConversionError&) {
        }
    }
    return UsageError(message);
}

namespace {

// Quoted only where a comma, quote or line break would split the cell.
std::string CsvCell(const std::string& cell) {
    if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string out = "\"";
    // A quote inside the cell is doubled, so a"b is written as "a""b" with the outer quotes.
    for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

McuFamily ParseFamily(std::string_view option, std::string_view text) {
    const std::string name = Lower(text);
    if (name == "corvane") return McuFamily::Corvane;
    if (name == "halden") return McuFamily::Halden;
    throw UsageError(std::string(option) + ": unknown family '" + std::string(text) +
                     "' (expected corvane or halden)");
}

float ParseFrequency(std::string_view option, std::string_view text) {
    float value = 0;
    try {
        value = static_cast<float>(ParseNumber(text, '.'));
    } catch (const ConversionError& e) {
        throw NotANumber(option, text, e);
    }
    // The test is on the float, after rounding. A text such as 1e-60 is above 0 as a double but
    // becomes 0 as a float, and is refused here.
    if (!std::isfinite(value) || !(value > 0.0f))
        throw UsageError(std::string(option) + ": '" + std::string(text) +
                         "' is not a frequency (a finite number of MHz above 0)");
    return value;
}

Format ParseFormat(std::string_view text) {
    if (text == "csv") return Format::Csv;
    if (text == "json") return Format::Json;
    return Format::Table;
}

void PrintNotes(std::ostream& err, const NoteList& notes) {
    for (const char* note : notes) {
        std::string line(note);
        std::replace(line.begin(), line.end(), '\n', ' ');
        err << "note: " << line << '\n';
    }
}

std::unique_ptr<EngineState> PickOscillator(McuFamily family, float oscMHz, std::ostream& err) {
    auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, family);
    const OscillatorPick pick = ClassifyOscillator(family, oscMHz);
    PrintNotes(err, pick.Notes());
    RunOscillatorPick(*state, pick);
    return state;
}

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

}  // namespace

void RememberCommandArguments(int argc, char** argv) {
    // Skips the program name: an argc of 3 keeps two arguments. With an argc of 0 the start stays
    // at argv, so the range is empty instead of running backwards.
    Arguments().assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

const std::vector<std::string>& CommandArguments() { return Arguments(); }

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value) {
    // JSON has no infinity or NaN; decode meets them with absurd oscillators.
    if (!std::isfinite(value)) return "null";
    // Shortest text that reads back as the same double: exact for a float
    // widened to double.
    return ShortestText(value);
}

std::string JsonObject(const RowSet& set, std::size_t r) {
    std::string out = "{";
    for (std::size_t c = 0; c < set.Columns.size(); ++c) {
        const std::string& cell = set.Rows[r][c];
        const Column& col = set.Columns[c];
        if (c) out += ", ";
        out += JsonString(col.JsonName.empty() ? col.Name : col.JsonName) + ": ";
        // A raw cell is copied as it stands, so it must already be valid JSON and not empty. Only
        // string columns turn an empty cell into null.
        if (col.JsonRaw) out += cell;
        else if (cell.empty()) out += "null";
        else out += JsonString(cell);
    }
    if (r < set.JsonExtras.size())
        for (const auto& [key, value] : set.JsonExtras[r])
            out += (out.size() > 1 ? ", " : "") + JsonString(key) + ": " + value;
    return out + "}";
}

// Each row needs at least as many cells as there are columns, since cells are indexed without a
// check.
void WriteRows(std::ostream& out, const RowSet& set, Format format) {
    const std::size_t cols = set.Columns.size();
    switch (format) {
        case Format::Csv: {
            for (std::size_t c = 0; c < cols; ++c) out << (c ? "," : "") << set.Columns[c].Name;
            out << '\n';
            for (const auto& row : set.Rows) {
                for (std::size_t c = 0; c < cols; ++c) out << (c ? "," : "") << CsvCell(row[c]);
                out << '\n';
            }
            break;
        }
        case Format::Json: {
            out << '[';
            for (std::size_t r = 0; r < set.Rows.size(); ++r) {
                out << (r ? ",\n " : "\n ") << JsonObject(set, r);
            }
            out << (set.Rows.empty() ? "]\n" : "\n]\n");
            break;
        }
        case Format::Table: {
            std::vector<std::size_t> width(cols);
            for (std::size_t c = 0; c < cols; ++c) width[c] = set.Columns[c].Name.size();
            for (const auto& row : set.Rows)
                for (std::size_t c = 0; c < cols; ++c) width[c] = std::max(width[c], row[c].size());
            auto line = [&](auto cellOf) {
                std::string text;
                for (std::size_t c = 0; c < cols; ++c) {
                    const std::string cell = cellOf(c);
                    // The widths were taken over the header and all rows first, so no cell is
                    // longer than its column. The subtraction is unsigned and would otherwise wrap
                    // to a huge count. With a width of 6, a cell of 4 bytes gets 2 spaces.
                    const std::string pad(width[c] - cell.size(), ' ');
                    if (c) text += "  ";
                    text += set.Columns[c].RightAlign ? pad + cell : cell + pad;
                }
                while (!text.empty() && text.back() == ' ') text.pop_back();
                out << text << '\n';
            };
            line([&](std::size_t c) { return set.Columns[c].Name; });
            for (const auto& row : set.Rows) line([&](std::size_t c) { return row[c]; });
            break;
        }
    }
}

}  // namespace lokra::cli
