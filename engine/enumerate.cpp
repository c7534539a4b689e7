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
#include <vector>

#include "engine/constraints.h"
#include "engine/engine.h"
#include "engine/nearest_scan.h"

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

// The same, tried first at `guess` (any value; an estimate of the answer):
// two evaluations where it is right, the search where it is not.
template <typename Pred>
unsigned FirstSynr(Pred holds, double guess) {
    if (guess >= 0 && guess <= kSynrMax + 1) {
        const auto g = static_cast<unsigned>(guess);
        if ((g == 0 || !holds(g - 1)) && (g > kSynrMax || holds(g))) return g;
    }
    return FirstSynr(holds);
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
// both decides it without a branch per POSTDIV. (PostdivsInWindow says the
// same from a few divisions.)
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

// Hands every (SYNR, REFDV) pair of the pick within `r` whose VCO frequency
// lies in the window to `visit(synr, refdv, vco)`, in loop order: by SYNR,
// then REFDV, the order of the settings of one bus frequency in the table.
template <typename Visit>
void ForEachPair(const FamilyProfile& p, const Ranges& r, McuFamily family, float osc, bool internalReferenceMode,
                 Visit visit) {
    if (internalReferenceMode) {
        // Only a family with an internal reference has settings here.
        if (!family->InternalReference || r.RefdvFirst != 0) return;  // REFDV stays 0
        for (unsigned synr = r.SynrFirst; synr <= r.SynrLast; ++synr) {
            const float vco = InternalReferenceVcoMHz(synr, osc);
            if (Inside(vco, r.VcoLow, r.VcoHigh)) visit(synr, 0u, vco);
        }
        return;
    }

    // For one REFDV the VCO frequency grows with SYNR, so the SYNR values
    // inside the VCO window form one interval [first, end); REFCLK does not
    // depend on SYNR at all. Deciding both per REFDV spares trying every pair.
    const Wide twoOsc = TwiceOsc(osc);
    auto vcoOf = [&twoOsc](unsigned synr, unsigned refdv) { return VcoFromRatio(VcoRatio(synr, refdv), twoOsc); };
    std::array<unsigned, 256> first{};
    std::array<unsigned, 256> end{};
    // The REFDV values with any SYNR, in order, and the SYNR values any of
    // them has.
    std::array<unsigned, 256> refdvs{};
    unsigned refdvCount = 0, synrLow = r.SynrLast + 1, synrEnd = 0;
    // The VCO frequency is (SYNR+1)/(REFDV+1) * 2 * osc, so the bounds'
    // SYNR values are near these, which the searches try first.
    const double perRefdv = 1.0 / (2.0 * static_cast<double>(osc));
    for (unsigned refdv = r.RefdvFirst; refdv <= r.RefdvLast; ++refdv) {
        if (!Inside(RefclkMHz(refdv, osc), p.RefMin, p.RefMax)) continue;
        const double scale = static_cast<double>(refdv + 1) * perRefdv;
        const double low = std::ceil(static_cast<double>(r.VcoLow) * scale) - 1.0;
        const double high = std::floor(static_cast<double>(r.VcoHigh) * scale);
        first[refdv] = std::max(r.SynrFirst, FirstSynr([&](unsigned synr) { return vcoOf(synr, refdv) >= r.VcoLow; }, low));
        end[refdv] = std::min(r.SynrLast + 1, FirstSynr([&](unsigned synr) { return vcoOf(synr, refdv) > r.VcoHigh; }, high));
        if (first[refdv] >= end[refdv]) continue;
        refdvs[refdvCount++] = refdv;
        synrLow = std::min(synrLow, first[refdv]);
        synrEnd = std::max(synrEnd, end[refdv]);
    }
    for (unsigned synr = synrLow; synr < synrEnd; ++synr) {
        for (unsigned k = 0; k < refdvCount; ++k) {
            const unsigned refdv = refdvs[k];
            if (synr < first[refdv] || synr >= end[refdv]) continue;
            visit(synr, refdv, vcoOf(synr, refdv));
        }
    }
}

// Every setting of the pick within `r`, in loop order: by SYNR, then REFDV,
// and for one pair by rising bus frequency. Returns how many.
std::int32_t Generate(const Collector out, const FamilyProfile& p, const Ranges& r, const Divisors& divisors, float osc,
                      bool internalReferenceMode) {
    PllCandidate* at = out.Out;
    ForEachPair(p, r, divisors.Family, osc, internalReferenceMode, [&](unsigned synr, unsigned refdv, float vco) {
        at = TryPostdivs(out, at, p, r, divisors, vco, synr, refdv);
    });
    return static_cast<std::int32_t>(at - out.Out);
}

// The bus frequency of one POSTDIV, as BusFrequencies makes it.
inline float BusOf(const Divisors& d, float vco, unsigned post) {
#if defined(LOKRA_X87_REFERENCE)
    return BusMHz(d.Family, vco, post);
#else
    return post < kPosts ? vco / d.Of[post] : BusMHz(d.Family, vco, post);
#endif
}

// How many POSTDIV values from 0 give a bus frequency that `holds` (true up
// to some POSTDIV and false beyond, as the bus frequency falls), among
// 0..last: Count, decided by exact divisions at `guess` and beside it, with
// the bus frequencies of POSTDIV Count - 1 and Count where they exist.
struct Holding {
    unsigned Count;
    float Before, At;
};
template <typename Holds>
Holding CountHolding(const Divisors& d, float vco, unsigned last, unsigned guess, Holds holds) {
    unsigned n = std::min(guess, last + 1);
    // Both divisions at once: a good guess needs no more.
    const float before = n > 0 ? BusOf(d, vco, n - 1) : 0.0f;
    const float at = n <= last ? BusOf(d, vco, n) : 0.0f;
    if ((n == 0 || holds(before)) && (n > last || !holds(at))) return {n, before, at};
    while (n > 0 && !holds(BusOf(d, vco, n - 1))) --n;
    while (n <= last && holds(BusOf(d, vco, n))) ++n;
    return {n, n > 0 ? BusOf(d, vco, n - 1) : 0.0f, n <= last ? BusOf(d, vco, n) : 0.0f};
}

// A guess at how many POSTDIV values have a divisor of at most `x` (the VCO
// frequency over a bus frequency), by the family's rule Step * (POSTDIV +
// Offset): the count whose bus frequency reaches it, but for POSTDIV 0's
// own divisor and the rounding of the quotients, which CountHolding settles.
// With the divisors as doubles, for estimates that decide without dividing.
struct Guesser {
    double PerStep;  // 1 / Step
    double Offset;
    std::array<double, kPosts> Divisor;
    std::array<double, kPosts> Inverse;  // 1 / Divisor
    McuFamily Family;

    unsigned Guess(double x) const {
        const double count = std::min(x * PerStep - Offset + 1.0, 1024.0);
        return count > 0 ? static_cast<unsigned>(count) : 0;
    }
    // The bus frequency of a POSTDIV, near enough to compare with a margin.
    double Estimate(float vco, unsigned post) const {
        return post < kPosts ? static_cast<double>(vco) * Inverse[post]
                             : static_cast<double>(vco) / static_cast<double>(BusDivisor(Family, post));
    }
};
Guesser GuesserOf(McuFamily family) {
    Guesser g{1.0 / static_cast<double>(family->Bus.Step), static_cast<double>(family->Bus.Offset), {}, {}, family};
    for (unsigned post = 0; post < kPosts; ++post) {
        g.Divisor[post] = static_cast<double>(BusDivisor(family, post));
        g.Inverse[post] = 1.0 / g.Divisor[post];
    }
    return g;
}

// A float quotient lies within 2^-24 of the real one, relative, and the
// estimates far closer: a margin of 10^-6 on either side is certain.
constexpr double kUnder = 1.0 - 1e-6;
constexpr double kOver = 1.0 + 1e-6;

// CountHolding's count, for a threshold the VCO frequency over which is
// `x`: where no divisor lies within the margin of x, no quotient lies near
// the threshold and the divisors decide without a division; else
// CountHolding.
template <typename Holds>
unsigned CountQuickly(const Divisors& d, const Guesser& g, float vco, double x, unsigned last, Holds holds) {
    const unsigned n = std::min(g.Guess(x), last + 1);
    if (last < kPosts && (n == 0 || g.Divisor[n - 1] < x * kUnder) && (n > last || g.Divisor[n] > x * kOver)) return n;
    return CountHolding(d, vco, last, n, holds).Count;
}

// The POSTDIV values of one pair that the run admits, [First, End): those
// whose bus frequency lies in the window, within the run's POSTDIV range,
// as TryPostdivs decides them.
struct PostdivWindow {
    unsigned First, End;
};
inline PostdivWindow PostdivsInWindow(const FamilyProfile& p, const Ranges& r, const Divisors& d, const Guesser& g,
                                      float vco) {
    const float busMin = p.BusMin, busMax = p.BusMax;
    const unsigned reachMin = CountQuickly(d, g, vco, static_cast<double>(vco) / busMin, r.PostLast,
                                           [busMin](float bus) { return bus >= busMin; });
    const unsigned beyondMax = CountQuickly(d, g, vco, static_cast<double>(vco) / busMax, r.PostLast,
                                            [busMax](float bus) { return bus > busMax; });
    return {std::max(beyondMax, r.PostFirst), std::min(reachMin, r.PostLast + 1)};
}

// The nearest setting on one side of a wanted frequency among those seen so
// far: its bus frequency, how many settings reach that, and the one the
// preference takes of them (the first in table order for the window's).
struct Side {
    bool Any = false;
    PllCandidate Setting{};
    float VcoMHz = 0;  // Setting's, as the search's preference compares it
    std::int32_t Count = 0;

    // A setting of the pair at hand; `nearer` whether its bus frequency is
    // nearer than Setting's. The pairs come in table order, so of equal
    // bus frequencies the first one seen is the first in the table.
    void Offer(bool nearer, unsigned synr, unsigned refdv, unsigned post, float bus, float vco, FindPreference preference) {
        if (!Any || nearer) {
            *this = {true, Candidate(synr, refdv, post, bus), vco, 1};
        } else if (bus == Setting.BusMHz) {
            ++Count;
            if (PreferredVco(preference, vco, VcoMHz)) {
                Setting = Candidate(synr, refdv, post, bus);
                VcoMHz = vco;
            }
        }
    }
    static PllCandidate Candidate(unsigned synr, unsigned refdv, unsigned post, float bus) {
        return {static_cast<std::uint8_t>(synr), static_cast<std::uint8_t>(refdv), static_cast<std::uint8_t>(post), bus};
    }
};

struct Neighbours {
    Side Below;  // the highest bus frequency under the wanted one
    Side Above;  // the lowest at or over it
};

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

bool ScanNearestBuses(const FamilySelection& selection, const OscillatorPick& pick, const SettingConstraints& constraints,
                      std::span<const float> wanted, FindPreference preference, std::span<FindResult> found) {
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        found[w] = FindResult{};
        found[w].RequestedMHz = wanted[w];
    }
    const FamilyProfile& p = selection.Profile;
    const Ranges ranges = RangesOf(p, constraints);
    if (ranges.Empty) return false;
    const Divisors divisors = DivisorsOf(selection.Family);
    const Guesser guesser = GuesserOf(selection.Family);
    const float osc = pick.OscMHz;

    static thread_local std::vector<Neighbours> sides;
    static thread_local std::vector<double> inverse;  // 1 / each wanted frequency, for the guesses
    sides.assign(wanted.size(), Neighbours{});
    inverse.resize(wanted.size());
    for (std::size_t w = 0; w < wanted.size(); ++w) inverse[w] = 1.0 / static_cast<double>(wanted[w]);
    bool any = false;
    BusRange range;
    ForEachPair(p, ranges, selection.Family, osc, pick.InternalReferenceMode, [&](unsigned synr, unsigned refdv, float vco) {
        const PostdivWindow window = PostdivsInWindow(p, ranges, divisors, guesser, vco);
        if (window.First >= window.End) return;
        // Each bus frequency divided exactly only where the estimate cannot
        // tell it from the best so far.
        if (!any || guesser.Estimate(vco, window.First) > static_cast<double>(range.HighestMHz) * kUnder) {
            const float highest = BusOf(divisors, vco, window.First);
            range.HighestMHz = any ? std::max(range.HighestMHz, highest) : highest;
        }
        if (!any || guesser.Estimate(vco, window.End - 1) < static_cast<double>(range.LowestMHz) * kOver) {
            const float lowest = BusOf(divisors, vco, window.End - 1);
            range.LowestMHz = any ? std::min(range.LowestMHz, lowest) : lowest;
        }
        any = true;
        // The VCO frequency as the search's preference reads it.
        const float preferenceVco = preference == FindPreference::WindowChoice ? 0.0f : VcoMHz(synr, refdv, osc);
        for (std::size_t w = 0; w < wanted.size(); ++w) {
            const float request = wanted[w];
            // The bus frequency falls as POSTDIV grows: those at or over the
            // request are the POSTDIV values below `over`.
            const unsigned over = CountQuickly(divisors, guesser, vco, static_cast<double>(vco) * inverse[w],
                                               ranges.PostLast, [request](float bus) { return bus >= request; });
            Neighbours& n = sides[w];
            if (over > window.First) {
                const unsigned post = std::min(over, window.End) - 1;
                if (!n.Above.Any || guesser.Estimate(vco, post) < static_cast<double>(n.Above.Setting.BusMHz) * kOver) {
                    const float bus = BusOf(divisors, vco, post);
                    n.Above.Offer(bus < n.Above.Setting.BusMHz, synr, refdv, post, bus, preferenceVco, preference);
                }
            }
            if (over < window.End) {
                const unsigned post = std::max(over, window.First);
                if (!n.Below.Any || guesser.Estimate(vco, post) > static_cast<double>(n.Below.Setting.BusMHz) * kUnder) {
                    const float bus = BusOf(divisors, vco, post);
                    n.Below.Offer(bus > n.Below.Setting.BusMHz, synr, refdv, post, bus, preferenceVco, preference);
                }
            }
        }
    });
    if (!any) return false;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        const Neighbours& n = sides[w];
        const NearestNeighbour nearest = ChooseNeighbour(n.Below.Any ? &n.Below.Setting.BusMHz : nullptr,
                                                         n.Above.Any ? &n.Above.Setting.BusMHz : nullptr, wanted[w]);
        const Side& side = nearest.Above ? n.Above : n.Below;
        FindResult& r = found[w];
        r.Setting = side.Setting;
        r.SettingsAtBus = side.Count;
        r.Tie = nearest.Tie;
        r.TiedMHz = nearest.Tie ? n.Above.Setting.BusMHz : 0.0f;
        CompleteFound(r, range);
    }
    return true;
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
