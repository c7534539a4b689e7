#include "tests/support/plain_enumeration.h"

#include <algorithm>
#include <utility>

namespace lokra::plain {

void Loops(Tables& r, const FamilySelection& sel, float osc, bool internalReference) {
    const FamilyProfile& p = sel.Profile;
    auto append = [&](unsigned s, unsigned d, unsigned post, float bus) {
        r.Candidates[static_cast<std::size_t>(r.Count++)] = PllCandidate{
            static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(post), bus};
    };
    if (internalReference && sel.Family->InternalReference) {
        for (unsigned s = 0; s <= 127; ++s)
            for (int post = p.PostdivMax; post >= 0; --post) {
                const float vco = InternalReferenceVcoMHz(s, osc);
                if (!Inside(vco, p.VcoMin, p.VcoMax)) break;
                const float bus = BusMHz(sel.Family, vco, static_cast<unsigned>(post));
                if (Inside(bus, p.BusMin, p.BusMax)) append(s, 0, static_cast<unsigned>(post), bus);
            }
    } else if (!internalReference) {
        for (unsigned s = 0; s <= 127; ++s)
            for (unsigned d = 0; d <= p.RefdvMax; ++d)
                for (int post = p.PostdivMax; post >= 0; --post) {
                    const float vco = VcoMHz(s, d, osc);
                    if (!Inside(vco, p.VcoMin, p.VcoMax)) break;
                    if (!Inside(RefclkMHz(d, osc), p.RefMin, p.RefMax)) break;
                    const float bus = BusMHz(sel.Family, vco, static_cast<unsigned>(post));
                    if (Inside(bus, p.BusMin, p.BusMax)) append(s, d, static_cast<unsigned>(post), bus);
                }
    }
}

void SortCandidates(PllCandidate* t, std::int32_t left, std::int32_t right) {
    const float pivot = t[(left + right) / 2].BusMHz;
    std::int32_t i = left, j = right;
    do {
        while (t[i].BusMHz < pivot) ++i;
        while (t[j].BusMHz > pivot) --j;
        if (i <= j) std::swap(t[i++], t[j--]);
    } while (i <= j);
    if (left < j) SortCandidates(t, left, j);
    if (i < right) SortCandidates(t, i, right);
}

void TieBreakPasses(Tables& r) {
    PllCandidate* t = r.Candidates.data();
    for (int sweep = 0, swapped = 1; sweep < 1000 && swapped; ++sweep) {
        swapped = 0;
        for (std::int32_t k = 0; k <= r.Count; ++k)
            if (t[k].BusMHz == t[k + 1].BusMHz && t[k + 1].Synr < t[k].Synr) std::swap(t[k], t[k + 1]), swapped = 1;
    }
    for (int sweep = 0, swapped = 1; sweep < 1000 && swapped; ++sweep) {
        swapped = 0;
        for (std::int32_t k = 0; k <= r.Count; ++k)
            if (t[k].BusMHz == t[k + 1].BusMHz && t[k + 1].Synr == t[k].Synr && t[k + 1].Refdv < t[k].Refdv)
                std::swap(t[k], t[k + 1]), swapped = 1;
    }
}

void Choose(Tables& r) {
    const PllCandidate* t = r.Candidates.data();
    r.ChoiceCount = 0;
    for (std::int32_t k = 0; k < r.Count; ++k)
        if (t[k + 1].BusMHz != t[k].BusMHz) r.Choices[static_cast<std::size_t>(r.ChoiceCount++)] = t[k + 1];
}

void Enumerate(Tables& r, const FamilySelection& sel, float osc, bool internalReference) {
    r.Candidates.assign(kTableSlots, PllCandidate{});
    r.Choices.assign(kTableSlots, PllCandidate{});
    r.Count = r.ChoiceCount = 0;
    Loops(r, sel, osc, internalReference);
    // Position 0 and the empty slot behind the settings take part, as the
    // rules have it: the empty record is the smallest and ends at 0.
    SortCandidates(r.Candidates.data(), 0, r.Count);
    TieBreakPasses(r);
    Choose(r);
}

}  // namespace lokra::plain
