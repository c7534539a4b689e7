#pragma once
// Register settings of the PLL and the arithmetic that relates them. Every
// frequency is a float; each product or quotient is formed in extended
// precision first, in the order written here, so that the enumeration and the
// register display obtain the very same floats.

#include <cstdint>

#include "engine/family.h"
#include "engine/numbers.h"

namespace lokra {

struct PllCandidate {
    std::uint8_t Synr;
    std::uint8_t Refdv;
    std::uint8_t Postdiv;
    float BusMHz;

    bool operator==(const PllCandidate&) const = default;
};

inline bool IsEmpty(const PllCandidate& c) {
    return c.Synr == 0 && c.Refdv == 0 && c.Postdiv == 0 && c.BusMHz == 0.0f;
}

// Both window bounds belong to the window. A NaN lies in no window (it can
// only come from a caller that bypassed the entry texts).
inline bool Inside(float value, float low, float high) { return value >= low && value <= high; }

// (SYNR+1)/(REFDV+1) first, then times twice the oscillator.
inline float VcoMHz(unsigned synr, unsigned refdv, float oscMHz) {
    const Extended ratio = static_cast<Extended>(synr + 1) / static_cast<Extended>(refdv + 1);
    return static_cast<float>(ratio * (2.0L * static_cast<Extended>(oscMHz)));
}

// The internal 1 MHz reference path multiplies without a divider; exact.
inline float InternalReferenceVcoMHz(unsigned synr, float oscMHz) {
    return static_cast<float>(2.0L * static_cast<Extended>(oscMHz) * static_cast<Extended>(synr + 1));
}

inline float RefclkMHz(unsigned refdv, float oscMHz) {
    return static_cast<float>(static_cast<Extended>(oscMHz) / static_cast<Extended>(refdv + 1));
}

// Corvane halves at POSTDIV 0 and divides by 4*POSTDIV above; Halden divides
// by 2*(POSTDIV+1).
inline float BusMHz(McuFamily family, float vcoMHz, unsigned postdiv) {
    if (family == McuFamily::Corvane) {
        if (postdiv == 0) return vcoMHz * 0.5f;
        return static_cast<float>(static_cast<Extended>(vcoMHz) / static_cast<Extended>(4 * postdiv));
    }
    return static_cast<float>(static_cast<Extended>(vcoMHz) / static_cast<Extended>(2 * (postdiv + 1)));
}

// 256 / REFCLK + 150 microseconds, from the stored float.
inline Extended LockTimeUs(float refclkMHz) { return 256.0L / static_cast<Extended>(refclkMHz) + 150.0L; }

// Frequency-range bits merged into the shown SYNR and REFDV bytes.
std::uint8_t VcoRangeBits(float vcoMHz);
std::uint8_t RefclkRangeBits(float refclkMHz);

}  // namespace lokra
