#include "engine/fdiv.h"

#include "engine/numeric/digits.h"
#include "engine/pll.h"
#include "engine/texts/numbers.h"

namespace lokra {

namespace {

bool InBand(double f, double above, double upTo) { return f > above && f <= upTo; }

std::string Shortest(double value, char sep) {
    std::string text = ShortestText(value);
    for (char& c : text)
        if (c == '.') c = sep;
    return text;
}

}  // namespace

FdivChoice ChooseFdiv(const FdivRule& rule, float oscMHz, float busMHz) {
    const float input = FdivInputMHz(rule, oscMHz, busMHz);
    const double f = input;
    FdivChoice r;
    for (std::size_t i = 0; i + 1 < rule.Bounds.size(); ++i) {
        if (InBand(f, rule.Bounds[i], rule.Bounds[i + 1])) {
            r.Fdiv = static_cast<std::uint8_t>(rule.First + i);
            break;
        }
    }
    for (const FdivBand& band : rule.WarningBands) {
        if (!InBand(f, band.Above, band.UpTo)) continue;
        r.Warning = true;
        r.FlashClockMHz = FlashClockMHz(rule, oscMHz, busMHz, r.Fdiv);
        break;
    }
    return r;
}

float FlashClockMHz(const FdivRule& rule, float oscMHz, float busMHz, unsigned fdiv) {
    // As through extended precision: see DivideByWhole.
    return DivideByWhole(FdivInputMHz(rule, oscMHz, busMHz), fdiv + 1u);
}

bool FlashClockAllowed(const FdivRule& rule, float flashClockMHz) {
    const double f = flashClockMHz;
    return f >= rule.FlashLow && f <= rule.FlashHigh;
}

std::string FlashClockWindowText(const FdivRule& rule, char sep) {
    return Shortest(rule.FlashLow, sep) + " to " + Shortest(rule.FlashHigh, sep) + " MHz";
}

std::string FlashClockRangeText(const FdivRule& rule) {
    return Shortest(rule.FlashLow, '.') + " - " + Shortest(rule.FlashHigh, '.');
}

std::string FlashWarningPrefix(const FdivRule& rule) {
    return rule.WarningBefore + FlashClockRangeText(rule) + rule.WarningAfter;
}

std::string FlashWarningText(const FdivRule& rule, float flashClockMHz, char sep) {
    return FlashWarningPrefix(rule) + FieldText(flashClockMHz, sep) + "MHz";
}

}  // namespace lokra
