#include "engine/reach.h"

#include <algorithm>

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

std::string UnderConstraints(std::string_view constraints) {
    return constraints.empty() ? std::string() : " under the constraints (" + std::string(constraints) + ")";
}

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
           BoundText(found.Setting.BusMHz, found.RequestedMHz, sep) + ", " + PpmText(found.ErrorPpm) + " ppm off";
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

}  // namespace lokra
