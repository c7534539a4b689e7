// The enumeration: every setting of a pick, in the tables' order, decided
// per pair and per divider, and the one chosen per bus frequency.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "engine/constraints.h"
#include "engine/engine.h"

namespace lokra {

namespace {

constexpr unsigned kSynrMax = 127;

// What one run tries: the family's registers and windows, narrowed where
// constraints fix a divider or the VCO window. Deciding them here, per pair
// and per divider, spares making the settings that a filter would drop.
struct Ranges {
    unsigned SynrFirst = 0, SynrLast = kSynrMax;
    unsigned RefdvFirst = 0, RefdvLast = 0;
    unsigned PostFirst = 0, PostLast = 0;  // tried from PostLast down
    float VcoLow = 0, VcoHigh = 0;         // both inside
    bool Empty = false;
};

Ranges RangesOf(const FamilyProfile& p, const SettingConstraints& c) {
    Ranges r;
    r.RefdvLast = p.RefdvMax;
    r.PostLast = p.PostdivMax;
    auto fix = [&r](const std::optional<std::uint8_t>& value, unsigned& first, unsigned& last) {
        if (!value) return;
        if (*value < first || *value > last) r.Empty = true;
        first = last = *value;
    };
    fix(c.Synr, r.SynrFirst, r.SynrLast);
    fix(c.Refdv, r.RefdvFirst, r.RefdvLast);
    fix(c.Postdiv, r.PostFirst, r.PostLast);
    // A setting keeps to the family's window and to the narrowed one; a NaN
    // bound holds no VCO frequency at all.
    const float low = VcoLow(p, c), high = VcoHigh(p, c);
    if (std::isnan(low) || std::isnan(high)) r.Empty = true;
    r.VcoLow = std::max(p.VcoMin, low);
    r.VcoHigh = std::min(p.VcoMax, high);
    if (!(r.VcoLow <= r.VcoHigh)) r.Empty = true;
    return r;
}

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

// The ordering is a stable radix sort on the offset of a bus frequency's bits
// from BusMin's (positive floats order like their bits), in two digits: the
// low one, then the high one. Every bus frequency lies in the window, so the
// offset has as many bits as the window's span.
struct Digits {
    std::uint32_t Base = 0;
    int LowBits = 0;
    std::uint32_t LowMask = 0;
    std::size_t Buckets = 0;  // per digit
    std::uint32_t Key(float bus) const { return std::bit_cast<std::uint32_t>(bus) - Base; }
    std::uint32_t Low(std::uint32_t key) const { return key & LowMask; }
    std::uint32_t High(std::uint32_t key) const { return key >> LowBits; }
};

Digits DigitsOf(const FamilyProfile& p) {
    Digits d;
    d.Base = std::bit_cast<std::uint32_t>(p.BusMin);
    const std::uint32_t span = std::bit_cast<std::uint32_t>(p.BusMax) - d.Base;
    d.LowBits = std::max(1, (static_cast<int>(std::bit_width(span)) + 1) / 2);
    d.LowMask = (std::uint32_t{1} << d.LowBits) - 1;
    d.Buckets = std::size_t{1} << d.LowBits;
    return d;
}

// The most buckets a digit can have: half the bits of a float's.
constexpr std::size_t kMaxBuckets = std::size_t{1} << 16;

// A setting written at `at` in one store where the layout allows it (a
// record is 8 bytes: SYNR, REFDV, POSTDIV, a zero byte, the bus frequency),
// field by field elsewhere.
inline void Store(PllCandidate* at, unsigned synr, unsigned refdv, unsigned post, float bus) {
    if constexpr (std::endian::native == std::endian::little && sizeof(PllCandidate) == 8 &&
                  offsetof(PllCandidate, Refdv) == 1 && offsetof(PllCandidate, Postdiv) == 2 &&
                  offsetof(PllCandidate, BusMHz) == 4) {
        const std::uint64_t word = synr | refdv << 8 | post << 16 | std::uint64_t{std::bit_cast<std::uint32_t>(bus)} << 32;
        std::memcpy(static_cast<void*>(at), &word, sizeof word);
    } else {
        *at = PllCandidate{static_cast<std::uint8_t>(synr), static_cast<std::uint8_t>(refdv),
                           static_cast<std::uint8_t>(post), bus};
    }
}

// Where the settings go in loop order, with both digits counted as they
// come. Passed by value and advanced by the return value, so that the
// compiler keeps it in registers through the stores it makes.
struct Collector {
    PllCandidate* Out;
    std::int32_t* LowCount;
    std::int32_t* HighCount;
    Digits Keys;

