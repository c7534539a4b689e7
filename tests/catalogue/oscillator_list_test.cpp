#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/texts/numbers.h"
#include "tests/support/test_files.h"

namespace lokra {
namespace {

using Entries = std::vector<std::string>;

FamilySelection Family(McuFamily family) {
    FamilySelection selection;
    LoadFamilyProfile(selection, family);
    return selection;
}

// With the default user argument the array is all zeros. Its first slot already ends the scan for
// user values, so the list holds built-in entries alone.
Entries List(McuFamily family, bool integerOnly, const UserOscillatorList& user = {}, char sep = '.') {
    return FillOscillatorList(Family(family), integerOnly, user, sep);
}

// Slots past the given values stay 0, which ends the scan right after them. The copy checks no
// bounds: passing more values than the array has slots would write past its end.
UserOscillatorList User(const std::vector<float>& values) {
    UserOscillatorList list{};
    std::copy(values.begin(), values.end(), list.begin());
    return list;
}

// Expected texts for whole-table comparisons come from the production formatter, so those tests
// prove which slots appear and in what order, not how a value is rounded. Rounding is held by the
// literal texts in RoundsTheTableValueToFourDecimals.
std::string Entry(float mhz) { return ListEntryText(mhz, 4, '.'); }

// --- The table itself -------------------------------------------------------

TEST(CrystalCatalogue, SlotsAtTheMarkedPlaces) {
    struct Row {
        std::size_t slot;
        float mhz;
    };
    // The last row is the closing 0 behind the 362 real frequencies in slots 0 to 361. The tests
    // below leave that slot out wherever order or extremes matter.
    const Row rows[] = {{0, 2.0f},        {4, 3.6864f},     {5, 4.0f},         {75, 14.31818f},  {85, 14.911f},
                        {86, 14.9105f},   {106, 16.0f},     {107, 16.214f},    {161, 19.98848f}, {162, 19.9f},
                        {164, 20.088f},   {165, 20.01663f}, {226, 24.545452f}, {270, 29.821f},   {271, 29.821009f},
                        {290, 33.13445f}, {361, 50.0f},     {362, 0.0f}};
    // Exact equality is right here: both sides are floats, and no arithmetic has touched them.
    for (const Row& r : rows) EXPECT_EQ(CrystalCatalogue[r.slot], r.mhz) << "slot " << r.slot;
}

TEST(CrystalCatalogue, AscendingButAtThreePlacesAndDistinct) {
    std::vector<std::size_t> descents;
    // The bound i + 2 stops before the closing 0, which would otherwise count as one more descent.
    // The negated comparison also reports equal neighbours. Index 85 is reported because 14.911 is
    // followed by 14.9105.
    for (std::size_t i = 0; i + 2 < kCatalogueSlots; ++i)
        if (!(CrystalCatalogue[i] < CrystalCatalogue[i + 1])) descents.push_back(i);
    EXPECT_EQ(descents, (std::vector<std::size_t>{85, 161, 164}));

    std::vector<float> sorted(CrystalCatalogue.begin(), CrystalCatalogue.end() - 1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two slots hold the same float";
    EXPECT_EQ(sorted.front(), 2.0f);
    EXPECT_EQ(sorted.back(), 50.0f);
}

TEST(CrystalCatalogue, WholeMegahertzValuesItLacks) {
    std::vector<int> missing;
    for (int n = 2; n <= 50; ++n)
        if (std::ranges::find(CrystalCatalogue, static_cast<float>(n)) == CrystalCatalogue.end()) missing.push_back(n);
    EXPECT_EQ(missing, (std::vector<int>{3, 13, 31, 43, 46, 47, 49}));
}

// --- Entry texts --------------------------------------------------------------

TEST(OscillatorEntryText, RoundsTheTableValueToFourDecimals) {
    struct Row {
        float mhz;
        const char* text;
    };
    // 33.13445f is stored as about 33.134449 and 19.44755f as about 19.4475498, both just under
    // the halfway point. Rounding the stored binary value, as printf does, would give 33.1344 and
    // 19.4475. The expected texts round the short decimal form up instead.
    const Row rows[] = {{2.0f, "2.0000"},        {1.0f, "1.0000"},       {2.4576f, "2.4576"},
                        {14.31818f, "14.3182"},  {14.43096f, "14.4310"}, {19.44755f, "19.4476"},
                        {24.545452f, "24.5455"}, {33.13445f, "33.1345"}, {29.821009f, "29.8210"}};
    for (const Row& r : rows) EXPECT_EQ(Entry(r.mhz), r.text) << r.mhz;
}

// --- The lists without user values ---------------------------------------------

struct ListCase {
    // Also becomes the suffix of the generated test name, so it must be unique within the suite
    // and made of letters, digits or underscores.
    const char* name;
    McuFamily family;
    bool integerOnly;
    std::size_t count;
    std::vector<std::string> head;  // the first entries
    std::vector<std::string> tail;  // the last entries
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the whole
    // case.
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class OscillatorListShape : public ::testing::TestWithParam<ListCase> {};

TEST_P(OscillatorListShape, CountHeadAndTail) {
    const ListCase& c = GetParam();
    const Entries list = List(c.family, c.integerOnly);
    // Fatal on purpose: the iterator arithmetic below would leave the list if it were shorter than
    // the expected head or tail.
    ASSERT_EQ(list.size(), c.count);
    EXPECT_EQ(Entries(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
    EXPECT_EQ(Entries(list.end() - static_cast<std::ptrdiff_t>(c.tail.size()), list.end()), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    BothFamiliesBothModes, OscillatorListShape,
    ::testing::Values(
        ListCase{"CorvaneInteger", kCorvane, true, 49, {"2.0000", "3.0000", "4.0000"}, {"49.0000", "50.0000"}},
        ListCase{"HaldenInteger", kHalden, true, 14, {"1.0000", "4.0000", "5.0000"}, {"15.0000", "16.0000"}},
        ListCase{"CorvaneCatalogue", kCorvane, false, 362, {"2.0000", "2.2000", "2.4576", "2.6660"}, {"49.7664", "50.0000"}},
        ListCase{"HaldenCatalogue", kHalden, false, 103, {"1.0000", "4.0000", "4.8384"}, {"15.9744", "16.0000"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorList, IntegerModeIsEveryWholeValueOfTheWindow) {
    for (const McuFamily family : kFamilies) {
        const FamilySelection selection = Family(family);
        Entries expected;
        if (family == kHalden) expected.push_back("1.0000");
        for (int n = static_cast<int>(selection.Profile.OscMin); n <= static_cast<int>(selection.Profile.OscMax); ++n)
            expected.push_back(std::to_string(n) + ".0000");
        // User values never show in this mode, not even ones inside the window.
        EXPECT_EQ(List(family, true, User({5.5f, 7.25f, 13.0f})), expected) << family->Name;
    }
    // The whole values the table lacks are offered here.
    const Entries corvane = List(kCorvane, true);
    for (const char* text : {"3.0000", "13.0000", "31.0000", "43.0000", "46.0000", "47.0000", "49.0000"})
        EXPECT_NE(std::ranges::find(corvane, text), corvane.end()) << text;
}

TEST(OscillatorList, CorvaneCatalogueIsEveryTableSlotInSlotOrder) {
    const Entries list = List(kCorvane, false);
    ASSERT_EQ(list.size(), 362u);
    for (std::size_t slot = 0; slot < 362; ++slot) EXPECT_EQ(list[slot], Entry(CrystalCatalogue[slot])) << slot;
    // The places where slot order is not ascending, and the shared text.
    EXPECT_EQ(Entries(list.begin() + 85, list.begin() + 87), (Entries{"14.9110", "14.9105"}));
    EXPECT_EQ(Entries(list.begin() + 161, list.begin() + 163), (Entries{"19.9885", "19.9000"}));
    EXPECT_EQ(Entries(list.begin() + 164, list.begin() + 166), (Entries{"20.0880", "20.0166"}));
    EXPECT_EQ(std::ranges::count(list, "29.8210"), 2);
}

TEST(OscillatorList, HaldenCatalogueIsSlots5To106AfterTheInternalReference) {
    const Entries list = List(kHalden, false);
    ASSERT_EQ(list.size(), 103u);
    EXPECT_EQ(list[0], "1.0000");
    for (std::size_t slot = 5; slot <= 106; ++slot) EXPECT_EQ(list[slot - 4], Entry(CrystalCatalogue[slot])) << slot;
    EXPECT_EQ(std::ranges::count(list, "3.6864"), 0);
    EXPECT_EQ(std::ranges::count(list, "16.2140"), 0);
}

TEST(OscillatorList, DecimalCommaInEveryEntry) {
    EXPECT_EQ(List(kHalden, true, {}, ',').front(), "1,0000");
    const Entries list = List(kCorvane, false, User({14.3182f}), ',');
    EXPECT_EQ(list[0], "2,0000");
    EXPECT_EQ(list[75], "14,3182");
    EXPECT_EQ(list.back(), "14,3182");
}

// --- User values after the table --------------------------------------------------

struct UserCase {
    const char* name;
    McuFamily family;
    std::vector<float> user;
    Entries shownAfterTable;
    friend void PrintTo(const UserCase& c, std::ostream* os) { *os << c.name; }
};

class OscillatorListUserValues : public ::testing::TestWithParam<UserCase> {};

TEST_P(OscillatorListUserValues, FollowTheTableUpToTheFirstValueNotAboveZero) {
    const UserCase& c = GetParam();
    const Entries plain = List(c.family, false);
    const Entries list = List(c.family, false, User(c.user));
    ASSERT_GE(list.size(), plain.size());
    // The list without user values must return unchanged as the prefix: user values are neither
    // sorted in nor allowed to displace a table entry.
    EXPECT_EQ(Entries(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(plain.size())), plain);
    EXPECT_EQ(Entries(list.begin() + static_cast<std::ptrdiff_t>(plain.size()), list.end()), c.shownAfterTable);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, OscillatorListUserValues,
    ::testing::Values(
        UserCase{"InFileOrderUnsorted", kCorvane, {30.5f, 3.0f, 14.3182f}, {"30.5000", "3.0000", "14.3182"}},
        UserCase{"OutsideTheWindowSkippedNotEnding", kCorvane, {1.5f, 20.5f, 51.0f, 3.0f}, {"20.5000", "3.0000"}},
        UserCase{"HaldenWindow", kHalden, {1.5f, 20.5f, 4.0f, 16.0f, 16.5f, 7.5f}, {"4.0000", "16.0000", "7.5000"}},
        UserCase{"ZeroEndsTheScan", kCorvane, {20.5f, 0.0f, 30.5f}, {"20.5000"}},
        UserCase{"NegativeEndsTheScan", kCorvane, {20.5f, -30.5f, 30.5f}, {"20.5000"}},
        UserCase{"NaNEndsTheScan", kCorvane, {20.5f, kNaN, 30.5f}, {"20.5000"}},
        UserCase{"NegativeZeroEndsTheScan", kCorvane, {-0.0f, 30.5f}, {}},
        UserCase{"InfinityIsAboveZeroButOutside", kCorvane, {kInf, 30.5f}, {"30.5000"}},
        UserCase{"TableValueListedTwice", kCorvane, {14.31818f, 2.0f}, {"14.3182", "2.0000"}},
        UserCase{"EmptyList", kHalden, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OscillatorList, AllHundredUserSlotsAreScanned) {
    const std::vector<float> values = test::DistinctValues(kUserOscillatorSlots, 2.5f);  // 2.5 .. 27.25
    const Entries list = List(kCorvane, false, User(values));
    ASSERT_EQ(list.size(), 362u + 100u);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(list[362 + i], Entry(values[i])) << i;
}

}  // namespace
}  // namespace lokra
