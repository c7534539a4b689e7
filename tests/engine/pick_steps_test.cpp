#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pick_steps.h"
#include "engine/texts.h"

namespace lokra {
namespace {

using Kind = PickStep::Kind;

PickStep Note(std::string text, bool oscillatorList, bool busList) {
    return {Kind::Note, std::move(text), oscillatorList, busList};
}
PickStep Step(Kind kind) { return {kind, {}, false, false}; }

TEST(OscillatorPickSteps, NotesInOrderWithTheOscillatorListDisabled) {
    const struct {
        McuFamily Family;
        float OscMHz;
        std::vector<PickStep> Expected;
    } cases[] = {
        {McuFamily::Corvane, 16.0f, {}},
        {McuFamily::Corvane, 4.0f, {}},
        {McuFamily::Corvane, 33.0f, {Note(kOscRangeNote, true, false)}},
        {McuFamily::Corvane, 3.9999998f, {Note(kOscRangeNote, true, false)}},
        // The 1 MHz note comes first, then the range note.
        {McuFamily::Corvane, 1.0f, {Note(kOneMHzNote, true, false), Note(kOscRangeNote, true, false)}},
        {McuFamily::Halden, 1.0f, {Note(kOneMHzNote, true, false)}},
        {McuFamily::Halden, 33.0f, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OscillatorPickSteps(ClassifyOscillator(c.Family, c.OscMHz)), c.Expected)
            << static_cast<int>(c.Family) << " " << c.OscMHz;
}

TEST(BusPickSteps, DividerColourAndNotesInTheWindowsOrder) {
    BusPick plain;
    plain.FdivApplies = true;
    BusPick warned = plain;
    warned.FlashWarning = true;
    warned.FlashWarningText = "flash clock low";
    BusPick below;  // under 1 MHz: no divider
    below.FdivText = "N/A";

    EXPECT_EQ(BusPickSteps(plain), (std::vector<PickStep>{Step(Kind::PaintFdivWhite), Step(Kind::SetFdivText)}));
    // The warning is read while the field shows the earlier divider, white;
    // red and the new divider come after it, and no list is held.
    EXPECT_EQ(BusPickSteps(warned), (std::vector<PickStep>{Step(Kind::PaintFdivWhite), Note("flash clock low", false, false),
                                                           Step(Kind::PaintFdivRed), Step(Kind::SetFdivText)}));
    // "N/A" first, the colour left as it was, then the NVM note with both lists held.
    EXPECT_EQ(BusPickSteps(below), (std::vector<PickStep>{Step(Kind::SetFdivText), Note(kNvmNote, true, true)}));
}

}  // namespace
}  // namespace lokra
