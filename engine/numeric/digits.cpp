#include "engine/numeric/digits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/numeric/big_number.h"
#include "engine/numeric/float_format.h"
#include "engine/numeric/powers.h"
#include "engine/numeric/uint128.h"

namespace lokra {

namespace {

constexpr std::uint64_t kTen18 = kPowersOfTen[18];
constexpr std::uint64_t kTen19 = kPowersOfTen[19];

std::uint64_t PowerOfTen(int k) { return kPowersOfTen[static_cast<std::size_t>(k)]; }

// A positive value m * 2^e (m < 2^56), as its significand and exponent.
struct Binary {
    std::uint64_t M;
    int E;
};

// floor(log10(2^bits)), exactly: 78913 / 2^18 is log10(2) closely enough
// for |bits| <= 1650, and log10(2^bits) is never a whole number for bits != 0.
int FloorLog10OfPowerOfTwo(int bits) {
    const auto scaled = [](int b) { return static_cast<int>((static_cast<std::int64_t>(b) * 78913) >> 18); };
    return bits >= 0 ? scaled(bits) : -scaled(-bits) - 1;
}

// floor(v * 10^s), in whole numbers only, and whether that dropped
// something (then the exact value lies strictly between it and one more);
// nullopt where it is 2^64 or more. 10^s is 5^s * 2^s, so the power of two
// only moves the shift.
std::optional<std::uint64_t> ScaledDown(Binary v, int s, bool& inexact) {
    const int shift = v.E + s;
    // The values the calculator prints: m * 5^s in 128 bits, shifted right.
    if (s >= 0 && s <= 27 && shift < 0 && shift > -128) {
        const u128::Pair p = u128::Multiply(v.M, kPowersOfFive[static_cast<std::size_t>(s)]);
        const int t = -shift;
        auto low = [](std::uint64_t x, int bits) { return bits == 0 ? 0 : x & (~std::uint64_t{0} >> (64 - bits)); };
        if (t >= 64) {
            inexact = p.lo != 0 || low(p.hi, t - 64) != 0;
            return p.hi >> (t - 64);
        }
        if ((p.hi >> t) != 0) return std::nullopt;
        inexact = low(p.lo, t) != 0;
        return (p.hi << (64 - t)) | (p.lo >> t);
    }
    // Room for m * 5^s * 2^shift (5^s < 2^(7s/3)) before anything is shifted out.
    const int maxBits = 64 + (s > 0 ? 7 * s / 3 + 1 : 0) + (shift > 0 ? shift : 0);
    BigNumber n(v.M, static_cast<std::size_t>(maxBits / 32 + 2));
    inexact = false;
    if (s >= 0) n.MultiplyPowerOfFive(s);
    if (shift >= 0) n.ShiftLeft(shift);
    else inexact = n.ShiftRight(-shift);
    // floor(floor(x / a) / b) is floor(x / (a * b)).
    if (s < 0) inexact |= n.DividePowerOfFive(-s);
    if (n.BitLength() > 64) return std::nullopt;
    return n.Low64();
}

// The first 19 digits of a value, as a whole number in [10^18, 10^19) that
// is the value times 10^Scale rounded down, and whether digits follow that
// are not all zero. With 19 digits and that trace, rounding to 18 digits or
// fewer, and comparing with decimals of 18 digits or fewer, is exact.
struct Leading {
    std::uint64_t Digits = 0;
    int Scale = 0;
    bool Inexact = false;
};

Leading LeadingDigits(Binary v) {
    // With v in [2^bits, 2^(bits+1)), v * 10^Scale has 18 or 19 digits: a
    // second try at most.
    const int bits = static_cast<int>(std::bit_width(v.M)) - 1 + v.E;
    Leading r;
    r.Scale = 17 - FloorLog10OfPowerOfTwo(bits);
    for (;;) {
        const std::optional<std::uint64_t> q = ScaledDown(v, r.Scale, r.Inexact);
        if (q && *q >= kTen18 && *q < kTen19) {
            r.Digits = *q;
            return r;
        }
        r.Scale += q && *q < kTen18 ? 1 : -1;
    }
}

// Which of the `unit`-multiples around the value is nearer: true for the one
// above. A tie goes to the one whose quotient by `unit` is even.
bool NearerUp(const Leading& v, std::uint64_t unit) {
    const std::uint64_t rest = v.Digits % unit;
    const std::uint64_t half = unit / 2;  // unit is a power of ten >= 10
    if (rest != half) return rest > half;
    return v.Inexact || (v.Digits / unit) % 2 != 0;
}

// Writes n's digits to end on the left; returns where they begin.
char* WriteDigits(char* end, std::uint64_t n) {
    do {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return end;
}

// The whole number v (which must be one), every digit.
std::string WholeDigits(Binary v) {
    char buf[20];
    auto text = [&buf](std::uint64_t n) { return std::string(WriteDigits(buf + sizeof buf, n), buf + sizeof buf); };
    if (v.E < 0) return text(v.M >> -v.E);
    if (v.E < std::countl_zero(v.M)) return text(v.M << v.E);
    BigNumber n(v.M);
    n.ShiftLeft(v.E);
    return n.ToDecimal();
}

// The text of the shortest decimal n * 10^-scale of the value v, laid out
// as std::to_chars does: fixed notation where it has no more characters than
// scientific. With k digits, k > 1, and the last of them weighing 10^r, fixed
// has 2 - r characters for r < -k ("0.00012") and k + r for r >= 0,
// scientific k + 5 ("1.2e-04"); one digit has no point in scientific
// ("1e-04"). Ties go to fixed.
std::string Layout(bool negative, std::uint64_t n, int scale, Binary v) {
    int r = -scale;
    while (n % 10 == 0) {
        n /= 10;
        ++r;
    }
    char digits[20];
    char* const end = digits + sizeof digits;
    const char* const d = WriteDigits(end, n);
    const int k = static_cast<int>(end - d);
    const int x = r + k - 1;  // the power of ten of the first digit
    const bool fixed = k == 1 ? (r >= -3 && r <= 4) : (r >= -(k + 3) && r <= 5);
    // A whole number is written "as if by printf": every digit of the exact
    // value, which past 2^53 may differ from the shortest ones (2^60 is
    // 1152921504606846976, not ...847000).
    if (fixed && r >= 0) return (negative ? "-" : "") + WholeDigits(v);

    char text[32];
    char* p = text;
    if (negative) *p++ = '-';
    if (!fixed) {
        *p++ = d[0];
        if (k > 1) {
            *p++ = '.';
            p = std::copy(d + 1, static_cast<const char*>(end), p);
        }
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        char exponent[4];
        char* e = WriteDigits(exponent + sizeof exponent, static_cast<std::uint64_t>(x < 0 ? -x : x));
        if (exponent + sizeof exponent - e < 2) *--e = '0';
        p = std::copy(e, exponent + sizeof exponent, p);
    } else if (x >= 0) {
        p = std::copy(d, d + x + 1, p);
        *p++ = '.';
        p = std::copy(d + x + 1, static_cast<const char*>(end), p);
    } else {
        *p++ = '0';
        *p++ = '.';
        p = std::fill_n(p, -x - 1, '0');
        p = std::copy(d, static_cast<const char*>(end), p);
    }
    return std::string(text, p);
}

// One routine for float and double: the shortest decimal in the interval of
// values that read back as `value`, tried with 1, 2, ... digits. Of the
// decimals with k digits only the one just below the value and the one just
// above can be the nearest in that interval (it is convex), so those two are
// the candidates; 17 digits always find one for a double, 9 for a float.
template <class T>
std::string Shortest(T value) {
    const typename FloatFormat<T>::Parts parts = FloatFormat<T>::Decode(value);
    const bool negative = parts.Negative;
    if (!parts.IsFinite()) return std::string(negative ? "-" : "") + (parts.Fraction == 0 ? "inf" : "nan");
    if (parts.IsZero()) return negative ? "-0" : "0";

    const Binary v{parts.Significand(), parts.Exponent()};
    const Leading exact = LeadingDigits(v);
    // The midpoints to the neighbours, on the same scale; the one below is
    // nearer when m is a power of two with a smaller step below it. Reading a
    // midpoint gives the neighbour with the even significand, so the interval
    // is closed for even m and open for odd m.
    const Binary belowMid = parts.Fraction == 0 && parts.Biased > 1 ? Binary{4 * v.M - 1, v.E - 2}
                                                                    : Binary{2 * v.M - 1, v.E - 1};
    const Binary aboveMid{2 * v.M + 1, v.E - 1};
    bool belowInexact = false;
    bool aboveInexact = false;
    // Both lie within 2^-53 of the value, so they fit 64 bits as it does.
    const std::uint64_t below = *ScaledDown(belowMid, exact.Scale, belowInexact);
    const std::uint64_t above = *ScaledDown(aboveMid, exact.Scale, aboveInexact);
    const bool closed = v.M % 2 == 0;
    // c is exact on this scale; a midpoint lies in [floor, floor + 1).
    auto inside = [&](std::uint64_t c) {
        const bool aboveLow = c > below || (closed && c == below && !belowInexact);
        const bool belowHigh = c < above || (c == above && (closed || aboveInexact));
        return aboveLow && belowHigh;
    };

    // If k digits can be had, so can k + 1: search for the fewest.
    auto candidates = [&](int k) {
        const std::uint64_t unit = PowerOfTen(19 - k);
        const std::uint64_t down = exact.Digits / unit * unit;
        return std::pair{inside(down) ? down : 0, inside(down + unit) ? down + unit : 0};
    };
    int lo = 1;
    int hi = 17;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const auto [down, up] = candidates(mid);
        if (down != 0 || up != 0) hi = mid;
        else lo = mid + 1;
    }
    const auto [down, up] = candidates(lo);
    const bool takeUp = down != 0 && up != 0 ? NearerUp(exact, PowerOfTen(19 - lo)) : up != 0;
    return Layout(negative, takeUp ? up : down, exact.Scale, v);
}

}  // namespace

DecimalDigits RoundedDigits(double value, int count) {
    const FloatFormat<double>::Parts parts = FloatFormat<double>::Decode(value);
    const auto n = static_cast<std::size_t>(count);
    if (parts.IsZero()) return {std::string(n, '0'), 0};
    const Leading exact = LeadingDigits({parts.Significand(), parts.Exponent()});
    const std::uint64_t unit = PowerOfTen(19 - count);
    std::uint64_t q = exact.Digits / unit + (NearerUp(exact, unit) ? 1 : 0);
    int exponent = 18 - exact.Scale;
    if (q == PowerOfTen(count)) {  // all nines rounded up
        q /= 10;
        ++exponent;
    }
    return {std::to_string(q), exponent};
}

std::string ExactScaledText(float value, int powerOfTen) {
    const FloatFormat<float>::Parts parts = FloatFormat<float>::Decode(value);
    if (parts.IsZero()) return "0";
    // value * 10^k = m * 5^k * 2^(e + k); a negative power of two 2^-s is
    // 5^s / 10^s, that is s more digits of fraction.
    BigNumber n(parts.Significand());
    n.MultiplyPowerOfFive(powerOfTen);
    const int shift = parts.Exponent() + powerOfTen;
    std::size_t fraction = 0;
    if (shift >= 0) {
        n.ShiftLeft(shift);
    } else {
        n.MultiplyPowerOfFive(-shift);
        fraction = static_cast<std::size_t>(-shift);
    }
    std::string digits = n.ToDecimal();
    while (fraction > 0 && digits.back() == '0') {
        digits.pop_back();
        --fraction;
    }
    if (digits.size() < fraction + 1) digits.insert(0, fraction + 1 - digits.size(), '0');
    if (fraction > 0) digits.insert(digits.size() - fraction, 1, '.');
    return digits;
}

std::string ShortestText(double value) { return Shortest(value); }
std::string ShortestText(float value) { return Shortest(value); }

}  // namespace lokra
