#include "engine/crystals.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace lokra {

bool RanksBefore(const OscillatorFit& a, const OscillatorFit& b) {
    if (a.WorstPpm != b.WorstPpm) return a.WorstPpm < b.WorstPpm;
    if (a.SumPpm != b.SumPpm) return a.SumPpm < b.SumPpm;
    return a.Pick.OscMHz < b.Pick.OscMHz;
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

OscillatorRanking RankOscillators(EngineState& s, std::span<const std::string> entries, std::span<const float> wanted,
                                  FindPreference preference, const SettingConstraints& constraints, char sep) {
    OscillatorRanking ranking;
    std::unordered_set<std::string> seen;
    const McuFamily family = s.Selection.Family;
    for (const std::string& text : entries) {
        if (!seen.insert(text).second) continue;
        OscillatorFit fit;
        fit.EntryText = text;
        fit.Pick = ReadOscillatorEntry(family, text, sep);
        double sum = 0;
        const bool any = Search(s, fit.Pick, wanted, preference, constraints, [&](const FindResult& found) {
            const double miss = std::fabs(found.ErrorPpm);
            fit.WorstPpm = std::max(fit.WorstPpm, miss);
            sum += miss;
        });
        if (!any) {
            ++ranking.WithoutSetting;
            continue;
        }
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
    Search(s, fit.Pick, wanted, preference, constraints, [&](const FindResult& f) { found.push_back(f); });
    return found;
}

}  // namespace lokra
