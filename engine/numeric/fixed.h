#pragma once
// Fixed notation: a double rounded to a number of decimals and written with
// exactly that many, from its exact value, the same on every platform. The
// separator is always the caller's.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/numeric/float_format.h"
#include "engine/numeric/powers.h"
#include "engine/numeric/uint128.h"

namespace lokra {

// Nearest whole number, ties to even, as nearbyint in the default rounding
// mode but without a library call: for |q| < 2^52, adding and taking away
// 2^52 leaves exactly that (the compiler may not fold it; no fast-math).
// Any double; one already whole, or not finite, comes back as it is.
inline double RoundHalfEven(double q) {
    constexpr double kTwo52 = 4503599627370496.0;
    if (!(std::fabs(q) < kTwo52)) return q;
    const double big = std::copysign(kTwo52, q);
    return std::copysign((q + big) - big, q);
}

// Rounds to `decimals` places the way the list and field texts need it: plain
// double division by the double nearest 10^-d, ties-to-even to a whole number,
// and multiplication back. `decimals`: 0 to 9, else std::out_of_range.
double RoundToDecimals(double value, int decimals);

// Fixed notation with exactly `decimals` digits after the separator, the last
// one rounded half away from zero on the 18-significant-digit expansion.
// Any double ("NAN", "INF", "-INF" for what is not finite; no "-" where every
// digit shown is 0); `decimals`: 0 or more.
std::string FormatFixed(double value, int decimals, char decimalSeparator);

// For n ending in 5 and x = n * 10^-scale as rounded doubles: does FormatFixed
// round x up at the decimal before that 5? It does when the 18-digit expansion
// of x is at least T = n * 10^-scale, i.e. when x >= T - h with h half a unit
// of the 18th digit (a tie rounds to even, which is T). Decided exactly in
// 128-bit integers for normal, positive x within one unit of the `scale`th
// decimal of T, n below 2^50, and `scale` 0 to 9; nullopt elsewhere (then
// FormatFixed decides, more slowly). The fast list texts call it for every
// fifth-decimal tie: inline, for them.
inline std::optional<bool> HalfRoundsUp(double x, std::uint64_t n, int scale) {
    using Format = FloatFormat<double>;
    const Format::Parts v = Format::Decode(x);
    if (v.Biased == 0 || !v.IsFinite() || v.Negative) return std::nullopt;
    const std::uint64_t m = v.Significand();  // x = m * 2^e
    const int e = v.Exponent();
    int digits = 1;
    while (digits < 20 && n >= kPowersOfTen[static_cast<std::size_t>(digits)]) ++digits;
    const int p = 17 - (digits - 1 - scale);  // 10^p scales h to a half unit
    if (e >= 0 || -e > 64 || n >= (std::uint64_t{1} << 50) || p < 0 || p > 19 || scale < 0 || scale > 9) return std::nullopt;
    // d = (x - T) * 10^scale * 2^-e, exact and small: its sign and magnitude.
    const std::uint64_t ten = kPowersOfTen[static_cast<std::size_t>(scale)];
    const u128::Pair xs = u128::Multiply(m, ten);
    const u128::Pair ts = u128::ShiftLeft(n, -e);
    const u128::Pair limit = u128::ShiftLeft(ten, -e);
    const bool negative = u128::Less(xs, ts);
    const u128::Pair d = negative ? u128::Subtract(ts, xs) : u128::Subtract(xs, ts);
    if (u128::Less(limit, d)) return std::nullopt;  // not the near-tie this is for
    if (!negative) return true;
    // 2 * d * 10^p >= -limit, for negative d: 2 * |d| * 10^p <= limit.
    u128::Pair scaled{};
    if (!u128::MultiplyFits(d, kPowersOfTen[static_cast<std::size_t>(p)], scaled) || (scaled.hi >> 63) != 0) return false;
    return !u128::Less(limit, {(scaled.hi << 1) | (scaled.lo >> 63), scaled.lo << 1});
}

}  // namespace lokra
