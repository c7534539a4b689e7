#pragma once
// Choosing the oscillator for a board: every oscillator entry tried against
// the bus frequencies wanted, each answered by the nearest-frequency search,
// and the entries ranked by how far they miss.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/constraints.h"
#include "engine/find.h"

namespace lokra {

// An entry's place in the ranking. What it found for each wanted frequency
// is not kept (thousands of wanted frequencies for hundreds of entries would
// be megabytes): PickFit and FindNearestBus find it again for the entries
// shown.
struct OscillatorFit {
    std::string EntryText;  // as the list shows it
    OscillatorPick Pick;    // the oscillator read back from the text, and its notes
    double WorstPpm = 0.0;  // the largest absolute error
    double SumPpm = 0.0;    // the absolute errors added up
};

struct OscillatorRanking {
    // Best first: by WorstPpm, then SumPpm, then oscillator frequency.
    std::vector<OscillatorFit> Ranked;
    // Entries for which the constraints left no setting at all (without
    // constraints, entries that reach no bus frequency); not ranked.
    std::size_t WithoutSetting = 0;
};

// Picks every entry in turn on `scratch` (its family is the one used; the
// tables are overwritten) and searches it for each wanted frequency (each
// above 0) with `preference` among the settings the constraints admit.
// Entries are read with `decimalSeparator`; a text that is not a number
// throws ConversionError. An entry text given twice is tried once.
OscillatorRanking RankOscillators(EngineState& scratch, std::span<const std::string> entries,
                                  std::span<const float> wantedMHz, FindPreference preference,
                                  const SettingConstraints& constraints, char decimalSeparator);

// Picks the entry of `fit` on `scratch` as the ranking picked it, the
// constraints narrowing its tables: FindNearestBus on `scratch` with the
// ranking's preference then finds what the ranking found for a wanted
// frequency, one at a time, in any order. False when no setting is left.
bool PickFit(EngineState& scratch, const OscillatorFit& fit, const SettingConstraints& constraints);

// What the ranking found for `fit` (with the same wanted frequencies,
// preference and constraints), one result per wanted frequency in their
// order: PickFit, then FindNearestBus for each.
std::vector<FindResult> SearchFit(EngineState& scratch, const OscillatorFit& fit, std::span<const float> wantedMHz,
                                  FindPreference preference, const SettingConstraints& constraints);

// a before b in the ranking.
bool RanksBefore(const OscillatorFit& a, const OscillatorFit& b);

}  // namespace lokra
