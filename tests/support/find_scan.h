#pragma once
// The nearest-frequency question answered the slow way, by looking at every
// setting: what the search in the engine is checked against.

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "engine/constraints.h"
#include "engine/find.h"

namespace lokra {

// The answers for WindowChoice, LowVco and HighVco, in that order, over
// `settings` (in table order, so by rising bus frequency: of two equally near
// the lower comes first) of an oscillator of `oscMHz`.
inline std::array<FindResult, 3> ScanSettings(std::span<const PllCandidate> settings, float oscMHz, float requested) {
    FindResult nearest;
    nearest.RequestedMHz = requested;
    // Bus frequencies and the request lie within a factor of 2^8 of each
    // other here, so their difference is exact in a double.
    double best = 0;
    for (const PllCandidate& c : settings) {
        const double d = std::fabs(static_cast<double>(c.BusMHz) - requested);
        if (!nearest.Found || d < best) {
            nearest.Found = true;
            best = d;
            nearest.Setting.BusMHz = c.BusMHz;
            nearest.Tie = false;
            nearest.TiedMHz = 0.0f;
        } else if (d == best && c.BusMHz != nearest.Setting.BusMHz) {
            nearest.Tie = true;
            nearest.TiedMHz = c.BusMHz;
        }
    }
    std::array<FindResult, 3> r{nearest, nearest, nearest};
    std::array<float, 3> bestVco{};
    std::int32_t count = 0;
    for (const PllCandidate& c : settings) {
        if (c.BusMHz != nearest.Setting.BusMHz) continue;
        const float vco = VcoMHz(c.Synr, c.Refdv, oscMHz);
        const std::array<bool, 3> better = {count == 0, count == 0 || vco < bestVco[1], count == 0 || vco > bestVco[2]};
        for (std::size_t p = 0; p < 3; ++p) {
            if (better[p]) {
                r[p].Setting = c;
                bestVco[p] = vco;
            }
        }
        ++count;
    }
    for (FindResult& each : r) {
        each.SettingsAtBus = count;
        if (each.Found) each.ErrorPpm = BusErrorPpm(each.Setting.BusMHz, requested);
    }
    return r;
}

// Every setting the last pick of `s` found.
inline std::array<FindResult, 3> ScanEverySetting(const EngineState& s, float requested) {
    const std::size_t count = s.CandidateCount > 0 ? static_cast<std::size_t>(s.CandidateCount) : 0;
    return ScanSettings(std::span<const PllCandidate>(s.CandidateTable.data() + 1, count), s.SelectedOscMHz, requested);
}

// The settings of the last pick of `s` that the constraints admit, by a
// filter written out: the listing row by row, with the VCO as the register
// display computes it, both bounds of the window inside.
inline std::vector<PllCandidate> AdmittedByFilter(const EngineState& s, const SettingConstraints& c) {
    std::vector<PllCandidate> kept;
    const float low = c.VcoMinMHz.value_or(s.Selection.Profile.VcoMin);
    const float high = c.VcoMaxMHz.value_or(s.Selection.Profile.VcoMax);
    for (std::int32_t k = 1; k <= s.CandidateCount; ++k) {
        const PllCandidate& row = s.CandidateTable[static_cast<std::size_t>(k)];
        const float vco = VcoMHz(row.Synr, row.Refdv, s.SelectedOscMHz);
        if ((!c.Synr || row.Synr == *c.Synr) && (!c.Refdv || row.Refdv == *c.Refdv) &&
            (!c.Postdiv || row.Postdiv == *c.Postdiv) && vco >= low && vco <= high)
            kept.push_back(row);
    }
    return kept;
}

}  // namespace lokra
