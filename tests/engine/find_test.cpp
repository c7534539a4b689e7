// The nearest-frequency search against worked cases and against a plain scan
// of every setting the enumeration found.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/find.h"
#include "tests/support/engine_states.h"
#include "tests/support/find_scan.h"

namespace lokra {
namespace {

using test::PickedState;

struct FindCase {
    const char* name;
    McuFamily family;
    float osc;
    float requested;
    FindPreference preference;
    PllCandidate expected;  // with the achieved BusMHz
    std::int32_t settingsAtBus;
    float tiedMHz;  // 0: no tie
    const char* errorPpm;
    BusReach reach = BusReach::Exact;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindNearest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNearest, AchievedSettingAndError) {
    const FindCase& c = GetParam();
    auto s = PickedState(c.family, c.osc);
    const FindResult r = FindNearestBus(*s, c.requested, c.preference);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Setting, c.expected);
    EXPECT_EQ(r.SettingsAtBus, c.settingsAtBus);
    EXPECT_EQ(r.Tie, c.tiedMHz != 0.0f);
    EXPECT_EQ(r.TiedMHz, c.tiedMHz);
    EXPECT_EQ(PpmText(r.ErrorPpm), c.errorPpm);
    EXPECT_EQ(r.RequestedMHz, c.requested);
    EXPECT_EQ(r.Reach, c.reach);
    // The range is that of every setting found.
    EXPECT_EQ(r.Range.LowestMHz, s->CandidateTable[1].BusMHz);
    EXPECT_EQ(r.Range.HighestMHz, s->CandidateTable[static_cast<std::size_t>(s->CandidateCount)].BusMHz);
}

constexpr auto kNearest = BusReach::Nearest;
constexpr auto kAbove = BusReach::AboveHighest;
constexpr auto kBelow = BusReach::BelowLowest;

constexpr auto kWindow = FindPreference::WindowChoice;
constexpr auto kLow = FindPreference::LowVco;
constexpr auto kHigh = FindPreference::HighVco;

INSTANTIATE_TEST_SUITE_P(
    Cases, FindNearest,
    ::testing::Values(
        FindCase{"Corvane_16MHz_bus40_exact", kCorvane, 16.0f, 40.0f, kWindow, {4, 1, 0, 40.0f}, 8, 0, "0.000"},
        // 24.1 lies between the neighbouring entries 24.00000 and 24.50000.
        FindCase{
            "Corvane_16MHz_bus24_1_between", kCorvane, 16.0f, 24.1f, kWindow, {2, 0, 1, 24.0f}, 24, 0, "-4149.393", kNearest},
        FindCase{
            "Halden_16MHz_bus16_9_nearer_above", kHalden, 16.0f, 16.9f, kWindow, {16, 15, 0, 17.0f}, 1, 0, "5917.182", kNearest},
        // 16 and 17 are neighbours: 16.5 is as near to both, the lower wins.
        FindCase{
            "Halden_16MHz_bus16_5_tie", kHalden, 16.0f, 16.5f, kWindow, {0, 0, 0, 16.0f}, 32, 17.0f, "-30303.030", kNearest},
        FindCase{
            "Halden_16MHz_bus31_5_tie", kHalden, 16.0f, 31.5f, kWindow, {30, 15, 0, 31.0f}, 1, 32.0f, "-15873.016", kNearest},
        // The float nearest 0.1 lies a little above it, hence not 4000000.
        FindCase{
            "Corvane_4MHz_below_every_entry", kCorvane, 4.0f, 0.1f, kWindow, {3, 0, 16, 0.5f}, 32, 0, "3999999.925", kBelow},
        FindCase{
            "Corvane_4MHz_above_every_entry", kCorvane, 4.0f, 1000.0f, kWindow, {24, 1, 0, 50.0f}, 2, 0, "-950000.000", kAbove},
        // Ten settings reach 1.125 MHz: VCO 72 (the window's), 36 twice, 108 twice.
        FindCase{"Corvane_16MHz_bus1_125_window", kCorvane, 16.0f, 1.125f, kWindow, {8, 3, 16, 1.125f}, 10, 0, "0.000"},
        FindCase{"Corvane_16MHz_bus1_125_low_vco", kCorvane, 16.0f, 1.125f, kLow, {8, 7, 8, 1.125f}, 10, 0, "0.000"},
        FindCase{"Corvane_16MHz_bus1_125_high_vco", kCorvane, 16.0f, 1.125f, kHigh, {26, 7, 24, 1.125f}, 10, 0, "0.000"},
        FindCase{"Corvane_16MHz_bus24_low_vco", kCorvane, 16.0f, 24.0f, kLow, {2, 1, 0, 24.0f}, 24, 0, "0.000"},
        FindCase{"Halden_internal_bus7_window", kHalden, 1.0f, 7.0f, kWindow, {20, 0, 2, 7.0f}, 2, 0, "0.000"},
        FindCase{"Halden_internal_bus7_high_vco", kHalden, 1.0f, 7.0f, kHigh, {27, 0, 3, 7.0f}, 2, 0, "0.000"},
        FindCase{"Halden_internal_bus33_above", kHalden, 1.0f, 33.0f, kWindow, {31, 0, 0, 32.0f}, 1, 0, "-30303.030", kAbove},
        // 4 floats above the highest is as near as rounding alone can part a
        // setting from its own value: exact; 5 is out of range.
        FindCase{"Halden_internal_bus32_4_floats_up", kHalden, 1.0f, 32.0000153f, kWindow, {31, 0, 0, 32.0f}, 1, 0, "-0.477"},
        FindCase{
            "Halden_internal_bus32_5_floats_up", kHalden, 1.0f, 32.0000191f, kWindow, {31, 0, 0, 32.0f}, 1, 0, "-0.596", kAbove}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindNearest, NoSettingAtAll) {
    // Corvane has no internal reference; no REFDV brings 1000 MHz below 40 MHz for Halden.
    for (auto [family, osc] : {std::pair<McuFamily, float>{kCorvane, 1.0f}, {kHalden, 1000.0f}}) {
        auto s = PickedState(family, osc);
        const FindResult r = FindNearestBus(*s, 24.0f, kWindow);
        EXPECT_FALSE(r.Found) << osc;
    }
}

TEST(FindNearest, ErrorIsTakenFromTheFloats) {
    EXPECT_EQ(BusErrorPpm(24.0f, 24.0f), 0.0);
    // The float nearest 24.1 is 24.1000003814697265625.
    EXPECT_NEAR(BusErrorPpm(24.0f, 24.1f), (24.0 - 24.1000003814697265625) / 24.1000003814697265625 * 1e6, 1e-9);
    EXPECT_EQ(PpmText(BusErrorPpm(0.5f, 0.5f)), "0.000");
    EXPECT_GT(BusErrorPpm(std::nextafter(24.0f, 25.0f), 24.0f), 0.0);
    EXPECT_FALSE(MissesTolerance(-4149.393, 4149.393));
    EXPECT_TRUE(MissesTolerance(-4149.393, 4149.0));
    EXPECT_FALSE(MissesTolerance(0.0, 0.0));
}

// The decimal value of (numerator / denominator) in at most 9 significant
// digits, or "" when it has more (or never ends).
std::string ShortDecimal(std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t g = std::gcd(numerator, denominator);
    numerator /= g;
    denominator /= g;
    std::uint64_t scale = 1;
    int decimals = 0;
    while (scale % denominator != 0) {
        if (++decimals > 12) return {};
        scale *= 10;
    }
    std::string digits = std::to_string(numerator * (scale / denominator));
    if (digits.size() <= static_cast<std::size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string text = digits.substr(0, digits.size() - decimals) +
                       (decimals ? "." + digits.substr(digits.size() - decimals) : "");
    const std::size_t significant = digits.find_last_not_of('0') + 1 - digits.find_first_not_of('0');
    return significant <= 9 ? text : std::string();
}

// Each setting whose own value is a short decimal, asked for in those digits,
// is an exact answer: what rounding the oscillator, the VCO, the bus and the
// request to floats puts between them stays within the exact rule.
TEST(FindNearest, ASettingsOwnDecimalValueIsExact) {
    const std::pair<McuFamily, const char*> oscillators[] = {
        {kCorvane, "2.2"}, {kCorvane, "2.4576"}, {kCorvane, "3.6864"}, {kCorvane, "7.3728"}, {kCorvane, "16"},
        {kHalden, "1"},    {kHalden, "4.9152"},  {kHalden, "8"},       {kHalden, "12.288"},  {kHalden, "14.7456"}};
    for (auto [family, text] : oscillators) {
        const std::string osc(text);
        const std::size_t point = osc.find('.');
        const std::uint64_t oscDigits =
            std::stoull(point == std::string::npos ? osc : osc.substr(0, point) + osc.substr(point + 1));
        std::uint64_t oscScale = 1;
        for (std::size_t i = point == std::string::npos ? osc.size() : point + 1; i < osc.size(); ++i) oscScale *= 10;
        auto s = PickedState(family, ParseFrequencyText(osc, '.'));
        int checked = 0;
        for (std::int32_t i = 1; i <= s->CandidateCount; ++i) {
            const PllCandidate& c = s->CandidateTable[static_cast<std::size_t>(i)];
            // bus = osc * 2(SYNR+1) / (REFDV+1) / divisor
            const std::string bus = ShortDecimal(oscDigits * 2 * (c.Synr + 1),
                                                 oscScale * (c.Refdv + 1) * BusDivisor(family, c.Postdiv));
            if (bus.empty()) continue;
            ++checked;
            const float requested = ParseFrequencyText(bus, '.');
            ASSERT_TRUE(IsExactBus(c.BusMHz, requested))
                << text << " MHz: " << bus << " reached as " << ExactFloatText(c.BusMHz);
            ASSERT_EQ(FindNearestBus(*s, requested, kWindow).Reach, BusReach::Exact) << text << " MHz: " << bus;
        }
        EXPECT_GT(checked, 100) << text;
    }
}

TEST(FindNearest, ExactMeansAtMostFourFloatsApart) {
    const float below32 = std::nextafter(32.0f, 0.0f);  // finer steps below a power of two
    struct Case {
        float achieved, requested;
        bool exact;
    } cases[] = {
        {6.6000004f, 6.6f, true},  // one float apart
        {32.0f, 32.0000153f, true},
        {32.0f, 32.0000191f, false},
        {below32, 32.0f, true},
        {32.0f, below32 - 3 * (32.0f - below32), true},   // 4 floats down, across the power of two
        {32.0f, below32 - 4 * (32.0f - below32), false},  // 5
        {39.46667f, 39.5f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsExactBus(c.achieved, c.requested), c.exact)
            << ExactFloatText(c.achieved) << ' ' << ExactFloatText(c.requested);
        EXPECT_EQ(IsExactBus(c.requested, c.achieved), c.exact);
    }
}

// The float on each side of every entry and the midpoints (where ties fall
// when they are floats); exact hits follow from the window's-choice check.
TEST(FindNearest, AgreesWithAScanOfEverySetting) {
    const std::pair<McuFamily, float> oscillators[] = {
        {kCorvane, 4.0f}, {kCorvane, 2.2f}, {kHalden, 8.0f}, {kHalden, 1.0f}, {kHalden, 16.0f}};
    for (auto [family, osc] : oscillators) {
        auto s = PickedState(family, osc);
        std::vector<float> requests = {0.01f, 0.5f, 60.0f};
        for (std::int32_t i = 0; i < s->BusChoiceCount; ++i) {
            const float bus = s->BusChoiceTable[static_cast<std::size_t>(i)].BusMHz;
            requests.insert(requests.end(), {std::nextafter(bus, 0.0f), std::nextafter(bus, 100.0f)});
            if (i + 1 < s->BusChoiceCount) {
                const double next = s->BusChoiceTable[static_cast<std::size_t>(i + 1)].BusMHz;
                requests.push_back(static_cast<float>((bus + next) / 2));
            }
        }
        int ties = 0;
        for (float q : requests) {
            const std::array<FindResult, 3> slowAll = ScanEverySetting(*s, q);
            for (std::size_t i = 0; i < 3; ++i) {
                const FindResult fast = FindNearestBus(*s, q, std::array{kWindow, kLow, kHigh}[i]);
                const FindResult& slow = slowAll[i];
                ASSERT_EQ(fast.Setting, slow.Setting) << family->Name << ' ' << osc << ' ' << q;
                ASSERT_EQ(fast.SettingsAtBus, slow.SettingsAtBus);
                ASSERT_EQ(fast.Tie, slow.Tie) << family->Name << ' ' << osc << ' ' << q;
                ASSERT_EQ(fast.TiedMHz, slow.TiedMHz);
                ties += fast.Tie;
            }
        }
        EXPECT_GT(ties, 0) << "no tie exercised for " << osc;

        // The window's choice is the setting behind that frequency's entry.
        for (std::int32_t i = 0; i < s->BusChoiceCount; ++i) {
            const PllCandidate& entry = s->BusChoiceTable[static_cast<std::size_t>(i)];
            ASSERT_EQ(FindNearestBus(*s, entry.BusMHz, kWindow).Setting, entry);
        }
    }
}

}  // namespace
}  // namespace lokra
