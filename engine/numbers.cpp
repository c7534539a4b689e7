#include "engine/numbers.h"

#include "engine/decimal.h"
#include "engine/digits.h"
#include "engine/pll.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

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
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);  // x = m * 2^e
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

// The long lists make their texts in loops of their own: there the helpers
// below must be inlined, which compilers do not always judge worth it.
#if defined(__GNUC__)
#define LOKRA_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define LOKRA_ALWAYS_INLINE inline
#endif

// "00" to "99": two digits a division, for the long lists.
constexpr std::array<char, 200> kTwoDigits = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Exactly `count` digits of `v` (leading zeros kept) ending at `end`.
template <typename U>
LOKRA_ALWAYS_INLINE void LastDigitsBefore(char* end, U v, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, &kTwoDigits[static_cast<std::size_t>(v % 100) * 2], 2);
        v /= 100;
    }
    if (count == 1) *--end = static_cast<char>('0' + v % 10);
}

// All digits of `v`, at least one, at `out`; returns their end.
template <typename U>
LOKRA_ALWAYS_INLINE char* WriteDigits(char* out, U v) {
    if (v < 10) {
        *out = static_cast<char>('0' + v);
        return out + 1;
    }
    if (v < 100) {
        std::memcpy(out, &kTwoDigits[static_cast<std::size_t>(v) * 2], 2);
        return out + 2;
    }
    int count = 3;
    for (U rest = v / 1000; rest != 0; rest /= 10) ++count;
    LastDigitsBefore(out + count, v, count);
    return out + count;
}

// `units` of the last shown decimal as fixed text at `out`: the whole part,
// the separator and `decimals` digits (at most 21 + decimals chars).
// Returns the end.
template <int Decimals>
LOKRA_ALWAYS_INLINE char* WriteUnits(char* out, std::uint64_t units, char sep) {
    constexpr std::uint64_t kScale = kPowersOfTen[Decimals];
    // 32-bit arithmetic is cheaper; list values stay far below 2^32.
    if (units <= 0xFFFFFFFFu) [[likely]] {
        const auto u = static_cast<std::uint32_t>(units);
        out = WriteDigits(out, u / static_cast<std::uint32_t>(kScale));
        *out++ = sep;
        LastDigitsBefore(out + Decimals, u % static_cast<std::uint32_t>(kScale), Decimals);
        return out + Decimals;
    }
    out = WriteDigits(out, units / kScale);
    *out++ = sep;
    LastDigitsBefore(out + Decimals, units % kScale, Decimals);
    return out + Decimals;
}

char* WriteUnits(char* out, std::uint64_t units, int decimals, char sep) {
    switch (decimals) {
        case 4: return WriteUnits<4>(out, units, sep);
        case 5: return WriteUnits<5>(out, units, sep);
        default: break;
    }
    const std::uint64_t scale = kPowersOfTen[static_cast<std::size_t>(decimals)];
    out = WriteDigits(out, units / scale);
    if (decimals == 0) return out;
    *out++ = sep;
    LastDigitsBefore(out + decimals, units % scale, decimals);
    return out + decimals;
}

// How many units of the last shown decimal the text of
// RoundToDecimals(value, shown + 1) at `shown` decimals (at most 8) stands
// for, decided from the whole number that rounding gives; false where only
// FormatFixed can tell. `rounded` gets the rounded value either way.
//
// `rounded` is whole * 10^-scale give or take an ulp, far less than a unit
// of the extra decimal. So unless that decimal is a 5 (where the ulp
// decides), rounding half away from zero only looks at it, and the text
// follows from the whole number alone. Keep this fast path: the window
// draws its long bus lists row by row, the command line writes every entry
// of `settings`, and the sweeps (crystals, the benchmarks' walk through
// every list entry) text each bus they meet; all of them rely on it.
LOKRA_ALWAYS_INLINE bool ShownUnits(double value, int shownDecimals, double& rounded, std::uint64_t& units) {
    constexpr double kTwo52 = 4503599627370496.0;
    const int scale = shownDecimals + 1;
    const double step = kNegativePowers[static_cast<std::size_t>(scale)];
    const double quotient = value / step;
    if (!(quotient >= 0 && quotient < kTwo52)) [[unlikely]] {
        rounded = RoundHalfEven(quotient) * step;
        return false;
    }
    // RoundHalfEven for a quotient that is not negative (a -0 becomes +0,
    // which gives the same text).
    const double whole = (quotient + kTwo52) - kTwo52;
    rounded = whole * step;
    if (!(whole < 1e15)) [[unlikely]]
        return false;
    auto decide = [&](auto n) {
        const auto extra = static_cast<unsigned>(n % 10);
        if (extra == 5) [[unlikely]] {
            const std::optional<bool> up = HalfRoundsUp(rounded, n, scale);
            if (!up) return false;
            units = n / 10 + (*up ? 1 : 0);
            return true;
        }
        units = n / 10 + (extra > 5 ? 1 : 0);
        return true;
    };
    // Below 2^63, so the signed conversion, one instruction, is exact; the
    // list values are far below 2^32, where the arithmetic is cheaper.
    const auto n = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    if (n <= 0xFFFFFFFFu) [[likely]]
        return decide(static_cast<std::uint32_t>(n));
    return decide(n);
}

