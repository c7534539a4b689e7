// The enumeration against the worked examples, and the fast path against
// the plain one of the rules as written (tests/support/plain_enumeration.h:
// the quicksort and the tie-break sweeps) on tables of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/engine.h"
#include "engine/texts/messages.h"
#include "tests/support/engine_states.h"
#include "tests/support/plain_enumeration.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace lokra {
namespace {

using test::FreshState;

// Owns the engine state a pick has filled, so the tables a test indexes live as long as the Pick.
// The count returned by RunOscillatorPick is kept beside it as the bound for indexing
// BusChoiceTable.
struct Pick {
    std::unique_ptr<EngineState> state;
    OscillatorPick osc;
    std::int32_t entries;
};

// Goes the way of a typed entry on a state of its own: the text is read and classified first, then
// RunOscillatorPick fills the tables. Text that cannot be read throws before any table is filled.
Pick PickEntry(McuFamily family, const char* entry) {
    Pick p{FreshState(family), ReadOscillatorEntry(family, entry, '.'), 0};
    p.entries = RunOscillatorPick(*p.state, p.osc);
    return p;
}

struct ExampleCase {
    const char* name;
    McuFamily family;
    const char* entry;
    bool rangeNote;
    // The settings found, and below them the distinct bus frequencies among those settings: for
    // Halden at 8 MHz, 2560 settings reach 1088 frequencies.
    std::int32_t candidates;
    std::int32_t choices;
    const char* firstText;
    PllCandidate first;  // BusMHz checked through the text
    const char* lastText;
    PllCandidate last;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExampleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }

class WorkedExample : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(WorkedExample, CountsEndsAndNotes) {
    const ExampleCase& c = GetParam();
    Pick p = PickEntry(c.family, c.entry);
    // The 1 MHz note depends on the entry alone here, so the expectation is derived from the text
    // instead of taking a column in the table.
    EXPECT_EQ(p.osc.OneMHzNote, std::string(c.entry) == "1.0000");
    EXPECT_EQ(p.osc.RangeNote, c.rangeNote);
    EXPECT_EQ(p.state->CandidateCount, c.candidates);
    EXPECT_EQ(p.entries, c.choices);
    // Must stop the test: with no entries, entries - 1 would be -1, and the cast to size_t would
    // turn it into a huge index.
    ASSERT_GT(p.entries, 0);
    const PllCandidate& first = p.state->BusChoiceTable[0];
    const PllCandidate& last = p.state->BusChoiceTable[static_cast<std::size_t>(p.entries - 1)];
    EXPECT_EQ(BusEntryText(*p.state, 0, '.'), c.firstText);
    EXPECT_EQ(BusEntryText(*p.state, p.entries - 1, '.'), c.lastText);
    // PostDiv, REFDV and SYNR are compared as a triple because many settings can share one bus
    // frequency, and the text alone would not show which of them the table kept.
    EXPECT_EQ(std::tuple(first.Synr, first.Refdv, first.Postdiv), std::tuple(c.first.Synr, c.first.Refdv, c.first.Postdiv));
    EXPECT_EQ(std::tuple(last.Synr, last.Refdv, last.Postdiv), std::tuple(c.last.Synr, c.last.Refdv, c.last.Postdiv));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WorkedExample,
    ::testing::Values(
        ExampleCase{"Halden_8MHz", kHalden, "8.0000", false, 2560, 1088, "0.50000", {1, 0, 31, 0}, "32.00000", {3, 0, 0, 0}},
        ExampleCase{"Corvane_2MHz", kCorvane, "2.0000", true, 1977, 878, "0.50000", {7, 0, 16, 0}, "50.00000", {24, 0, 0, 0}},
        ExampleCase{
            "Corvane_4MHz", kCorvane, "4.0000", false, 3306, 1257, "0.50000", {3, 0, 16, 0}, "50.00000", {24, 1, 0, 0}},
        ExampleCase{
            "Corvane_50MHz", kCorvane, "50.0000", true, 32785, 11607, "0.50000", {0, 1, 25, 0}, "50.00000", {1, 1, 0, 0}},
        ExampleCase{
            "Halden_1MHz_internal", kHalden, "1.0000", false, 544, 449, "0.50000", {15, 0, 31, 0}, "32.00000", {31, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorNotes, RangeNoteForCorvaneOutsideFourToSixteen) {
    struct Row {
        McuFamily family;
        const char* entry;
        bool range;
    };
    for (const Row& r : {Row{kCorvane, "4.0000", false}, Row{kCorvane, "16.0000", false}, Row{kCorvane, "3.6864", true},
                         Row{kCorvane, "2.0000", true}, Row{kCorvane, "16.2140", true}, Row{kHalden, "16.2140", false},
                         Row{kHalden, "50.0000", false}}) {
        const OscillatorPick p = ReadOscillatorEntry(r.family, r.entry, '.');
        EXPECT_EQ(p.RangeNote, r.range) << r.entry;
        EXPECT_FALSE(p.OneMHzNote) << r.entry;
    }
}

TEST(OscillatorNotes, HaldenOneMHzIsTheInternalReference) {
    Pick p = PickEntry(kHalden, "1.0000");
    const NoteList notes = p.osc.Notes();
    ASSERT_EQ(notes.Count, 1);
    EXPECT_STREQ(notes.Items[0], kOneMHzNote);
    EXPECT_EQ(BusEntryText(*p.state, 1, '.'), "0.51613");
    const PllCandidate& second = p.state->BusChoiceTable[1];
    EXPECT_EQ(second.Synr, 15);
    EXPECT_EQ(second.Postdiv, 30);
    for (std::int32_t i = 0; i < p.entries; ++i) EXPECT_EQ(p.state->BusChoiceTable[static_cast<std::size_t>(i)].Refdv, 0);
}

TEST(OscillatorNotes, CorvaneAtOneMHzShowsBothNotesAndFindsNothing) {
    Pick p = PickEntry(kCorvane, "1.0000");
    const NoteList notes = p.osc.Notes();
    ASSERT_EQ(notes.Count, 2);
    EXPECT_STREQ(notes.Items[0], kOneMHzNote);
    EXPECT_STREQ(notes.Items[1], kOscRangeNote);
    EXPECT_EQ(p.entries, 0);
    EXPECT_EQ(p.state->CandidateCount, 0);
}

TEST(OscillatorEntry, UnreadableTextThrowsAndLeavesStateAlone) {
    auto s = FreshState(kCorvane);
    RunOscillatorPick(*s, ReadOscillatorEntry(kCorvane, "16.0000", '.'));
    const std::int32_t before = s->BusChoiceCount;
    EXPECT_THROW(ReadOscillatorEntry(kCorvane, "", '.'), ConversionError);
    EXPECT_THROW(ReadOscillatorEntry(kCorvane, "16.0000", ','), ConversionError);
    EXPECT_EQ(s->SelectedOscMHz, 16.0f);
    EXPECT_EQ(s->BusChoiceCount, before);
}

TEST(WindowEnds, BothBoundsBelongToTheWindow) {
    Pick c = PickEntry(kCorvane, "4.0000");
    const PllCandidate& first = c.state->BusChoiceTable[0];
    EXPECT_EQ(first.BusMHz, 0.5f);
    EXPECT_EQ(VcoMHz(first.Synr, first.Refdv, 4.0f), 32.0f);
    EXPECT_EQ(c.state->BusChoiceTable[static_cast<std::size_t>(c.entries - 1)].BusMHz, 50.0f);

    Pick h = PickEntry(kHalden, "8.0000");
    const PllCandidate& last = h.state->BusChoiceTable[static_cast<std::size_t>(h.entries - 1)];
    EXPECT_EQ(last.BusMHz, 32.0f);
    EXPECT_EQ(VcoMHz(last.Synr, last.Refdv, 8.0f), 64.0f);
}

TEST(TieBreak, Corvane33MHzHalfAtSixthDecimal) {
    Pick p = PickEntry(kCorvane, "33.0000");
    int reaching = 0;
    for (std::int32_t k = 1; k <= p.state->CandidateCount; ++k)
        reaching += p.state->CandidateTable[static_cast<std::size_t>(k)].BusMHz == 0.515625f;
    EXPECT_EQ(reaching, 48);
    const PllCandidate& e = p.state->BusChoiceTable[67];
    EXPECT_EQ(e.BusMHz, 0.515625f);
    EXPECT_EQ(std::tuple(e.Synr, e.Refdv, e.Postdiv), std::tuple(0, 1, 16));
    EXPECT_EQ(BusEntryText(*p.state, 67, '.'), "0.51563");
}

// One state reused across picks, as in the window: stale slots must go.
TEST(FastPath, SameTablesAsTheReferenceAcrossSuccessivePicks) {
    struct Step {
        McuFamily family;
        float osc;
    };
    const Step steps[] = {{kCorvane, 50.0f},   {kCorvane, 33.0f}, {kHalden, 1.0f},   {kCorvane, 1.0f},
                          {kHalden, 14.3182f}, {kCorvane, 2.2f},  {kCorvane, 48.0f}, {kHalden, 16.0f}};
    auto s = std::make_unique<EngineState>();
    for (const Step& step : steps) {
        LoadFamilyProfile(s->Selection, step.family);
        const OscillatorPick pick = ClassifyOscillator(step.family, step.osc);
        RunOscillatorPick(*s, pick);
        plain::Tables ref;
        plain::Enumerate(ref, s->Selection, step.osc, pick.InternalReferenceMode);
        SCOPED_TRACE(::testing::Message() << step.family->Name << " " << step.osc);
        EXPECT_EQ(s->CandidateCount, ref.Count);
        EXPECT_EQ(s->BusChoiceCount, ref.ChoiceCount);
        EXPECT_TRUE(std::equal(s->CandidateTable.begin(), s->CandidateTable.end(), ref.Candidates.begin()));
        EXPECT_TRUE(std::equal(s->BusChoiceTable.begin(), s->BusChoiceTable.end(), ref.Choices.begin()));
    }
}

// Every entry the oscillator lists can offer (and a few more), against the
// literal loops ordered by (bus, SYNR, REFDV) with std::sort: a cheaper
// oracle than the sweeps, so it can cover every oscillator.
TEST(FastPath, SameTablesAsTheLiteralLoopsForEveryListEntry) {
    std::vector<float> oscillators(CrystalCatalogue.begin(), CrystalCatalogue.end());
    for (int mhz = 1; mhz <= 50; ++mhz) oscillators.push_back(static_cast<float>(mhz));
    for (float extra : {0.5f, 1.0f, 14.3182f, 60.0f, 100.0f}) oscillators.push_back(extra);
    auto s = std::make_unique<EngineState>();
    plain::Tables ref;
    for (McuFamily family : kFamilies) {
        LoadFamilyProfile(s->Selection, family);
        for (float osc : oscillators) {
            // The entry text is what the window computes with.
            const float entry = static_cast<float>(ParseNumber(ListEntryText(osc, 4, '.'), '.'));
            const OscillatorPick pick = ClassifyOscillator(family, entry);
            RunOscillatorPick(*s, pick);

            std::fill(ref.Candidates.begin(), ref.Candidates.begin() + ref.Count + 2, PllCandidate{});
            std::fill(ref.Choices.begin(), ref.Choices.begin() + ref.ChoiceCount + 1, PllCandidate{});
            ref.Count = 0;
            plain::Loops(ref, s->Selection, entry, pick.InternalReferenceMode);
            PllCandidate* t = ref.Candidates.data();
            std::sort(t, t + ref.Count + 1, [](const PllCandidate& a, const PllCandidate& b) {
                return std::tuple(a.BusMHz, a.Synr, a.Refdv) < std::tuple(b.BusMHz, b.Synr, b.Refdv);
            });
            plain::Choose(ref);

            SCOPED_TRACE(::testing::Message() << family->Name << " " << entry);
            ASSERT_EQ(s->CandidateCount, ref.Count);
            ASSERT_EQ(s->BusChoiceCount, ref.ChoiceCount);
            const auto n = static_cast<std::size_t>(ref.Count) + 2;
            ASSERT_TRUE(std::equal(s->CandidateTable.begin(), s->CandidateTable.begin() + n, ref.Candidates.begin()));
            ASSERT_TRUE(std::equal(s->BusChoiceTable.begin(), s->BusChoiceTable.begin() + n, ref.Choices.begin()));
        }
    }
}

// A state put back as it starts (the page's start does it): nothing of the
// picks before is left in any field or slot.
TEST(ResetEngineState, AsAFreshState) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, kHalden);
    RunOscillatorPick(*s, ClassifyOscillator(kHalden, 8.0f));
    LoadFamilyProfile(s->Selection, kCorvane);
    RunOscillatorPick(*s, ClassifyOscillator(kCorvane, 50.0f));
    PickBus(*s, 100, '.');
    ResetEngineState(*s);
    const auto fresh = std::make_unique<EngineState>();
    EXPECT_EQ(s->Selection.Family, fresh->Selection.Family);
    EXPECT_EQ(s->Selection.Profile, fresh->Selection.Profile);
    EXPECT_EQ(s->SelectedOscMHz, 0.0f);
    EXPECT_EQ(s->CandidateCount, 0);
    EXPECT_EQ(s->BusChoiceCount, 0);
    EXPECT_EQ(s->SelectedVcoMHz, 0.0f);
    EXPECT_EQ(s->SelectedRefclkMHz, 0.0f);
    EXPECT_EQ(s->SelectedFdiv, 0);
    EXPECT_TRUE(std::all_of(s->CandidateTable.begin(), s->CandidateTable.end(),
                            [](const PllCandidate& c) { return c == PllCandidate{}; }));
    EXPECT_TRUE(std::all_of(s->BusChoiceTable.begin(), s->BusChoiceTable.end(),
                            [](const PllCandidate& c) { return c == PllCandidate{}; }));
}

// The quotients formed when the program is built are the ones the
// arithmetic forms at run time.
TEST(VcoRatios, EachIsTheQuotientFormedAtRunTime) {
    int differ = 0;
    for (unsigned refdv = 0; refdv < kRatioRefdvs; ++refdv)
        for (unsigned synr = 0; synr < kRatioSynrs; ++synr) {
            volatile unsigned s = synr, d = refdv;  // kept from the compiler's constant folding
            // Compared exactly, since a difference in the last bit could change a bus value and
            // with it the ties. Mismatches are counted, so a wrong table gives one failure and not
            // one per cell.
            differ += !(kVcoRatios[refdv][synr] == Wide(s + 1) / Wide(d + 1));
        }
    EXPECT_EQ(differ, 0);
    // The quotient is formed first, then multiplied by twice the oscillator, and rounded to float
    // once at the end: 201 / 71 * 32 is about 90.59.
    EXPECT_EQ(VcoMHz(200, 70, 16.0f), static_cast<float>(Wide(201) / Wide(71) * (Wide(2) * Wide(16.0f))));
}

// The whole list in one buffer is the entries one by one, joined: for every
// entry of the lists (the fast path), and for values only the general route
// writes, long ones among them, between short ones.
TEST(BusEntryTexts, TheEntriesJoinedByLineFeeds) {
    auto joined = [](const EngineState& s, char sep) {
        std::string texts;
        for (std::int32_t i = 0; i < s.BusChoiceCount; ++i) texts += (i ? "\n" : "") + BusEntryText(s, i, sep);
        return texts;
    };
    auto s = std::make_unique<EngineState>();
    const UserOscillatorList noUserFile{};
    for (McuFamily family : kFamilies) {
        LoadFamilyProfile(s->Selection, family);
        for (bool integerOnly : {true, false})
            for (const std::string& entry : FillOscillatorList(s->Selection, integerOnly, noUserFile, '.')) {
                RunOscillatorPick(*s, ReadOscillatorEntry(family, entry, '.'));
                ASSERT_EQ(BusEntryTexts(*s, s->BusChoiceCount, ','), joined(*s, ',')) << entry;
            }
    }
    const float odd[] = {0.5f,       1e30f, 24.0f,  std::numeric_limits<float>::infinity(),
                         3e-7f,      -2.5f, 1e-45f, std::numeric_limits<float>::quiet_NaN(),
                         4294.9673f, 1e9f,  50.0f};
    s->BusChoiceCount = 0;
    for (float bus : odd) s->BusChoiceTable[static_cast<std::size_t>(s->BusChoiceCount++)] = {1, 0, 0, bus};
    EXPECT_EQ(BusEntryTexts(*s, s->BusChoiceCount, '.'), joined(*s, '.'));
    for (std::int32_t n = 200; n < 300; ++n) s->BusChoiceTable[static_cast<std::size_t>(n)] = {1, 0, 0, 1e30f};
    s->BusChoiceCount = 300;  // many long texts: the buffer grows on the way
    EXPECT_EQ(BusEntryTexts(*s, s->BusChoiceCount, '.'), joined(*s, '.'));
    for (std::int32_t n = 0; n < 300; ++n) s->BusChoiceTable[static_cast<std::size_t>(n)] = {1, 0, 0, 123456.78f};
    EXPECT_EQ(BusEntryTexts(*s, s->BusChoiceCount, '.'), joined(*s, '.'));  // longer than most, by the fast path
    // The first entries alone (the page shows as many as the window's list),
    // and never more than the list holds.
    EXPECT_EQ(BusEntryTexts(*s, 2, '.'), "123456.78125\n123456.78125");
    EXPECT_EQ(BusEntryTexts(*s, 301, '.'), joined(*s, '.'));
    s->BusChoiceCount = 0;
    EXPECT_EQ(BusEntryTexts(*s, s->BusChoiceCount, '.'), "");
}

#if !defined(_WIN32)
// How many pages of a table the process holds in memory.
std::size_t ResidentPages(const CandidateArray& table) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(table.data()) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(table.data() + table.size());
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) return resident.size();
    return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}
