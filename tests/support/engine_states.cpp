/*
 * Builds an EngineState on the heap with a family's profile loaded and, for a picked state, runs
 * one oscillator pick on it.
 */
#include "tests/support/engine_states.h"

namespace lokra::test {

std::unique_ptr<EngineState> FreshState(McuFamily family) {
    auto s = std::make_unique<EngineState>();
    LoadFamilyProfile(s->Selection, family);
    return s;
}

std::unique_ptr<EngineState> PickedState(McuFamily family, float oscMHz) {
    auto s = FreshState(family);
    RunOscillatorPick(*s, ClassifyOscillator(family, oscMHz));
    return s;
}

}  // namespace lokra::test
