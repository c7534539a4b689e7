// The engine's own extended arithmetic against the x87 hardware, where there
// is one: every figure of every list oscillator, and tables of the cases that
// are hard to round (ties, sticky bits, both ends of the exponent range).
// Elsewhere these tests skip; the exact expectations of the other tests hold
// on every platform.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/engine.h"
#include "engine/find.h"
#include "tests/support/list_figures.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define LOKRA_HAVE_X87 1
#include <locale.h>
#endif

namespace lokra {
namespace {

#if defined(LOKRA_HAVE_X87)

using X87 = long double;

Extended FromX87(X87 v) {
    if (std::isnan(v)) return Extended::NaN();
    if (std::isinf(v)) return Extended::Infinity(std::signbit(v));
    if (v == 0) return std::signbit(v) ? -Extended() : Extended();
    int e = 0;
    const X87 f = std::frexp(std::fabs(v), &e);  // [0.5, 1)
    const auto sig = static_cast<std::uint64_t>(std::ldexp(f, 64));
    return Extended::FromParts(std::signbit(v), sig, e - 64);
}

// Same value and, for zeros, the same sign; NaN matches NaN.
bool Same(const Extended& e, X87 v) {
    if (std::isnan(v)) return e.IsNaN();
    return !e.IsNaN() && e == FromX87(v) && e.SignBit() == std::signbit(v);
}
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Tally {
    const char* what;
    std::uint64_t checked = 0;
    std::uint64_t mismatches = 0;
    void Add(bool same) {
        ++checked;
        mismatches += same ? 0 : 1;
    }
    ~Tally() {
        std::printf("[ x87 check ] %s: %llu of %llu differ\n", what, static_cast<unsigned long long>(mismatches),
                    static_cast<unsigned long long>(checked));
    }
};

// Every list oscillator x every SYNR, REFDV and POSTDIV, each figure formed as
// the engine forms it and as the x87 does it.
TEST(X87Check, EveryListOscillatorSetting) {
    const std::vector<float> oscillators = test::ListOscillators();
    ASSERT_GT(oscillators.size(), 300u);  // 527 entries, 369 distinct floats
    Tally vco{"VCO"}, internal{"internal-reference VCO"}, refclk{"REFCLK"}, lock{"lock time"}, bus{"bus"};
    for (float osc : oscillators) {
        const volatile X87 twoOsc = 2.0L * static_cast<X87>(osc);
        for (unsigned refdv = 0; refdv <= 63; ++refdv) {
            const float ref = RefclkMHz(refdv, osc);
            refclk.Add(SameBits(ref, static_cast<float>(static_cast<X87>(osc) / static_cast<X87>(refdv + 1))));
            lock.Add(SameBits(LockTimeUs(kCorvane, ref), static_cast<double>(256.0L / static_cast<X87>(ref) + 150.0L)));
        }
        for (unsigned synr = 0; synr <= 127; ++synr) {
            internal.Add(
                SameBits(InternalReferenceVcoMHz(synr, osc), static_cast<float>(twoOsc * static_cast<X87>(synr + 1))));
            for (unsigned refdv = 0; refdv <= 63; ++refdv) {
                const volatile X87 ratio = static_cast<X87>(synr + 1) / static_cast<X87>(refdv + 1);
                const float v = VcoMHz(synr, refdv, osc);
                vco.Add(SameBits(v, static_cast<float>(ratio * twoOsc)));
                // The bus rules divide the stored VCO float; both families'
                // divisors, for the VCO values a window can admit.
                if (!(v >= 32.0f && v <= 120.0f)) continue;
                for (unsigned post = 0; post <= 31; ++post) {
                    const X87 x = v;
                    bus.Add(SameBits(BusMHz(kHalden, v, post), static_cast<float>(x / static_cast<X87>(2 * (post + 1)))));
                    const float corvane = post == 0 ? static_cast<float>(x * 0.5L)
                                                    : static_cast<float>(x / static_cast<X87>(4 * post));
                    bus.Add(SameBits(BusMHz(kCorvane, v, post), corvane));
                }
            }
        }
    }
    EXPECT_EQ(vco.mismatches, 0u);
    EXPECT_EQ(internal.mismatches, 0u);
    EXPECT_EQ(refclk.mismatches, 0u);
    EXPECT_EQ(lock.mismatches, 0u);
    EXPECT_EQ(bus.mismatches, 0u);
}

// The C library reads decimal text exactly on x86-64 glibc and mingw-w64
// (libstdc++'s from_chars for long double does not there: it goes through
// double); the entry texts of the lists and the texts at the range ends must
// read the same here.
X87 ReadWithCLibrary(const std::string& text) {
#if defined(__GLIBC__)
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(text.c_str(), nullptr, c);
#else
    // mingw-w64 has no strtold_l; a test program runs in the "C" locale.
    return std::strtold(text.c_str(), nullptr);
#endif
}

TEST(X87Check, ParsedTextsMatchTheCLibrary) {
    Tally parse{"ParseNumber"};
    std::vector<std::string> texts;
    for (McuFamily family : kFamilies) {
        FamilySelection sel;
        LoadFamilyProfile(sel, family);
        for (bool integerOnly : {true, false})
            for (const std::string& t : FillOscillatorList(sel, integerOnly, UserOscillatorList{}, '.')) texts.push_back(t);
    }
    // Midpoints between neighbouring extended values, written out exactly,
    // and one unit of the last digit either side: ties go to even, anything
    // off the tie goes to its side. (2s+1) * 2^-k = (2s+1) * 5^k / 10^k.
    __extension__ typedef unsigned __int128 U128;
    auto decimal = [](U128 v) {
        std::string s;
        do {
            s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
            v /= 10;
        } while (v != 0);
        return s;
    };
    std::mt19937_64 rng(11);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t sig = rng() | (std::uint64_t{1} << 63);
        const int k = static_cast<int>(rng() % 21);  // 5^20 * 2^65 still fits 128 bits
        U128 odd = (static_cast<U128>(sig) << 1) | 1;
        for (int j = 0; j < k; ++j) odd *= 5;
        for (int delta : {-1, 0, 1}) {
            std::string digits = decimal(odd + static_cast<U128>(delta));
            if (k > 0) {
                if (digits.size() <= static_cast<std::size_t>(k)) digits.insert(0, k + 1 - digits.size(), '0');
                digits.insert(digits.size() - static_cast<std::size_t>(k), ".");
            }
            texts.push_back(digits + "e" + std::to_string(static_cast<int>(rng() % 9) - 4 - 64));
            texts.push_back(digits);
        }
    }
    for (const char* end : {"1.18973149535723176502e+4932", "1.18973149535723176505e4932", "3.3621031431120935063e-4932",
                            "3.36210314311209350626e-4932", "3.3621031431120935062e-4932", "1e4932", "1e-4931", "0.1",
                            "1e-5", "9007199254740993", "18446744073709551615", "18446744073709551617",
                            "36893488147419103231", "2.5", "14.3182", "123456789012345678901234567890e-25"})
        texts.push_back(end);
    for (const std::string& t : texts) {
        const X87 want = ReadWithCLibrary(t);
        if (!std::isfinite(want)) {
            parse.Add(false);
            continue;
        }
        parse.Add(Same(ParseNumber(t, '.'), want));
        if (!Same(ParseNumber(t, '.'), want)) ADD_FAILURE() << t << ": " << ParseNumber(t, '.');
    }
    EXPECT_EQ(parse.mismatches, 0u);
}

// Operands chosen to make rounding hard: significands with their ones at the
// ends (products and quotients that tie or miss a tie by one sticky bit),
// exponents that put sums in every alignment, and values at both ends of the
// exponent range where gradual underflow and overflow set in.
std::vector<X87> HardOperands() {
    const std::uint64_t sigs[] = {0x8000000000000000, 0x8000000000000001, 0xFFFFFFFFFFFFFFFF, 0xC000000000000000,
                                  0xC000000000000001, 0x8000000080000000, 0xAAAAAAAAAAAAAAAB, 0x8000000000000003,
                                  0xFFFFFFFF00000001, 0xB504F333F9DE6484, 0xFFFFFFFFFFFFFFFE, 0x8000010000000000};
    const int exponents[] = {0,      1,      2,      63,     64,     65,    -1,    -64,  -65,   130,   -16382,
                             -16383, -16400, -16445, -16446, -16300, 16383, 16320, 8191, -8191, -8250, 8250};
    std::vector<X87> v;
    for (std::uint64_t s : sigs)
        for (int e : exponents) {
            const X87 x = std::ldexp(static_cast<X87>(s), e - 63);
            v.push_back(x);
            v.push_back(-x);
        }
    for (X87 x : {0.0L, -0.0L, 1.0L, 3.0L, 10.0L, 0.1L, LDBL_MIN, LDBL_MAX, LDBL_TRUE_MIN, -LDBL_TRUE_MIN,
                  static_cast<X87>(INFINITY), static_cast<X87>(-INFINITY)})
        v.push_back(x);
    return v;
}

TEST(X87Check, HardCasesOfEachOperation) {
    const std::vector<X87> ops = HardOperands();
    Tally mul{"hard products"}, div{"hard quotients"}, add{"hard sums"}, sub{"hard differences"};
    for (X87 a : ops)
        for (X87 b : ops) {
            const volatile X87 va = a, vb = b;
            const Extended ea = FromX87(a), eb = FromX87(b);
            mul.Add(Same(ea * eb, va * vb));
            div.Add(Same(ea / eb, va / vb));
            add.Add(Same(ea + eb, va + vb));
            sub.Add(Same(ea - eb, va - vb));
            if (!Same(ea * eb, va * vb)) ADD_FAILURE() << ea << " * " << eb << " = " << (ea * eb);
            if (!Same(ea / eb, va / vb)) ADD_FAILURE() << ea << " / " << eb << " = " << (ea / eb);
            if (!Same(ea + eb, va + vb)) ADD_FAILURE() << ea << " + " << eb << " = " << (ea + eb);
            if (!Same(ea - eb, va - vb)) ADD_FAILURE() << ea << " - " << eb << " = " << (ea - eb);
        }
    EXPECT_EQ(mul.mismatches + div.mismatches + add.mismatches + sub.mismatches, 0u);
}

// Random significands, exponents near each other (sums that cancel or
// carry), and results near both range ends; fixed seed.
TEST(X87Check, RandomOperandsOfEachOperation) {
    std::mt19937_64 rng(20261220);
    Tally all{"random operations"};
    const int centres[] = {0, 0, 0, -16382, -16420, 16383, 8191, -8191};
    for (int i = 0; i < 400'000; ++i) {
        auto pick = [&](int centre) {
            std::uint64_t s = rng() | (std::uint64_t{1} << 63);
            if (rng() % 4 == 0) s &= ~((std::uint64_t{1} << (rng() % 60)) - 1);  // trailing zeros: ties
            const int e = centre + static_cast<int>(rng() % 140) - 70;
            const X87 x = std::ldexp(static_cast<X87>(s), e - 63);
            return (rng() & 1) ? -x : x;
        };
        const int c = centres[rng() % 8];
        const X87 a = pick(c), b = pick(rng() % 2 ? c : -c);
        const volatile X87 va = a, vb = b;
        const Extended ea = FromX87(a), eb = FromX87(b);
        const Extended results[] = {ea * eb, ea / eb, ea + eb, ea - eb};
        const X87 expected[] = {va * vb, va / vb, va + vb, va - vb};
        for (int k = 0; k < 4; ++k) all.Add(Same(results[k], expected[k]));
    }
    EXPECT_EQ(all.mismatches, 0u);
}

// The nearest-frequency search's error figure, from pairs of floats: near
// each other (the usual request), far apart, and tiny.
TEST(X87Check, BusErrorFromFloats) {
    std::mt19937 rng(24);
    std::uniform_real_distribution<float> mhz(0.25f, 50.0f);
    Tally ppm{"bus error ppm"};
    for (int i = 0; i < 200'000; ++i) {
        const float q = mhz(rng);
        float a = i % 3 == 0 ? mhz(rng) : std::nextafter(q, 100.0f) + static_cast<float>(rng() % 1000) * 1e-6f;
        if (i % 7 == 0) a = std::ldexp(a, -static_cast<int>(rng() % 140));
        const volatile X87 xa = a, xq = q;
        ppm.Add(SameBits(BusErrorPpm(a, q), static_cast<double>((xa - xq) / xq * 1e6L)));
    }
    EXPECT_EQ(ppm.mismatches, 0u);
}

// To float and double: once from the 64-bit value, ties to even, with the
// subnormals and overflow of each format.
TEST(X87Check, ConversionsToFloatAndDouble) {
    std::mt19937_64 rng(7);
    Tally toFloat{"to float"}, toDouble{"to double"};
    std::vector<X87> values = HardOperands();
    for (int centre : {0, -126, -149, -150, 127, 128, -1022, -1074, -1075, 1023, 1024, 40})
        for (int i = 0; i < 20'000; ++i) {
            std::uint64_t s = rng() | (std::uint64_t{1} << 63);
            if (rng() % 3 == 0) s &= ~((std::uint64_t{1} << (rng() % 64)) - 1);
            if (rng() % 5 == 0) s |= (std::uint64_t{1} << (rng() % 64)) - 1;
            values.push_back(std::ldexp(static_cast<X87>(s), centre + static_cast<int>(rng() % 8) - 4 - 63));
        }
    for (X87 x : values) {
        const Extended e = FromX87(x);
        toFloat.Add(SameBits(static_cast<float>(e), static_cast<float>(x)) || std::isnan(x));
        toDouble.Add(SameBits(static_cast<double>(e), static_cast<double>(x)) || std::isnan(x));
        // From float and double back: exact.
        const float f = static_cast<float>(x);
        const double d = static_cast<double>(x);
        toFloat.Add(std::isnan(f) || Same(Extended(f), static_cast<X87>(f)));
        toDouble.Add(std::isnan(d) || Same(Extended(d), static_cast<X87>(d)));
    }
    EXPECT_EQ(toFloat.mismatches, 0u);
    EXPECT_EQ(toDouble.mismatches, 0u);
}

#else

TEST(X87Check, NeedsX87Hardware) { GTEST_SKIP() << "no x87 long double on this platform"; }

#endif

}  // namespace
}  // namespace lokra