#endif

// A state costs no memory until a pick fills its tables, and a pick touches
// only the pages its settings take: clearing both tables up front used to
// fault in all 8 MiB for a command that picks one oscillator.
TEST(TablePages, NoPageIsTouchedBeforeThePickUsesIt) {
#if defined(_WIN32)
    GTEST_SKIP() << "residency is read with mincore (POSIX)";
#else
    auto s = std::make_unique<EngineState>();
    EXPECT_EQ(ResidentPages(s->CandidateTable), 0u);
    EXPECT_EQ(ResidentPages(s->BusChoiceTable), 0u);

    LoadFamilyProfile(s->Selection, kHalden);
    RunOscillatorPick(*s, ClassifyOscillator(kHalden, 1.0f));  // 544 settings, 4.4 KB a table
    ASSERT_EQ(s->CandidateCount, 544);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t used = (545 * sizeof(PllCandidate) + page - 1) / page + 1;
    EXPECT_LE(ResidentPages(s->CandidateTable), used);
    EXPECT_LE(ResidentPages(s->BusChoiceTable), used);
    EXPECT_TRUE(s->CandidateTable[kTableSlots - 1] == PllCandidate{});  // the untouched rest reads as empty
    EXPECT_TRUE(s->BusChoiceTable[12345] == PllCandidate{});
#endif
}

}  // namespace
}  // namespace lokra
