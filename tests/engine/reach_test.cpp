// The words for where a request stands: refused above the highest or below
// the lowest bus frequency of a pick, a nearest answer that is not the
// request, and a wanted frequency that no oscillator of a ranking reaches.

#include <gtest/gtest.h>

#include <string>

#include "engine/constraints.h"
#include "engine/reach.h"
#include "tests/support/engine_states.h"

namespace lokra {
namespace {

struct OutOfRangeCase {
    const char* name;
    McuFamily family;
    float osc;
    float requested;
    SettingConstraints constraints;
    const char* reason;
};

void PrintTo(const OutOfRangeCase& c, std::ostream* os) { *os << c.name; }

class OutOfRangeReasons : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OutOfRangeReasons, ReasonNamesTheBoundReached) {
    const OutOfRangeCase& c = GetParam();
    auto s = test::FreshState(c.family);
    RunOscillatorPick(*s, ClassifyOscillator(c.family, c.osc), c.constraints);
    const FindResult found = FindNearestBus(*s, c.requested, FindPreference::WindowChoice);
    ASSERT_TRUE(OutOfRange(found.Reach));
    EXPECT_EQ(OutOfRangeReason(c.family, c.osc, found, ConstraintsText(s->Selection.Profile, c.constraints)), c.reason);
}

SettingConstraints Postdiv(std::uint8_t value) {
    SettingConstraints c;
    c.Postdiv = value;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfRangeReasons,
    ::testing::Values(
        OutOfRangeCase{"Halden_12MHz_above",
                       kHalden,
                       12.0f,
                       48.0f,
                       {},
                       "48 MHz is above the highest bus frequency a 12 MHz Halden oscillator reaches, 32.00000 MHz"},
        OutOfRangeCase{"Halden_12MHz_below",
                       kHalden,
                       12.0f,
                       0.1f,
                       {},
                       "0.1 MHz is below the lowest bus frequency a 12 MHz Halden oscillator reaches, 0.50000 MHz"},
        OutOfRangeCase{"Halden_internal_reference",
                       kHalden,
                       1.0f,
                       33.0f,
                       {},
                       "33 MHz is above the highest bus frequency the Halden internal 1 MHz reference reaches, "
                       "32.00000 MHz"},
        OutOfRangeCase{"Corvane_16MHz_postdiv1", kCorvane, 16.0f, 48.0f, Postdiv(1),
                       "48 MHz is above the highest bus frequency a 16 MHz Corvane oscillator reaches under the "
                       "constraints (POSTDIV 0x01), 30.00000 MHz"},
        OutOfRangeCase{"Corvane_2_2MHz_above_a_rounded_bound",
                       kCorvane,
                       2.2f,
                       49.6f,
                       {},
                       "49.6 MHz is above the highest bus frequency a 2.2 MHz Corvane oscillator reaches, "
                       "49.50000 MHz"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the five decimals of a bound or an answer would read as the request,
// or past it, the exact value follows; the separator is the caller's.
TEST(ReachTexts, RoundedDigitsThatWouldContradictCarryTheExactValue) {
    FindResult below;
    below.RequestedMHz = 0.500001f;
    below.Range = {0.5000013f, 30.0f};
    below.Reach = BusReach::BelowLowest;
    EXPECT_EQ(OutOfRangeReason(kCorvane, 4.0f, below, ""),
              "0.500001 MHz is below the lowest bus frequency a 4 MHz Corvane oscillator reaches, 0.50000 MHz "
              "(exactly 0.5000013113021851)");
    EXPECT_EQ(OutOfRangeReason(kCorvane, 4.0f, below, "", ','),
              "0,500001 MHz is below the lowest bus frequency a 4 MHz Corvane oscillator reaches, 0,50000 MHz "
              "(exactly 0,5000013113021851)");

    FindResult nearest;
    nearest.RequestedMHz = 0.50001f;
    nearest.Setting.BusMHz = 0.500006f;
    nearest.ErrorPpm = BusErrorPpm(nearest.Setting.BusMHz, nearest.RequestedMHz);
    nearest.Reach = BusReach::Nearest;
    EXPECT_EQ(NearestMissText(nearest),
              "0.50001 MHz is not reached exactly: the nearest bus frequency is 0.50001 MHz (exactly "
              "0.5000060200691223), -7.987 ppm off");
    EXPECT_EQ(NearestMissText(nearest, ','),
              "0,50001 MHz is not reached exactly: the nearest bus frequency is 0,50001 MHz (exactly "
              "0,5000060200691223), -7,987 ppm off");
    EXPECT_EQ(ToleranceMissedReason(nearest, nearest.RequestedMHz, 2.5, ','),
              "the nearest bus frequency, 0,50001 MHz (exactly 0,5000060200691223), misses the requested 0,50001 MHz "
              "by -7,987 ppm, more than the tolerance of 2,5 ppm");
}

TEST(ReachTexts, NearestMissSaysByHowMuch) {
    auto s = test::PickedState(kCorvane, 16.0f);
    const FindResult found = FindNearestBus(*s, 39.5f, FindPreference::WindowChoice);
    ASSERT_EQ(found.Reach, BusReach::Nearest);
    EXPECT_EQ(NearestMissText(found),
              "39.5 MHz is not reached exactly: the nearest bus frequency is 39.46667 MHz, -843.869 ppm off");
}

TEST(ReachTexts, WantedFrequencyThatNoOscillatorReaches) {
    const BusRange overall{0.5f, 32.0f};
    EXPECT_EQ(UnreachedByAnyReason(40.0f, overall, 104, ""),
              "40 MHz is above the highest bus frequency any of the 104 oscillators reaches, 32.00000 MHz");
    EXPECT_EQ(UnreachedByAnyReason(0.25f, overall, 1, "SYNR 0x03"),
              "0.25 MHz is below the lowest bus frequency the 1 oscillator reaches under the constraints (SYNR 0x03), "
              "0.50000 MHz");
    // Inside the span of all the ranges, but in none of them.
    EXPECT_EQ(UnreachedByAnyReason(20.0f, overall, 2, ""),
              "none of the 2 oscillators reaches 20 MHz: it lies outside the range of each");
}

}  // namespace
}  // namespace lokra
