#include "engine/texts/numbers.h"

#include "engine/numeric/digits.h"
#include "engine/numeric/powers.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

namespace lokra {

FrequencyError::FrequencyError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a frequency (a finite number of MHz above 0)") {}

float ParseFrequencyText(std::string_view text, char decimalSeparator) {
    const float mhz = static_cast<float>(ParseNumber(text, decimalSeparator));
    if (!std::isfinite(mhz) || !(mhz > 0.0f)) throw FrequencyError(text);
    return mhz;
}

namespace {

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
    const double step = kNegativePowersOfTen[static_cast<std::size_t>(scale)];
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
    const double step = kNegativePowersOfTen[2];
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

namespace {

// The room of the longest line the fast path writes, and a typical one's
// ("12.34567\n").
constexpr std::size_t kLineRoom = 33;
constexpr std::size_t kTypicalLine = 9;

}  // namespace

std::size_t BusFrequencyLinesRoom(std::size_t count) { return count * kTypicalLine + kLineRoom; }

void AppendBusFrequencyLines(std::string& out, std::span<const float> mhz, char decimalSeparator) {
    if (mhz.empty()) return;
    // Written in place, each text with its line feed; the room of the
    // longest one the fast path writes is kept ahead, and a text left to the
    // general route is appended. The numbers of a batch are decided before
    // its texts are written, so that their divisions overlap.
    constexpr std::size_t kRoom = kLineRoom;
    constexpr std::size_t kTypical = kTypicalLine;
    constexpr std::size_t kBatch = 64;
    std::size_t used = out.size();
    out.resize(used + mhz.size() * kTypical + kRoom);
    char* at = out.data() + used;
    char* limit = out.data() + out.size() - kRoom;
    std::array<std::uint64_t, kBatch> units;
    std::array<double, kBatch> rounded;
    std::array<bool, kBatch> decided;
    for (std::size_t first = 0; first < mhz.size(); first += kBatch) {
        const std::size_t n = std::min(kBatch, mhz.size() - first);
        for (std::size_t k = 0; k < n; ++k) decided[k] = ShownUnits(mhz[first + k], 5, rounded[k], units[k]);
        for (std::size_t k = 0; k < n; ++k) {
            if (at > limit || !decided[k]) [[unlikely]] {
                used = static_cast<std::size_t>(at - out.data());
                out.resize(used);
                if (!decided[k]) out += FormatFixed(rounded[k], 5, decimalSeparator) + '\n';
                used = out.size();
                out.resize(used + (mhz.size() - first - k) * kTypical + kRoom);
                at = out.data() + used;
                limit = out.data() + out.size() - kRoom;
                if (!decided[k]) continue;
            }
            at = WriteUnits<5>(at, units[k], decimalSeparator);
            *at++ = '\n';
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

std::string BusFrequencyExactText(float mhz) { return BusFrequencyText(mhz, '.') + " " + MhzExactlyText(mhz); }

std::string MhzExactlyText(float mhz) { return "MHz (exactly " + ExactFloatText(mhz) + ")"; }

std::string PpmText(double ppm) { return FormatFixed(ppm, 3, '.'); }

std::string ShortestFloatText(float value, char sep) {
    std::string text = ShortestText(value);
    for (char& c : text)
        if (c == '.') c = sep;
    return text;
}

std::string RangeText(float low, float high, char sep) {
    return ShortestFloatText(low, sep) + " to " + ShortestFloatText(high, sep) + " MHz";
}

std::string ExactFloatText(float value) { return ShortestText(static_cast<double>(value)); }

std::string HexByte(std::uint8_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string{'0', 'x', kHex[value >> 4], kHex[value & 0xF]};
}

}  // namespace lokra
