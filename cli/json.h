#pragma once
// The one JSON writer of the commands. Values are texts already written as
// JSON, so that a figure keeps the digits its command chose ("-4149.378",
// "0.000") and every command lays out its objects alike: members in the
// order given, separated by ", " with ": " after each key.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lokra::cli {

std::string JsonString(std::string_view text);
// The same text appended to `out`.
void AppendJsonString(std::string& out, std::string_view text);
// The shortest text that reads back as the same double, exact for a float
// widened to double; null for an infinite or NaN value.
std::string JsonNumber(double value);
std::string JsonBool(bool value);

// JsonNumber's texts kept for the values met again: thousands of rows of
// one oscillator share a few hundred VCO figures, sixteen REFCLKs and their
// lock times, and a bus frequency with the rows beside it. A text is
// JsonNumber's own, made the first time its value (its bits) is asked for.
class JsonNumberTexts {
public:
    JsonNumberTexts();
    const std::string& Of(double value);

private:
    struct Slot {
        std::uint64_t Bits = 0;
        bool Made = false;
        std::string Text;
    };
    std::vector<Slot> slots_;  // one place per value, by a hash of its bits
};

// (key, value already written as JSON), in the order shown.
using JsonMembers = std::vector<std::pair<std::string, std::string>>;

// {"key": value, "key": value}
std::string JsonObject(const JsonMembers& members);

enum class JsonLayout {
    Inline,  // [a, b]
    Lines,   // "[\n a,\n b\n]", one item a line; "[]" when empty
};
std::string JsonArray(const std::vector<std::string>& items, JsonLayout layout);

}  // namespace lokra::cli
