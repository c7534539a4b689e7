#include "cli/common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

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
    // Shortest text that reads back as the same double: exact for a float
    // widened to double.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void WriteRows(std::ostream& out, const RowSet& set, Format format) {
    const std::size_t cols = set.Columns.size();
    switch (format) {
        case Format::Csv: {
            for (std::size_t c = 0; c < cols; ++c) out << (c ? "," : "") << set.Columns[c].Name;
            out << '\n';
            for (const auto& row : set.Rows) {
                for (std::size_t c = 0; c < cols; ++c) out << (c ? "," : "") << row[c];
                out << '\n';
            }
            break;
        }
        case Format::Json: {
            out << '[';
            for (std::size_t r = 0; r < set.Rows.size(); ++r) {
                out << (r ? ",\n " : "\n ") << '{';
                for (std::size_t c = 0; c < cols; ++c) {
                    const std::string& cell = set.Rows[r][c];
                    const Column& col = set.Columns[c];
                    out << (c ? ", " : "") << JsonString(col.JsonName.empty() ? col.Name : col.JsonName) << ": ";
                    if (set.Columns[c].JsonRaw) out << cell;
                    else if (cell.empty()) out << "null";
                    else out << JsonString(cell);
                }
                if (r < set.JsonExtras.size())
                    for (const auto& [key, value] : set.JsonExtras[r]) out << ", " << JsonString(key) << ": " << value;
                out << '}';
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
