// Fixed dividers and a narrower VCO window: the settings they leave are a
// plain filter of the full listing, and the search over them answers as a
// scan of that filtered listing does.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "engine/constraints.h"
#include "tests/support/engine_states.h"
#include "tests/support/find_scan.h"

namespace lokra {
namespace {

// Loads the profile before the pick and passes no constraints, so the tables hold the full listing
// that the filter starts from. The caller owns the state.
std::unique_ptr<EngineState> Picked(McuFamily family, float osc) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, family);
    RunOscillatorPick(*s, ClassifyOscillator(family, osc));
    return s;
}

using test::Fixed;

struct ConstrainedCase {
    const char* name;
    McuFamily family;
    float osc;
    SettingConstraints constraints;
    // A literal, so that a filter and a pick that go wrong in the same way still fail. For REFDV 1
    // and POSTDIV 0 at 16 MHz, REFCLK is 8, VCO is 16 * (SYNR + 1) and the bus is half of that.
    // VCO from 32 and bus up to 50 MHz leave SYNR 1 to 5, so 5 settings.
    std::size_t admitted;  // how many settings are left
};

void PrintTo(const ConstrainedCase& c, std::ostream* os) { *os << c.name; }

class Constrained : public ::testing::TestWithParam<ConstrainedCase> {};

// The pick under constraints narrows the enumeration itself; its tables must
// be the full pick's, filtered: CandidateTable in table order, BusChoiceTable
// the first of each bus frequency, and nothing behind either. The state has
// held a bigger pick before, whose leftovers must go.
TEST_P(Constrained, PickEqualsTheFilteredListingAndSoDoesTheSearch) {
    const ConstrainedCase& c = GetParam();
    auto s = Picked(c.family, c.osc);
    // Taken as a copy before the state is picked again below, which overwrites the tables it was
    // filtered from.
    const std::vector<PllCandidate> filtered = AdmittedByFilter(*s, c.constraints);
    EXPECT_EQ(filtered.size(), c.admitted);

    RunOscillatorPick(*s, ClassifyOscillator(kCorvane, 50.0f));  // leftovers: as many as a pick can leave
    LoadFamilyProfile(s->Selection, c.family);
    RunOscillatorPick(*s, ClassifyOscillator(c.family, c.osc), c.constraints);
    const auto count = static_cast<std::size_t>(s->CandidateCount);
    // CandidateTable counts from 1, so its settings sit in slots 1 to count; BusChoiceTable starts
    // at 0. With nothing admitted both ranges are empty and the comparison still holds.
    ASSERT_EQ(std::vector<PllCandidate>(s->CandidateTable.begin() + 1, s->CandidateTable.begin() + 1 + count), filtered);
    std::vector<PllCandidate> firsts;
    // Comparing only with the previous entry is enough because settings of equal bus frequency
    // stand next to each other in the listing.
    for (std::size_t i = 0; i < filtered.size(); ++i)
        if (i == 0 || filtered[i].BusMHz != filtered[i - 1].BusMHz) firsts.push_back(filtered[i]);
    ASSERT_EQ(s->BusChoiceCount, static_cast<std::int32_t>(firsts.size()));
    EXPECT_TRUE(std::equal(firsts.begin(), firsts.end(), s->BusChoiceTable.begin()));
    EXPECT_TRUE(s->CandidateTable[0] == PllCandidate{});
    // A pick that merely lowered the count would pass the comparison above; only the cleared slots
    // show that the earlier pick is gone.
    EXPECT_TRUE(std::all_of(s->CandidateTable.begin() + 1 + count, s->CandidateTable.end(),
                            [](const PllCandidate& c) { return c == PllCandidate{}; }));
    EXPECT_TRUE(std::all_of(s->BusChoiceTable.begin() + static_cast<std::ptrdiff_t>(firsts.size()), s->BusChoiceTable.end(),
                            [](const PllCandidate& c) { return c == PllCandidate{}; }));
    // Leaves out the empty slot 0, which the search would otherwise take for a setting with a bus
    // of 0 MHz.
    const std::span<const PllCandidate> admitted(s->CandidateTable.data() + 1, count);

    // Below, above and on both sides of every frequency that is left, and
    // the midpoints, where the ties fall.
    std::vector<float> requests = {0.01f, 60.0f};
    for (std::size_t i = 0; i < filtered.size(); ++i) {
        const float bus = filtered[i].BusMHz;
        // One float step to either side, the smallest miss a request can have.
        requests.insert(requests.end(), {bus, std::nextafter(bus, 0.0f), std::nextafter(bus, 100.0f)});
        // Only the last setting of a bus frequency adds a midpoint. The sum is formed in double,
        // so rounding to float happens once, at the end.
        if (i + 1 < filtered.size() && filtered[i + 1].BusMHz != bus)
            requests.push_back(static_cast<float>((static_cast<double>(bus) + filtered[i + 1].BusMHz) / 2));
    }
    for (const float q : requests) {
        const std::array<FindResult, 3> slow = ScanSettings(filtered, s->SelectedOscMHz, q);
        for (std::size_t p = 0; p < 3; ++p) {
            // The order must match the three results of ScanSettings, as p indexes both.
            const auto preference = std::array{FindPreference::WindowChoice, FindPreference::LowVco,
                                               FindPreference::HighVco}[p];
            const FindResult fast = FindNearestBus(admitted, s->SelectedOscMHz, q, preference);
            ASSERT_EQ(fast.Found, slow[p].Found) << q;
            // Without a setting there is nothing further to compare; this is the path of the cases
            // that admit 0.
            if (!fast.Found) continue;
            ASSERT_EQ(fast.Setting, slow[p].Setting) << q << " preference " << p;
            ASSERT_EQ(fast.SettingsAtBus, slow[p].SettingsAtBus) << q;
            ASSERT_EQ(fast.Tie, slow[p].Tie) << q;
            ASSERT_EQ(fast.TiedMHz, slow[p].TiedMHz) << q;
            ASSERT_EQ(fast.ErrorPpm, slow[p].ErrorPpm) << q;
        }
    }
}

