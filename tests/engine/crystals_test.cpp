// The oscillator ranking against a plain scan: every entry of the lists
// picked on a fresh state and searched with find for each wanted frequency,
// then ordered by worst error, sum of errors, a note of the pick (none
// first), oscillator frequency.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/crystals.h"
#include "tests/support/find_scan.h"

namespace lokra {
namespace {

enum class Lists { Integer, Catalogue, Both };

std::vector<std::string> Entries(McuFamily family, Lists lists, const UserOscillatorList& user) {
    FamilySelection selection;
    LoadFamilyProfile(selection, family);
    std::vector<std::string> entries;
    if (lists != Lists::Catalogue)
        for (std::string& e : FillOscillatorList(selection, true, user, '.')) entries.push_back(e);
    if (lists != Lists::Integer)
        for (std::string& e : FillOscillatorList(selection, false, user, '.')) entries.push_back(e);
    return entries;
}

struct CrystalsCase {
    const char* name;
    McuFamily family;
    Lists lists;
    std::vector<float> wanted;
    FindPreference preference;
    SettingConstraints constraints;
    const char* best;              // the entry ranked first
    std::ptrdiff_t unreached = 0;  // wanted frequencies no entry reaches
};

void PrintTo(const CrystalsCase& c, std::ostream* os) { *os << c.name; }

struct Scanned {
    std::string text;
    float osc;
    bool noted;  // the pick shows a note
    std::vector<FindResult> buses;
    double worst, sum;
    std::vector<PllCandidate> settings;  // those the constraints admit, in table order
};

// The slow way: one fresh state for the scan, each distinct entry picked as
// the window picks it, each wanted frequency searched among the settings the
// constraints admit, the order by the rule written out.
std::vector<Scanned> Scan(const CrystalsCase& c, const std::vector<std::string>& entries, std::size_t& without) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, c.family);
    std::vector<Scanned> all;
    std::set<std::string> seen;
    without = 0;
    for (const std::string& text : entries) {
        if (!seen.insert(text).second) continue;
        const OscillatorPick pick = ReadOscillatorEntry(c.family, text, '.');
        RunOscillatorPick(*s, pick);
        Scanned row{text, s->SelectedOscMHz, pick.Notes().Count > 0, {}, 0, 0, AdmittedByFilter(*s, c.constraints)};
        const std::vector<PllCandidate>& settings = row.settings;
        double sum = 0;
        for (const float w : c.wanted) {
            const FindResult f = FindNearestBus(settings, s->SelectedOscMHz, w, c.preference);
            row.buses.push_back(f);
            row.worst = std::max(row.worst, std::fabs(f.ErrorPpm));
            sum += std::fabs(f.ErrorPpm);
        }
        row.sum = sum;
        if (settings.empty()) ++without;
        else all.push_back(row);
    }
    std::sort(all.begin(), all.end(), [](const Scanned& a, const Scanned& b) {
        return std::tie(a.worst, a.sum, a.noted, a.osc) < std::tie(b.worst, b.sum, b.noted, b.osc);
    });
    return all;
}

class Crystals : public ::testing::TestWithParam<CrystalsCase> {};

