#pragma once
// The one JSON writer of the commands. Values are texts already written as
// JSON, so that a figure keeps the digits its command chose ("-4149.378",
// "0.000") and every command lays out its objects alike: members in the
// order given, separated by ", " with ": " after each key.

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
