// What the three build files share: the Hz values and their exact texts,
// the prefix check, the shell quoting of the regenerating command line, and
// the values each format writes.

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/exports/build_export.h"
#include "engine/exports/c_export.h"
#include "tests/support/engine_states.h"
#include "tests/support/hostile_comments.h"
#include "tests/support/process.h"

namespace lokra {
namespace {

BusPick Show(McuFamily family, float osc, PllCandidate setting) { return test::ShownSetting(family, osc, setting); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One float in MHz, the decimal text of its exact value in Hz, and the whole Hz nearest to it. The
// text belongs to the float, not to the number typed: 2.2f holds 2.2000000476837158203125.
struct HzCase {
    const char* name;
    float mhz;
    const char* exact;
    std::uint64_t rounded;
};

void PrintTo(const HzCase& c, std::ostream* os) { *os << c.name; }

class HzValues : public ::testing::TestWithParam<HzCase> {};

TEST_P(HzValues, ExactTextAndNearestWholeHz) {
    const HzCase& c = GetParam();
    EXPECT_EQ(ExactHzText(c.mhz), c.exact);
    EXPECT_EQ(RoundedHz(c.mhz), c.rounded);
    // The extended product is exact for every float here (24 + 20 bits).
    EXPECT_EQ(RoundedHz(c.mhz), static_cast<std::uint64_t>(std::llround(static_cast<double>(c.mhz) * 1e6)));
}

// A product kept in float would be too coarse: near 79.2 million, floats lie 8 apart, so
// Vco79_2RoundsUp would give 79200008 instead of 79200005. The last case lies above 2^31 as well,
// so its Hz value needs an unsigned or wider type.
INSTANTIATE_TEST_SUITE_P(Cases, HzValues,
                         ::testing::Values(HzCase{"Whole16MHz", 16.0f, "16000000", 16000000u},
                                           HzCase{"Osc2_2", 2.2f, "2200000.0476837158203125", 2200000u},
                                           HzCase{"Bus39_6UpByAFifth", 39.60000228881836f, "39600002.288818359375", 39600002u},
                                           HzCase{"Vco79_2RoundsUp", 79.20000457763672f, "79200004.57763671875", 79200005u},
                                           HzCase{"Bus0_516", 0.5161290168762207f, "516129.016876220703125", 516129u},
                                           // 1/128 MHz is 7812.5 Hz exactly: a half goes up.
                                           HzCase{"HalfHzGoesUp", 0.0078125f, "7812.5", 7813u},
                                           HzCase{"AboveTheTwoToThe24", 3840.0f, "3840000000", 3840000000u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MacroPrefix, CIdentifierStartsOnly) {
    for (const char* good : {"LOKRA_", "CLK", "clk_a_", "_x", "A1_", "X"})
        EXPECT_EQ(MacroPrefixProblem(good), std::nullopt) << good;
    EXPECT_EQ(MacroPrefixProblem(std::string(43, 'A')), std::nullopt);
    for (const std::string& bad :
         std::vector<std::string>{"", "1A", "A-B", "A B", "A.B", "__X", "_A", "_", "\xC3\x84", "A\n", std::string(44, 'A')})
        EXPECT_NE(MacroPrefixProblem(bad), std::nullopt) << bad;
    // "_" is refused for the names it makes: every suffix starts with a capital.
    EXPECT_NE(MacroPrefixProblem("_")->find("_SYNR"), std::string::npos);
    const BusPick pick = Show(kCorvane, 16.0f, {4, 1, 0, 40.0f});
    std::vector<std::string> suffixes = {"PLL_SETTINGS_H", "COMPILE_DEFINITIONS"};
    for (const FirmwareMacro& m : FirmwareMacros(kCorvane, 16.0f, pick)) suffixes.push_back(m.Suffix);
    for (const std::string& suffix : suffixes) EXPECT_TRUE(suffix[0] >= 'A' && suffix[0] <= 'Z') << suffix;
}

TEST(MacroPrefix, NamesEveryMacroAndTheGuard) {
    const BusPick pick = Show(kCorvane, 4.0f, {3, 0, 16, 0.5f});  // below 1 MHz: the FDIV remarks too
    ExportOptions options;
    options.Prefix = "CLK_";
    for (const std::string& text :
         {CHeaderFragment(kCorvane, 4.0f, 0.5f, pick, options), CMakeFragment(kCorvane, 4.0f, 0.5f, pick, options),
          MakeFragment(kCorvane, 4.0f, 0.5f, pick, options)}) {
        EXPECT_FALSE(Contains(text, "LOKRA_")) << text;
        EXPECT_TRUE(Contains(text, "CLK_FDIV")) << text;
    }
    const std::string c = CHeaderFragment(kCorvane, 4.0f, 0.5f, pick, options);
    EXPECT_TRUE(Contains(c, "#ifndef CLK_PLL_SETTINGS_H\n#define CLK_PLL_SETTINGS_H\n"));
    EXPECT_TRUE(Contains(c, "#endif /* CLK_PLL_SETTINGS_H */\n"));
}

// What the shell reads back from a quoted argument, by a real /bin/sh.
std::string ThroughShell(const std::string& quoted) {
    // The format '%s' adds no line feed and leaves backslashes in the argument alone. Were the
    // argument split into words, printf would use the format again for each and join them without
    // the blank: a b would come back as ab and fail the comparison.
    return test::RunProcess({"/bin/sh", "-c", "printf '%s' " + quoted}).out;
}

TEST(ShellQuote, TheShellReadsBackEveryArgument) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the quoting is for a POSIX shell, which a Windows test has not";
#endif
    EXPECT_EQ(ShellQuote("--osc=16.5"), "--osc=16.5");
    EXPECT_EQ(ShellQuote(""), "''");
    EXPECT_EQ(ShellQuote("a b"), "'a b'");
    // A single-quoted text cannot hold an apostrophe, so the quote is closed, \' stands alone, and
    // a new quote opens.
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(ShellCommandLine({"lokracalc-cli", "find", "--bus", "24 "}), "lokracalc-cli find --bus '24 '");
    for (const std::string& arg :
         std::vector<std::string>{"a b", "it's", "$HOME", "`id`", "*", "a*/b", "*/", "x;y|z&", "\"q\"", "\\", "~", "#c",
                                  "tab\there", "'", "''", "a\\'b", "**//"}) {
        const std::string quoted = ShellQuote(arg);
        EXPECT_EQ(ThroughShell(quoted), arg) << quoted;
        EXPECT_FALSE(Contains(quoted, "*/")) << quoted;  // it stands inside a C comment
    }
}

TEST(FirmwareMacros, LockTimeRoundedUpAndFlags) {
    auto value = [](const std::vector<FirmwareMacro>& macros, const std::string& suffix) {
        for (const FirmwareMacro& m : macros)
            if (m.Suffix == suffix) return m.Value;
        return std::string("absent");
    };
    // REFCLK 3 MHz: 235.33 us; a timeout must not be shorter.
    const auto twelve = FirmwareMacros(kCorvane, 12.0f, Show(kCorvane, 12.0f, {7, 3, 0, 24.0f}));
    EXPECT_EQ(value(twelve, "LOCK_TIME_US"), "236");
    EXPECT_EQ(value(twelve, "FLASH_CLOCK_IN_RANGE"), "1");
    EXPECT_EQ(value(twelve, "FDIV"), "0x0B");

    const auto internal = FirmwareMacros(kHalden, 1.0f, Show(kHalden, 1.0f, {31, 0, 0, 32.0f}));
    EXPECT_EQ(value(internal, "LOCK_TIME_US"), "406");
    EXPECT_EQ(value(internal, "INTERNAL_REFERENCE"), "1");
    EXPECT_EQ(value(internal, "REFCLK_HZ"), "1000000");

    const auto warned = FirmwareMacros(kCorvane, 2.2f, Show(kCorvane, 2.2f, {21, 0, 0, 48.4f}));
    EXPECT_EQ(value(warned, "FLASH_CLOCK_IN_RANGE"), "0");
    EXPECT_EQ(value(warned, "FDIV"), "0x02");

    const auto slow = FirmwareMacros(kHalden, 8.0f, Show(kHalden, 8.0f, {1, 0, 16, 0.94117647f}));
    EXPECT_EQ(value(slow, "FDIV"), "absent");
    EXPECT_EQ(value(slow, "FLASH_CLOCK_IN_RANGE"), "0");
}

TEST(BuildFragments, CMakeAndMakeCarryTheCValues) {
    const BusPick pick = Show(kCorvane, 2.2f, {21, 0, 0, 48.4f});
    const std::string cmake = CMakeFragment(kCorvane, 2.2f, 48.4f, pick);
    const std::string make = MakeFragment(kCorvane, 2.2f, 48.4f, pick);
    for (const FirmwareMacro& m : FirmwareMacros(kCorvane, 2.2f, pick)) {
        EXPECT_TRUE(Contains(cmake, "set(LOKRA_" + m.Suffix + " " + m.Value + ")")) << m.Suffix;
        EXPECT_TRUE(Contains(cmake, "LOKRA_" + m.Suffix + "=" + m.Value + m.CSuffix)) << m.Suffix;
        EXPECT_TRUE(Contains(make, "\nLOKRA_" + m.Suffix + " := " + m.Value + "\n")) << m.Suffix;
    }
}

TEST(CommentText, EscapesOrBreaksWhatAFileMustNotReadAsCode) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text, a\\b \\ c", "plain text, a\\b \\ c"},  // a backslash within the line is harmless
        {"a */ b", "a * / b"},
        {"a /* b", "a / * b"},
        {"/*/", "/ * /"},
        {"what?\?/", "what? ?/"},
        {"?\?\?", "? ? ?"},
        {"ends \\", "ends \\x5C"},
        {"blanks \\  ", "blanks \\x5C  "},
        {"*\\\r/", "*\\\\x0D/"},
        {"tab\there", "tab\\x09here"},
        {"nul\0 del\x7f esc\x1b"s, "nul\\x00 del\\x7F esc\\x1B"},
        {"line\nbreak", "line\\x0Abreak"},
        {"UTF-8: \xC2\xB5s", "UTF-8: \xC2\xB5s"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(CommentText(text), written) << text;
}

// Whatever the comment items hold, each file's comment stays a comment: in
// C it closes once, at its end, with nothing in it that nests, joins lines or
// forms a trigraph; no line of any of the three ends in a backslash or
// carries a control byte. (tests/cli/export_compile_test.cpp puts the same
// files through the compilers, cmake and make.)
TEST(BuildFragments, HostileCommentTextsStayComments) {
    const BusPick pick = Show(kCorvane, 16.0f, {4, 1, 0, 40.0f});
    const ExportOptions options = test::HostileCommentOptions();
    const std::string c = CHeaderFragment(kCorvane, 16.0f, 40.0f, pick, options);
    const std::size_t end = c.find(" */\n#ifndef LOKRA_PLL_SETTINGS_H\n");
    ASSERT_NE(end, std::string::npos) << c;
    const std::string comment = c.substr(2, end - 2);
    EXPECT_FALSE(Contains(comment, "*/")) << comment;
    EXPECT_FALSE(Contains(comment, "/*")) << comment;
    EXPECT_FALSE(Contains(c, "??")) << c;
    for (const std::string& text :
         {c, CMakeFragment(kCorvane, 16.0f, 40.0f, pick, options), MakeFragment(kCorvane, 16.0f, 40.0f, pick, options)}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t last = line.find_last_not_of(' ');
            EXPECT_FALSE(last != std::string::npos && line[last] == '\\') << line;
            EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](char ch) { return ch < 0x20 || ch == 0x7F; })) << line;
        }
        // Every item is there, escaped: nothing was dropped.
        EXPECT_TRUE(Contains(text, "Splice:      a *\\\\x0D/ #define LOKRA_SYNR 0\n")) << text;
        EXPECT_TRUE(Contains(text, "ends in \\x5C\n")) << text;
    }
}

}  // namespace
}  // namespace lokra