    PllCandidate* Add(PllCandidate* at, unsigned synr, unsigned refdv, unsigned post, float bus) const {
        Store(at, synr, refdv, post, bus);
        const std::uint32_t key = Keys.Key(bus);
        ++LowCount[Keys.Low(key)];
        ++HighCount[Keys.High(key)];
        return at + 1;
    }
};

// The bus frequencies of one VCO frequency for POSTDIV 0..kPosts-1, all at
// once: a loop of a fixed count with no exit, so the compiler can make
// vector divisions of it (each lane rounds as a scalar division does).
constexpr unsigned kPosts = 32;

// The family's divisors of POSTDIV 0..kPosts-1 as floats, made once a run.
struct Divisors {
    McuFamily Family;
    std::array<float, kPosts> Of{};
};

Divisors DivisorsOf(McuFamily family) {
    Divisors d{family};
    for (unsigned post = 0; post < kPosts; ++post) d.Of[post] = static_cast<float>(BusDivisor(family, post));
    return d;
}

void BusFrequencies(const Divisors& d, float vco, std::array<float, 256>& bus) {
#if defined(LOKRA_X87_REFERENCE)
    for (unsigned post = 0; post < kPosts; ++post) bus[post] = BusMHz(d.Family, vco, post);
#else
    // DivideByWhole, spelt out for the vectoriser.
    for (unsigned post = 0; post < kPosts; ++post) bus[post] = vco / d.Of[post];
#endif
}

// The settings of one pair, by falling POSTDIV, that is by rising bus
// frequency. A larger divisor never gives a larger bus frequency (each
// rounding is monotonic), so the POSTDIV values inside the bus window are
// one interval: those that reach BusMin, less those beyond BusMax. Counting
// both decides it without a branch per POSTDIV.
PllCandidate* TryPostdivs(const Collector out, PllCandidate* at, const FamilyProfile& p, const Ranges& r,
                          const Divisors& divisors, float vco, unsigned synr, unsigned refdv) {
    std::array<float, 256> bus;
    BusFrequencies(divisors, vco, bus);
    const float busMin = p.BusMin, busMax = p.BusMax;
    unsigned reachMin = 0, beyondMax = 0;
    for (unsigned post = 0; post < kPosts; ++post) {
        reachMin += bus[post] >= busMin ? 1 : 0;
        beyondMax += bus[post] > busMax ? 1 : 0;
    }
    for (unsigned post = kPosts; post <= r.PostLast; ++post) {
        bus[post] = BusMHz(divisors.Family, vco, post);
        reachMin += bus[post] >= busMin ? 1 : 0;
        beyondMax += bus[post] > busMax ? 1 : 0;
    }
    const unsigned end = std::min(reachMin, r.PostLast + 1);
    const unsigned first = std::max(beyondMax, r.PostFirst);
    for (unsigned post = end; post-- > first;) at = out.Add(at, synr, refdv, post, bus[post]);
    return at;
}

// Every setting of the pick within `r`, in loop order: by SYNR, then REFDV,
// and for one pair by rising bus frequency. Returns how many.
std::int32_t Generate(const Collector out, const FamilyProfile& p, const Ranges& r, const Divisors& divisors, float osc,
                      bool internalReferenceMode) {
    PllCandidate* at = out.Out;
    if (internalReferenceMode) {
        // Only a family with an internal reference has settings here.
        if (!divisors.Family->InternalReference || r.RefdvFirst != 0) return 0;  // REFDV stays 0
        for (unsigned synr = r.SynrFirst; synr <= r.SynrLast; ++synr) {
            const float vco = InternalReferenceVcoMHz(synr, osc);
            if (Inside(vco, r.VcoLow, r.VcoHigh)) at = TryPostdivs(out, at, p, r, divisors, vco, synr, 0);
        }
        return static_cast<std::int32_t>(at - out.Out);
    }

    // For one REFDV the VCO frequency grows with SYNR, so the SYNR values
    // inside the VCO window form one interval [first, end); REFCLK does not
    // depend on SYNR at all. Deciding both per REFDV spares trying every pair.
    const Wide twoOsc = TwiceOsc(osc);
    auto vcoOf = [&twoOsc](unsigned synr, unsigned refdv) { return VcoFromRatio(VcoRatio(synr, refdv), twoOsc); };
    std::array<unsigned, 256> first{};
    std::array<unsigned, 256> end{};
    for (unsigned refdv = r.RefdvFirst; refdv <= r.RefdvLast; ++refdv) {
        if (!Inside(RefclkMHz(refdv, osc), p.RefMin, p.RefMax)) continue;
        first[refdv] = std::max(r.SynrFirst, FirstSynr([&](unsigned synr) { return vcoOf(synr, refdv) >= r.VcoLow; }));
        end[refdv] = std::min(r.SynrLast + 1, FirstSynr([&](unsigned synr) { return vcoOf(synr, refdv) > r.VcoHigh; }));
    }
    for (unsigned synr = r.SynrFirst; synr <= r.SynrLast; ++synr) {
        for (unsigned refdv = r.RefdvFirst; refdv <= r.RefdvLast; ++refdv) {
            if (synr < first[refdv] || synr >= end[refdv]) continue;
            at = TryPostdivs(out, at, p, r, divisors, vcoOf(synr, refdv), synr, refdv);
        }
    }
    return static_cast<std::int32_t>(at - out.Out);
}

// Both digits' counts to first positions, in one loop: the two sums do not
// wait for each other.
void Positions(std::int32_t* low, std::int32_t* high, std::size_t buckets) {
    std::int32_t atLow = 0, atHigh = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::int32_t lowSize = low[b], highSize = high[b];
        low[b] = atLow;
        high[b] = atHigh;
        atLow += lowSize;
        atHigh += highSize;
    }
}

}  // namespace

