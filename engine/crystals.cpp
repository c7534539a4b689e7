#include "engine/crystals.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/nearest_scan.h"

namespace lokra {

bool RanksBefore(const OscillatorFit& a, const OscillatorFit& b) {
    if (a.WorstPpm != b.WorstPpm) return a.WorstPpm < b.WorstPpm;
    if (a.SumPpm != b.SumPpm) return a.SumPpm < b.SumPpm;
    const bool aNoted = a.Pick.OneMHzNote || a.Pick.RangeNote, bNoted = b.Pick.OneMHzNote || b.Pick.RangeNote;
    if (aNoted != bNoted) return bNoted;
    return a.Pick.OscMHz < b.Pick.OscMHz;
}

std::vector<OscillatorCandidate> EntryCandidates(McuFamily family, std::span<const std::string> entries, char sep) {
    std::vector<OscillatorCandidate> candidates;
    candidates.reserve(entries.size());
    for (const std::string& text : entries) candidates.push_back({text, ReadOscillatorEntry(family, text, sep)});
    return candidates;
}

namespace {

// Picks the oscillator with the constraints narrowing the enumeration itself
// (the tables hold only what they admit). False when no setting is left.
bool Pick(EngineState& s, const OscillatorPick& pick, const SettingConstraints& constraints) {
    RunOscillatorPick(s, pick, constraints);
    return s.CandidateCount != 0;
}

// Picks the oscillator and hands the search for each wanted frequency, in
// order, to `each`. False when no setting is left.
template <typename Each>
bool Search(EngineState& s, const OscillatorPick& pick, std::span<const float> wanted, FindPreference preference,
            const SettingConstraints& constraints, Each each) {
    if (!Pick(s, pick, constraints)) return false;
    for (const float bus : wanted) each(FindNearestBus(s, bus, preference));
    return true;
}

}  // namespace

OscillatorRanking RankOscillators(EngineState& s, std::span<const OscillatorCandidate> candidates,
                                  std::span<const float> wanted, FindPreference preference,
                                  const SettingConstraints& constraints) {
    OscillatorRanking ranking;
    ranking.Reached.assign(wanted.size(), false);
    std::unordered_set<float> seen;
    // A scan costs a fraction of a pick for a few wanted frequencies, but
    // grows with their number, where a pick's searches cost next to nothing.
    const bool scan = wanted.size() <= kScanWantedMost;
    std::vector<FindResult> found(scan ? wanted.size() : 0);
    for (const OscillatorCandidate& candidate : candidates) {
        if (!seen.insert(candidate.Pick.OscMHz).second) continue;
        OscillatorFit fit;
        fit.EntryText = candidate.Text;
        fit.Pick = candidate.Pick;
        double sum = 0;
        std::size_t w = 0;
        BusRange range;
        auto add = [&](const FindResult& result) {
            const double miss = std::fabs(result.ErrorPpm);
            fit.WorstPpm = std::max(fit.WorstPpm, miss);
            sum += miss;
            if (!OutOfRange(result.Reach)) ranking.Reached[w] = true;
            ++w;
            range = result.Range;
        };
        bool any = false;
        if (scan) {
            any = ScanNearestBuses(s.Selection, fit.Pick, constraints, wanted, preference, found);
            for (std::size_t i = 0; any && i < found.size(); ++i) add(found[i]);
        } else {
            any = Search(s, fit.Pick, wanted, preference, constraints, add);
        }
        if (!any) {
            ++ranking.WithoutSetting;
            continue;
        }
        const bool first = ranking.Ranked.empty();
        ranking.Overall.LowestMHz = first ? range.LowestMHz : std::min(ranking.Overall.LowestMHz, range.LowestMHz);
        ranking.Overall.HighestMHz = first ? range.HighestMHz : std::max(ranking.Overall.HighestMHz, range.HighestMHz);
        fit.SumPpm = sum;
        ranking.Ranked.push_back(std::move(fit));
    }
    std::sort(ranking.Ranked.begin(), ranking.Ranked.end(), RanksBefore);
    return ranking;
}

bool PickFit(EngineState& s, const OscillatorFit& fit, const SettingConstraints& constraints) {
    return Pick(s, fit.Pick, constraints);
}

std::vector<FindResult> SearchFit(EngineState& s, const OscillatorFit& fit, std::span<const float> wanted,
                                  FindPreference preference, const SettingConstraints& constraints) {
    std::vector<FindResult> found;
    found.reserve(wanted.size());
    // The return value is not needed: when no setting is left the callback never runs and the
    // result is empty.
    Search(s, fit.Pick, wanted, preference, constraints, [&](const FindResult& f) { found.push_back(f); });
    return found;
}

}  // namespace lokra
