#include "engine/fdiv.h"

#include <array>

#include "engine/texts/numbers.h"
#include "engine/pll.h"
#include "engine/texts/messages.h"

namespace lokra {

namespace {

// Division of two exact doubles is correctly rounded, so k*105/100 is the
// double nearest k * 1.05, not k times the double 1.05.
constexpr std::array<double, 49> MakeCorvaneBounds() {
    std::array<double, 49> b{};
    b[0] = 0;  // unused
    b[1] = 16.0 / 10.0;
    b[2] = 21.0 / 10.0;
    b[3] = 32.0 / 10.0;
    for (int k = 4; k <= 48; ++k) b[k] = static_cast<double>(k * 105) / 100.0;
    return b;
}
constexpr auto kCorvaneBounds = MakeCorvaneBounds();  // FDIV k covers (b[k], b[k+1]]

bool InBand(double f, double above, double upTo) { return f > above && f <= upTo; }

}  // namespace

CorvaneFdivResult CorvaneFdiv(float oscMHz) {
    const double f = oscMHz;
    CorvaneFdivResult r;
    for (int k = 1; k <= 47; ++k) {
        if (InBand(f, kCorvaneBounds[k], kCorvaneBounds[k + 1])) {
            r.Fdiv = static_cast<std::uint8_t>(k);
            break;
        }
    }
    if (InBand(f, 2.1, 2.4) || InBand(f, 3.15, 3.2)) {
        r.Warning = true;
        r.FlashClockMHz = CorvaneFlashClockMHz(oscMHz, r.Fdiv);
    }
    return r;
}

float CorvaneFlashClockMHz(float oscMHz, unsigned fdiv) {
    return DivideByWhole(oscMHz, fdiv + 1u);  // as through extended precision: see DivideByWhole
}

bool FlashClockAllowed(float flashClockMHz) {
    const double f = flashClockMHz;
    return f >= 0.8 && f <= 1.05;
}

std::string FlashClockWindowText(char sep) { return std::string("0") + sep + "8 to 1" + sep + "05 MHz"; }

std::uint8_t HaldenFdiv(float busMHz) {
    const double f = busMHz;
    if (InBand(f, 1.0, 1.6)) return 0;
    for (int k = 1; k <= 31; ++k) {
        if (InBand(f, static_cast<double>(k * 10 + 6) / 10.0, static_cast<double>(k * 10 + 16) / 10.0))
            return static_cast<std::uint8_t>(k);
    }
    return 0;
}

std::string FlashWarningText(float flashClockMHz, char sep) {
    return std::string(kFlashWarningPrefix) + FieldText(flashClockMHz, sep) + "MHz";
}

}  // namespace lokra