TEST_P(Crystals, RankingEqualsAScanOfFindOverEveryEntry) {
    const CrystalsCase& c = GetParam();
    UserOscillatorList user{};
    // A value of the user's own, and one the table has already: both lists
    // together still try each entry once.
    user[0] = 7.3729f;
    user[1] = 12.288f;
    const std::vector<std::string> entries = Entries(c.family, c.lists, user);

    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, c.family);
    const OscillatorRanking ranking = RankOscillators(*s, EntryCandidates(c.family, entries, '.'), c.wanted, c.preference,
                                                      c.constraints);
    std::size_t without = 0;
    const std::vector<Scanned> expected = Scan(c, entries, without);

    ASSERT_EQ(ranking.Ranked.size(), expected.size());
    EXPECT_EQ(ranking.WithoutSetting, without);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const OscillatorFit& got = ranking.Ranked[r];
        const Scanned& want = expected[r];
        ASSERT_EQ(got.EntryText, want.text) << "rank " << r + 1;
        EXPECT_EQ(got.Pick.OscMHz, want.osc);
        EXPECT_EQ(got.WorstPpm, want.worst);
        EXPECT_EQ(got.SumPpm, want.sum);
        // What the ranking found, found again for the entry as it is shown.
        const std::vector<FindResult> buses = SearchFit(*s, got, c.wanted, c.preference, c.constraints);
        ASSERT_EQ(buses.size(), c.wanted.size());
        for (std::size_t b = 0; b < c.wanted.size(); ++b) {
            EXPECT_EQ(buses[b].Setting, want.buses[b].Setting) << want.text << " bus " << c.wanted[b];
            EXPECT_EQ(buses[b].SettingsAtBus, want.buses[b].SettingsAtBus);
            EXPECT_EQ(buses[b].Tie, want.buses[b].Tie);
            EXPECT_EQ(buses[b].TiedMHz, want.buses[b].TiedMHz);
            EXPECT_EQ(buses[b].ErrorPpm, want.buses[b].ErrorPpm);
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ranking.Ranked.front().EntryText, c.best);

    // A wanted frequency is reached when it lies within some entry's range
    // of bus frequencies, up to the exact rule at either end.
    ASSERT_EQ(ranking.Reached.size(), c.wanted.size());
    float lowest = expected.front().settings.front().BusMHz, highest = expected.front().settings.back().BusMHz;
    for (const Scanned& row : expected) {
        lowest = std::min(lowest, row.settings.front().BusMHz);
        highest = std::max(highest, row.settings.back().BusMHz);
    }
    EXPECT_EQ(ranking.Overall.LowestMHz, lowest);
    EXPECT_EQ(ranking.Overall.HighestMHz, highest);
    for (std::size_t w = 0; w < c.wanted.size(); ++w) {
        const float wanted = c.wanted[w];
        const bool reached = std::any_of(expected.begin(), expected.end(), [&](const Scanned& row) {
            const float low = row.settings.front().BusMHz, high = row.settings.back().BusMHz;
            return (wanted >= low && wanted <= high) || IsExactBus(low, wanted) || IsExactBus(high, wanted);
        });
        EXPECT_EQ(ranking.Reached[w], reached) << wanted;
    }
    EXPECT_EQ(std::count(ranking.Reached.begin(), ranking.Reached.end(), false), c.unreached);
}

SettingConstraints Postdiv(std::uint8_t value) {
    SettingConstraints c;
    c.Postdiv = value;
    return c;
}

SettingConstraints VcoAtMost(float mhz) {
    SettingConstraints c;
    c.VcoMaxMHz = mhz;
    return c;
}

SettingConstraints Synr(std::uint8_t value) {
    SettingConstraints c;
    c.Synr = value;
    return c;
}

constexpr auto kWindow = FindPreference::WindowChoice;

