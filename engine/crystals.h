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
#include "engine/nearest_scan.h"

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
    // Best first, by RanksBefore.
    std::vector<OscillatorFit> Ranked;
    // Entries for which the constraints left no setting at all (without
    // constraints, entries that reach no bus frequency); not ranked.
    std::size_t WithoutSetting = 0;
    // One per wanted frequency, in their order: whether some ranked entry
    // reaches it (its search is not out of range, find.h's BusReach).
    std::vector<bool> Reached;
    // The lowest and the highest bus frequency any ranked entry reaches.
    BusRange Overall;
};

// One oscillator to try: the text its row shows, and its pick.
struct OscillatorCandidate {
    std::string Text;
    OscillatorPick Pick;
};

// Entries of the window's lists as candidates, each read back as the window
// reads a picked entry (ReadOscillatorEntry, with `decimalSeparator`; a text
// that is not a number throws ConversionError).
std::vector<OscillatorCandidate> EntryCandidates(McuFamily family, std::span<const std::string> entries,
                                                 char decimalSeparator);

// Searches every candidate in turn for each wanted frequency (each above 0)
// with `preference` among the settings the constraints admit, as a pick on
// `scratch` (its family is the one used) and FindNearestBus would: by
// ScanNearestBuses for up to kScanWantedMost of them, the tables untouched,
// else by that pick, which overwrites them. An oscillator frequency
// given twice (an entry both lists offer) is tried once, with the first
// one's text.
OscillatorRanking RankOscillators(EngineState& scratch, std::span<const OscillatorCandidate> candidates,
                                  std::span<const float> wantedMHz, FindPreference preference,
                                  const SettingConstraints& constraints);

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

// a before b in the ranking: the smaller WorstPpm, then the smaller SumPpm;
// of two that miss by the same, the one without a note of its pick (the
// 1 MHz reference, the family's range note) first, so
// that an entry a pick warns about is not first only because it is the
// lowest; then the lower oscillator frequency.
bool RanksBefore(const OscillatorFit& a, const OscillatorFit& b);

}  // namespace lokra
