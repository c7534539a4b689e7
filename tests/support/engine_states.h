#pragma once
// Engine states for one test each, on the heap as the window's and the command
// line's are.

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

// What showing `setting` for the oscillator gives, without enumerating.
inline BusPick ShownSetting(McuFamily family, float oscMHz, const PllCandidate& setting, char sep = '.') {
    auto s = FreshState(family);
    s->SelectedOscMHz = oscMHz;
    return ShowSetting(*s, setting, sep);
}

}  // namespace lokra::test
