#pragma once
// What a search for a bus frequency says about where the request stands
// (BusReach, find.h): why a request outside the reachable range is refused,
// and the note of an answer that is the nearest setting, not the request.
// Every front end words these cases with these functions.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/family.h"
#include "engine/find.h"

namespace lokra {

// A found.Reach of AboveHighest or BelowLowest, for the pick of `oscMHz`:
// "48 MHz is above the highest bus frequency a 12 MHz Halden oscillator
// reaches, 32.00000 MHz"; with `constraints` (ConstraintsText, empty for
// none) "... reaches under the constraints (POSTDIV 0x01), ...". A bound
// whose five decimals would seem to contradict the comparison adds its
// exact value.
std::string OutOfRangeReason(McuFamily family, float oscMHz, const FindResult& found, std::string_view constraints,
                             char decimalSeparator = '.');

// A found.Reach of Nearest: "39.5 MHz is not reached exactly: the nearest
// bus frequency is 39.46667 MHz, -844.304 ppm off".
std::string NearestMissText(const FindResult& found, char decimalSeparator = '.');

// A wanted frequency that none of `oscillators` oscillators reaches, whose
// ranges together span `overall` (the lowest and the highest any reaches):
// "40 MHz is above the highest bus frequency any of the 297 oscillators
// reaches, 32.00000 MHz", "below the lowest ...", or, between two ranges,
// "none of the 297 oscillators reaches 22 MHz: it lies outside the range of
// each". `constraints` as for OutOfRangeReason.
std::string UnreachedByAnyReason(float wantedMHz, const BusRange& overall, std::size_t oscillators,
                                 std::string_view constraints, char decimalSeparator = '.');

}  // namespace lokra
