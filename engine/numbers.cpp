#include "engine/numbers.h"

#include "engine/decimal.h"
#include "engine/digits.h"

#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace lokra {

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid floating point value") {}

FrequencyError::FrequencyError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a frequency (a finite number of MHz above 0)") {}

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

float ParseFrequencyText(std::string_view text, char decimalSeparator) {
    const float mhz = static_cast<float>(ParseNumber(text, decimalSeparator));
    if (!std::isfinite(mhz) || !(mhz > 0.0f)) throw FrequencyError(text);
    return mhz;
}

namespace {

// The doubles nearest 10^-d, written as literals so that no arithmetic can
// move them by an ulp.
constexpr std::array<double, 10> kNegativePowers = {1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};

// Nearest whole number, ties to even, as nearbyint in the default rounding
// mode but without a library call: for |q| < 2^52, adding and taking away
// 2^52 leaves exactly that (the compiler may not fold it; no fast-math).
double RoundHalfEven(double q) {
    constexpr double kTwo52 = 4503599627370496.0;
    if (!(std::fabs(q) < kTwo52)) return q;  // already whole, or not finite
    const double big = std::copysign(kTwo52, q);
    return std::copysign((q + big) - big, q);
}

std::string SpecialText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Writes the whole number `scaled` (value times 10^decimals) as fixed text.
std::string WriteScaled(std::string digits, bool negative, int decimals, char sep) {
    if (digits.size() < static_cast<std::size_t>(decimals) + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string out;
    out.reserve(digits.size() + 2);
    if (negative && digits.find_first_not_of('0') != std::string::npos) out.push_back('-');
    const std::size_t intLen = digits.size() - decimals;
    out.append(digits, 0, intLen);
    if (decimals > 0) {
        out.push_back(sep);
        out.append(digits, intLen, std::string::npos);
    }
    return out;
}

}  // namespace

double RoundToDecimals(double value, int decimals) {
    const double step = kNegativePowers.at(static_cast<std::size_t>(decimals));
    const double quotient = value / step;
    return RoundHalfEven(quotient) * step;
}

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    if (!std::isfinite(value)) return SpecialText(value);
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0) return WriteScaled("0", false, decimals, decimalSeparator);

    // 18 significant digits, correctly rounded: d.ddddddddddddddddd x 10^exp10.
    const DecimalDigits rounded = RoundedDigits(magnitude, 18);
    const std::string& sig = rounded.Digits;
    const int exp10 = rounded.Exponent;

    // Digit j of `sig` weighs 10^(exp10 - j); the last shown one is j = last.
    const long last = static_cast<long>(exp10) + decimals;
    std::string scaled;
    if (last >= 0) {
        const std::size_t keep = static_cast<std::size_t>(std::min<long>(last + 1, 18));
        scaled.assign(sig, 0, keep);
        if (last + 1 > 18) scaled.append(static_cast<std::size_t>(last + 1 - 18), '0');
    } else {
        scaled = "0";
    }
    const long roundDigit = last + 1;
    if (roundDigit >= 0 && roundDigit < 18 && sig[static_cast<std::size_t>(roundDigit)] >= '5') {
        std::size_t k = scaled.size();
        while (k > 0 && scaled[k - 1] == '9') scaled[--k] = '0';
        if (k == 0) scaled.insert(scaled.begin(), '1');
        else ++scaled[k - 1];
    }
    return WriteScaled(std::move(scaled), negative, decimals, decimalSeparator);
}

std::string FieldText(double value, char decimalSeparator) {
    return FormatFixed(RoundToDecimals(value, 2), 2, decimalSeparator);
}

