// decode against the enumeration: every setting it lists decodes back to its
// own figures, a register triple passes exactly when the enumeration finds
// it, and hand-made illegal triples fail the checks they break, by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "engine/constraints.h"
#include "engine/decode.h"
#include "tests/support/decode_checks.h"
#include "tests/support/engine_states.h"

namespace lokra {
namespace {

using test::CheckNamed;
using test::PickedState;

std::set<std::string> Failed(const Decoded& d) {
    std::set<std::string> names;
    for (const DecodeCheck& c : d.Checks)
        if (c.Outcome == CheckOutcome::Fail) names.insert(c.Name);
    return names;
}

struct Oscillator {
    const char* name;
    McuFamily family;
    float osc;
};

void PrintTo(const Oscillator& o, std::ostream* os) { *os << o.name; }

class DecodeListing : public ::testing::TestWithParam<Oscillator> {};

// Each setting of the engine's table, given as the bytes the window shows,
// comes back with the figures and texts of that pick and fails nothing but
// the flash clock of a Corvane warning band.
TEST_P(DecodeListing, EverySettingDecodesBackToItsOwnFigures) {
    const Oscillator& o = GetParam();
    auto state = PickedState(o.family, o.osc);
    ASSERT_GT(state->CandidateCount, 0);
    std::int32_t others = 0;
    for (std::int32_t k = 1; k <= state->CandidateCount; ++k) {
        const PllCandidate c = state->CandidateTable[static_cast<std::size_t>(k)];
        const BusPick shown = ShowSetting(*state, c, '.');
        const Decoded d = DecodeRegisters(*state, {shown.SynrShown, shown.RefdvShown, c.Postdiv, std::nullopt}, '.');
        ASSERT_EQ(d.Shown.Setting, c) << k;
        EXPECT_EQ(
            std::tie(d.Shown.SynText, d.Shown.RefText, d.Shown.VcoText, d.Shown.RefclkText, d.Shown.LockTimeText,
                     d.Shown.FdivText),
            std::tie(shown.SynText, shown.RefText, shown.VcoText, shown.RefclkText, shown.LockTimeText, shown.FdivText));
        const std::set<std::string> expectedFailures = shown.FlashWarning ? std::set<std::string>{"flash_clock"}
                                                                          : std::set<std::string>{};
        ASSERT_EQ(Failed(d), expectedFailures) << k;

        // The window's entry for that bus frequency: the bus list's slot.
        const PllCandidate* choices = state->BusChoiceTable.data();
        const PllCandidate* entry = std::lower_bound(choices, choices + state->BusChoiceCount, c.BusMHz,
                                                     [](const PllCandidate& a, float f) { return a.BusMHz < f; });
        ASSERT_EQ(entry->BusMHz, c.BusMHz);
        EXPECT_EQ(d.WindowSetting, *entry);
        const CheckOutcome choice = CheckNamed(d, "window_choice").Outcome;
        EXPECT_EQ(choice, d.WindowSetting == c ? CheckOutcome::Pass : CheckOutcome::Other) << k;
        if (choice == CheckOutcome::Other) {
            ++others;
            for (FindPreference p : {FindPreference::LowVco, FindPreference::HighVco}) {
                const bool picks = FindNearestBus(*state, c.BusMHz, p).Setting == c;
                if (picks) {
                    EXPECT_TRUE(d.PickedBy.has_value());
                }
                if (d.PickedBy == p) {
                    EXPECT_TRUE(picks);
                }
            }
        }
    }
    EXPECT_EQ(others, state->CandidateCount - state->BusChoiceCount);
}

INSTANTIATE_TEST_SUITE_P(
    Oscillators, DecodeListing,
    ::testing::Values(Oscillator{"Corvane_16MHz", kCorvane, 16.0f}, Oscillator{"Corvane_2_2MHz_warning", kCorvane, 2.2f},
                      Oscillator{"Corvane_50MHz", kCorvane, 50.0f}, Oscillator{"Halden_8MHz", kHalden, 8.0f},
                      Oscillator{"Halden_internal_1MHz", kHalden, 1.0f}, Oscillator{"Halden_12_288MHz", kHalden, 12.288f}),
    [](const auto& info) { return std::string(info.param.name); });

// Every register triple with the engine's range bits: it passes exactly when
// the enumeration lists it, and the rule checks alone tell the same.
class DecodeEveryTriple : public ::testing::TestWithParam<Oscillator> {};

TEST_P(DecodeEveryTriple, PassesExactlyWhenTheEnumerationFindsIt) {
    const Oscillator& o = GetParam();
    auto state = PickedState(o.family, o.osc);
    std::set<std::tuple<int, int, int>> listed;
    for (std::int32_t k = 1; k <= state->CandidateCount; ++k) {
        const PllCandidate& c = state->CandidateTable[static_cast<std::size_t>(k)];
        listed.emplace(c.Synr, c.Refdv, c.Postdiv);
    }
    std::size_t passed = 0;
    for (unsigned synr = 0; synr < 64; ++synr)
        for (unsigned refdv = 0; refdv < 64; ++refdv)
            for (unsigned postdiv = 0; postdiv < 34; ++postdiv) {
                const std::uint8_t s = static_cast<std::uint8_t>(synr | VcoRangeBits(o.family, VcoMHz(synr, refdv, o.osc)));
                const std::uint8_t r = static_cast<std::uint8_t>(refdv | RefclkRangeBits(o.family, RefclkMHz(refdv, o.osc)));
                const Decoded d = DecodeRegisters(*state, {s, r, static_cast<std::uint8_t>(postdiv), std::nullopt}, '.');
                const bool inTable =
                    listed.contains({static_cast<int>(synr), static_cast<int>(refdv), static_cast<int>(postdiv)});
                ASSERT_EQ(d.Passed(), inTable) << synr << " " << refdv << " " << postdiv;
                // The checks of the rules themselves say why, not only the
                // lookup in the window's list.
                std::set<std::string> rules = Failed(d);
                rules.erase("window_choice");
                ASSERT_EQ(rules.empty(), inTable) << synr << " " << refdv << " " << postdiv;
                passed += d.Passed();
            }
    EXPECT_EQ(passed, static_cast<std::size_t>(state->CandidateCount));
}

INSTANTIATE_TEST_SUITE_P(Oscillators, DecodeEveryTriple,
                         ::testing::Values(Oscillator{"Corvane_4MHz", kCorvane, 4.0f},
                                           Oscillator{"Halden_8MHz", kHalden, 8.0f},
                                           Oscillator{"Halden_internal_1MHz", kHalden, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch row asks only for what fails: the same outcomes and figures, the
// same words for each failed check, and none written for the others. Every
// kind of row: the window's own settings (passing, or other), wrong range
// bits, bytes out of every limit, given dividers, and buses the window has
// no entry for.
class DecodeFailureTexts : public ::testing::TestWithParam<Oscillator> {};

TEST_P(DecodeFailureTexts, SayWhatAFullDecodeSaysOfEachFailure) {
    const Oscillator& o = GetParam();
    auto full = PickedState(o.family, o.osc);
    auto lean = PickedState(o.family, o.osc);
    auto probe = PickedState(o.family, o.osc);
    std::vector<DecodeRequest> requests;
    for (std::int32_t k = 1; k <= probe->CandidateCount; k += 7) {
        const PllCandidate c = probe->CandidateTable[static_cast<std::size_t>(k)];
        const BusPick shown = ShowSetting(*probe, c, '.');
        requests.push_back(ShownRegisters(shown));
        requests.push_back({static_cast<std::uint8_t>(shown.SynrShown ^ 0x40), shown.RefdvShown, c.Postdiv, 0x11});
    }
    for (unsigned synr = 0; synr < 256; synr += 5)
        for (unsigned refdv = 0; refdv < 256; refdv += 9)
            for (unsigned postdiv = 0; postdiv < 40; postdiv += 3) {
                const std::optional<std::uint8_t> fdiv =
                    postdiv % 2 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(synr ^ refdv));
                requests.push_back({static_cast<std::uint8_t>(synr), static_cast<std::uint8_t>(refdv),
                                    static_cast<std::uint8_t>(postdiv), fdiv});
            }
    std::set<CheckOutcome> outcomes;
    for (const DecodeRequest& r : requests) {
        SCOPED_TRACE(std::to_string(r.Synr) + " " + std::to_string(r.Refdv) + " " + std::to_string(r.Postdiv));
        const Decoded all = DecodeRegisters(*full, r, '.');
        const Decoded failures = DecodeRegisters(*lean, r, '.', DecodeTexts::Failures);
        ASSERT_EQ(failures.Checks.size(), all.Checks.size());
        for (std::size_t i = 0; i < all.Checks.size(); ++i) {
            const DecodeCheck& a = all.Checks[i];
            const DecodeCheck& f = failures.Checks[i];
            outcomes.insert(a.Outcome);
            EXPECT_EQ(std::string(f.Name), a.Name);
            EXPECT_EQ(f.Outcome, a.Outcome) << a.Name;
            EXPECT_EQ(f.Detail, a.Outcome == CheckOutcome::Fail ? a.Detail : "") << a.Name;
        }
        EXPECT_EQ(std::tie(failures.Shown.Setting, failures.Shown.VcoText, failures.Shown.RefclkText,
                           failures.Shown.LockTimeText, failures.Fdiv, failures.FdivGiven, failures.HasFlashClock,
                           failures.FlashClockMHz, failures.WindowOffersBus, failures.WindowSetting),
                  std::tie(all.Shown.Setting, all.Shown.VcoText, all.Shown.RefclkText, all.Shown.LockTimeText, all.Fdiv,
                           all.FdivGiven, all.HasFlashClock, all.FlashClockMHz, all.WindowOffersBus, all.WindowSetting));
        // Both leave the state as a pick of the decoded setting does.
        EXPECT_EQ(std::tie(lean->SelectedVcoMHz, lean->SelectedRefclkMHz, lean->SelectedFdiv),
                  std::tie(full->SelectedVcoMHz, full->SelectedRefclkMHz, full->SelectedFdiv));
    }
    // Every outcome was met, so each kind of check was compared.
    EXPECT_EQ(outcomes, (std::set<CheckOutcome>{CheckOutcome::Pass, CheckOutcome::Fail, CheckOutcome::NotApplicable,
                                                CheckOutcome::Other}));
}

INSTANTIATE_TEST_SUITE_P(Oscillators, DecodeFailureTexts,
                         ::testing::Values(Oscillator{"Corvane_16MHz", kCorvane, 16.0f},
                                           Oscillator{"Corvane_2_2MHz_warning", kCorvane, 2.2f},
                                           Oscillator{"Halden_8MHz", kHalden, 8.0f},
                                           Oscillator{"Halden_internal_1MHz", kHalden, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IllegalCase {
    const char* name;
    McuFamily family;
    float osc;
    DecodeRequest request;
    std::set<std::string> failed;
};

void PrintTo(const IllegalCase& c, std::ostream* os) { *os << c.name; }

class DecodeIllegal : public ::testing::TestWithParam<IllegalCase> {};

TEST_P(DecodeIllegal, FailsTheChecksItBreaks) {
    const IllegalCase& c = GetParam();
    auto state = PickedState(c.family, c.osc);
    const Decoded d = DecodeRegisters(*state, c.request, '.');
    EXPECT_EQ(Failed(d), c.failed);
    EXPECT_EQ(d.Passed(), c.failed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeIllegal,
    ::testing::Values(
        IllegalCase{"Corvane_16MHz_bus40_legal", kCorvane, 16.0f, {0x44, 0x81, 0x00, std::nullopt}, {}},
        IllegalCase{"VcoRangeBitsMissing", kCorvane, 16.0f, {0x04, 0x81, 0x00, std::nullopt}, {"vco_range_bits"}},
        IllegalCase{"VcoRangeBits0x80NeverSet", kCorvane, 16.0f, {0x84, 0x81, 0x00, std::nullopt}, {"vco_range_bits"}},
        IllegalCase{"RefclkRangeBitsWrong", kCorvane, 16.0f, {0x44, 0x41, 0x00, std::nullopt}, {"refclk_range_bits"}},
        // SYNR 4 at 8 MHz: VCO 80, bus 40: above both Halden windows.
        IllegalCase{"HaldenVcoAboveWindow",
                    kHalden,
                    8.0f,
                    {0x44, 0x80, 0x00, std::nullopt},
                    {"vco_window", "bus_window", "window_choice"}},
        IllegalCase{
            "CorvaneVcoBelowWindow", kCorvane, 16.0f, {0x00, 0x81, 0x00, std::nullopt}, {"vco_window", "window_choice"}},
        // A 40 MHz oscillator keeps REFCLK inside its window with REFDV 16:
        // only the Halden limit of 15 fails.
        IllegalCase{
            "HaldenRefdvAboveLimit", kHalden, 40.0f, {0x09, 0x50, 0x00, std::nullopt}, {"refdv_value", "window_choice"}},
        IllegalCase{"CorvaneRefdv16IsFine", kCorvane, 40.0f, {0x09, 0x50, 0x00, std::nullopt}, {}},
        // REFCLK 0.8 below the window, VCO exactly 32; and REFCLK 48 above it.
        IllegalCase{"RefclkBelowWindow", kCorvane, 4.0f, {0x13, 0x04, 0x00, std::nullopt}, {"refclk_window", "window_choice"}},
        IllegalCase{
            "RefclkAboveWindow", kCorvane, 48.0f, {0xC0, 0xC0, 0x00, std::nullopt}, {"refclk_window", "window_choice"}},
        IllegalCase{
            "PostdivAboveLimit", kCorvane, 16.0f, {0x44, 0x81, 0x20, std::nullopt}, {"postdiv_value", "window_choice"}},
        // 16 / 14 = 1.14 MHz, above the flash range; 16 / 17 = 0.94 is inside.
        IllegalCase{"CorvaneFdivTooSmall", kCorvane, 16.0f, {0x44, 0x81, 0x00, 0x0D}, {"flash_clock"}},
        IllegalCase{"CorvaneOtherFdivInRange", kCorvane, 16.0f, {0x44, 0x81, 0x00, 0x10}, {}},
        IllegalCase{"HaldenFdivNotThatOfTheBus", kHalden, 8.0f, {0x58, 0x07, 0x00, 0x17}, {"flash_clock"}},
        IllegalCase{"HaldenFdivOfTheBus", kHalden, 8.0f, {0x58, 0x07, 0x00, 0x18}, {}},
        // Below 1 MHz no divider applies, whatever was read.
        IllegalCase{"FdivBelowOneMHzIgnored", kCorvane, 16.0f, {0x00, 0xC0, 0x10, 0x3F}, {}},
        // The internal reference has no divider: REFDV 1 halves nothing real.
        IllegalCase{
            "InternalReferenceWithRefdv", kHalden, 1.0f, {0x1F, 0x01, 0x00, std::nullopt}, {"refdv_value", "window_choice"}},
        // Every window holds, but the window finds nothing for Corvane at 1 MHz.
        IllegalCase{"CorvaneAtOneMHz", kCorvane, 1.0f, {0x0F, 0x00, 0x00, std::nullopt}, {"window_choice"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, ALegalSettingTheWindowDoesNotShowNamesFindsRule) {
    const struct {
        DecodeRequest Registers;
        std::optional<FindPreference> PickedBy;
        const char* After;  // the detail after what the window shows
    } cases[] = {
        // VCO 48, REFCLK 8, bus 24: the lowest VCO for 24 MHz; the window shows VCO 96.
        {{0x02, 0x81, 0x00, std::nullopt}, FindPreference::LowVco, "; find --prefer low-vco picks this one"},
        // VCO 48, REFCLK 4: neither the lowest nor the highest VCO first, so
        // only constraints (find --refdv 3) pick it; the report of that says
        // this detail too, so it must not deny it.
        {{0x05, 0x43, 0x00, std::nullopt}, std::nullopt, "; no --prefer rule of find picks this one without constraints"},
    };
    for (const auto& c : cases) {
        auto state = PickedState(kCorvane, 16.0f);
        const Decoded d = DecodeRegisters(*state, c.Registers, '.');
        EXPECT_TRUE(d.Passed());
        const DecodeCheck& choice = CheckNamed(d, "window_choice");
        EXPECT_EQ(choice.Outcome, CheckOutcome::Other);
        EXPECT_EQ(d.WindowShows, "the window shows SYNR 0xC2, REFDV 0xC0, POSTDIV 0x01 for the 24.00000 MHz entry");
        EXPECT_EQ(choice.Detail, d.WindowShows + c.After);
        EXPECT_EQ(d.PickedBy, c.PickedBy);
    }
}

TEST(Decode, DetailsSayWhatWasFoundAndWhatWasExpected) {
    auto state = PickedState(kHalden, 8.0f);
    const Decoded d = DecodeRegisters(*state, {0x04, 0x80, 0x00, 0x18}, '.');
    EXPECT_EQ(CheckNamed(d, "vco_window").Detail, "VCO 80.00 MHz (exactly 80) outside 32 to 64 MHz");
    EXPECT_EQ(CheckNamed(d, "vco_range_bits").Detail, "0x00 given, the engine sets 0x40 for VCO 80.00 MHz");
    EXPECT_EQ(CheckNamed(d, "bus_window").Detail, "bus 40.00000 MHz (exactly 40) outside 0.5 to 32 MHz");
    EXPECT_EQ(CheckNamed(d, "flash_clock").Detail,
              "FDIV 0x18 is not the divider for a 40.00000 MHz bus (the engine chooses 0x00)");
    EXPECT_EQ(CheckNamed(d, "window_choice").Detail, "the window offers no 40.00000 MHz entry for this oscillator");
}

// Decode judges a given divider by the flash range; for the divider the
// engine chooses that must agree with the engine's warning, also for the
// floats next to every band bound and all through both warning bands.
TEST(Decode, FlashRangeAgreesWithTheEngineWarning) {
    std::vector<float> oscillators;
    auto around = [&](double bound) {
        float f = static_cast<float>(bound);
        for (int i = 0; i < 200; ++i) f = std::nextafter(f, 0.0f);
        for (int i = 0; i < 400; ++i, f = std::nextafter(f, 100.0f)) oscillators.push_back(f);
    };
    around(1.6);
    around(2.1);
    around(3.2);
    for (int k = 4; k <= 48; ++k) around(k * 105 / 100.0);
    for (float f = 2.1f; f <= 2.41f; f = std::nextafter(f, 100.0f)) oscillators.push_back(f);
    for (float f = 3.14f; f <= 3.21f; f = std::nextafter(f, 100.0f)) oscillators.push_back(f);
    for (float osc : oscillators) {
        const FdivRule& rule = kCorvane.Fdiv;
        const FdivChoice r = ChooseFdiv(rule, osc, 24.0f);
        if (r.Fdiv == 0) continue;  // outside the table: no divider to judge
        ASSERT_EQ(FlashClockAllowed(rule, FlashClockMHz(rule, osc, 24.0f, r.Fdiv)), !r.Warning) << std::hexfloat << osc;
    }
}

// The window's choice for a setting found under constraints comes from a
// pick of its own, the window's: the constrained pick is left as it was
// (its table still the narrowed one), and the words are those a decode of
// the window's pick gives.
TEST(DecodeFoundSetting, JudgesByTheWindowsPickAndLeavesTheConstrainedOneAlone) {
    SettingConstraints refdv3;
    refdv3.Refdv = 3;
    auto constrained = PickedState(kCorvane, 16.0f, refdv3);
    const FindResult found = FindNearestBus(*constrained, 40.0f, FindPreference::WindowChoice);
    ASSERT_TRUE(found.Found);
    ASSERT_EQ(found.Setting.Refdv, 3);
    const std::int32_t count = constrained->CandidateCount;
    const PllCandidate first = constrained->CandidateTable[1];

    const Decoded d = DecodeFoundSetting(*constrained, found.Setting, true, '.');
    EXPECT_EQ(constrained->CandidateCount, count);
    EXPECT_EQ(constrained->CandidateTable[1], first);
    EXPECT_EQ(d.WindowShows, "the window shows SYNR 0x44, REFDV 0x81, POSTDIV 0x00 for the 40.00000 MHz entry");
    EXPECT_EQ(CheckNamed(d, "window_choice").Outcome, CheckOutcome::Other);

    auto window = PickedState(kCorvane, 16.0f);
    const Decoded w = DecodeRegisters(*window, ShownRegisters(ShowSetting(*window, found.Setting, '.')), '.');
    EXPECT_EQ(d.WindowSetting, w.WindowSetting);
    EXPECT_EQ(CheckNamed(d, "window_choice").Detail, CheckNamed(w, "window_choice").Detail);
    // Without constraints the state's own pick is the window's.
    const Decoded own = DecodeFoundSetting(*window, found.Setting, false, '.');
    EXPECT_EQ(own.WindowShows, d.WindowShows);
}

}  // namespace
}  // namespace lokra
