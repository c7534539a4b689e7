#include "cli/json.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/numeric/digits.h"

namespace lokra::cli {

namespace {

// The bytes a JSON string escapes: the quote, the backslash and the control
// characters. One look-up a byte: most texts are short and need none.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (std::size_t c = 0; c < 0x20; ++c) escaped[c] = true;
    escaped['"'] = escaped['\\'] = true;
    return escaped;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // The runs that need no escape go in one piece: most texts are one run.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        const char c = *p;
        if (!kEscaped[static_cast<unsigned char>(c)]) continue;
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

JsonNumberTexts::JsonNumberTexts() : slots_(1024) {}

const std::string& JsonNumberTexts::Of(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Fibonacci hashing: the high bits of the product mix all of the value's.
    Slot& slot = slots_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 54)];
    if (!slot.Made || slot.Bits != bits) {
        slot.Text = JsonNumber(value);
        slot.Bits = bits;
        slot.Made = true;
    }
    return slot.Text;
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
