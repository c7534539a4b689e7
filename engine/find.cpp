#include "engine/find.h"

#include <algorithm>
#include <charconv>

namespace lokra {

namespace {

bool BusBelow(const PllCandidate& c, float f) { return c.BusMHz < f; }
bool BelowBus(float f, const PllCandidate& c) { return f < c.BusMHz; }

// The group is ordered by SYNR, then REFDV, so keeping the first of equal
// VCO frequencies breaks ties the way the bus list does.
const PllCandidate* Choose(const PllCandidate* first, const PllCandidate* last, float oscMHz,
                           FindPreference preference) {
    if (preference == FindPreference::WindowChoice) return first;
    const PllCandidate* best = first;
    float bestVco = VcoMHz(first->Synr, first->Refdv, oscMHz);
    for (const PllCandidate* c = first + 1; c != last; ++c) {
        const float vco = VcoMHz(c->Synr, c->Refdv, oscMHz);
        if (preference == FindPreference::LowVco ? vco < bestVco : vco > bestVco) {
            best = c;
            bestVco = vco;
        }
    }
    return best;
}

}  // namespace

FindResult FindNearestBus(const EngineState& s, float requested, FindPreference preference) {
    FindResult r;
    r.RequestedMHz = requested;
    if (s.CandidateCount <= 0) return r;

    const PllCandidate* first = s.CandidateTable.data() + 1;
    const PllCandidate* last = first + s.CandidateCount;
    const PllCandidate* above = std::lower_bound(first, last, requested, BusBelow);  // first >= requested

    float achieved = 0;
    if (above == last) {
        achieved = (last - 1)->BusMHz;
    } else if (above == first || above->BusMHz == requested) {
        achieved = above->BusMHz;
    } else {
        // Both neighbours lie in the bus window around the request, so these
        // differences of floats are exact in extended precision.
        const float below = (above - 1)->BusMHz;
        const Wide downBy = Wide(requested) - Wide(below);
        const Wide upBy = Wide(above->BusMHz) - Wide(requested);
        achieved = upBy < downBy ? above->BusMHz : below;
        if (upBy == downBy) {
            r.Tie = true;
            r.TiedMHz = above->BusMHz;
        }
    }

    const PllCandidate* groupBegin = std::lower_bound(first, last, achieved, BusBelow);
    const PllCandidate* groupEnd = std::upper_bound(groupBegin, last, achieved, BelowBus);
    r.Found = true;
    r.Setting = *Choose(groupBegin, groupEnd, s.SelectedOscMHz, preference);
    r.SettingsAtBus = static_cast<std::int32_t>(groupEnd - groupBegin);
    r.ErrorPpm = BusErrorPpm(achieved, requested);
    return r;
}

double BusErrorPpm(float achievedMHz, float requestedMHz) {
    const Wide a(achievedMHz);
    const Wide q(requestedMHz);
    return static_cast<double>((a - q) / q * Wide(1e6));
}

std::string PpmText(double ppm) { return FormatFixed(ppm, 3, '.'); }

std::string ShortestFloatText(float value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string ExactFloatText(float value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value));
    return std::string(buf, r.ptr);
}

}  // namespace lokra
