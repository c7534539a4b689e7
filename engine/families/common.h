#pragma once
// What both families share: the range-bit bands of SYNR and REFDV and the
// lock time.

#include <limits>

#include "engine/families/description.h"

namespace lokra {

// A frequency in none of the bands gets 0x00; 0x80 is never produced for the
// VCO. Only the first band of each table holds its lower bound.
inline constexpr RangeBand kVcoRangeBands[] = {
    {0x00, 32.0f, 48.0f, true}, {0x40, 48.0f, 80.0f, false}, {0xC0, 80.0f, 120.0f, false}};
inline constexpr RangeBand kRefclkRangeBands[] = {{0x00, 1.0f, 2.0f, true},
                                                  {0x40, 2.0f, 6.0f, false},
                                                  {0x80, 6.0f, 12.0f, false},
                                                  {0xC0, 12.0f, std::numeric_limits<float>::infinity(), false}};

// 256 / REFCLK + 150 microseconds.
inline constexpr LockTimeRule kLockTime{256, 150};

}  // namespace lokra
