// A family the program does not offer, described only in tests/support
// (test_family.h), through the oscillator list, the settings, find, decode,
// the exports, the picture and the report: whatever one of them knows of a
// family must come from its description. Its numbers differ from both
// product families' wherever they can, so a rule that still reads one of
// those, or decides by a family's name, shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/decode.h"
#include "engine/exports/build_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/exports/report.h"
#include "engine/find.h"
#include "engine/reach.h"
#include "tests/support/decode_checks.h"
#include "tests/support/engine_states.h"
#include "tests/support/plain_enumeration.h"
#include "tests/support/test_family.h"

namespace lokra {
namespace {

using test::CheckNamed;
using test::kQuillon;
using test::PickedState;

const McuFamily kFamily = kQuillon;

bool NamesAProductFamily(const std::string& text) {
    return text.find("Corvane") != std::string::npos || text.find("Halden") != std::string::npos ||
           text.find("corvane") != std::string::npos || text.find("halden") != std::string::npos;
}

// Its list offers its internal reference first, then its own window; every
// entry enumerates as its rules, written plainly, have it.
TEST(TestFamily, ListAndSettingsFollowItsRules) {
    FamilySelection selection;
    LoadFamilyProfile(selection, kFamily);
    const UserOscillatorList noUserFile{};
    const std::vector<std::string> entries = FillOscillatorList(selection, true, noUserFile, '.');
    ASSERT_EQ(entries.size(), 23u);
    EXPECT_EQ(entries.front(), "1.0000");
    EXPECT_EQ(entries[1], "3.0000");
    EXPECT_EQ(entries.back(), "24.0000");
    const std::vector<std::string> catalogue = FillOscillatorList(selection, false, noUserFile, '.');
    EXPECT_EQ(catalogue[1], "3.6864");  // the crystal table from its OscMin on

    auto state = test::FreshState(kFamily);
    plain::Tables plain;
    for (const std::string& entry : entries) {
        const OscillatorPick pick = ReadOscillatorEntry(kFamily, entry, '.');
        RunOscillatorPick(*state, pick);
        plain::Enumerate(plain, state->Selection, pick.OscMHz, pick.InternalReferenceMode);
        SCOPED_TRACE(entry);
        ASSERT_GT(state->BusChoiceCount, 0);
        ASSERT_EQ(state->CandidateCount, plain.Count);
        ASSERT_EQ(state->BusChoiceCount, plain.ChoiceCount);
        const auto n = static_cast<std::size_t>(plain.Count) + 2;
        ASSERT_TRUE(std::equal(state->CandidateTable.begin(), state->CandidateTable.begin() + n, plain.Candidates.begin()));
        ASSERT_TRUE(std::equal(state->BusChoiceTable.begin(), state->BusChoiceTable.begin() + n, plain.Choices.begin()));
    }

    // From the internal reference: REFDV 0 throughout, the VCO 2 * (SYNR+1).
    RunOscillatorPick(*state, ReadOscillatorEntry(kFamily, "1.0000", '.'));
    for (std::int32_t k = 1; k <= state->CandidateCount; ++k) {
        const PllCandidate& c = state->CandidateTable[static_cast<std::size_t>(k)];
        ASSERT_EQ(c.Refdv, 0);
        ASSERT_TRUE(c.Synr >= 19 && c.Synr <= 47) << int{c.Synr};
    }
}

// Its POSTDIV limit is its own, below the product families' 31: the
// settings stop there, and decode judges against it.
TEST(TestFamily, ItsPostdivLimitBoundsTheSettingsAndDecode) {
    auto state = PickedState(kFamily, 12.0f);
    std::uint8_t highest = 0;
    for (std::int32_t k = 1; k <= state->CandidateCount; ++k)
        highest = std::max(highest, state->CandidateTable[static_cast<std::size_t>(k)].Postdiv);
    EXPECT_EQ(highest, 23);
    struct Row {
        std::uint8_t postdiv;
        CheckOutcome outcome;
        const char* detail;
    };
    for (const Row& r :
         {Row{23, CheckOutcome::Pass, "23 within 0 to 23"}, Row{24, CheckOutcome::Fail, "24 outside 0 to 23"}}) {
        const Decoded d = DecodeRegisters(*state, {0x01, 0x40, r.postdiv, std::nullopt}, '.');
        EXPECT_EQ(CheckNamed(d, "postdiv_value").Outcome, r.outcome) << r.detail;
        EXPECT_EQ(CheckNamed(d, "postdiv_value").Detail, r.detail);
    }
}

// The notes of a pick: 1 MHz has its own (whatever the family), then the
// family's note on an oscillator outside its range, in its words.
TEST(TestFamily, NotesAreItsOwn) {
    struct Row {
        float osc;
        std::vector<std::string> notes;
    };
    const std::string range = kQuillon.RangeNote.Text;
    for (const Row& r :
         {Row{1.0f, {kQuillon.OneMHzNote, range}}, Row{5.0f, {range}}, Row{6.0f, {}}, Row{20.0f, {}}, Row{21.0f, {range}}}) {
        const NoteList notes = ClassifyOscillator(kFamily, r.osc).Notes();
        EXPECT_EQ(std::vector<std::string>(notes.begin(), notes.end()), r.notes) << r.osc;
    }
}

// 12 MHz, bus 16: twelve settings reach it, VCO 48 (÷ 3 at POSTDIV 1) and
// VCO 96 (÷ 6 at POSTDIV 2); the window shows the smallest SYNR. Its figures
// follow the family's bands, lock time and divider.
TEST(TestFamily, FindShowAndDecode) {
    auto state = PickedState(kFamily, 12.0f);
    const FindResult window = FindNearestBus(*state, 16.0f, FindPreference::WindowChoice);
    ASSERT_TRUE(window.Found);
    EXPECT_EQ(window.Reach, BusReach::Exact);
    EXPECT_EQ(window.SettingsAtBus, 12);
    EXPECT_EQ(window.Setting, (PllCandidate{1, 0, 1, 16.0f}));
    const BusPick shown = ShowSetting(*state, window.Setting, '.');
    EXPECT_EQ(std::vector<std::string>({shown.SynText, shown.RefText, shown.PostText, shown.VcoText, shown.RefclkText,
                                        shown.LockTimeText, shown.FdivText}),
              std::vector<std::string>({"0x01", "0x40", "0x01", "48.00", "12.00", "125.00", "0x0F"}));
    EXPECT_FALSE(shown.FlashWarning);

    const FindResult high = FindNearestBus(*state, 16.0f, FindPreference::HighVco);
    EXPECT_EQ(high.Setting, (PllCandidate{3, 0, 2, 16.0f}));
    const Decoded d = DecodeRegisters(*state, {0x83, 0x40, 0x02, std::nullopt}, '.');
    EXPECT_TRUE(d.Passed());
    EXPECT_EQ(CheckNamed(d, "refdv_value").Detail, "0 within 0 to 7 (Quillon)");
    EXPECT_EQ(CheckNamed(d, "vco_window").Detail, "VCO 96.00 MHz within 40 to 96 MHz");
    EXPECT_EQ(CheckNamed(d, "refclk_window").Detail, "REFCLK 12.00 MHz within 2 to 24 MHz");
    EXPECT_EQ(CheckNamed(d, "bus_window").Detail, "bus 16.00000 MHz within 1 to 40 MHz");
    EXPECT_EQ(CheckNamed(d, "vco_range_bits").Detail, "0x80 given, as the engine sets for VCO 96.00 MHz");
    EXPECT_EQ(CheckNamed(d, "flash_clock").Detail, "1.00 MHz with FDIV 0x0F within 0.5 to 1 MHz");
    EXPECT_EQ(CheckNamed(d, "window_choice").Detail,
              "the window shows SYNR 0x01, REFDV 0x40, POSTDIV 0x01 for the 16.00000 MHz entry; find --prefer "
              "high-vco picks this one");
    const Decoded wrong = DecodeRegisters(*state, {0x03, 0x48, 0x02, 0x03}, '.');
    EXPECT_EQ(CheckNamed(wrong, "refdv_value").Detail, "8 outside 0 to 7 (Quillon)");
    EXPECT_EQ(CheckNamed(wrong, "flash_clock").Outcome, CheckOutcome::Fail);

    // Its warning band: 40 MHz has no divider that fits, and says so in its words.
    const FindResult top = FindNearestBus(*state, 40.0f, FindPreference::WindowChoice);
    const BusPick warned = ShowSetting(*state, top.Setting, '.');
    EXPECT_EQ(warned.FdivText, "0x00");
    EXPECT_EQ(warned.FlashWarningText, "Quillon's flash clock misses 0.5 - 1 MHz: 40.00MHz");

    const FindResult above = FindNearestBus(*state, 50.0f, FindPreference::WindowChoice);
    EXPECT_EQ(OutOfRangeReason(kFamily, 12.0f, above, ""),
              "50 MHz is above the highest bus frequency a 12 MHz Quillon oscillator reaches, 40.00000 MHz");
    auto reference = PickedState(kFamily, 1.0f);
    EXPECT_EQ(OutOfRangeReason(kFamily, 1.0f, FindNearestBus(*reference, 50.0f, FindPreference::WindowChoice), ""),
              "50 MHz is above the highest bus frequency the Quillon internal 1 MHz reference reaches, 40.00000 MHz");
}

// The picture, the report and the build files of the same setting: its
// names, windows, divider rules and figures, and nothing of another family.
TEST(TestFamily, PictureReportAndExports) {
    auto state = PickedState(kFamily, 12.0f);
    const PllCandidate setting{1, 0, 1, 16.0f};
    const BusPick shown = ShowSetting(*state, setting, '.');

    const std::string svg = ClockTreeSvg(*state, ShownRegisters(shown));
    for (const char* part :
         {"Quillon clock tree: oscillator 12.0000 MHz, bus 16.00000 MHz, every check passes", ">÷ 3·POSTDIV<",
          ">window 40 to 96 MHz<", ">window 2 to 24 MHz<", ">window 1 to 40 MHz<", ">above 8 MHz<", ">÷ (FDIV+1)<", ">÷ 16<",
          ">window 0.5 to 1 MHz<", ">lock time 125.00 µs at most<"})
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    EXPECT_FALSE(NamesAProductFamily(svg));

    ReportSubject subject;
    subject.Setting = setting;
    subject.RequestedBusMHz = 16.0f;
    subject.CommandLine = ShellCommandLine(EquivalentReportCommand(kFamily, 12.0f, 16.0f));
    const std::string html = ConfigurationReportHtml(*state, subject);
    for (const char* part : {"<h1>Quillon PLL configuration: 12.0000 MHz oscillator, 16.00000 MHz bus</h1>",
                             "bus = VCO ÷ 3·POSTDIV = ÷ 3", "flash clock = bus ÷ (FDIV+1) = ÷ 16", "0x00: VCO 40 to 64 MHz",
                             "0x40: REFCLK above 8 MHz", "12 settings reach this bus frequency",
                             "lokracalc-cli report --family quillon --osc 12 --bus 16", " * Family:      Quillon\n"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    EXPECT_FALSE(NamesAProductFamily(html));

    const std::string cmake = CMakeFragment(kFamily, 12.0f, 16.0f, shown);
    EXPECT_NE(cmake.find("set(LOKRA_LOCK_TIME_US 125) # exactly 125 us\n"), std::string::npos) << cmake;
    EXPECT_NE(cmake.find("set(LOKRA_FDIV 0x0F)"), std::string::npos) << cmake;
    auto reference = PickedState(kFamily, 1.0f);
    const BusPick fromReference = ShowSetting(*reference, reference->BusChoiceTable[0], '.');
    const std::string make = MakeFragment(kFamily, 1.0f, 0.0f, fromReference);
    EXPECT_NE(make.find("# the Quillon internal 1 MHz reference\nLOKRA_INTERNAL_REFERENCE := 1\n"), std::string::npos)
        << make;
    EXPECT_FALSE(NamesAProductFamily(cmake + make));
}

}  // namespace
}  // namespace lokra
