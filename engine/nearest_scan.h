#pragma once
// The nearest-bus question answered without the pick's tables: one pass over
// the (SYNR, REFDV) pairs that keeps, per wanted frequency, only the nearest
// setting on each side of it. Where a few questions are asked of an
// oscillator (crystals' ranking, a batch row whose oscillator changed), this
// spares enumerating and ordering every setting.

#include <cstddef>
#include <span>

#include "engine/constraints.h"
#include "engine/find.h"

namespace lokra {

// Up to how many wanted frequencies a scan is quicker than a pick and its
// searches (lokracalc-bench's BM_NearestScan and BM_NearestPick measure both).
inline constexpr std::size_t kScanWantedMost = 16;

// For each wanted frequency (each above 0), in order, into `found` (as many
// as `wanted`): what FindNearestBus(state, wanted, preference) answers after
// RunOscillatorPick(state, pick, constraints) on a state with `selection`,
// the same in every field. Returns false, each result not Found, when the
// constraints leave no setting at all.
bool ScanNearestBuses(const FamilySelection& selection, const OscillatorPick& pick, const SettingConstraints& constraints,
                      std::span<const float> wantedMHz, FindPreference preference, std::span<FindResult> found);

}  // namespace lokra
