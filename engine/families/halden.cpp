// Halden: oscillators of 4 to 16 MHz or its internal 1 MHz reference, a VCO
// of 32 to 64 MHz, REFDV up to 15; POSTDIV divides the VCO by 2 * (POSTDIV +
// 1); the flash divider follows from the bus frequency, and no oscillator
// earns a note.

#include <array>

#include "engine/families/common.h"
#include "engine/families/families.h"
#include "engine/texts/messages.h"

namespace lokra {

namespace {

// FDIV 0 covers the bus frequencies above 1.0 up to 1.6 MHz, FDIV k (from
// 1) those above k + 0.6 up to k + 1.6 MHz: the bounds 1.0, then 1.6 to
// 32.6 in steps of 1.0, each the double nearest it.
constexpr std::array<double, 33> kFdivBounds = [] {
    std::array<double, 33> b{};
    b[0] = 1.0;
    for (int k = 1; k <= 32; ++k) b[static_cast<std::size_t>(k)] = static_cast<double>(k * 10 + 6) / 10.0;
    return b;
}();

}  // namespace

constinit const FamilyDescription kHalden{
    .Id = "halden",
    .Name = "Halden",
    .Profile = {4.0f, 16.0f, 0.5f, 32.0f, 32.0f, 64.0f, 1.0f, 40.0f, 15, 31},
    .Bus = {.Step = 2, .Offset = 1, .AtZero = 0, .Text = "÷ 2(POSTDIV+1)", .AtZeroText = nullptr},
    .VcoBands = kVcoRangeBands,
    .RefclkBands = kRefclkRangeBands,
    .LockTime = kLockTime,
    .Fdiv = {.Input = FdivInput::Bus,
             .Bounds = kFdivBounds,
             .First = 0,
             .DividesInput = false,
             .FlashLow = 0.0,
             .FlashHigh = 0.0,
             .WarningBands = {},
             .WarningBefore = nullptr,
             .WarningAfter = nullptr},
    .InternalReference = true,
    .OneMHzNote = kOneMHzNote,
    .RangeNote = {0.0f, 0.0f, nullptr},
};

}  // namespace lokra