// The counts can be worked out by hand. SYNR 4 at 16 MHz: REFDV 1 to 4 give VCO 80, 53.3, 40 and
// 32 MHz, and a bus of at least 0.5 MHz leaves 32, 27, 21 and 17 POSTDIV values, 97 in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Constrained,
    ::
        testing::
            Values(
                ConstrainedCase{"Corvane_16MHz_none", kCorvane, 16.0f, Fixed(-1, -1, -1), 11078},
                ConstrainedCase{"Corvane_16MHz_synr4", kCorvane, 16.0f, Fixed(4, -1, -1), 97},
                ConstrainedCase{"Corvane_16MHz_refdv1_postdiv0", kCorvane, 16.0f, Fixed(-1, 1, 0), 5},
                ConstrainedCase{"Corvane_16MHz_postdiv3", kCorvane, 16.0f, Fixed(-1, -1, 3), 384},
                // Both bounds belong to the window: 80 MHz exactly (SYNR 4, REFDV 1) stays.
                ConstrainedCase{"Corvane_16MHz_vco_exactly_80", kCorvane, 16.0f, Fixed(-1, -1, -1, 80.0f, 80.0f), 256},
                ConstrainedCase{"Corvane_16MHz_vco60_80_postdiv1", kCorvane, 16.0f, Fixed(-1, -1, 1, 60.0f, 80.0f), 90},
                ConstrainedCase{"Corvane_50MHz_vco_max_40", kCorvane, 50.0f, Fixed(-1, -1, -1, 0, 40.0f), 2016},
                ConstrainedCase{"Halden_8MHz_refdv7_vco_min_48", kHalden, 8.0f, Fixed(-1, 7, -1, 48.0f), 288},
                // The internal reference: REFDV 0 throughout, VCO 2 * (SYNR + 1).
                ConstrainedCase{"Halden_internal_vco40_50", kHalden, 1.0f, Fixed(-1, -1, -1, 40.0f, 50.0f), 192},
                ConstrainedCase{"Halden_internal_refdv1", kHalden, 1.0f, Fixed(-1, 1, -1), 0},
                ConstrainedCase{"Corvane_2_2MHz_synr_59", kCorvane, 2.2f, Fixed(59, -1, -1), 0},
                // What CheckConstraints refuses still leaves nothing, not a wrong setting.
                ConstrainedCase{"Corvane_16MHz_vco_80_to_60", kCorvane, 16.0f, Fixed(-1, -1, -1, 80.0f, 60.0f), 0},
                ConstrainedCase{"Halden_8MHz_refdv16", kHalden, 8.0f, Fixed(-1, 16, -1), 0},
                ConstrainedCase{"Halden_8MHz_postdiv32", kHalden, 8.0f, Fixed(-1, -1, 32), 0},
                ConstrainedCase{"Corvane_16MHz_synr_0x44", kCorvane, 16.0f, Fixed(0x44, -1, -1), 0},
                ConstrainedCase{
                    "Corvane_16MHz_vco_max_nan",
                    kCorvane, 16.0f,
                    [] {
                        SettingConstraints c;
                        // Set directly because Fixed would drop it: NaN > 0 is false, so the bound
                        // would stay unset and the full listing would be expected.
                        c.VcoMaxMHz = std::numeric_limits<float>::quiet_NaN();
                        return c;
                    }(),
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Constraints, FamilyLimitsAndNarrowingOnly) {
    struct Row {
        McuFamily family;
        SettingConstraints c;
        ConstraintProblem expected;
    };
    // A bound beyond its own end of the window is Below or Above; one past the opposite end, such
    // as a minimum of 70 where Halden stops at 64, is Outside. VcoEmpty is for bounds that each
    // fit but cross, like 80 to 60.
    const Row rows[] = {
        {kCorvane, Fixed(63, 63, 31, 32.0f, 120.0f), ConstraintProblem::None},  // the family's own window
        {kCorvane, Fixed(0x44, -1, -1), ConstraintProblem::SynrRangeBits},
        {kCorvane, Fixed(-1, 0x81, -1), ConstraintProblem::RefdvRangeBits},
        {kHalden, Fixed(-1, 15, -1), ConstraintProblem::None},
        {kHalden, Fixed(-1, 16, -1), ConstraintProblem::RefdvAboveMax},
        {kHalden, Fixed(-1, -1, 32), ConstraintProblem::PostdivAboveMax},
        {kCorvane, Fixed(-1, -1, -1, std::nextafter(32.0f, 0.0f)), ConstraintProblem::VcoMinBelow},
        {kHalden, Fixed(-1, -1, -1, 0, std::nextafter(64.0f, 100.0f)), ConstraintProblem::VcoMaxAbove},
        {kHalden, Fixed(-1, -1, -1, 70.0f), ConstraintProblem::VcoMinOutside},
        {kCorvane, Fixed(-1, -1, -1, 0, 20.0f), ConstraintProblem::VcoMaxOutside},
        {kCorvane, Fixed(-1, -1, -1, 80.0f, 60.0f), ConstraintProblem::VcoEmpty},
        {kCorvane, Fixed(-1, -1, -1, 64.0f, 64.0f), ConstraintProblem::None},
    };
    for (const Row& row : rows) {
        FamilySelection selection;
        LoadFamilyProfile(selection, row.family);
        EXPECT_EQ(CheckConstraints(selection.Profile, row.c), row.expected) << ConstraintsText(selection.Profile, row.c);
    }
}

TEST(Constraints, TextNamesEachOneAndTheWindowHeldTo) {
    FamilySelection corvane;
    LoadFamilyProfile(corvane, kCorvane);
    EXPECT_EQ(ConstraintsText(corvane.Profile, Fixed(-1, -1, -1)), "");
    EXPECT_EQ(ConstraintsText(corvane.Profile, Fixed(4, 1, 0, 60.0f, 80.5f)),
              "SYNR 0x04; REFDV 0x01; POSTDIV 0x00; VCO 60 to 80.5 MHz");
    // Only a maximum is given, so the lower figure is the family's own 32 MHz.
    EXPECT_EQ(ConstraintsText(corvane.Profile, Fixed(-1, -1, -1, 0, 100.0f)), "VCO 32 to 100 MHz");
}

}  // namespace
}  // namespace lokra
