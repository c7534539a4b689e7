// Corvane: oscillators of 2 to 50 MHz, a VCO of 32 to 120 MHz, REFDV up to
// 63; POSTDIV 0 halves the VCO, any other divides it by 4 * POSTDIV; the
// flash divider follows from the oscillator.

#include <array>

#include "engine/families/common.h"
#include "engine/families/families.h"
#include "engine/texts/messages.h"

namespace lokra {

namespace {

// FDIV k covers the oscillators above bound k - 1 up to bound k: 1.6, 2.1
// and 3.2 MHz, then the multiples of 1.05 MHz from 4.2 to 50.4. Division of
// two exact doubles is correctly rounded, so k*105/100 is the double nearest
// k * 1.05, not k times the double 1.05.
constexpr std::array<double, 48> kFdivBounds = [] {
    std::array<double, 48> b{};
    b[0] = 16.0 / 10.0;
    b[1] = 21.0 / 10.0;
    b[2] = 32.0 / 10.0;
    for (int k = 4; k <= 48; ++k) b[static_cast<std::size_t>(k - 1)] = static_cast<double>(k * 105) / 100.0;
    return b;
}();

// Both inside FDIV 2's band: there a third of the oscillator lies below 0.8
// MHz, or above 1.05 MHz.
constexpr FdivBand kFdivWarnings[] = {{2.1, 2.4}, {3.15, 3.2}};

}  // namespace

constinit const FamilyDescription kCorvane{
    .Id = "corvane",
    .Name = "Corvane",
    .Profile = {2.0f, 50.0f, 0.5f, 50.0f, 32.0f, 120.0f, 1.0f, 40.0f, 63, 31},
    .Bus = {.Step = 4, .Offset = 0, .AtZero = 2, .Text = "÷ 4·POSTDIV", .AtZeroText = "÷ 2 at POSTDIV 0"},
    .VcoBands = kVcoRangeBands,
    .RefclkBands = kRefclkRangeBands,
    .LockTime = kLockTime,
    .Fdiv = {.Input = FdivInput::Oscillator,
             .Bounds = kFdivBounds,
             .First = 1,
             .DividesInput = true,
             .FlashLow = 0.8,
             .FlashHigh = 1.05,
             .WarningBands = kFdivWarnings,
             .WarningBefore = kFlashWarningBefore,
             .WarningAfter = kFlashWarningAfter},
    .InternalReference = false,
    .OneMHzNote = kOneMHzNote,
    .RangeNote = {4.0f, 16.0f, kOscRangeNote},
};

}  // namespace lokra
