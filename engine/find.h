#pragma once
// The nearest reachable bus frequency to a requested one, among every setting
// that an oscillator pick found, and which of the settings behind it to use.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/engine.h"

namespace lokra {

// Among the settings that reach the achieved frequency:
enum class FindPreference : std::uint8_t {
    WindowChoice,  // the one the bus list shows: smallest SYNR, then REFDV
    LowVco,        // the lowest VCO (less power); ties as WindowChoice
    HighVco,       // the highest VCO (less jitter); ties as WindowChoice
};

struct FindResult {
    bool Found = false;  // false: the oscillator reaches no bus frequency at all
    float RequestedMHz = 0.0f;
    PllCandidate Setting{};          // plain register values, as in the tables
    std::int32_t SettingsAtBus = 0;  // how many settings reach Setting.BusMHz
    bool Tie = false;                // a higher frequency lay exactly as near
    float TiedMHz = 0.0f;            // that frequency, passed over for the lower one
    double ErrorPpm = 0.0;           // BusErrorPpm(Setting.BusMHz, RequestedMHz)
};

// The one rule for "the nearest bus frequency": over settings or entries
// ordered by rising BusMHz, the position of the first one at the bus frequency
// nearest to the request; of two frequencies equally near, the lower. The
// distances compare the floats exactly.
struct NearestBus {
    std::size_t Index = 0;
    bool Tie = false;      // a higher frequency lay exactly as near
    float TiedMHz = 0.0f;  // that frequency, passed over for the lower one
};
// `sorted` must not be empty.
NearestBus FindNearest(std::span<const PllCandidate> sorted, float requestedMHz);

// The bus list entry (BusChoiceTable slot) nearest to the request, by the
// same rule; nullopt while the list is empty.
std::optional<std::int32_t> NearestBusEntry(const EngineState& state, float requestedMHz);

// Searches CandidateTable positions 1..CandidateCount of a state after
// RunOscillatorPick.
FindResult FindNearestBus(const EngineState& state, float requestedMHz, FindPreference preference);

// The same over any subset of those settings, kept in table order (the ones
// that fixed dividers admit, say); `oscMHz` is the oscillator they belong to.
FindResult FindNearestBus(std::span<const PllCandidate> settings, float oscMHz, float requestedMHz,
                          FindPreference preference);

// (achieved - requested) / requested * 10^6 in extended precision from the
// floats. requestedMHz must be above 0.
double BusErrorPpm(float achievedMHz, float requestedMHz);

inline bool MissesTolerance(double errorPpm, double tolerancePpm) { return std::fabs(errorPpm) > tolerancePpm; }

}  // namespace lokra
