// Exhaustive comparisons of the engine's arithmetic with the x87 hardware,
// for whoever changes that arithmetic (x86-64 only; not part of the tests):
//   float-division      every positive finite float / every whole 1..128
//   entry-texts A B     every entry text A..B in steps of 0.0001: the text,
//                       then every SYNR x REFDV x POSTDIV figure
// Prints "N of M differ" per figure; exits 1 if any differs.
#include <atomic>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "scripts/parallel.h"

// The reference figures rely on intermediate results rounded to 64 significant bits; a long double
// of another width would round differently.
static_assert(LDBL_MANT_DIG == 64, "needs the x87 long double");

namespace {

using X87 = long double;

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN matches a NaN of
// the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int FloatDivision() {
    Counts counts;
    // Read as integers, the patterns 1 to this one are the positive finite floats in rising order,
    // subnormals included.
    const std::uint64_t last = 0x7F7FFFFF;  // FLT_MAX; 0 and infinity are not asked
    Parallel(last, [&](std::uint64_t begin, std::uint64_t end) {
        std::uint64_t differ = 0;
        // The ranges start at 0, so shifting by one makes the chunk 0..65536 cover patterns
        // 1..65536, skips zero and still reaches the last.
        for (std::uint64_t bits = begin + 1; bits <= end; ++bits) {
            float x;
            const auto b32 = static_cast<std::uint32_t>(bits);
            std::memcpy(&x, &b32, sizeof x);
            // volatile makes each division read the value afresh. The quotient is rounded to 64
            // bits and then again to float, and the engine must match both roundings.
            const volatile X87 wide = x;
            for (unsigned n = 1; n <= 128; ++n)
                differ += !SameBits(lokra::DivideByWhole(x, n), static_cast<float>(wide / static_cast<X87>(n)));
        }
        counts.Add((end - begin) * 128, differ);
    });
    return Report("float / whole 1..128", counts);
}

int EntryTexts(long from, long to) {  // in units of 0.0001
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    Counts parse, vco, refclk, lock, bus;
    Parallel(static_cast<std::uint64_t>(to - from + 1), [&](std::uint64_t begin, std::uint64_t end) {
        std::uint64_t n[5] = {}, d[5] = {};
        for (std::uint64_t i = begin; i < end; ++i) {
            const long v = from + static_cast<long>(i);
            char text[32];
            std::snprintf(text, sizeof text, "%ld.%04ld", v / 10000, v % 10000);
            const lokra::Extended mine = lokra::ParseNumber(text, '.');
            const X87 want = strtold_l(text, nullptr, c);
            int e = 0;
            const auto sig = static_cast<std::uint64_t>(std::ldexp(std::frexp(want, &e), 64));
            ++n[0];
            d[0] += !(mine == lokra::Extended::FromParts(false, sig, e - 64));
            const float osc = static_cast<float>(mine);
            const volatile X87 twoOsc = 2.0L * static_cast<X87>(osc);
            for (unsigned refdv = 0; refdv <= 63; ++refdv) {
                const float ref = lokra::RefclkMHz(refdv, osc);
                ++n[2];
                d[2] += !SameBits(ref, static_cast<float>(static_cast<X87>(osc) / static_cast<X87>(refdv + 1)));
                ++n[3];
                d[3] += !SameBits(lokra::LockTimeUs(lokra::kCorvane, ref),
                                  static_cast<double>(256.0L / static_cast<X87>(ref) + 150.0L));
            }
            for (unsigned synr = 0; synr <= 127; ++synr)
                for (unsigned refdv = 0; refdv <= 63; ++refdv) {
                    const volatile X87 ratio = static_cast<X87>(synr + 1) / static_cast<X87>(refdv + 1);
                    const float f = lokra::VcoMHz(synr, refdv, osc);
                    ++n[1];
                    d[1] += !SameBits(f, static_cast<float>(ratio * twoOsc));
                    if (!(f >= 32.0f && f <= 120.0f)) continue;
                    const X87 x = f;
                    for (unsigned post = 0; post <= 31; ++post) {
                        n[4] += 2;
                        d[4] += !SameBits(lokra::BusMHz(lokra::kHalden, f, post),
                                          static_cast<float>(x / static_cast<X87>(2 * (post + 1))));
                        const float corvane = post == 0 ? static_cast<float>(x * 0.5L)
                                                        : static_cast<float>(x / static_cast<X87>(4 * post));
                        d[4] += !SameBits(lokra::BusMHz(lokra::kCorvane, f, post), corvane);
                    }
                }
        }
        Counts* all[5] = {&parse, &vco, &refclk, &lock, &bus};
        for (int k = 0; k < 5; ++k) all[k]->Add(n[k], d[k]);
    });
    int bad = Report("entry text", parse);
    bad |= Report("VCO", vco);
    bad |= Report("REFCLK", refclk);
    bad |= Report("lock time", lock);
    bad |= Report("bus", bus);
    return bad;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "float-division") return FloatDivision();
    if (mode == "entry-texts" && argc == 4) {
        // Rounds rather than truncates, because a product such as 14.3182 x 10000 may land just
        // below the whole number.
        const long from = std::lround(std::atof(argv[2]) * 10000), to = std::lround(std::atof(argv[3]) * 10000);
        return EntryTexts(from, to);
    }
    std::fprintf(stderr, "usage: %s float-division | entry-texts FROM TO\n", argv[0]);
    return 2;
}
