#pragma once
// The enumeration as its rules are written, on tables of its own: both
// cleared whole, the loops, the quicksort on bus frequency and its two
// tie-break passes, the first setting of each bus frequency chosen. Slow
// and plain: the tests hold EnumerateSettings to it, and the benchmarks
// time lokracalc-cli against a program built on it (bench/).

#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace lokra::plain {

struct Tables {
    std::vector<PllCandidate> Candidates = std::vector<PllCandidate>(kTableSlots);
    std::vector<PllCandidate> Choices = std::vector<PllCandidate>(kTableSlots);
    std::int32_t Count = 0;
    std::int32_t ChoiceCount = 0;
};

// Every setting the family's rules allow for `oscMHz`, appended from
// position 0 in loop order: by SYNR, then REFDV, and for one pair by falling
// POSTDIV. The slots they go to must be empty.
void Loops(Tables& tables, const FamilySelection& selection, float oscMHz, bool internalReferenceMode);

// The quicksort on bus frequency of positions left to right, both included
// (not stable: the passes settle the ties).
void SortCandidates(PllCandidate* table, std::int32_t left, std::int32_t right);

// The two tie-break passes over positions 0 to Count + 1, up to 1000 sweeps
// each; a pass ends at the first sweep that exchanges nothing, as every
// later one would change nothing either.
void TieBreakPasses(Tables& tables);

// The first setting of each bus frequency of positions 1 to Count, into
// Choices from 0 on.
void Choose(Tables& tables);

// All of it, the tables cleared first: what EnumerateSettings gives.
void Enumerate(Tables& tables, const FamilySelection& selection, float oscMHz, bool internalReferenceMode);

}  // namespace lokra::plain
