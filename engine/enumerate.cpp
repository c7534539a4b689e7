#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/engine.h"
#include "engine/texts.h"

namespace lokra {

NoteList OscillatorPick::Notes() const {
    NoteList notes;
    if (OneMHzNote) notes.Add(kOneMHzNote);
    if (RangeNote) notes.Add(kOscRangeNote);
    return notes;
}

OscillatorPick ClassifyOscillator(McuFamily family, float oscMHz) {
    OscillatorPick pick;
    pick.OscMHz = oscMHz;
    // The 1 MHz check does not look at the family; only Halden can use it.
    pick.OneMHzNote = pick.InternalReferenceMode = oscMHz == 1.0f;
    pick.RangeNote = family == McuFamily::Corvane && (oscMHz < 4.0f || oscMHz > 16.0f);
    return pick;
}

OscillatorPick ReadOscillatorEntry(McuFamily family, std::string_view entryText, char decimalSeparator) {
    return ClassifyOscillator(family, static_cast<float>(ParseNumber(entryText, decimalSeparator)));
}

namespace {

constexpr unsigned kSynrMax = 127;

// The smallest SYNR (0..127) for which `holds` is true, or 128; `holds` must
// be false below and true from some SYNR on.
template <typename Pred>
unsigned FirstSynr(Pred holds) {
    unsigned lo = 0;
    unsigned hi = kSynrMax + 1;
    while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (holds(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// Appends settings behind the sentinel at position 0, in loop order: by SYNR,
// then REFDV, and for one pair by rising bus frequency.
std::int32_t Generate(EngineState& s, bool internalReferenceMode) {
    const FamilyProfile& p = s.Selection.Profile;
    const McuFamily family = s.Selection.Family;
    const float osc = s.SelectedOscMHz;
    PllCandidate* out = s.CandidateTable.data() + 1;
    std::int32_t count = 0;

    // The bus frequency grows as POSTDIV falls (each rounding is monotonic),
    // so past BusMax no smaller POSTDIV can come back into the window.
    auto tryPostdivs = [&](float vco, unsigned synr, unsigned refdv) {
        for (int post = p.PostdivMax; post >= 0; --post) {
            const float bus = BusMHz(family, vco, static_cast<unsigned>(post));
            if (bus > p.BusMax) break;
            if (!Inside(bus, p.BusMin, p.BusMax)) continue;
            out[count++] = PllCandidate{static_cast<std::uint8_t>(synr), static_cast<std::uint8_t>(refdv),
                                        static_cast<std::uint8_t>(post), bus};
        }
    };

    if (internalReferenceMode) {
        if (family != McuFamily::Halden) return 0;
        for (unsigned synr = 0; synr <= kSynrMax; ++synr) {
            const float vco = InternalReferenceVcoMHz(synr, osc);
            if (Inside(vco, p.VcoMin, p.VcoMax)) tryPostdivs(vco, synr, 0);
        }
        return count;
    }

    // For one REFDV the VCO frequency grows with SYNR, so the SYNR values
    // inside the VCO window form one interval [first, end); REFCLK does not
    // depend on SYNR at all. Deciding both per REFDV spares trying every pair.
    std::array<unsigned, 256> first{};
    std::array<unsigned, 256> end{};
    for (unsigned refdv = 0; refdv <= p.RefdvMax; ++refdv) {
        if (!Inside(RefclkMHz(refdv, osc), p.RefMin, p.RefMax)) continue;
        first[refdv] = FirstSynr([&](unsigned synr) { return VcoMHz(synr, refdv, osc) >= p.VcoMin; });
        end[refdv] = FirstSynr([&](unsigned synr) { return VcoMHz(synr, refdv, osc) > p.VcoMax; });
    }

    for (unsigned synr = 0; synr <= kSynrMax; ++synr) {
        for (unsigned refdv = 0; refdv <= p.RefdvMax; ++refdv) {
            if (synr < first[refdv] || synr >= end[refdv]) continue;
            tryPostdivs(VcoMHz(synr, refdv, osc), synr, refdv);
        }
    }
    return count;
}

// Stable LSD radix sort on the bus frequency's bits (positive floats order
// like their bit patterns). The input is generated in (SYNR, REFDV) order, so
// a stable sort by bus frequency alone yields the (bus, SYNR, REFDV) order
// that the reference quicksort plus its two tie-break passes produce.
// Every bus frequency lies in the profile's bus window, so only the offset
// from BusMin needs sorting: two passes over half of its bits each.
void SortByBus(PllCandidate* data, PllCandidate* scratch, std::int32_t n, float busMin, float busMax) {
    if (n < 2) return;
    const std::uint32_t base = std::bit_cast<std::uint32_t>(busMin);
    const std::uint32_t span = std::bit_cast<std::uint32_t>(busMax) - base;
    const int digitBits = std::max(1, (static_cast<int>(std::bit_width(span)) + 1) / 2);
    const std::uint32_t mask = (1u << digitBits) - 1;
    const std::size_t buckets = std::size_t{1} << digitBits;

    static thread_local std::vector<std::int32_t> low, high;  // sized once per digit width
    low.assign(buckets + 1, 0);
    high.assign(buckets + 1, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(data[i].BusMHz) - base;
        ++low[(key & mask) + 1];
        ++high[(key >> digitBits) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        low[b + 1] += low[b];
        high[b + 1] += high[b];
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(data[i].BusMHz) - base;
        scratch[low[key & mask]++] = data[i];
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(scratch[i].BusMHz) - base;
        data[high[key >> digitBits]++] = scratch[i];
    }
}

}  // namespace

std::int32_t EnumerateSettings(EngineState& s, bool internalReferenceMode) {
    // Only what the previous run wrote can be non-empty. An empty record is
    // all zero bytes (the table starts that way), so memset clears it.
    static_assert(std::is_trivially_copyable_v<PllCandidate>);
    std::memset(s.CandidateTable.data(), 0, sizeof(PllCandidate) * static_cast<std::size_t>(s.CandidateCount + 1));
    std::memset(s.BusChoiceTable.data(), 0, sizeof(PllCandidate) * static_cast<std::size_t>(s.BusChoiceDirty));

    const std::int32_t count = Generate(s, internalReferenceMode);
    s.CandidateCount = count;

    // BusChoiceTable is empty now and serves as the sort's scratch space.
    SortByBus(s.CandidateTable.data() + 1, s.BusChoiceTable.data(), count, s.Selection.Profile.BusMin,
              s.Selection.Profile.BusMax);

    std::int32_t choices = 0;
    const PllCandidate* c = s.CandidateTable.data();
    // Branch-free: every record is written at the next free slot, and the slot
    // is kept only when its bus frequency differs from the one before.
    PllCandidate* choice = s.BusChoiceTable.data();
    for (std::int32_t k = 0; k < count; ++k) {
        choice[choices] = c[k + 1];
        choices += c[k + 1].BusMHz != c[k].BusMHz;
    }
    // Behind the chosen ones, the scratch records of the sort go.
    if (count > choices)
        std::memset(s.BusChoiceTable.data() + choices, 0, sizeof(PllCandidate) * static_cast<std::size_t>(count - choices));
    s.BusChoiceCount = choices;
    s.BusChoiceDirty = choices;
    return choices;
}

std::int32_t RunOscillatorPick(EngineState& state, const OscillatorPick& pick) {
    state.SelectedOscMHz = pick.OscMHz;
    return EnumerateSettings(state, pick.InternalReferenceMode);
}

std::string BusEntryText(const EngineState& state, std::int32_t index, char decimalSeparator) {
    return BusFrequencyText(state.BusChoiceTable[static_cast<std::size_t>(index)].BusMHz, decimalSeparator);
}

}  // namespace lokra
