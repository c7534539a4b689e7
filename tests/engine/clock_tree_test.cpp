// The clock-tree picture read back as XML, as a viewer reads it: a
// well-formed SVG 1.1 document in which each part carries the figures the
// window shows for the setting, every text and shape has its own colour, and
// exactly the failing checks are marked, with their reasons.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/exports/clock_tree.h"
#include "tests/support/engine_states.h"
#include "tests/support/xml_document.h"

namespace lokra {
namespace {

using test::PickedState;
using test::XmlDocument;

struct TreeCase {
    const char* name;
    McuFamily family;
    float osc;
    DecodeRequest registers;
    // (element id, text it holds): the figures each part must show.
    std::vector<std::pair<std::string, std::string>> texts;
    std::set<std::string> failingChecks;
    // The parts and bytes drawn in the warning colour.
    std::set<std::string> failingParts;
    bool noFlash = false;  // bus below 1 MHz: the flash part is a note
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

const TreeCase kCases[] = {
    {"Corvane_16MHz_bus40",
     kCorvane,
     16.0f,
     {0x44, 0x81, 0x00, {}},
     {{"oscillator", "16.0000 MHz"},
      {"refdv", "÷ 2"},
      {"refdv-byte", "REFDV 0x81"},
      {"refclk", "8.00 MHz"},
      {"refclk", "window 1 to 40 MHz"},
      {"refclk", "range bits 0x80"},
      {"refclk", "above 6 up to 12 MHz"},
      {"synr", "× 10"},
      {"synr-byte", "SYNR 0x44"},
      {"vco", "80.00 MHz"},
      {"vco", "window 32 to 120 MHz"},
      {"vco", "range bits 0x40"},
      {"vco", "above 48 up to 80 MHz"},
      {"postdiv", "÷ 2"},
      {"postdiv-byte", "POSTDIV 0x00"},
      {"bus", "40.00000 MHz"},
      {"bus", "window 0.5 to 50 MHz"},
      {"bus", "lock time 182.00 µs"},
      {"fdiv", "÷ 16"},
      {"fdiv-byte", "FDIV 0x0F"},
      {"flash", "1.00 MHz"},
      {"flash", "window 0.8 to 1.05 MHz"},
      {"title", "every check passes"}},
     {},
     {}},
    {"Corvane_2_2MHz_flash_warning",
     kCorvane,
     2.2f,
     {0x08, 0x40, 0x00, {}},
     {{"oscillator", "2.2000 MHz"},
      {"refclk", "2.20 MHz"},
      {"vco", "39.60 MHz"},
      {"bus", "19.80000 MHz"},
      {"fdiv-byte", "FDIV 0x02"},
      {"flash", "0.73 MHz"},
      {"reason-flash_clock", "Flash clock: 0.73 MHz with FDIV 0x02 outside 0.8 to 1.05 MHz"}},
     {"flash_clock"},
     {"flash", "fdiv-byte"}},
    {"Halden_1MHz_internal_reference",
     kHalden,
     1.0f,
     {0x13, 0x00, 0x00, {}},
     {{"oscillator", "Internal reference"},
      {"refdv", "÷ 1"},
      {"refclk", "1.00 MHz"},
      {"refclk", "no REFCLK window with the internal reference"},
      {"vco", "40.00 MHz"},
      {"vco", "window 32 to 64 MHz"},
      {"bus", "20.00000 MHz"},
      {"bus", "lock time 406.00 µs"},
      {"postdiv", "÷ 2(POSTDIV+1)"},
      {"fdiv", "from the bus"},
      {"fdiv-byte", "FDIV 0x13"},
      {"flash", "FDIV 0x13 is the divider for a 20.00000 MHz bus"}},
     {},
     {}},
    {"Corvane_16MHz_bus_below_1MHz",
     kCorvane,
     16.0f,
     {0x00, 0xC0, 0x10, {}},
     {{"bus", "0.50000 MHz"},
      {"postdiv", "÷ 64"},
      {"refclk", "16.00 MHz"},
      {"refclk", "above 12 MHz"},
      {"fdiv", "N/A"},
      {"flash", "no NVM operations"},
      {"flash", "NVM Erase/Write operations not possible for fbus < 1Mhz"}},
     {},
     {},
     true},
    // Range bits cleared on a board: the bytes, not the clocks, are wrong.
    {"Corvane_16MHz_range_bits_missing",
     kCorvane,
     16.0f,
     {0x04, 0x01, 0x00, {}},
     {{"synr-byte", "SYNR 0x04"},
      {"refdv-byte", "REFDV 0x01"},
      {"vco", "range bits 0x40"},
      {"reason-vco_range_bits", "SYNR range bits: 0x00 given, the engine sets 0x40 for VCO 80.00 MHz"},
      {"reason-refclk_range_bits", "REFDV range bits: 0x00 given, the engine sets 0x80 for REFCLK 8.00 MHz"},
      {"title", "2 checks fail"}},
     {"vco_range_bits", "refclk_range_bits"},
     {"synr-byte", "refdv-byte"}},
    // A divider the board sets by hand that puts the flash clock out of range.
    {"Corvane_16MHz_fdiv_given",
     kCorvane,
     16.0f,
     {0x44, 0x81, 0x00, std::uint8_t{3}},
     {{"fdiv", "÷ 4"}, {"fdiv-byte", "FDIV 0x03"}, {"flash", "4.00 MHz"}},
     {"flash_clock"},
     {"flash", "fdiv-byte"}},
    // Everything out of bounds at once.
    {"Halden_8MHz_illegal",
     kHalden,
     8.0f,
     {0x47, 0x20, 40, std::uint8_t{3}},
     {{"refdv", "÷ 33"},
      {"vco", "3.88 MHz"},
      {"vco", "in no band"},
      {"bus", "0.04730 MHz"},
      {"fdiv", "N/A"},
      {"reason-refdv_value", "REFDV: 32 outside 0 to 15 (Halden)"},
      {"reason-vco_window", "VCO 3.88 MHz (exactly 3.8787879943847656) outside 32 to 64 MHz"},
      {"reason-window_choice", "Setting: the window offers no 0.04730 MHz entry for this oscillator"}},
     {"refdv_value", "postdiv_value", "vco_window", "refclk_window", "bus_window", "vco_range_bits", "window_choice"},
     {"refdv", "refdv-byte", "postdiv", "postdiv-byte", "vco", "refclk", "bus", "synr-byte"},
     true},
};

class ClockTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ClockTree, ShowsTheFiguresAndMarksExactlyTheFailingChecks) {
    const TreeCase& c = GetParam();
    const auto state = PickedState(c.family, c.osc);
    const std::string svg = ClockTreeSvg(*state, c.registers);
    const XmlDocument doc = XmlDocument::Xml(svg);
    ASSERT_TRUE(doc.Parsed()) << svg;

