#pragma once
// What a search for a bus frequency says about where the request stands
// (BusReach, find.h): why a request outside the reachable range is refused,
// and the note of an answer that is the nearest setting, not the request.
// Every front end words these cases with these functions.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/constraints.h"
#include "engine/engine.h"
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
// bus frequency is 39.46667 MHz, -844.304 ppm off", every number in the
// separator.
std::string NearestMissText(const FindResult& found, char decimalSeparator = '.');

// A wanted frequency that none of `oscillators` oscillators reaches, whose
// ranges together span `overall` (the lowest and the highest any reaches):
// "40 MHz is above the highest bus frequency any of the 297 oscillators
// reaches, 32.00000 MHz", "below the lowest ...", or, between two ranges,
// "none of the 297 oscillators reaches 22 MHz: it lies outside the range of
// each". `constraints` as for OutOfRangeReason.
std::string UnreachedByAnyReason(float wantedMHz, const BusRange& overall, std::size_t oscillators,
                                 std::string_view constraints, char decimalSeparator = '.');

// What an answer is instead of the request: NearestMissText for a nearest
// one, OutOfRangeReason for one outside the range (given anyway where the
// caller allows it); empty for an exact one. `constraints` is the
// ConstraintsText of the search.
std::string ReachNote(McuFamily family, float oscMHz, const FindResult& found, std::string_view constraints,
                      char decimalSeparator = '.');

// "the nearest bus frequency, 24.0000 MHz (exactly 24), misses the requested
// 24.1 MHz by ... ppm, more than the tolerance of 10 ppm".
std::string ToleranceMissedReason(const FindResult& found, float requestedMHz, double tolerancePpm,
                                  char decimalSeparator = '.');

// "Halden with a 0.1 MHz oscillator reaches no bus frequency at all".
std::string NoBusFrequencyReason(McuFamily family, float oscMHz);

// Why a pick has no setting left: how many it has without the constraints
// (`state` holds the pick without them), and which constraint leaves none on
// its own, if one does. The state's tables are used for the picks under each
// constraint alone.
std::string NoSettingLeftReason(EngineState& state, const SettingConstraints& c);

// Why a search found nothing in the pick of `oscMHz` under `constraints`: no
// setting left under them (and which rules all out), or no bus frequency at
// all. The picks that tell it are its own.
std::string NothingFoundReason(McuFamily family, float oscMHz, const SettingConstraints& constraints);

}  // namespace lokra
