#pragma once
// Unsigned 128-bit whole numbers as two 64-bit halves: 64 x 64 -> 128-bit
// products, 128 / 64-bit quotients, shifts and comparisons. In plain 64-bit
// integers on every compiler, and with unsigned __int128 where there is one
// for the product and the quotient (the tests compare both routes; a build
// without __SIZEOF_INT128__ takes the plain one everywhere).

#include <cstdint>

namespace lokra::u128 {

struct Pair {  // hi * 2^64 + lo
    std::uint64_t hi;
    std::uint64_t lo;
};

constexpr bool operator==(const Pair& a, const Pair& b) { return a.hi == b.hi && a.lo == b.lo; }
constexpr bool Less(const Pair& a, const Pair& b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// a - b, where b <= a.
constexpr Pair Subtract(const Pair& a, const Pair& b) { return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo}; }

// value * 2^shift for shift 0 to 64 (nothing is shifted out).
constexpr Pair ShiftLeft(std::uint64_t value, int shift) {
    if (shift == 0) return {0, value};
    if (shift == 64) return {value, 0};
    return {value >> (64 - shift), value << shift};
}

constexpr Pair MultiplyPortable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu)};
}

// (hi * 2^64 + lo) / d for hi < d with d's top bit set, so that the quotient
// fits 64 bits: two 32-bit digits, each estimated from the divisor's top half
// and corrected at most twice (the normalised divisor sees to that).
constexpr std::uint64_t DividePortable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
    const std::uint64_t dHi = d >> 32, dLo = d & 0xFFFFFFFFu;
    auto digit = [&](std::uint64_t top, std::uint64_t next32, std::uint64_t& rest) {
        // (top * 2^32 + next32) / d with top < d.
        std::uint64_t q = top / dHi;
        std::uint64_t r = top % dHi;
        while (q > 0xFFFFFFFFu || q * dLo > ((r << 32) | next32)) {
            --q;
            r += dHi;
            if (r > 0xFFFFFFFFu) break;
        }
        rest = (top << 32) + next32 - q * d;  // exact modulo 2^64: it is below d
        return q;
    };
    std::uint64_t r1 = 0;
    const std::uint64_t q1 = digit(hi, lo >> 32, r1);
    const std::uint64_t q0 = digit(r1, lo & 0xFFFFFFFFu, remainder);
    return (q1 << 32) | q0;
}

constexpr Pair Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 U128;
    const U128 p = static_cast<U128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return MultiplyPortable(a, b);
#endif
}

// The same preconditions as DividePortable.
constexpr std::uint64_t Divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 U128;
    const U128 n = (static_cast<U128>(hi) << 64) | lo;
    remainder = static_cast<std::uint64_t>(n % d);
    return static_cast<std::uint64_t>(n / d);
#else
    return DividePortable(hi, lo, d, remainder);
#endif
}

// a * b, false where the product needs more than 128 bits.
constexpr bool MultiplyFits(const Pair& a, std::uint64_t b, Pair& product) {
    const Pair low = Multiply(a.lo, b);
    const Pair high = Multiply(a.hi, b);
    product = {low.hi + high.lo, low.lo};
    return high.hi == 0 && product.hi >= high.lo;
}

}  // namespace lokra::u128
