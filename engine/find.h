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

// The lowest and the highest bus frequency that a set of settings reaches.
struct BusRange {
    float LowestMHz = 0.0f;
    float HighestMHz = 0.0f;

    bool operator==(const BusRange&) const = default;
};

// How the bus frequency found stands to the one requested.
enum class BusReach : std::uint8_t {
    Exact,         // the request itself, as far as floats can tell (IsExactBus)
    Nearest,       // inside the reachable range, but not the request
    AboveHighest,  // above the highest bus frequency reached, and not it
    BelowLowest,   // below the lowest, and not it
};
inline bool OutOfRange(BusReach reach) { return reach == BusReach::AboveHighest || reach == BusReach::BelowLowest; }

// The most floats that lie between a setting's bus frequency and the
// request of its own decimal value: the typed oscillator, the VCO product,
// the bus division and the typed request are each rounded to the nearest
// float, half a float step relative at most, so the two floats can be up to
// 4 steps apart (under 0.5 ppm) though the setting gives exactly what was
// asked. (Over every entry of the window's oscillator lists the most is 2.)
inline constexpr std::uint32_t kExactFloatSteps = 4;

// The one rule for "exactly what was asked": the achieved and the requested
// frequency (finite, above 0) at most kExactFloatSteps floats apart. A
// request of 6.6 reached as the float 6.6000004 is exact; 39.5 reached as
// 39.46667 is not.
bool IsExactBus(float achievedMHz, float requestedMHz);

// Where `requestedMHz` stands, reached as `achievedMHz` (the nearest) among
// settings that reach `range`: outside it only when it is not exact.
BusReach ReachOf(const BusRange& range, float achievedMHz, float requestedMHz);

// The value of lokracalc-cli's --prefer that asks for `preference`.
constexpr const char* PreferenceOptionValue(FindPreference preference) {
    switch (preference) {
        case FindPreference::WindowChoice: return "window";
        case FindPreference::LowVco: return "low-vco";
        case FindPreference::HighVco: return "high-vco";
    }
    return "window";
}

struct FindResult {
    bool Found = false;  // false: the oscillator reaches no bus frequency at all
    float RequestedMHz = 0.0f;
    BusReach Reach = BusReach::Exact;  // valid when Found
    BusRange Range;                    // of the settings searched; valid when Found
    PllCandidate Setting{};            // plain register values, as in the tables
    std::int32_t SettingsAtBus = 0;    // how many settings reach Setting.BusMHz
    bool Tie = false;                  // a higher frequency lay exactly as near
    float TiedMHz = 0.0f;              // that frequency, passed over for the lower one
    double ErrorPpm = 0.0;             // BusErrorPpm(Setting.BusMHz, RequestedMHz)

    bool operator==(const FindResult&) const = default;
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

// That rule between the two neighbours of the request: `below`, the highest
// frequency reached under it, and `above`, the lowest reached at or over it
// (nullptr where there is none; at least one is given). Whether `above` is
// the nearest, and whether it was passed over for `below` as exactly as near.
struct NearestNeighbour {
    bool Above = false;
    bool Tie = false;
};
NearestNeighbour ChooseNeighbour(const float* belowMHz, const float* aboveMHz, float requestedMHz);

// Whether a setting of VCO frequency `vcoMHz` is preferred over one of
// `bestVcoMHz` before it in table order, among the settings of one bus
// frequency (never, for WindowChoice: the first is the window's).
inline bool PreferredVco(FindPreference preference, float vcoMHz, float bestVcoMHz) {
    switch (preference) {
        case FindPreference::WindowChoice: return false;
        case FindPreference::LowVco: return vcoMHz < bestVcoMHz;
        case FindPreference::HighVco: return vcoMHz > bestVcoMHz;
    }
    return false;
}

// The figures of a found result that follow from its request, its setting
// and the range searched: Found, ErrorPpm, Range and Reach.
void CompleteFound(FindResult& found, const BusRange& range);

// The bus list entry (BusChoiceTable slot) nearest to the request, by the
// same rule; nullopt while the list is empty.
std::optional<std::int32_t> NearestBusEntry(const EngineState& state, float requestedMHz);

// The settings of CandidateTable that reach exactly `busMHz`, in table
// order; empty when none does.
std::span<const PllCandidate> SettingsAt(const EngineState& state, float busMHz);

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