    EXPECT_EQ(doc.String("/s:svg/@version"), "1.1");
    EXPECT_EQ(doc.Count("/s:svg/s:title"), 1);
    for (const auto& [id, text] : c.texts)
        EXPECT_NE(doc.String("//*[@id='" + id + "']").find(text), std::string::npos)
            << id << " lacks \"" << text << "\": \"" << doc.String("//*[@id='" + id + "']") << "\"";

    std::set<std::string> reasons;
    for (const std::string& id : doc.Ids("//s:text[starts-with(@id, 'reason-')]")) reasons.insert(id.substr(7));
    EXPECT_EQ(reasons, c.failingChecks);
    EXPECT_EQ(doc.Ids("//*[contains(concat(' ', @class, ' '), ' fail ') and not(starts-with(@id, 'reason-'))]"),
              c.failingParts);
    EXPECT_EQ(doc.Ids("//*[contains(concat(' ', @class, ' '), ' note ')]"),
              c.noFlash ? std::set<std::string>{"flash"} : std::set<std::string>{});
    EXPECT_EQ(doc.Count("//*[@id='fdiv-byte']"), c.noFlash ? 0 : 1);

    // No colour is left to the viewer: its own background, and a fill on
    // every text and shape.
    EXPECT_EQ(doc.String("/s:svg/s:rect[1]/@fill"), "#ffffff");
    EXPECT_EQ(doc.Count("//s:text[not(@fill)] | //s:rect[not(@fill)] | //s:path[not(@fill)]"), 0);
    EXPECT_GT(doc.Count("//s:text"), 15);

    // A few KB, and the same bytes every time.
    EXPECT_LT(svg.size(), 8192u);
    EXPECT_EQ(ClockTreeSvg(*state, c.registers), svg);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTree, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller with a decimal comma gets it in every figure, and only there.
TEST(ClockTreeSeparator, CommaInEveryFigure) {
    const auto state = PickedState(kCorvane, 2.2f);
    const XmlDocument doc = XmlDocument::Xml(ClockTreeSvg(*state, {0x08, 0x40, 0x00, {}}, ','));
    ASSERT_TRUE(doc.Parsed());
    EXPECT_EQ(doc.String("//*[@id='oscillator']/s:text[2]"), "2,2000 MHz");
    EXPECT_EQ(doc.String("//*[@id='vco']/s:text[2]"), "39,60 MHz");
    EXPECT_EQ(doc.String("//*[@id='vco']/s:text[3]"), "window 32 to 120 MHz");
    EXPECT_EQ(doc.String("//*[@id='bus']/s:text[3]"), "window 0,5 to 50 MHz");
    EXPECT_EQ(doc.String("//*[@id='flash']/s:text[3]"), "window 0,8 to 1,05 MHz");
    EXPECT_NE(doc.String("//*[@id='reason-flash_clock']").find("0,73 MHz with FDIV 0x02 outside 0,8 to 1,05 MHz"),
              std::string::npos);
}

// The picture of a found setting is the picture of its bytes decoded.
TEST(ClockTreeOfPick, SameAsTheDecodedBytes) {
    const auto state = PickedState(kCorvane, 16.0f);
    const std::optional<BusPick> pick = PickBus(*state, 10, '.');
    ASSERT_TRUE(pick);
    const std::string fromPick = ClockTreeSvg(*state, ShownRegisters(*pick));
    const Decoded decoded = DecodeRegisters(*state, {pick->SynrShown, pick->RefdvShown, pick->Setting.Postdiv, {}}, '.');
    EXPECT_EQ(fromPick, ClockTreeSvg(kCorvane, 16.0f, decoded));
    EXPECT_EQ(XmlDocument::Xml(fromPick).Ids("//*[contains(@class, 'fail')]"), std::set<std::string>{});
}

}  // namespace
}  // namespace lokra
