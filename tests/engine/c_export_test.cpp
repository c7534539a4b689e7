// The C fragment of a shown setting: its exact form once, then what must hold
// for every setting (separator, FDIV below 1 MHz, warnings, comment safety).

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "engine/exports/c_export.h"
#include "tests/support/engine_states.h"

namespace lokra {
namespace {

// sep is the decimal separator for the pick's own texts; one test passes ',' to show that the
// fragment does not take it over.
BusPick Show(McuFamily family, float osc, PllCandidate setting, char sep = '.') {
    return test::ShownSetting(family, osc, setting, sep);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CHeaderFragment, WholeTextForCorvane16MHzBus40) {
    const BusPick pick = Show(kCorvane, 16.0f, {4, 1, 0, 40.0f});
    ExportOptions options;
    options.Program = "lokracalc-cli 9.9";
    options.CommandLine = "lokracalc-cli find --family corvane --osc 16 --bus 40 --export c";
    EXPECT_EQ(CHeaderFragment(kCorvane, 16.0f, pick.Setting.BusMHz, pick, options),
              "/* Lokra Calc: PLL register values, a fragment for a C header.\n"
              " *\n"
              " * Family:      Corvane\n"
              " * Oscillator:  16 MHz\n"
              " * Requested:   40 MHz bus clock\n"
              " * Achieved:    40.00000 MHz (exactly 40)\n"
              " * Error:       0.000 ppm\n"
              " * VCO:         80.00 MHz\n"
              " * REFCLK:      8.00 MHz\n"
              " * Lock time:   182.00 us at most\n"
              " * FDIV:        0x0F\n"
              " * Made by:     lokracalc-cli 9.9\n"
              " * Regenerate:  lokracalc-cli find --family corvane --osc 16 --bus 40 --export c\n"
              " * Units:       *_HZ: the float frequency rounded to the nearest whole Hz;\n"
              " *              *_LOCK_TIME_US: rounded up.\n"
              " */\n"
              "#ifndef LOKRA_PLL_SETTINGS_H\n"
              "#define LOKRA_PLL_SETTINGS_H\n"
              "\n"
              "#define LOKRA_SYNR                 0x44U /* VCO range bits included */\n"
              "#define LOKRA_REFDV                0x81U /* REFCLK range bits included */\n"
              "#define LOKRA_POSTDIV              0x00U\n"
              "#define LOKRA_FDIV                 0x0FU\n"
              "#define LOKRA_OSC_HZ               16000000UL /* exactly 16000000 Hz */\n"
              "#define LOKRA_BUS_HZ               40000000UL /* exactly 40000000 Hz */\n"
              "#define LOKRA_VCO_HZ               80000000UL /* exactly 80000000 Hz */\n"
              "#define LOKRA_REFCLK_HZ            8000000UL /* exactly 8000000 Hz */\n"
              "#define LOKRA_LOCK_TIME_US         182U /* exactly 182 us */\n"
              "#define LOKRA_INTERNAL_REFERENCE   0U /* an external oscillator */\n"
              "#define LOKRA_FLASH_CLOCK_IN_RANGE 1U /* FDIV brings the flash clock into its allowed range */\n"
              "\n"
              "#endif /* LOKRA_PLL_SETTINGS_H */\n");
}

// Ctrl+C of the window and of the page: an entry picked from the bus list
// is no request. Its comment names the entry and the float behind it, with
// no error against a frequency that nobody asked for.
TEST(CopiedSettingAsC, NamesThePickedEntryNotARequest) {
    auto state = test::PickedState(kCorvane, 2.2f);
    std::int32_t entry = 0;
    while (entry < state->BusChoiceCount && BusEntryText(*state, entry, '.') != "6.60000") ++entry;
    ASSERT_LT(entry, state->BusChoiceCount);
    const std::string text = CopiedSettingAsC(*state, entry, "window");
    EXPECT_TRUE(Contains(text,
                         " * Oscillator:  2.2 MHz\n"
                         " * Picked:      the 6.60000 MHz entry of the bus list\n"
                         " * Achieved:    6.60000 MHz (exactly 6.600000381469727)\n"
                         " * VCO:         52.80 MHz\n"))
        << text;
    EXPECT_FALSE(Contains(text, "Requested")) << text;
    EXPECT_FALSE(Contains(text, "Error:")) << text;
    EXPECT_TRUE(Contains(text, " * Made by:     Lokra Calc window "));
    // The command it names asks for that float, and says so.
    EXPECT_TRUE(Contains(text, " * Regenerate:  lokracalc-cli find --family corvane --osc 2.2 --bus 6.6000004 --export c\n"));
}

// A pick made for a ',' locale still exports '.': the fragment formats the
// numbers itself.
TEST(CHeaderFragment, DecimalPointWhateverThePickUsed) {
    const PllCandidate setting{7, 3, 0, 24.0f};  // oscillator 12: REFCLK 3, lock time 235.33
    const std::string comma = CHeaderFragment(kCorvane, 12.0f, 24.1f, Show(kCorvane, 12.0f, setting, ','));
    EXPECT_EQ(comma, CHeaderFragment(kCorvane, 12.0f, 24.1f, Show(kCorvane, 12.0f, setting)));
    EXPECT_TRUE(Contains(comma, " * Lock time:   235.33 us at most\n"));
    EXPECT_TRUE(Contains(comma, " * Requested:   24.1 MHz bus clock\n"));
    EXPECT_TRUE(Contains(comma, " * Error:       -4149.393 ppm\n"));
    EXPECT_FALSE(std::regex_search(comma, std::regex("[0-9],[0-9]")));
}

TEST(CHeaderFragment, BelowOneMHzLeavesFdivUndefined) {
    const BusPick pick = Show(kCorvane, 4.0f, {3, 0, 16, 0.5f});
    const std::string text = CHeaderFragment(kCorvane, 4.0f, 0.5f, pick);
    EXPECT_FALSE(Contains(text, "#define LOKRA_FDIV"));
    EXPECT_TRUE(Contains(text, "LOKRA_FDIV is left undefined on purpose"));
    EXPECT_TRUE(Contains(text,
                         "#define LOKRA_POSTDIV              0x10U\n"
                         "/* LOKRA_FDIV: not defined, bus clock below 1 MHz. */\n"));
    // No divider, so the flash cannot be written: the build is told.
    EXPECT_TRUE(Contains(text, "#define LOKRA_FLASH_CLOCK_IN_RANGE 0U"));

    // Exactly 1 MHz has a divider (Halden: 0x00).
    const BusPick one = Show(kHalden, 8.0f, {1, 0, 15, 1.0f});
    EXPECT_TRUE(Contains(CHeaderFragment(kHalden, 8.0f, 1.0f, one), "#define LOKRA_FDIV                 0x00U\n"));
}

TEST(CHeaderFragment, FlashWarningAndInternalReferenceAreSaid) {
    const BusPick warned = Show(kCorvane, 2.2f, {21, 0, 0, 48.4f});
    const std::string text = CHeaderFragment(kCorvane, 2.2f, 48.4f, warned);
    EXPECT_TRUE(Contains(text,
                         " * FDIV:        0x02, but the flash clock is then 0.73 MHz,\n"
                         " *              outside the allowed 0.8 - 1.05 MHz.\n"));
    EXPECT_TRUE(Contains(text, "#define LOKRA_FDIV                 0x02U\n"));
    EXPECT_TRUE(Contains(text, "#define LOKRA_FLASH_CLOCK_IN_RANGE 0U"));

    const BusPick internal = Show(kHalden, 1.0f, {31, 0, 0, 32.0f});
    const std::string ref = CHeaderFragment(kHalden, 1.0f, 32.0f, internal);
    EXPECT_TRUE(Contains(ref, " * Oscillator:  1 MHz (internal reference)\n"));
    EXPECT_TRUE(Contains(ref, "#define LOKRA_SYNR                 0x5FU"));
    EXPECT_TRUE(Contains(ref, "#define LOKRA_INTERNAL_REFERENCE   1U"));
    EXPECT_TRUE(Contains(ref, " * Lock time:   406.00 us at most\n"));
    // The same 1 MHz is no internal reference for Corvane.
    const std::string corvane = CHeaderFragment(kCorvane, 1.0f, 32.0f, internal);
    EXPECT_FALSE(Contains(corvane, "internal reference"));
    EXPECT_TRUE(Contains(corvane, "#define LOKRA_INTERNAL_REFERENCE   0U"));
}

TEST(CHeaderFragment, ExtraItemsCannotCloseTheComment) {
    const BusPick pick = Show(kCorvane, 16.0f, {4, 1, 0, 40.0f});
    ExportOptions options;
    options.ExtraComment = {{"Note*/", "a */ b"}};
    const std::string text = CHeaderFragment(kCorvane, 16.0f, 40.0f, pick, options);
    EXPECT_TRUE(Contains(text, " * Note* /:     a * / b\n"));
    EXPECT_EQ(text.find("*/"), text.find(" */\n#ifndef") + 1);
}

}  // namespace
}  // namespace lokra
