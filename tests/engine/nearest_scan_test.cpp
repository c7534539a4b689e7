// The scan against the pick: for every oscillator, constraint, preference
// and wanted frequency below, ScanNearestBuses answers field for field what
// RunOscillatorPick and FindNearestBus answer, including the count at the
// bus frequency, the tie, the range and where the request stands.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <random>
#include <vector>

#include "engine/nearest_scan.h"
#include "tests/support/engine_states.h"
#include "tests/support/test_family.h"

namespace lokra {
namespace {

using test::Fixed;

constexpr FindPreference kPreferences[] = {FindPreference::WindowChoice, FindPreference::LowVco, FindPreference::HighVco};

std::string Described(const FindResult& r) {
    std::ostringstream os;
    os << "found " << r.Found << " bus " << r.Setting.BusMHz << " SYNR " << int{r.Setting.Synr} << " REFDV "
       << int{r.Setting.Refdv} << " POSTDIV " << int{r.Setting.Postdiv} << " count " << r.SettingsAtBus << " tie " << r.Tie
       << ' ' << r.TiedMHz << " range " << r.Range.LowestMHz << '-' << r.Range.HighestMHz << " reach "
       << static_cast<int>(r.Reach) << " ppm " << r.ErrorPpm;
    return os.str();
}

// Every answer of the scan for `wanted` against the pick's, for each
// preference; returns how many of the pick's answers were ties.
int ExpectScanEqualsPick(McuFamily family, float osc, const SettingConstraints& constraints,
                         const std::vector<float>& wanted, const char* what) {
    const std::unique_ptr<EngineState> picked = test::PickedState(family, osc, constraints);
    const OscillatorPick pick = ClassifyOscillator(family, osc);
    int ties = 0;
    for (const FindPreference preference : kPreferences) {
        std::vector<FindResult> scanned(wanted.size());
        const bool any = ScanNearestBuses(picked->Selection, pick, constraints, wanted, preference, scanned);
        EXPECT_EQ(any, picked->CandidateCount > 0) << what << ' ' << family->Name << ' ' << osc;
        for (std::size_t w = 0; w < wanted.size(); ++w) {
            const FindResult fromPick = FindNearestBus(*picked, wanted[w], preference);
            ties += fromPick.Tie;
            if (scanned[w] == fromPick) continue;
            ADD_FAILURE() << what << ' ' << family->Name << " osc " << osc << " wanted " << wanted[w] << " preference "
                          << static_cast<int>(preference) << "\n scan: " << Described(scanned[w])
                          << "\n pick: " << Described(fromPick);
            return ties;  // one report per oscillator is enough to go on
        }
    }
    return ties;
}

// Requests at and around every bus frequency the pick reaches: each one,
// the floats beside it, the midpoints to the next (where ties fall), and
// requests beyond both ends of the range.
std::vector<float> RequestsAround(McuFamily family, float osc, const SettingConstraints& constraints) {
    const std::unique_ptr<EngineState> s = test::PickedState(family, osc, constraints);
    std::vector<float> requests = {0.001f, 0.3f, 0.5f, 1.0f, 24.0f, 33.333f, 50.0f, 60.0f, 1000.0f};
    for (std::int32_t i = 0; i < s->BusChoiceCount; ++i) {
        const float bus = s->BusChoiceTable[static_cast<std::size_t>(i)].BusMHz;
        requests.insert(requests.end(), {bus, std::nextafter(bus, 0.0f), std::nextafter(bus, 2000.0f)});
        if (i + 1 < s->BusChoiceCount) {
            const double next = s->BusChoiceTable[static_cast<std::size_t>(i + 1)].BusMHz;
            requests.push_back(static_cast<float>((bus + next) / 2));
        }
    }
    return requests;
}

struct ScanCase {
    McuFamily family;
    float osc;
    SettingConstraints constraints;
};

TEST(NearestScan, AnswersAsThePickAroundEveryBusFrequency) {
    const ScanCase cases[] = {
        // Both ends of Corvane's oscillator window, its range note, a
        // crystal of many digits, one whose REFCLK window ends inside REFDV.
        {kCorvane, 2.0f, {}},
        {kCorvane, 2.2f, {}},
        {kCorvane, 4.0f, {}},
        {kCorvane, 14.31818f, {}},
        {kCorvane, 50.0f, {}},
        // The internal 1 MHz reference, and Halden's window ends.
        {kHalden, 1.0f, {}},
        {kHalden, 4.0f, {}},
        {kHalden, 13.5f, {}},
        {kHalden, 16.0f, {}},
        // A family of the tests' own: other divisors, windows and limits.
        {test::kQuillon, 3.0f, {}},
        {test::kQuillon, 11.0592f, {}},
        {test::kQuillon, 24.0f, {}},
        // Each divider fixed (POSTDIV 0 is the halving of either family's
        // rule), the VCO window narrowed from either side and to a point.
        {kCorvane, 16.0f, Fixed(4, -1, -1)},
        {kCorvane, 16.0f, Fixed(-1, 3, -1)},
        {kCorvane, 16.0f, Fixed(-1, -1, 0)},
        {kCorvane, 8.0f, Fixed(-1, -1, 7, 0, 80.0f)},
        {kCorvane, 8.0f, Fixed(-1, -1, -1, 64.0f, 64.0f)},
        {kHalden, 1.0f, Fixed(5, 0, -1)},
        {kHalden, 12.0f, Fixed(-1, -1, 0, 40.0f)},
        {test::kQuillon, 12.0f, Fixed(-1, 2, 3)},
    };
    int ties = 0;
    for (const ScanCase& c : cases)
        ties += ExpectScanEqualsPick(c.family, c.osc, c.constraints, RequestsAround(c.family, c.osc, c.constraints),
                                     "around");
    EXPECT_GT(ties, 0) << "the midpoints made no tie";
}

TEST(NearestScan, NothingLeftIsNothingFound) {
    // The internal reference under a REFDV other than 0, a family without
    // one at 1 MHz, and SYNR 0 over REFDV 63, a VCO far below the window.
    const ScanCase cases[] = {
        {kHalden, 1.0f, Fixed(-1, 1, -1)},
        {kCorvane, 1.0f, {}},
        {kCorvane, 16.0f, Fixed(0, 63, -1)},
    };
    for (const ScanCase& c : cases) {
        ExpectScanEqualsPick(c.family, c.osc, c.constraints, {0.5f, 24.0f}, "nothing");
        std::vector<FindResult> found(1);
        FamilySelection selection;
        LoadFamilyProfile(selection, c.family);
        EXPECT_FALSE(ScanNearestBuses(selection, ClassifyOscillator(c.family, c.osc), c.constraints, std::vector{24.0f},
                                      FindPreference::WindowChoice, found));
        EXPECT_FALSE(found[0].Found);
    }
}

// Oscillators, constraints and wanted frequencies drawn at random, the seed
// fixed so that a failure is the same on every run.
TEST(NearestScan, AnswersAsThePickForRandomQuestions) {
    std::mt19937 random(20270104);
    const McuFamily families[] = {kCorvane, kHalden, test::kQuillon};
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    for (int draw = 0; draw < 2000; ++draw) {
        const McuFamily family = families[random() % 3];
        FamilySelection selection;
        LoadFamilyProfile(selection, family);
        const FamilyProfile& p = selection.Profile;
        // A typed crystal of a few decimals, or any float of the window.
        float osc = static_cast<float>(uniform(p.OscMin, p.OscMax));
        if (chance(0.5)) osc = static_cast<float>(std::round(osc * 1000.0) / 1000.0);
        if (family->InternalReference && chance(0.1)) osc = 1.0f;
        SettingConstraints c;
        if (chance(0.15)) c.Synr = static_cast<std::uint8_t>(random() % 64);
        if (chance(0.15)) c.Refdv = static_cast<std::uint8_t>(random() % (p.RefdvMax + 1u));
        if (chance(0.15)) c.Postdiv = static_cast<std::uint8_t>(random() % 32);
        if (chance(0.2)) c.VcoMinMHz = static_cast<float>(uniform(p.VcoMin, p.VcoMax));
        if (chance(0.2)) c.VcoMaxMHz = static_cast<float>(uniform(c.VcoMinMHz.value_or(p.VcoMin), p.VcoMax));
        std::vector<float> wanted;
        for (int w = 0; w < 5; ++w) wanted.push_back(static_cast<float>(std::exp(uniform(std::log(0.1), std::log(80.0)))));
        ExpectScanEqualsPick(family, osc, c, wanted, "random");
    }
}

}  // namespace
}  // namespace lokra
