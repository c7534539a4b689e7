#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/texts/messages.h"
#include "tests/support/engine_states.h"

namespace lokra {
namespace {

// Puts one chosen setting behind entry 0, as an oscillator pick would.
std::unique_ptr<EngineState> StateWith(McuFamily family, float osc, PllCandidate c) {
    auto s = test::FreshState(family);
    s->SelectedOscMHz = osc;
    s->BusChoiceTable[0] = c;
    // The count bounds the indexes PickBus accepts: with 1, only index 0 is valid.
    s->BusChoiceCount = 1;
    return s;
}

struct FieldCase {
    const char* name;
    McuFamily family;
    float osc;
    PllCandidate setting;
    const char *syn, *ref, *post, *vco, *refclk, *lock, *fdiv;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of the struct's raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class RegisterFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RegisterFields, ShowRangeBitsAndFigures) {
    const FieldCase& c = GetParam();
    auto s = StateWith(c.family, c.osc, c.setting);
    const auto pick = PickBus(*s, 0, '.');
    // An index outside the list gives an empty result, so stop here before the fields are
    // dereferenced.
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->SynText, c.syn);
    EXPECT_EQ(pick->RefText, c.ref);
    EXPECT_EQ(pick->PostText, c.post);
    EXPECT_EQ(pick->VcoText, c.vco);
    EXPECT_EQ(pick->RefclkText, c.refclk);
    EXPECT_EQ(pick->LockTimeText, c.lock);
    EXPECT_EQ(pick->FdivText, c.fdiv);
    // The table keeps the plain values: picking again shows the same.
    const auto again = PickBus(*s, 0, '.');
    EXPECT_EQ(again->SynText, c.syn);
    // The range bits go only into the texts: a SYNR of 4 shown as 0x44 must still be 4 in the
    // table.
    EXPECT_EQ(s->BusChoiceTable[0], c.setting);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterFields,
    ::testing::Values(
        FieldCase{
            "Corvane_16MHz_bus40", kCorvane, 16.0f, {4, 1, 0, 40.0f}, "0x44", "0x81", "0x00", "80.00", "8.00", "182.00", "0x0F"},
        FieldCase{"Vco48", kCorvane, 16.0f, {2, 1, 0, 24.0f}, "0x02", "0x81", "0x00", "48.00", "8.00", "182.00", "0x0F"},
        FieldCase{"Vco120", kCorvane, 20.0f, {2, 0, 0, 60.0f}, "0xC2", "0xC0", "0x00", "120.00", "20.00", "162.80", "0x13"},
        FieldCase{
            "Vco32_Refclk2", kCorvane, 4.0f, {7, 1, 0, 16.0f}, "0x07", "0x01", "0x00", "32.00", "2.00", "278.00", "0x03"},
        FieldCase{"Refclk6", kCorvane, 12.0f, {4, 1, 0, 30.0f}, "0x44", "0x41", "0x00", "60.00", "6.00", "192.67", "0x0B"},
        FieldCase{"Refclk12", kCorvane, 24.0f, {1, 1, 0, 24.0f}, "0x01", "0x81", "0x00", "48.00", "12.00", "171.33", "0x16"},
        FieldCase{"Refclk16", kCorvane, 16.0f, {1, 0, 0, 32.0f}, "0x41", "0xC0", "0x00", "64.00", "16.00", "166.00", "0x0F"},
        FieldCase{
            "Osc12_Refdv3", kCorvane, 12.0f, {7, 3, 0, 24.0f}, "0x07", "0x43", "0x00", "48.00", "3.00", "235.33", "0x0B"},
        FieldCase{
            "Halden_internal", kHalden, 1.0f, {31, 0, 0, 32.0f}, "0x5F", "0x00", "0x00", "64.00", "1.00", "406.00", "0x1F"},
        FieldCase{"Halden_bus1", kHalden, 8.0f, {1, 0, 15, 1.0f}, "0x01", "0x80", "0x0F", "32.00", "8.00", "182.00", "0x00"},
        FieldCase{
            "Corvane_bus_half", kCorvane, 4.0f, {3, 0, 16, 0.5f}, "0x03", "0x40", "0x10", "32.00", "4.00", "214.00", "N/A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickBus, VcoRangeBitsAtEightyAndBelowOneMHzKeepsFdiv) {
    EXPECT_EQ(VcoRangeBits(kCorvane, 80.0f), 0x40);
    EXPECT_EQ(VcoRangeBits(kCorvane, 120.0f), 0xC0);
    EXPECT_EQ(VcoRangeBits(kCorvane, 31.9f), 0x00);
    EXPECT_EQ(VcoRangeBits(kCorvane, 121.0f), 0x00);
    EXPECT_EQ(RefclkRangeBits(kHalden, 0.5f), 0x00);

    auto s = StateWith(kCorvane, 2.2f, {21, 0, 0, 48.4f});
    s->BusChoiceTable[1] = {21, 0, 31, 0.5f};
    s->BusChoiceCount = 2;
    const auto warn = PickBus(*s, 0, '.');
    EXPECT_TRUE(warn->FlashWarning);
    EXPECT_EQ(warn->FlashClockText, "0.73");
    EXPECT_EQ(warn->FdivText, "0x02");
    EXPECT_EQ(s->SelectedFdiv, 2);
    const auto below = PickBus(*s, 1, '.');
    EXPECT_FALSE(below->FdivApplies);
    EXPECT_FALSE(below->FlashWarning);
    EXPECT_EQ(below->FdivText, "N/A");
    EXPECT_EQ(s->SelectedFdiv, 2);
}

TEST(PickBus, IndexOutsideTheListReadsNothing) {
    auto s = StateWith(kCorvane, 16.0f, {4, 1, 0, 40.0f});
    EXPECT_FALSE(PickBus(*s, -1, '.'));
    EXPECT_FALSE(PickBus(*s, 1, '.'));
    EXPECT_EQ(s->SelectedVcoMHz, 0.0f);
}

TEST(PickBus, EveryEntryOfACorvaneWarningOscillatorWarns) {
    auto s = std::make_unique<EngineState>();
    RunOscillatorPick(*s, ReadOscillatorEntry(kCorvane, "2.2000", '.'));
    for (std::int32_t i = 0; i < s->BusChoiceCount; ++i) {
        const auto p = PickBus(*s, i, '.');
        EXPECT_EQ(p->FlashWarning, p->FdivApplies) << i;
    }
}

}  // namespace
}  // namespace lokra