std::int32_t EnumerateSettings(EngineState& s, bool internalReferenceMode, const SettingConstraints& constraints) {
    const FamilyProfile& p = s.Selection.Profile;
    const Ranges ranges = RangesOf(p, constraints);
    const Digits keys = DigitsOf(p);
    // Both digits' counts, made at a thread's first pick and left
    // uninitialised beyond the buckets in use. As thread_local arrays they
    // would be 512 KiB of every thread's static block, which the loader
    // zeroes before main: a cost to every command, --version too.
    static thread_local const std::unique_ptr<std::int32_t[]> counts{new std::int32_t[2 * kMaxBuckets]};
    std::int32_t* const low = counts.get();
    std::int32_t* const high = low + kMaxBuckets;
    std::fill_n(low, keys.Buckets, 0);
    std::fill_n(high, keys.Buckets, 0);

    // The settings come into the table in loop order behind the sentinel at
    // position 0, go to the workspace by the low digit, and back by the high
    // one (two places, so that all stays in the processor's cache). The
    // input is in (SYNR, REFDV) order, so the stable sort by bus frequency
    // alone yields the (bus, SYNR, REFDV) order that the reference quicksort
    // plus its two tie-break passes produce.
    PllCandidate* const c = s.CandidateTable.data();
    PllCandidate* const loop = c + 1;
    PllCandidate* const byLow = s.Workspace.data();
    const Collector into{loop, low, high, keys};
    std::int32_t count = 0;
    if (!ranges.Empty)
        count = Generate(into, p, ranges, DivisorsOf(s.Selection.Family), s.SelectedOscMHz, internalReferenceMode);
    Positions(low, high, keys.Buckets);
    for (std::int32_t i = 0; i < count; ++i) byLow[low[keys.Low(keys.Key(loop[i].BusMHz))]++] = loop[i];
    for (std::int32_t i = 0; i < count; ++i) c[1 + high[keys.High(keys.Key(byLow[i].BusMHz))]++] = byLow[i];

    // Branch-free: every record goes to the next free slot, which is kept
    // only when its bus frequency differs from the one before.
    PllCandidate* const choice = s.BusChoiceTable.data();
    std::int32_t choices = 0;
    std::uint32_t previous = 0;  // the sentinel's
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::uint32_t bus = std::bit_cast<std::uint32_t>(c[k].BusMHz);  // equal floats, equal bits: all positive
        choice[choices] = c[k];
        choices += bus != previous;
        previous = bus;
    }
    choice[choices] = PllCandidate{};  // the last record may stand there, not chosen

    // Whatever the previous run left beyond this one's records must go. An
    // empty record is all zero bytes (the table starts that way).
    static_assert(std::is_trivially_copyable_v<PllCandidate>);
    if (s.CandidateCount > count)
        std::memset(s.CandidateTable.data() + count + 1, 0,
                    sizeof(PllCandidate) * static_cast<std::size_t>(s.CandidateCount - count));
    if (s.BusChoiceDirty > choices)
        std::memset(s.BusChoiceTable.data() + choices, 0,
                    sizeof(PllCandidate) * static_cast<std::size_t>(s.BusChoiceDirty - choices));
    s.CandidateCount = count;
    s.BusChoiceCount = choices;
    s.BusChoiceDirty = choices;
    return choices;
}

std::int32_t EnumerateSettings(EngineState& s, bool internalReferenceMode) {
    return EnumerateSettings(s, internalReferenceMode, SettingConstraints{});
}

std::int32_t RunOscillatorPick(EngineState& state, const OscillatorPick& pick, const SettingConstraints& constraints) {
    state.SelectedOscMHz = pick.OscMHz;
    return EnumerateSettings(state, pick.InternalReferenceMode, constraints);
}

std::int32_t RunOscillatorPick(EngineState& state, const OscillatorPick& pick) {
    return RunOscillatorPick(state, pick, SettingConstraints{});
}

}  // namespace lokra