namespace {

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// For n ending in 5 and x = n * 10^-scale as rounded doubles: does FormatFixed
// round x up at the decimal before that 5? It does when the 18-digit expansion
// of x is at least T = n * 10^-scale, i.e. when x >= T - h with h half a unit
// of the 18th digit (a tie rounds to even, which is T). Decided exactly in
// 128-bit integers; nullopt where the operands would not fit.
std::optional<bool> HalfRoundsUp(double x, std::uint64_t n, int scale) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased == 0 || biased == 0x7FF || (bits >> 63) != 0) return std::nullopt;                // only normal, positive x
    [[maybe_unused]] const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);  // x = m * 2^e
    const int e = biased - 1075;
    int digits = 1;
    while (digits < 20 && n >= kPowersOfTen[static_cast<std::size_t>(digits)]) ++digits;
    const int p = 17 - (digits - 1 - scale);  // 10^p scales h to a half unit
    if (e >= 0 || -e > 64 || n >= (std::uint64_t{1} << 50) || p < 0 || p > 19) return std::nullopt;
#if defined(__SIZEOF_INT128__)
    __extension__ typedef __int128 Int;
    const Int d = static_cast<Int>(m) * static_cast<Int>(kPowersOfTen[static_cast<std::size_t>(scale)]) -
                  (static_cast<Int>(n) << -e);  // (x - T) * 10^scale * 2^-e, exact and small
    const Int limit = static_cast<Int>(kPowersOfTen[static_cast<std::size_t>(scale)]) << -e;
    if (d > limit || d < -limit) return std::nullopt;  // not the near-tie this is for
    return 2 * d * static_cast<Int>(kPowersOfTen[static_cast<std::size_t>(p)]) >= -limit;
#else
    return std::nullopt;  // no 128-bit integers: FormatFixed decides, more slowly
#endif
}

// `shown` as fixed text with its last `decimals` digits behind the separator.
std::string WriteWhole(std::uint64_t shown, int decimals, char sep) {
    char buf[32];
    char* p = buf + sizeof buf;
    auto digit = [&p](auto& v) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    };
    // 32-bit division by 10 is cheaper; list values stay far below 2^32.
    if (shown <= 0xFFFFFFFFu) {
        auto v = static_cast<std::uint32_t>(shown);
        for (int i = 0; i < decimals; ++i) digit(v);
        if (decimals > 0) *--p = sep;
        do digit(v);
        while (v != 0);
    } else {
        for (int i = 0; i < decimals; ++i) digit(shown);
        if (decimals > 0) *--p = sep;
        do digit(shown);
        while (shown != 0);
    }
    return std::string(p, buf + sizeof buf);
}

}  // namespace

std::string ListEntryText(double value, int shownDecimals, char decimalSeparator) {
    const int scale = shownDecimals + 1;
    const double step = kNegativePowers.at(static_cast<std::size_t>(scale));
    const double whole = RoundHalfEven(value / step);
    const double rounded = whole * step;
    // `rounded` is whole * 10^-scale give or take an ulp, far less than a unit
    // of the extra decimal. So unless that decimal is a 5 (where the ulp
    // decides), rounding half away from zero only looks at it, and the text
    // follows from the whole number alone. Keep this fast path: the window
    // draws its long bus lists row by row, the command line writes every entry
    // of `settings`, and the sweeps (crystals, the benchmarks' walk through
    // every list entry) text each bus they meet; all of them rely on it.
    if (whole >= 0 && whole < 1e15) {
        const auto n = static_cast<std::uint64_t>(whole);
        const unsigned extra = static_cast<unsigned>(n % 10);
        std::optional<bool> up = extra > 5;
        if (extra == 5) up = HalfRoundsUp(rounded, n, scale);
        if (up) {
            return WriteWhole(n / 10 + (*up ? 1 : 0), shownDecimals, decimalSeparator);
        }
    }
    return FormatFixed(rounded, shownDecimals, decimalSeparator);
}

std::string BusFrequencyText(float mhz, char decimalSeparator) { return ListEntryText(mhz, 5, decimalSeparator); }

std::string BusFrequencyExactText(float mhz) {
    return BusFrequencyText(mhz, '.') + " MHz (exactly " + ExactFloatText(mhz) + ")";
}

std::string PpmText(double ppm) { return FormatFixed(ppm, 3, '.'); }

std::string ShortestFloatText(float value) { return ShortestText(value); }

std::string ExactFloatText(float value) { return ShortestText(static_cast<double>(value)); }

std::string HexByte(std::uint8_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string{'0', 'x', kHex[value >> 4], kHex[value & 0xF]};
}

}  // namespace lokra
