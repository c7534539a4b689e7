#include <gtest/gtest.h>

#include "engine/fdiv.h"
#include "engine/families/families.h"

namespace lokra {
namespace {

// Corvane's divider follows from the oscillator alone: every row is asked
// with a bus frequency of another band.
TEST(CorvaneFdiv, BandsAtTheirFloatBounds) {
    struct Row {
        float osc;
        int fdiv;
        bool warning;
    };
    const Row rows[] = {
        {2.0f, 1, false},   {2.2f, 2, true},    {3.18f, 2, true},
        {2.4f, 2, false},   {3.2f, 3, false},   {16.8f, 15, false},
        {46.2f, 44, false}, {21.0f, 19, false}, {42.0f, 39, false},
        {50.0f, 47, false}, {16.0f, 15, false}, {1.6f, 1, false},
        {1.5f, 0, false},   {50.5f, 0, false},  {3.15f, 2, true} /* the float lies above the double 3.15 */,
    };
    for (const Row& r : rows) {
        const FdivChoice f = ChooseFdiv(kCorvane.Fdiv, r.osc, 24.0f);
        EXPECT_EQ(f.Fdiv, r.fdiv) << r.osc;
        EXPECT_EQ(f.Warning, r.warning) << r.osc;
    }
}

TEST(CorvaneFdiv, WarningNamesTheFlashClock) {
    const FdivRule& rule = kCorvane.Fdiv;
    const FdivChoice low = ChooseFdiv(rule, 2.2f, 24.0f);
    EXPECT_EQ(FlashWarningText(rule, low.FlashClockMHz, '.'),
              "Warning:\nCannot calculate proper FDIV value to fit into the allowed flash clock range for the "
              "selected Fosc\nSpecified: (0.8 - 1.05)MHz\nCalculated: 0.73MHz");
    const FdivChoice high = ChooseFdiv(rule, 3.18f, 24.0f);
    EXPECT_EQ(FlashWarningText(rule, high.FlashClockMHz, ','),
              std::string("Warning:\nCannot calculate proper FDIV value to fit into the allowed flash clock range for the "
                          "selected Fosc\nSpecified: (0.8 - 1.05)MHz\nCalculated: 1,06MHz"));
}

// The warning spells the window of its rule, whatever the rule's bounds.
TEST(FlashWarning, SpellsItsRulesWindow) {
    FdivRule moved = kCorvane.Fdiv;
    moved.FlashLow = 0.75;
    moved.FlashHigh = 1.1;
    EXPECT_EQ(FlashWarningText(moved, 0.73f, '.'),
              "Warning:\nCannot calculate proper FDIV value to fit into the allowed flash clock range for the "
              "selected Fosc\nSpecified: (0.75 - 1.1)MHz\nCalculated: 0.73MHz");
}

// Halden's follows from the bus alone, and never warns.
TEST(HaldenFdiv, BandsAtTheirFloatBounds) {
    struct Row {
        float bus;
        int fdiv;
    };
    for (const Row& r : {Row{1.0f, 0}, Row{1.6f, 1}, Row{7.6f, 6}, Row{8.6f, 8}, Row{32.0f, 31}, Row{1.5f, 0}, Row{0.5f, 0},
                         Row{33.0f, 0}, Row{16.0f, 15}}) {
        const FdivChoice f = ChooseFdiv(kHalden.Fdiv, 2.2f, r.bus);
        EXPECT_EQ(f.Fdiv, r.fdiv) << r.bus;
        EXPECT_FALSE(f.Warning) << r.bus;
    }
}

}  // namespace
}  // namespace lokra
