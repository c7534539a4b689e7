#pragma once
// Engine states as the window leaves them, for tests: after an oscillator
// pick, or with one setting shown.

#include <memory>

#include "engine/engine.h"

namespace lokra::test {

// The family loaded and the oscillator picked (notes not shown).
inline std::unique_ptr<EngineState> PickedState(McuFamily family, float osc) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, family);
    RunOscillatorPick(*s, ClassifyOscillator(family, osc));
    return s;
}

// What showing `setting` for the oscillator gives, without enumerating.
inline BusPick ShownSetting(McuFamily family, float osc, const PllCandidate& setting, char sep = '.') {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, family);
    s->SelectedOscMHz = osc;
    return ShowSetting(*s, setting, sep);
}

}  // namespace lokra::test
