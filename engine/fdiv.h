#pragma once
// The flash clock divider, by the family's rule (FdivRule): from the
// oscillator or from the bus frequency, by its table of bands. Band bounds
// are the doubles nearest their decimal values; the float input is widened
// exactly. A band is open below and closed above.

#include <cstdint>
#include <string>

#include "engine/family.h"

namespace lokra {

struct FdivChoice {
    std::uint8_t Fdiv = 0;
    bool Warning = false;        // the divider misses the flash clock window
    float FlashClockMHz = 0.0f;  // input / (FDIV + 1), set when Warning
};

// What the rule's divider is chosen from: the oscillator or the bus.
inline float FdivInputMHz(const FdivRule& rule, float oscMHz, float busMHz) {
    return rule.Input == FdivInput::Oscillator ? oscMHz : busMHz;
}

// The divider the rule's table gives for its input, and its warning.
FdivChoice ChooseFdiv(const FdivRule& rule, float oscMHz, float busMHz);

// The flash clock of a rule that divides its input: input / (FDIV + 1).
float FlashClockMHz(const FdivRule& rule, float oscMHz, float busMHz, unsigned fdiv);

// Within the rule's flash clock window, both ends included, against the
// doubles of its bounds.
bool FlashClockAllowed(const FdivRule& rule, float flashClockMHz);
// That window as the checks say it, "0.8 to 1.05 MHz", and as the exports
// and the help say it, "0.8 - 1.05" (always '.').
std::string FlashClockWindowText(const FdivRule& rule, char decimalSeparator);
std::string FlashClockRangeText(const FdivRule& rule);

// The rule's warning up to the flash clock: its words around its window.
std::string FlashWarningPrefix(const FdivRule& rule);
// The whole warning; `sep` is the decimal separator of the flash clock.
std::string FlashWarningText(const FdivRule& rule, float flashClockMHz, char sep);

}  // namespace lokra
