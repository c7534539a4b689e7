#include "cli/json.h"

#include <cmath>
#include <cstdio>

#include "engine/numeric/digits.h"

namespace lokra::cli {

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // The runs that need no escape go in one piece: most texts are one run.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        const char c = *p;
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            }
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

std::string JsonNumber(double value) {
    // JSON has no infinity or NaN; decode meets them with absurd oscillators.
    if (!std::isfinite(value)) return "null";
    // Shortest text that reads back as the same double: exact for a float
    // widened to double.
    return ShortestText(value);
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

std::string JsonObject(const JsonMembers& members) {
    std::string out = "{";
    for (const auto& [key, value] : members) {
        if (out.size() > 1) out += ", ";
        out += JsonString(key) + ": " + value;
    }
    return out + "}";
}

std::string JsonArray(const std::vector<std::string>& items, JsonLayout layout) {
    const bool lines = layout == JsonLayout::Lines;
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (lines) out += i ? ",\n " : "\n ";
        else if (i) out += ", ";
        out += items[i];
    }
    return out + (lines && !items.empty() ? "\n]" : "]");
}

}  // namespace lokra::cli
