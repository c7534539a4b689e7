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
        // The constraints narrow the enumeration itself: the tables hold only
        // what they admit.
        RunOscillatorPick(s, fit.Pick, constraints);
        if (s.CandidateCount == 0) {
            ++ranking.WithoutSetting;
            continue;
        }
        double sum = 0;
        for (const float bus : wanted) {
            const FindResult found = FindNearestBus(s, bus, preference);
            const double miss = std::fabs(found.ErrorPpm);
            fit.WorstPpm = std::max(fit.WorstPpm, miss);
            sum += miss;
            fit.Buses.push_back(found);
        }
        fit.SumPpm = sum;
        ranking.Ranked.push_back(std::move(fit));
    }
    std::sort(ranking.Ranked.begin(), ranking.Ranked.end(), RanksBefore);
    return ranking;
}

}  // namespace lokra
