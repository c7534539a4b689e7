// The nearest-frequency search against worked cases and against a plain scan
// of every setting the enumeration found.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/find.h"

namespace lokra {
namespace {

std::unique_ptr<EngineState> Picked(McuFamily family, float osc) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, family);
    RunOscillatorPick(*s, ClassifyOscillator(family, osc));
    return s;
}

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
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindNearest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNearest, AchievedSettingAndError) {
    const FindCase& c = GetParam();
    auto s = Picked(c.family, c.osc);
    const FindResult r = FindNearestBus(*s, c.requested, c.preference);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Setting, c.expected);
    EXPECT_EQ(r.SettingsAtBus, c.settingsAtBus);
    EXPECT_EQ(r.Tie, c.tiedMHz != 0.0f);
    EXPECT_EQ(r.TiedMHz, c.tiedMHz);
    EXPECT_EQ(PpmText(r.ErrorPpm), c.errorPpm);
    EXPECT_EQ(r.RequestedMHz, c.requested);
}

constexpr auto kCorvane = McuFamily::Corvane;
constexpr auto kHalden = McuFamily::Halden;
constexpr auto kWindow = FindPreference::WindowChoice;
constexpr auto kLow = FindPreference::LowVco;
constexpr auto kHigh = FindPreference::HighVco;

