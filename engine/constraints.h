#pragma once
// What a board or its firmware fixes in advance: a divider that must keep its
// value, or a VCO window narrower than the family's (for less power, or less
// jitter). The settings that remain are a subset of the enumeration's, in the
// same order, so every search over them follows the usual rules.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace lokra {

// Divider values are the plain register contents, without range bits.
struct SettingConstraints {
    std::optional<std::uint8_t> Synr;
    std::optional<std::uint8_t> Refdv;
    std::optional<std::uint8_t> Postdiv;
    std::optional<float> VcoMinMHz;
    std::optional<float> VcoMaxMHz;

    bool Any() const { return Synr || Refdv || Postdiv || VcoMinMHz || VcoMaxMHz; }
};

// The pick under constraints, decided in the enumeration itself (a fixed
// divider is the only one tried, the VCO window is narrowed per pair): both
// tables as RunOscillatorPick leaves them, but of the admitted settings only,
// so CandidateTable holds them in table order and BusChoiceTable the first
// of each bus frequency among them. Without constraints the same as
// RunOscillatorPick. Returns BusChoiceCount.
std::int32_t RunOscillatorPick(EngineState& state, const OscillatorPick& pick, const SettingConstraints& c);
std::int32_t EnumerateSettings(EngineState& state, bool internalReferenceMode, const SettingConstraints& c);

// Where a constraint cannot be met by any oscillator of the family, or would
// widen its VCO window.
enum class ConstraintProblem {
    None,
    SynrRangeBits,    // SYNR above 0x3F: bits 7 and 6 are the VCO range bits
    RefdvRangeBits,   // REFDV above 0x3F: bits 7 and 6 are the REFCLK range bits
    RefdvAboveMax,    // above the family's RefdvMax
    PostdivAboveMax,  // above PostdivMax (31)
    VcoMinBelow,      // below the family's VcoMin: that would widen the window
    VcoMaxAbove,      // above the family's VcoMax: likewise
    VcoMinOutside,    // --vco-min above the family's VcoMax
    VcoMaxOutside,    // --vco-max below the family's VcoMin
    VcoEmpty,         // minimum above maximum
};
ConstraintProblem CheckConstraints(const FamilyProfile& profile, const SettingConstraints& c);

// The VCO window the settings must lie in: the family's, narrowed.
float VcoLow(const FamilyProfile& profile, const SettingConstraints& c);
float VcoHigh(const FamilyProfile& profile, const SettingConstraints& c);

// "SYNR 0x04; REFDV 0x01; POSTDIV 0x00; VCO 60 to 80 MHz": each given
// constraint, in that order, the VCO window with the family's bound where only
// one side was given. No commas, so it stands in a CSV cell. Empty without
// constraints.
std::string ConstraintsText(const FamilyProfile& profile, const SettingConstraints& c);

}  // namespace lokra
