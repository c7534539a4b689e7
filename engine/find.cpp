#include "engine/find.h"

#include <algorithm>

#include "engine/numeric/float_format.h"

namespace lokra {

namespace {

bool BusBelow(const PllCandidate& c, float f) { return c.BusMHz < f; }
bool BelowBus(float f, const PllCandidate& c) { return f < c.BusMHz; }

// The group is ordered by SYNR, then REFDV, so keeping the first of equal
// VCO frequencies breaks ties the way the bus list does.
const PllCandidate* Choose(const PllCandidate* first, const PllCandidate* last, float oscMHz, FindPreference preference) {
    if (preference == FindPreference::WindowChoice) return first;
    const PllCandidate* best = first;
    float bestVco = VcoMHz(first->Synr, first->Refdv, oscMHz);
    for (const PllCandidate* c = first + 1; c != last; ++c) {
        const float vco = VcoMHz(c->Synr, c->Refdv, oscMHz);
        if (PreferredVco(preference, vco, bestVco)) {
            best = c;
            bestVco = vco;
        }
    }
    return best;
}

}  // namespace

NearestNeighbour ChooseNeighbour(const float* below, const float* above, float requested) {
    NearestNeighbour n;
    if (above == nullptr) return n;
    if (below == nullptr || *above == requested) {
        n.Above = true;
        return n;
    }
    // Both neighbours lie in the bus window around the request, so these
    // differences of floats are exact in extended precision.
    const Wide downBy = Wide(requested) - Wide(*below);
    const Wide upBy = Wide(*above) - Wide(requested);
    n.Above = upBy < downBy;
    n.Tie = upBy == downBy;
    return n;
}

NearestBus FindNearest(std::span<const PllCandidate> sorted, float requested) {
    const PllCandidate* first = sorted.data();
    const PllCandidate* last = first + sorted.size();
    const PllCandidate* above = std::lower_bound(first, last, requested, BusBelow);  // first >= requested

    NearestBus r;
    const float* aboveMHz = above == last ? nullptr : &above->BusMHz;
    const float* belowMHz = above == first ? nullptr : &(above - 1)->BusMHz;
    const NearestNeighbour n = ChooseNeighbour(belowMHz, aboveMHz, requested);
    const float achieved = n.Above ? *aboveMHz : *belowMHz;
    if (n.Tie) {
        r.Tie = true;
        r.TiedMHz = *aboveMHz;
    }
    r.Index = static_cast<std::size_t>(std::lower_bound(first, last, achieved, BusBelow) - first);
    return r;
}

std::optional<std::int32_t> NearestBusEntry(const EngineState& s, float requested) {
    if (s.BusChoiceCount <= 0) return std::nullopt;
    const std::span<const PllCandidate> entries(s.BusChoiceTable.data(), static_cast<std::size_t>(s.BusChoiceCount));
    return static_cast<std::int32_t>(FindNearest(entries, requested).Index);
}

std::span<const PllCandidate> SettingsAt(const EngineState& s, float busMHz) {
    const PllCandidate* first = s.CandidateTable.data() + 1;
    const PllCandidate* last = first + std::max(s.CandidateCount, 0);
    const PllCandidate* begin = std::lower_bound(first, last, busMHz, BusBelow);
    return {begin, std::upper_bound(begin, last, busMHz, BelowBus)};
}

FindResult FindNearestBus(const EngineState& s, float requested, FindPreference preference) {
    const std::size_t count = s.CandidateCount > 0 ? static_cast<std::size_t>(s.CandidateCount) : 0;
    return FindNearestBus(std::span<const PllCandidate>(s.CandidateTable.data() + 1, count), s.SelectedOscMHz, requested,
                          preference);
}

FindResult FindNearestBus(std::span<const PllCandidate> settings, float oscMHz, float requested, FindPreference preference) {
    FindResult r;
    r.RequestedMHz = requested;
    if (settings.empty()) return r;

    const NearestBus nearest = FindNearest(settings, requested);
    const PllCandidate* groupBegin = settings.data() + nearest.Index;
    const PllCandidate* groupEnd = std::upper_bound(groupBegin, settings.data() + settings.size(), groupBegin->BusMHz,
                                                    BelowBus);
    r.Setting = *Choose(groupBegin, groupEnd, oscMHz, preference);
    r.SettingsAtBus = static_cast<std::int32_t>(groupEnd - groupBegin);
    r.Tie = nearest.Tie;
    r.TiedMHz = nearest.TiedMHz;
    CompleteFound(r, {settings.front().BusMHz, settings.back().BusMHz});
    return r;
}

void CompleteFound(FindResult& r, const BusRange& range) {
    r.Found = true;
    r.ErrorPpm = BusErrorPpm(r.Setting.BusMHz, r.RequestedMHz);
    r.Range = range;
    r.Reach = ReachOf(r.Range, r.Setting.BusMHz, r.RequestedMHz);
}

bool IsExactBus(float achievedMHz, float requestedMHz) {
    // Positive floats are ordered as their exponent and fraction bits are:
    // the difference of those counts the floats between them.
    using Format = FloatFormat<float>;
    auto position = [](float value) {
        const Format::Parts parts = Format::Decode(value);
        return (static_cast<std::int64_t>(parts.Biased) << Format::kFractionBits) | static_cast<std::int64_t>(parts.Fraction);
    };
    const std::int64_t steps = position(achievedMHz) - position(requestedMHz);
    return (steps < 0 ? -steps : steps) <= kExactFloatSteps;
}

BusReach ReachOf(const BusRange& range, float achievedMHz, float requestedMHz) {
    if (IsExactBus(achievedMHz, requestedMHz)) return BusReach::Exact;
    if (requestedMHz > range.HighestMHz) return BusReach::AboveHighest;
    if (requestedMHz < range.LowestMHz) return BusReach::BelowLowest;
    return BusReach::Nearest;
}

double BusErrorPpm(float achievedMHz, float requestedMHz) {
    const Wide a(achievedMHz);
    const Wide q(requestedMHz);
    return static_cast<double>((a - q) / q * Wide(1e6));
}

}  // namespace lokra