INSTANTIATE_TEST_SUITE_P(
    Cases, FindNearest,
    ::testing::Values(
        FindCase{"Corvane_16MHz_bus40_exact", kCorvane, 16.0f, 40.0f, kWindow, {4, 1, 0, 40.0f}, 8, 0, "0.000"},
        // 24.1 lies between the neighbouring entries 24.00000 and 24.50000.
        FindCase{"Corvane_16MHz_bus24_1_between", kCorvane, 16.0f, 24.1f, kWindow, {2, 0, 1, 24.0f}, 24, 0, "-4149.393"},
        FindCase{"Halden_16MHz_bus16_9_nearer_above", kHalden, 16.0f, 16.9f, kWindow, {16, 15, 0, 17.0f}, 1, 0, "5917.182"},
        // 16 and 17 are neighbours: 16.5 is as near to both, the lower wins.
        FindCase{"Halden_16MHz_bus16_5_tie", kHalden, 16.0f, 16.5f, kWindow, {0, 0, 0, 16.0f}, 32, 17.0f, "-30303.030"},
        FindCase{"Halden_16MHz_bus31_5_tie", kHalden, 16.0f, 31.5f, kWindow, {30, 15, 0, 31.0f}, 1, 32.0f, "-15873.016"},
        // The float nearest 0.1 lies a little above it, hence not 4000000.
        FindCase{"Corvane_4MHz_below_every_entry", kCorvane, 4.0f, 0.1f, kWindow, {3, 0, 16, 0.5f}, 32, 0, "3999999.925"},
        FindCase{"Corvane_4MHz_above_every_entry", kCorvane, 4.0f, 1000.0f, kWindow, {24, 1, 0, 50.0f}, 2, 0, "-950000.000"},
        // Ten settings reach 1.125 MHz: VCO 72 (the window's), 36 twice, 108 twice.
        FindCase{"Corvane_16MHz_bus1_125_window", kCorvane, 16.0f, 1.125f, kWindow, {8, 3, 16, 1.125f}, 10, 0, "0.000"},
        FindCase{"Corvane_16MHz_bus1_125_low_vco", kCorvane, 16.0f, 1.125f, kLow, {8, 7, 8, 1.125f}, 10, 0, "0.000"},
        FindCase{"Corvane_16MHz_bus1_125_high_vco", kCorvane, 16.0f, 1.125f, kHigh, {26, 7, 24, 1.125f}, 10, 0, "0.000"},
        FindCase{"Corvane_16MHz_bus24_low_vco", kCorvane, 16.0f, 24.0f, kLow, {2, 1, 0, 24.0f}, 24, 0, "0.000"},
        FindCase{"Halden_internal_bus7_window", kHalden, 1.0f, 7.0f, kWindow, {20, 0, 2, 7.0f}, 2, 0, "0.000"},
        FindCase{"Halden_internal_bus7_high_vco", kHalden, 1.0f, 7.0f, kHigh, {27, 0, 3, 7.0f}, 2, 0, "0.000"},
        FindCase{"Halden_internal_bus33_above", kHalden, 1.0f, 33.0f, kWindow, {31, 0, 0, 32.0f}, 1, 0, "-30303.030"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindNearest, NoSettingAtAll) {
    // Corvane has no internal reference; no REFDV brings 1000 MHz below 40 MHz for Halden.
    for (auto [family, osc] : {std::pair{kCorvane, 1.0f}, std::pair{kHalden, 1000.0f}}) {
        auto s = Picked(family, osc);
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

// The same question answered the slow way: look at every setting. Returns
// the answers for WindowChoice, LowVco and HighVco, in that order.
std::array<FindResult, 3> Scan(const EngineState& s, float requested) {
    FindResult nearest;
    // Bus frequencies and the request lie within a factor of 2^8 of each
    // other here, so their difference is exact in a double.
    double best = 0;
    for (std::int32_t k = 1; k <= s.CandidateCount; ++k) {
        const float bus = s.CandidateTable[static_cast<std::size_t>(k)].BusMHz;
        const double d = std::fabs(static_cast<double>(bus) - requested);
        if (!nearest.Found || d < best) {
            nearest.Found = true;
            best = d;
            nearest.Setting.BusMHz = bus;
            nearest.Tie = false;
        } else if (d == best && bus != nearest.Setting.BusMHz) {
            nearest.Tie = true;
            nearest.TiedMHz = bus;
        }
    }
    std::array<FindResult, 3> r{nearest, nearest, nearest};
    std::array<float, 3> bestVco{};
    std::int32_t count = 0;
    for (std::int32_t k = 1; k <= s.CandidateCount; ++k) {
        const PllCandidate& c = s.CandidateTable[static_cast<std::size_t>(k)];
        if (c.BusMHz != nearest.Setting.BusMHz) continue;
        const float vco = VcoMHz(c.Synr, c.Refdv, s.SelectedOscMHz);
        const std::array<bool, 3> better = {count == 0, count == 0 || vco < bestVco[1], count == 0 || vco > bestVco[2]};
        for (std::size_t p = 0; p < 3; ++p) {
            if (better[p]) {
                r[p].Setting = c;
                bestVco[p] = vco;
            }
        }
        ++count;
    }
    for (FindResult& each : r) each.SettingsAtBus = count;
    return r;
}

// The float on each side of every entry and the midpoints (where ties fall
// when they are floats); exact hits follow from the window's-choice check.
TEST(FindNearest, AgreesWithAScanOfEverySetting) {
    const std::pair<McuFamily, float> oscillators[] = {
        {kCorvane, 4.0f}, {kCorvane, 2.2f}, {kHalden, 8.0f}, {kHalden, 1.0f}, {kHalden, 16.0f}};
    for (auto [family, osc] : oscillators) {
        auto s = Picked(family, osc);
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
            const std::array<FindResult, 3> slowAll = Scan(*s, q);
            for (std::size_t i = 0; i < 3; ++i) {
                const FindResult fast = FindNearestBus(*s, q, std::array{kWindow, kLow, kHigh}[i]);
                const FindResult& slow = slowAll[i];
                ASSERT_EQ(fast.Setting, slow.Setting) << FamilyName(family) << ' ' << osc << ' ' << q;
                ASSERT_EQ(fast.SettingsAtBus, slow.SettingsAtBus);
                ASSERT_EQ(fast.Tie, slow.Tie) << FamilyName(family) << ' ' << osc << ' ' << q;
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