INSTANTIATE_TEST_SUITE_P(
    Cases, Crystals,
    ::testing::Values(
        // 33.333 is met best by three crystals with the same errors: the
        // lowest oscillator frequency goes first.
        CrystalsCase{"Corvane_both_24_40_33_333", kCorvane, Lists::Both, {24.0f, 40.0f, 33.333f}, kWindow, {}, "33.3333"},
        CrystalsCase{"Corvane_integer_24_1", kCorvane, Lists::Integer, {24.1f}, kWindow, {}, "40.0000"},
        // 2 MHz reaches both as exactly as 4 MHz does; a pick of it shows
        // the range note, so 4 MHz, the lowest without one, goes first.
        CrystalsCase{
            "Corvane_catalogue_low_vco_25_16", kCorvane, Lists::Catalogue, {25.0f, 16.0f}, FindPreference::LowVco, {}, "4.0000"},
        // The internal 1 MHz reference ranks among the crystals, and after
        // those that reach as much (its pick shows the 1 MHz note).
        CrystalsCase{
            "Halden_both_24_25_high_vco", kHalden, Lists::Both, {24.0f, 25.0f}, FindPreference::HighVco, {}, "4.0000"},
        // POSTDIV 0 halves the VCO: 13.5 * 9 / 5 (VCO 48.6) hits 24.3 exactly.
        CrystalsCase{"Halden_both_postdiv0_24_3", kHalden, Lists::Both, {24.3f}, kWindow, Postdiv(0), "13.5000"},
        CrystalsCase{
            "Corvane_both_vco_at_most_40", kCorvane, Lists::Both, {20.0f, 10.0f}, kWindow, VcoAtMost(40.0f), "4.0000"},
        // SYNR 3 leaves nothing for the internal reference (VCO 8 MHz).
        CrystalsCase{"Halden_both_synr3", kHalden, Lists::Both, {24.0f}, kWindow, Synr(3), "6.0000"},
        // Halden's bus window ends at 32 MHz, and no Corvane VCO of at most
        // 40 MHz comes down to 0.3 MHz: ranked all the same, but unreached
        // (and the entries with a note, 1 MHz and 2 MHz, after 4 MHz).
        CrystalsCase{"Halden_both_24_40_above_all", kHalden, Lists::Both, {24.0f, 40.0f}, kWindow, {}, "4.0000", 1},
        CrystalsCase{
            "Corvane_both_0_3_below_all", kCorvane, Lists::Both, {0.3f, 20.0f}, kWindow, VcoAtMost(40.0f), "4.0000", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrystalsRanking, NotesOfEachEntryAndEachEntryOnce) {
    const UserOscillatorList user{};
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, kHalden);
    const std::vector<std::string> halden = Entries(kHalden, Lists::Both, user);
    const OscillatorRanking h = RankOscillators(*s, EntryCandidates(kHalden, halden, '.'), std::vector<float>{8.0f}, kWindow,
                                                {});
    // 1.0000 and 4.0000 to 16.0000, then 1.0000 again and the 102 table
    // entries from 4 to 16, of which 12 are whole MHz: 14 + 103 - 13.
    EXPECT_EQ(h.Ranked.size(), 104u);
    for (const OscillatorFit& fit : h.Ranked) {
        EXPECT_EQ(fit.Pick.OneMHzNote, fit.EntryText == "1.0000") << fit.EntryText;
        EXPECT_FALSE(fit.Pick.RangeNote);
    }

    LoadFamilyProfile(s->Selection, kCorvane);
    const std::vector<std::string> corvane = Entries(kCorvane, Lists::Integer, user);
    const OscillatorRanking c = RankOscillators(*s, EntryCandidates(kCorvane, corvane, '.'), std::vector<float>{40.0f},
                                                kWindow, {});
    ASSERT_EQ(c.Ranked.size(), 49u);
    for (const OscillatorFit& fit : c.Ranked) {
        EXPECT_FALSE(fit.Pick.OneMHzNote);
        EXPECT_EQ(fit.Pick.RangeNote, fit.Pick.OscMHz < 4.0f || fit.Pick.OscMHz > 16.0f) << fit.EntryText;
    }
}

// The user's own oscillators rank with the same figures as the same
// frequencies of the lists; one given twice is tried once, under the text
// given first.
TEST(CrystalsRanking, OwnCandidatesRankAsTheListsEntries) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, kCorvane);
    const std::vector<float> wanted = {25.0f, 40.0f, 33.333f};
    std::vector<OscillatorCandidate> own;
    for (const auto& [text, mhz] : std::vector<std::pair<const char*, float>>{
             {"20", 20.0f}, {"8", 8.0f}, {"12", 12.0f}, {"16", 16.0f}, {"8.0", 8.0f}, {"2", 2.0f}})
        own.push_back({text, ClassifyOscillator(kCorvane, mhz)});
    const OscillatorRanking mine = RankOscillators(*s, own, wanted, kWindow, {});
    const std::vector<std::string> entries = {"20.0000", "8.0000", "12.0000", "16.0000", "2.0000"};
    const OscillatorRanking lists = RankOscillators(*s, EntryCandidates(kCorvane, entries, '.'), wanted, kWindow, {});
    ASSERT_EQ(mine.Ranked.size(), 5u);
    ASSERT_EQ(lists.Ranked.size(), 5u);
    for (std::size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(mine.Ranked[r].Pick.OscMHz, lists.Ranked[r].Pick.OscMHz) << r;
        EXPECT_EQ(mine.Ranked[r].WorstPpm, lists.Ranked[r].WorstPpm) << r;
        EXPECT_EQ(mine.Ranked[r].SumPpm, lists.Ranked[r].SumPpm) << r;
        EXPECT_EQ(mine.Ranked[r].Pick.RangeNote, lists.Ranked[r].Pick.RangeNote) << r;
        // "8", not "8.0": the text given first.
        EXPECT_EQ(mine.Ranked[r].EntryText + ".0000", lists.Ranked[r].EntryText) << r;
    }
}

}  // namespace
}  // namespace lokra
