#include "engine/numeric/decimal.h"

#include "engine/numeric/big_number.h"
#include "engine/numeric/powers.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace lokra {

namespace {

// A midpoint between two neighbouring extended values down at 2^-16383 has
// about 11,520 significant decimal digits (an odd 65-bit number times
// 5^16447, over 10^16447); any longer expansion of a value in range cannot be
// one. So the first kKeptDigits digits decide the rounding, and beyond them
// only whether something nonzero follows (the sticky trace).
constexpr std::size_t kKeptDigits = 12'000;

// n * 2^scale plus a sticky trace, to the nearest extended value.
std::optional<Extended> Nearest(const BigNumber& n, std::int64_t scale, bool sticky) {
    const std::int64_t length = n.BitLength();
    const std::int64_t top = length - 1 + scale;
    if (top > Extended::kMaxExponent) return std::nullopt;
    // Below the normal range the text reads as zero. The test is made after
    // rounding to 64 bits: just below 2^-16382 a value can round up to it.
    if (top < Extended::kMinExponent - 1) return Extended();
    const std::uint64_t hi = n.Bits64(length - 64);
    const std::uint64_t lo = n.Bits64(length - 128);
    sticky = sticky || n.AnyBitBelow(length - 128);
    if (top == Extended::kMinExponent - 1) {
        const bool roundsUp = hi == ~std::uint64_t{0} && (lo >> 63) != 0;
        return roundsUp ? Extended::FromParts(false, 1, Extended::kMinExponent) : Extended();
    }
    const Extended r = Extended::FromWide(false, static_cast<int>(top), hi, lo, sticky);
    if (!r.IsFinite()) return std::nullopt;
    return r;
}

}  // namespace

std::optional<Extended> DecimalToExtended(std::string_view whole, std::string_view fraction, std::int64_t exponent) {
    const std::size_t length = whole.size() + fraction.size();
    auto digit = [&](std::size_t i) { return i < whole.size() ? whole[i] : fraction[i - whole.size()]; };
    std::size_t first = 0;
    while (first < length && digit(first) == '0') ++first;
    if (first == length) return Extended();
    std::size_t last = length - 1;
    while (digit(last) == '0') --last;

    // value = digits[first..last] * 10^e, that is in [10^(m-1), 10^m).
    std::int64_t count = static_cast<std::int64_t>(last - first + 1);
    std::int64_t e = exponent - static_cast<std::int64_t>(fraction.size()) + static_cast<std::int64_t>(length - 1 - last);
    const std::int64_t m = count + e;
    if (m - 1 >= 4933) return std::nullopt;  // the largest value is about 1.19e4932
    if (m <= -4932) return Extended();       // 2^-16382 is about 3.36e-4932

    bool sticky = false;  // the last digit kept is nonzero: anything cut off is too
    if (count > static_cast<std::int64_t>(kKeptDigits)) {
        sticky = true;
        e += count - static_cast<std::int64_t>(kKeptDigits);
        count = static_cast<std::int64_t>(kKeptDigits);
    }
    std::string digits;
    digits.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = first; i < first + static_cast<std::size_t>(count); ++i) digits.push_back(digit(i));

    // Up to 19 digits times 5^e with |e| <= 27: both operands are exact
    // extended values, so one product or quotient rounds once, and the power
    // of two of 10^e only moves the exponent (far from both range ends).
    if (!sticky && count <= 19 && e >= -27 && e <= 27) {
        std::uint64_t d = 0;
        for (char c : digits) d = d * 10 + static_cast<std::uint64_t>(c - '0');
        const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(e < 0 ? -e : e)];
        const Extended r = e >= 0 ? Extended(d) * Extended(five) : Extended(d) / Extended(five);
        return Extended::FromParts(false, r.Significand(), r.Exponent() - 63 + static_cast<int>(e));
    }

    BigNumber n = BigNumber::FromDigits(digits);
    if (e >= 0) {
        n.Multiply(BigNumber::PowerOfFive(e));
        return Nearest(n, e, sticky);
    }
    // n / (5^k * 2^k): scale numerator or denominator so that the quotient
    // has 66 or 67 bits, found bit by bit; a remainder adds to the sticky trace.
    const std::int64_t k = -e;
    BigNumber p = BigNumber::PowerOfFive(k);
    const std::int64_t t = n.BitLength() - p.BitLength() - 66;
    if (t < 0) n.ShiftLeft(-t);
    else p.ShiftLeft(t);
    BigNumber q;
    p.ShiftLeft(66);
    for (int bit = 66; bit >= 0; --bit) {
        if (Compare(n, p) >= 0) {
            n.Subtract(p);
            q.SetBit(bit);
        }
        p.ShiftRightOne();
    }
    return Nearest(q, t - k, sticky || !n.IsZero());
}

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid floating point value") {}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Extended ParseNumber(std::string_view text, char decimalSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto fail = [&]() -> Extended { throw ConversionError(text); };

    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    const std::size_t intBegin = i;
    while (i < n && IsDigit(text[i])) ++i;
    const std::string_view intDigits = text.substr(intBegin, i - intBegin);

    bool hasSeparator = false;
    std::string_view fracDigits;
    if (i < n && text[i] == decimalSeparator) {
        hasSeparator = true;
        const std::size_t fracBegin = ++i;
        while (i < n && IsDigit(text[i])) ++i;
        fracDigits = text.substr(fracBegin, i - fracBegin);
    }
    if (intDigits.empty() && fracDigits.empty() && !hasSeparator) return fail();

    std::string_view expDigits;
    bool expNegative = false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        const std::size_t expBegin = i;
        while (i < n && IsDigit(text[i])) ++i;
        expDigits = text.substr(expBegin, i - expBegin);
        if (expDigits.empty()) return fail();
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return fail();

    // Past the limit the value over- or underflows whatever the exponent is:
    // the digits can move the point by at most their count, so the bound
    // leaves room for all of them beyond the extended range (~10^4932).
    const std::int64_t exponentLimit = 100'000 + static_cast<std::int64_t>(n);
    std::int64_t exponent = 0;
    for (char c : expDigits) {
        exponent = exponent * 10 + (c - '0');
        if (exponent > exponentLimit) exponent = exponentLimit;
    }
    if (expNegative) exponent = -exponent;

    const std::optional<Extended> value = DecimalToExtended(intDigits, fracDigits, exponent);
    if (!value) return fail();
    return negative ? -*value : *value;
}

}  // namespace lokra
