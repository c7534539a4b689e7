#pragma once
// Engine states for one test each, on the heap as the window's and the command
// line's are.

#include <cstdint>
#include <memory>

#include "engine/constraints.h"
#include "engine/engine.h"

namespace lokra::test {

// The family's profile loaded, nothing computed yet: as the window has it
// right after the family is chosen.
inline std::unique_ptr<EngineState> FreshState(McuFamily family) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, family);
    return s;
}

// A fresh state picked at `oscMHz`: both tables filled, as one oscillator
// pick in the window fills them.
inline std::unique_ptr<EngineState> PickedState(McuFamily family, float oscMHz) {
    return PickWithoutConstraints(family, oscMHz);
}

// The same pick under constraints: the tables hold what they admit.
inline std::unique_ptr<EngineState> PickedState(McuFamily family, float oscMHz, const SettingConstraints& constraints) {
    auto s = FreshState(family);
    RunOscillatorPick(*s, ClassifyOscillator(family, oscMHz), constraints);
    return s;
}

// Constraints by value, a negative divider or a VCO bound of 0 for none:
// Fixed(-1, -1, 0, 0, 80) fixes POSTDIV 0 and keeps the VCO at most 80 MHz.
inline SettingConstraints Fixed(int synr, int refdv, int postdiv, float vcoMin = 0, float vcoMax = 0) {
    SettingConstraints c;
    if (synr >= 0) c.Synr = static_cast<std::uint8_t>(synr);
    if (refdv >= 0) c.Refdv = static_cast<std::uint8_t>(refdv);
    if (postdiv >= 0) c.Postdiv = static_cast<std::uint8_t>(postdiv);
    if (vcoMin > 0) c.VcoMinMHz = vcoMin;
    if (vcoMax > 0) c.VcoMaxMHz = vcoMax;
    return c;
}

// What showing `setting` for the oscillator gives, without enumerating.
inline BusPick ShownSetting(McuFamily family, float oscMHz, const PllCandidate& setting, char sep = '.') {
    auto s = FreshState(family);
    s->SelectedOscMHz = oscMHz;
    return ShowSetting(*s, setting, sep);
}

}  // namespace lokra::test
