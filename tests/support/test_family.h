#pragma once
// A family that exists only for the tests: Quillon, made up, with windows,
// register limits, a bus divider, range-bit bands, a lock time, a flash
// divider (from the bus, dividing it, with a warning band), an internal
// reference and an oscillator note of its own, none of them either
// product family's. Everything the engine and its outputs know of it is
// this one description: they must take it as they take those.

#include <array>
#include <limits>

#include "engine/families/description.h"

namespace lokra::test {

inline constexpr RangeBand kQuillonVcoBands[] = {{0x00, 40.0f, 64.0f, true}, {0x80, 64.0f, 96.0f, false}};
inline constexpr RangeBand kQuillonRefclkBands[] = {{0x00, 2.0f, 8.0f, true},
                                                    {0x40, 8.0f, std::numeric_limits<float>::infinity(), false}};

// FDIV k for a bus above k up to k + 1 MHz (1 to 38), so that the bus
// divided by FDIV + 1 lies in 0.5 to 1 MHz; above 39 MHz none fits.
inline constexpr std::array<double, 39> kQuillonFdivBounds = [] {
    std::array<double, 39> b{};
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<double>(k + 1);
    return b;
}();
inline constexpr FdivBand kQuillonFdivWarnings[] = {{39.0, 40.0}};

inline constexpr FamilyDescription kQuillon{
    .Id = "quillon",
    .Name = "Quillon",
    .Profile = {3.0f, 24.0f, 1.0f, 40.0f, 40.0f, 96.0f, 2.0f, 24.0f, 7, 23},
    .Bus = {.Step = 3, .Offset = 0, .AtZero = 2, .Text = "÷ 3·POSTDIV", .AtZeroText = "÷ 2 at POSTDIV 0"},
    .VcoBands = kQuillonVcoBands,
    .RefclkBands = kQuillonRefclkBands,
    .LockTime = {300, 100},
    .Fdiv = {.Input = FdivInput::Bus,
             .Bounds = kQuillonFdivBounds,
             .First = 1,
             .DividesInput = true,
             .FlashLow = 0.5,
             .FlashHigh = 1.0,
             .WarningBands = kQuillonFdivWarnings,
             .WarningBefore = "Quillon's flash clock misses ",
             .WarningAfter = " MHz: "},
    .InternalReference = true,
    .OneMHzNote = "Quillon: 1 MHz is its internal reference",
    .RangeNote = {6.0f, 20.0f, "Quillon: keep the crystal within 6 - 20 MHz"},
};

}  // namespace lokra::test
