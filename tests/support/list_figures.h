#pragma once
// The figures the lists produce, for tests that check every one of them.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/engine.h"

namespace lokra::test {

// The oscillator floats the lists can produce: every entry text of both
// families, whole-MHz mode on and off, read back as the window reads it.
inline std::vector<float> ListOscillators() {
    std::set<float> floats;
    for (McuFamily family : kFamilies) {
        FamilySelection sel;
        LoadFamilyProfile(sel, family);
        for (bool integerOnly : {true, false})
            for (const std::string& text : FillOscillatorList(sel, integerOnly, UserOscillatorList{}, '.'))
                floats.insert(static_cast<float>(ParseNumber(text, '.')));
    }
    return {floats.begin(), floats.end()};
}

// Every bus frequency of the bus lists of the family's oscillators, once each;
// with `parts` > 1 only those of every parts-th entry from `part` on, so that
// a long check can run as several tests side by side.
inline std::vector<float> ListBusFrequencies(McuFamily family, int part = 0, int parts = 1) {
    std::vector<float> floats;
    auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, family);
    std::set<std::string> seen;
    int entry = 0;
    for (bool integerOnly : {true, false})
        for (const std::string& text : FillOscillatorList(state->Selection, integerOnly, UserOscillatorList{}, '.')) {
            if (!seen.insert(text).second || entry++ % parts != part) continue;
            const std::int32_t count = RunOscillatorPick(*state, ReadOscillatorEntry(family, text, '.'));
            for (std::int32_t i = 0; i < count; ++i)
                floats.push_back(state->BusChoiceTable[static_cast<std::size_t>(i)].BusMHz);
        }
    std::sort(floats.begin(), floats.end());
    floats.erase(std::unique(floats.begin(), floats.end()), floats.end());
    return floats;
}

}  // namespace lokra::test
