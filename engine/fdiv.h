#pragma once
// Flash clock divider: Corvane picks it from the oscillator, Halden from the
// bus clock. Band bounds are the doubles nearest their decimal values; the
// float input is widened exactly. A band is open below and closed above.

#include <cstdint>
#include <string>

namespace lokra {

struct CorvaneFdivResult {
    std::uint8_t Fdiv = 0;
    bool Warning = false;        // the divider misses 0.8 - 1.05 MHz
    float FlashClockMHz = 0.0f;  // oscillator / (FDIV + 1), set when Warning
};

CorvaneFdivResult CorvaneFdiv(float oscMHz);

// Corvane's flash clock with a given divider: oscillator / (FDIV + 1).
float CorvaneFlashClockMHz(float oscMHz, unsigned fdiv);

// 0.8 to 1.05 MHz, both included, against the doubles nearest those values.
bool FlashClockAllowed(float flashClockMHz);
// That window as a text: "0.8 to 1.05 MHz".
std::string FlashClockWindowText(char decimalSeparator);

std::uint8_t HaldenFdiv(float busMHz);

// The four-line warning; `sep` is the decimal separator of the flash clock.
std::string FlashWarningText(float flashClockMHz, char sep);

}  // namespace lokra