// The field texts the same way: RoundToDecimals(value, 2) is n * 10^-2 give
// or take a few ulps, far less than the unit of a third decimal for the
// values fields show (below 10^13); so its 18-digit expansion either has n's
// digits followed by zeros, or lies a hair below and ends in 9s there (and
// rounds up to them), or a hair above (and stays). The text is n's digits
// with two of them decimals. Every VCO, REFCLK and lock time of every
// setting of a command's rows goes through here.
LOKRA_ALWAYS_INLINE bool FieldUnits(double value, double& rounded, std::uint64_t& units) {
    const double step = kNegativePowers[2];
    const double whole = RoundHalfEven(value / step);
    rounded = whole * step;
    if (!(whole >= 0 && whole < 1e15)) [[unlikely]]
        return false;
    units = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    return true;
}

}  // namespace

std::string FieldText(double value, char decimalSeparator) {
    double rounded = 0;
    std::uint64_t units = 0;
    if (FieldUnits(value, rounded, units)) [[likely]] {
        char buf[32];
        return std::string(buf, WriteUnits<2>(buf, units, decimalSeparator));
    }
    return FormatFixed(rounded, 2, decimalSeparator);
}

void AppendListEntryText(std::string& out, double value, int shownDecimals, char decimalSeparator) {
    if (shownDecimals < 0 || shownDecimals > 8) throw std::out_of_range("ListEntryText: decimals");
    double rounded = 0;
    std::uint64_t units = 0;
    if (ShownUnits(value, shownDecimals, rounded, units)) {
        char buf[32];  // the longest fast-path text: 20 digits, the separator, 8 decimals
        const char* end = WriteUnits(buf, units, shownDecimals, decimalSeparator);
        out.append(buf, static_cast<std::size_t>(end - buf));
        return;
    }
    out += FormatFixed(rounded, shownDecimals, decimalSeparator);
}

std::string ListEntryText(double value, int shownDecimals, char decimalSeparator) {
    std::string text;
    AppendListEntryText(text, value, shownDecimals, decimalSeparator);
    return text;
}

std::string BusFrequencyText(float mhz, char decimalSeparator) { return ListEntryText(mhz, 5, decimalSeparator); }

void AppendBusEntryTexts(std::string& out, std::span<const PllCandidate> settings, char decimalSeparator) {
    if (settings.empty()) return;
    // Written in place, each text with its line feed; the room of the
    // longest one the fast path writes is kept ahead, and a text left to the
    // general route is appended. The numbers of a batch are decided before
    // its texts are written, so that their divisions overlap.
    constexpr std::size_t kRoom = 33;
    constexpr std::size_t kTypical = 9;  // "12.34567\n"
    constexpr std::size_t kBatch = 64;
    std::size_t used = out.size();
    out.resize(used + settings.size() * kTypical + kRoom);
    char* at = out.data() + used;
    char* limit = out.data() + out.size() - kRoom;
    std::array<std::uint64_t, kBatch> units;
    std::array<double, kBatch> rounded;
    std::array<bool, kBatch> decided;
    for (std::size_t first = 0; first < settings.size(); first += kBatch) {
        const std::size_t n = std::min(kBatch, settings.size() - first);
        for (std::size_t k = 0; k < n; ++k) decided[k] = ShownUnits(settings[first + k].BusMHz, 5, rounded[k], units[k]);
        for (std::size_t k = 0; k < n; ++k) {
            if (at > limit || !decided[k]) [[unlikely]] {
                used = static_cast<std::size_t>(at - out.data());
                out.resize(used);
                if (!decided[k]) out += FormatFixed(rounded[k], 5, decimalSeparator) + '\n';
                used = out.size();
                out.resize(used + (settings.size() - first - k) * kTypical + kRoom);
                at = out.data() + used;
                limit = out.data() + out.size() - kRoom;
                if (!decided[k]) continue;
            }
            at = WriteUnits<5>(at, units[k], decimalSeparator);
            *at++ = '\n';
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()) - 1);  // no line feed after the last
}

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
