// The JSON writer's pieces that rows lean on for speed: the escape of a
// string, the texts of numbers kept for values met again, and the members'
// keys kept from one row to the next. Each must write what it would write
// afresh, whatever came before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/rows.h"

namespace {

using namespace lokra::cli;

TEST(JsonString, EscapesQuotesBackslashesAndControlCharactersOnly) {
    const struct {
        std::string Text;
        std::string Json;
    } cases[] = {
        {"", R"("")"},
        {"plain 0x0F, 24.00000", R"("plain 0x0F, 24.00000")"},
        {"a\"b", R"("a\"b")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\nfeed\ttab", R"("line\nfeed\ttab")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x1b]0;title\x07", R"("\u001b]0;title\u0007")"},
        // DEL and UTF-8 go as they are.
        {"\x7f M\xC3\xBCller \xE2\x80\x94", "\"\x7f M\xC3\xBCller \xE2\x80\x94\""},
        {"\"", R"("\"")"},
        {" \x1f ", R"(" \u001f ")"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.Text), c.Json) << c.Json;
}

// Values that share a slot of the kept texts, met in turns, and the values
// whose bits differ but compare equal (0 and -0) or never compare (NaN).
TEST(JsonNumberTexts, EachTextIsJsonNumbersOwn) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  1e300,
                                  0.1,
                                  static_cast<double>(0.1f),
                                  160.24,
                                  50.0,
                                  2.0999999046325684};
    std::mt19937 random(2027);
    std::uniform_real_distribution<float> mhz(0.0f, 120.0f);
    for (int i = 0; i < 6000; ++i) values.push_back(static_cast<double>(mhz(random)));
    JsonNumberTexts texts;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Each value twice, far apart and back to back.
            const double v = values[pass ? values.size() - 1 - i : i];
            ASSERT_EQ(texts.Of(v), JsonNumber(v)) << std::hexfloat << v;
            ASSERT_EQ(texts.Of(v), JsonNumber(v)) << std::hexfloat << v;
        }
}

// Rows whose members change from one row to the next: each key is the
// row's own, never the one kept from the row before.
TEST(JsonRows, MembersKeysAreEachRowsOwn) {
    const std::vector<Column> columns = {Column{.Name = "n", .JsonRaw = true}};
    const std::vector<std::vector<std::pair<std::string, std::string>>> members = {
        {{"a", "1"}, {"b", "2"}},
        {{"a", "3"}, {"b", "4"}},
        {{"b", "5"}},
        {{"a", "6"}, {"q\"x", "7"}, {"c", "8"}},
        {},
        {{"a", "9"}},
    };
    std::ostringstream text;
    {
        OutputText out(text);
        RowStream stream(out, columns, Format::Json);
        for (std::size_t r = 0; r < members.size(); ++r) {
            Row row{.Json = true};
            row.Add(std::to_string(r));
            for (const auto& [key, value] : members[r]) row.AddMember(key, value);
            stream.Add(row);
        }
        EXPECT_EQ(stream.Finish(), "");
        out.Send();
    }
    EXPECT_EQ(text.str(),
              "[\n"
              " {\"n\": 0, \"a\": 1, \"b\": 2},\n"
              " {\"n\": 1, \"a\": 3, \"b\": 4},\n"
              " {\"n\": 2, \"b\": 5},\n"
              " {\"n\": 3, \"a\": 6, \"q\\\"x\": 7, \"c\": 8},\n"
              " {\"n\": 4},\n"
              " {\"n\": 5, \"a\": 9}\n"
              "]\n");
}

}  // namespace
