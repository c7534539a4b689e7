#include "engine/reach.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/texts/numbers.h"

namespace lokra {

namespace {

// "32.00000 MHz": `mhz` as the bus list shows it, and its exact value too
// where those digits do not lie on the same side of `requested` as `mhz`
// itself (or equal it), so that the text could not seem to contradict the
// comparison: "0.50000 MHz (exactly 0.5000013113021851)".
std::string BoundText(float mhz, float requested, char sep) {
    const std::string shown = BusFrequencyText(mhz, sep);
    const float read = ParseFrequencyText(shown, sep);
    if ((read < requested) == (mhz < requested) && (read > requested) == (mhz > requested)) return shown + " MHz";
    std::string exact = ExactFloatText(mhz);
    std::replace(exact.begin(), exact.end(), '.', sep);
    return shown + " MHz (exactly " + exact + ")";
}

std::string Requested(float mhz, char sep) { return ShortestFloatText(mhz, sep) + " MHz"; }

// A number's text written with '.', in `sep`.
std::string Separated(std::string number, char sep) {
    std::replace(number.begin(), number.end(), '.', sep);
    return number;
}

std::string UnderConstraints(std::string_view constraints) {
    return constraints.empty() ? std::string() : " under the constraints (" + std::string(constraints) + ")";
}

std::string Mhz(float value) { return ShortestText(value) + " MHz"; }

std::string Settings(std::size_t n) { return n == 1 ? "1 setting" : std::to_string(n) + " settings"; }

std::string Oscillators(std::size_t n) {
    return n == 1 ? "the 1 oscillator" : "any of the " + std::to_string(n) + " oscillators";
}

}  // namespace

std::string OutOfRangeReason(McuFamily family, float oscMHz, const FindResult& found, std::string_view constraints, char sep) {
    const bool above = found.Reach == BusReach::AboveHighest;
    const std::string oscillator = UsesInternalReference(family, oscMHz)
                                       ? InternalReferenceText(family)
                                       : "a " + ShortestFloatText(oscMHz, sep) + " MHz " + family->Name + " oscillator";
    return Requested(found.RequestedMHz, sep) + (above ? " is above the highest" : " is below the lowest") +
           " bus frequency " + oscillator + " reaches" + UnderConstraints(constraints) + ", " +
           BoundText(above ? found.Range.HighestMHz : found.Range.LowestMHz, found.RequestedMHz, sep);
}

std::string NearestMissText(const FindResult& found, char sep) {
    return Requested(found.RequestedMHz, sep) + " is not reached exactly: the nearest bus frequency is " +
           BoundText(found.Setting.BusMHz, found.RequestedMHz, sep) + ", " + Separated(PpmText(found.ErrorPpm), sep) +
           " ppm off";
}

std::string UnreachedByAnyReason(float wanted, const BusRange& overall, std::size_t oscillators,
                                 std::string_view constraints, char sep) {
    const bool above = wanted > overall.HighestMHz, below = wanted < overall.LowestMHz;
    if (!above && !below)
        return "none of the " + std::to_string(oscillators) + " oscillators reaches " + Requested(wanted, sep) +
               UnderConstraints(constraints) + ": it lies outside the range of each";
    return Requested(wanted, sep) + (above ? " is above the highest" : " is below the lowest") + " bus frequency " +
           Oscillators(oscillators) + " reaches" + UnderConstraints(constraints) + ", " +
           BoundText(above ? overall.HighestMHz : overall.LowestMHz, wanted, sep);
}

std::string ReachNote(McuFamily family, float oscMHz, const FindResult& found, std::string_view constraints, char sep) {
    switch (found.Reach) {
        case BusReach::Exact: return {};
        case BusReach::Nearest: return NearestMissText(found, sep);
        case BusReach::AboveHighest:
        case BusReach::BelowLowest: break;
    }
    return OutOfRangeReason(family, oscMHz, found, constraints, sep);
}

std::string ToleranceMissedReason(const FindResult& found, float requestedMHz, double tolerancePpm, char sep) {
    return "the nearest bus frequency, " + Separated(BusFrequencyExactText(found.Setting.BusMHz), sep) +
           ", misses the requested " + Separated(ShortestText(requestedMHz), sep) + " MHz by " +
           Separated(PpmText(found.ErrorPpm), sep) + " ppm, more than the tolerance of " +
           Separated(ShortestText(tolerancePpm), sep) + " ppm";
}

std::string NoBusFrequencyReason(McuFamily family, float oscMHz) {
    return std::string(family->Name) + " with a " + ShortestText(oscMHz) + " MHz oscillator reaches no bus frequency at all";
}

std::string NoSettingLeftReason(EngineState& s, const SettingConstraints& c) {
    const FamilyProfile& p = s.Selection.Profile;
    const std::int32_t all = s.CandidateCount;
    std::string reason = "no setting is left under the constraints (" + ConstraintsText(p, c) +
                         "): " + s.Selection.Family->Name + " with a " + Mhz(s.SelectedOscMHz) + " oscillator has " +
                         Settings(static_cast<std::size_t>(std::max(all, 0))) + " without them";
    // Each constraint on its own, to point at the one that rules everything out.
    std::vector<SettingConstraints> alone(4);
    alone[0].Synr = c.Synr;
    alone[1].Refdv = c.Refdv;
    alone[2].Postdiv = c.Postdiv;
    alone[3].VcoMinMHz = c.VcoMinMHz;
    alone[3].VcoMaxMHz = c.VcoMaxMHz;
    const OscillatorPick pick = ClassifyOscillator(s.Selection.Family, s.SelectedOscMHz);
    std::string culprits;
    for (const SettingConstraints& one : alone) {
        if (!one.Any()) continue;
        RunOscillatorPick(s, pick, one);
        if (s.CandidateCount == 0) culprits += (culprits.empty() ? "" : ", ") + ConstraintsText(p, one);
    }
    if (!culprits.empty()) reason += "; none has " + culprits;
    else if (all > 0) reason += "; each constraint alone leaves some, together they leave none";
    return reason;
}

std::string NothingFoundReason(McuFamily family, float oscMHz, const SettingConstraints& constraints) {
    // Whether the constraints are what leaves nothing: the pick without
    // them, made apart.
    if (constraints.Any()) {
        const std::unique_ptr<EngineState> unconstrained = PickWithoutConstraints(family, oscMHz);
        if (unconstrained->CandidateCount > 0) return NoSettingLeftReason(*unconstrained, constraints);
    }
    return NoBusFrequencyReason(family, oscMHz);
}

}  // namespace lokra
