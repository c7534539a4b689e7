#pragma once
// Register settings of the PLL and the arithmetic that relates them. Every
// frequency is a float; each product or quotient is formed in extended
// precision first, in the order written here, so that the enumeration and the
// register display obtain the very same floats.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/family.h"
#include "engine/numeric/extended.h"

namespace lokra {

struct PllCandidate {
    std::uint8_t Synr;
    std::uint8_t Refdv;
    std::uint8_t Postdiv;
    float BusMHz;

    bool operator==(const PllCandidate&) const = default;
};

// Both window bounds belong to the window. A NaN lies in no window (it can
// only come from a caller that bypassed the entry texts).
inline bool Inside(float value, float low, float high) { return value >= low && value <= high; }

#if defined(LOKRA_X87_REFERENCE)
// The x87 reference build: the same expressions in the hardware's long
// double, kept to measure the own arithmetic against (bench/) and to run the
// whole suite on it. Never the shipped build.
using Wide = long double;
#else
using Wide = Extended;
#endif

// (SYNR+1)/(REFDV+1), rounded once, for SYNR 0..127 and REFDV 0..63: the
// first step of every VCO frequency, the same for every oscillator, so it is
// formed once, when the program is built.
inline constexpr unsigned kRatioSynrs = 128;
inline constexpr unsigned kRatioRefdvs = 64;
using VcoRatioTable = std::array<std::array<Wide, kRatioSynrs>, kRatioRefdvs>;  // [REFDV][SYNR]
extern const VcoRatioTable kVcoRatios;

inline Wide VcoRatio(unsigned synr, unsigned refdv) {
    if (synr < kRatioSynrs && refdv < kRatioRefdvs) return kVcoRatios[refdv][synr];
    return Wide(synr + 1) / Wide(refdv + 1);
}

// Twice the oscillator, exact: the second factor of every VCO frequency.
inline Wide TwiceOsc(float oscMHz) { return Wide(2) * Wide(oscMHz); }

// A quotient of VcoRatio times TwiceOsc, to float.
inline float VcoFromRatio(const Wide& ratio, const Wide& twoOsc) {
#if defined(LOKRA_X87_REFERENCE)
    return static_cast<float>(ratio * twoOsc);
#else
    return MultiplyToFloat(ratio, twoOsc);
#endif
}

// (SYNR+1)/(REFDV+1) first, then times twice the oscillator.
inline float VcoMHz(unsigned synr, unsigned refdv, float oscMHz) {
    return VcoFromRatio(VcoRatio(synr, refdv), TwiceOsc(oscMHz));
}

// The internal 1 MHz reference path multiplies without a divider. The
// product of a float (24 bits) with 2 * (SYNR + 1) (at most 9 bits) is exact
// in a double as it is in extended precision, so both round once, to float.
inline float InternalReferenceVcoMHz(unsigned synr, float oscMHz) {
    return static_cast<float>(2.0 * static_cast<double>(oscMHz) * static_cast<double>(synr + 1));
}

// A float divided by a whole number n from 1 to 128 is rounded the same
// whether it goes through extended precision first or straight to float.
// Let q = x / n and m a midpoint between two neighbouring floats. If q != m,
// then |q - m| = |x - n*m| / n, and x - n*m is a nonzero multiple of m's
// last bit (x's bits are no finer than m's, as q <= x), so q lies at least
// 2^-25 / n >= 2^-32 of m away from every midpoint, relative. Rounding to 64
// bits moves q by at most 2^-64 relative: never across or onto a midpoint. If
// q == m, m has 25 bits and is held exactly, and both tie to the same even
// float. So RefclkMHz, BusMHz and the flash clock divide floats directly
// (scripts/x87-check float-division runs every positive float against x87).
inline float DivideByWhole(float value, unsigned n) {
#if defined(LOKRA_X87_REFERENCE)
    return static_cast<float>(static_cast<long double>(value) / static_cast<long double>(n));
#else
    return value / static_cast<float>(n);
#endif
}

inline float RefclkMHz(unsigned refdv, float oscMHz) { return DivideByWhole(oscMHz, refdv + 1); }

// What the VCO frequency is divided by for the bus, by the family's rule
// (BusDivision).
constexpr unsigned BusDivisor(McuFamily family, unsigned postdiv) {
    const BusDivision& rule = family->Bus;
    if (postdiv == 0 && rule.AtZero != 0) return rule.AtZero;
    return rule.Step * (postdiv + rule.Offset);
}

// How the family divides the VCO for the bus at this POSTDIV, as the
// picture and the report say it: "÷ 2(POSTDIV+1)", "÷ 4·POSTDIV" or "÷ 2 at
// POSTDIV 0".
std::string PostdivRuleText(McuFamily family, unsigned postdiv);

// A halving is exact, so a POSTDIV that halves is the same division by 2.
inline float BusMHz(McuFamily family, float vcoMHz, unsigned postdiv) {
    return DivideByWhole(vcoMHz, BusDivisor(family, postdiv));
}

// The family's lock time, Numerator / REFCLK + Offset microseconds, from
// the stored float: two roundings to extended precision, then to double.
inline double LockTimeUs(McuFamily family, float refclkMHz) {
    const LockTimeRule& rule = family->LockTime;
    return static_cast<double>(Wide(rule.Numerator) / Wide(refclkMHz) + Wide(rule.Offset));
}

// Frequency-range bits merged into the shown SYNR and REFDV bytes, by the
// family's bands.
std::uint8_t VcoRangeBits(McuFamily family, float vcoMHz);
std::uint8_t RefclkRangeBits(McuFamily family, float refclkMHz);

// The band that holds the frequency, or nullptr (bits 0x00) outside them all.
const RangeBand* VcoRangeBand(McuFamily family, float vcoMHz);
const RangeBand* RefclkRangeBand(McuFamily family, float refclkMHz);
// The frequencies a band holds: "32 to 48 MHz", "above 48 up to 80 MHz",
// "above 12 MHz"; "in no band" for nullptr.
std::string RangeBandText(const RangeBand* band, char decimalSeparator);

}  // namespace lokra
