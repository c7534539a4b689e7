#pragma once
// Number helpers shared by every text the calculator shows or reads back.
// Qt-free: the decimal separator is always passed in by the caller.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/extended.h"

namespace lokra {

// The one error a user can meet: a text that is not a number.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
};

// Blanks, optional sign, digits with at most one separator (a lone separator
// is 0), optional exponent, blanks. Anything else (empty text included) throws
// ConversionError; so does a value beyond the extended range.
Extended ParseNumber(std::string_view text, char decimalSeparator);

// A number that is no frequency to search for or compute with.
class FrequencyError : public std::runtime_error {
public:
    explicit FrequencyError(std::string_view text);  // "'<text>' is not a frequency (...)"
};

// A frequency the user asks for in MHz (a bus frequency to find, an
// oscillator to compute): ParseNumber's text (else ConversionError), rounded
// to the float it is compared as, which must be finite and above 0 (else
// FrequencyError: a negative, zero or overflowing request has no nearest
// setting worth showing). The command line's options and the Ctrl+F boxes
// take a frequency by this one rule.
float ParseFrequencyText(std::string_view text, char decimalSeparator);

// Rounds to `decimals` places the way the list and field texts need it: plain
// double division by the double nearest 10^-d, ties-to-even to a whole number,
// and multiplication back.
double RoundToDecimals(double value, int decimals);

// Fixed notation with exactly `decimals` digits after the separator, the last
// one rounded half away from zero on the 18-significant-digit expansion.
std::string FormatFixed(double value, int decimals, char decimalSeparator);

// RoundToDecimals(value, decimals) then FormatFixed with the same count: the
// output fields ("0.00").
std::string FieldText(double value, char decimalSeparator);

// RoundToDecimals to one decimal more than shown, then FormatFixed: the list
// entries ("0.0000" oscillators, "0.00000" bus frequencies). A fast path
// decides most texts from a whole number; the window's lists, the command
// line's tables and the sweeps over every entry rely on it.
std::string ListEntryText(double value, int shownDecimals, char decimalSeparator);
// The same text appended to `out`: for a list written into one buffer.
void AppendListEntryText(std::string& out, double value, int shownDecimals, char decimalSeparator);

// A bus frequency as the bus list shows it ("24.00000"), wherever it is shown.
std::string BusFrequencyText(float mhz, char decimalSeparator);

// "24.00000 MHz (exactly 24)": the bus text and the float behind it, '.' as
// separator, where a reader must see that the digits shown are rounded.
std::string BusFrequencyExactText(float mhz);

// "-4149.378": an error in ppm, three decimals, '.' as separator.
std::string PpmText(double ppm);

// The shortest decimal text that reads back as the same float ("24.1" for
// the float nearest 24.1): how a requested frequency is echoed.
std::string ShortestFloatText(float value);
// The same with another decimal separator.
std::string ShortestFloatText(float value, char decimalSeparator);

// "32 to 120 MHz": a window of frequencies, both bounds included, each in
// its shortest text.
std::string RangeText(float low, float high, char decimalSeparator);

// The exact value of a float, in the shortest text that reads back as the
// same double ("0.5161290168762207").
std::string ExactFloatText(float value);

// "0x" and two upper-case hex digits.
std::string HexByte(std::uint8_t value);

}  // namespace lokra
