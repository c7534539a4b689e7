#pragma once
// The texts of the calculator's figures (list entries, fields, bus
// frequencies, errors, bytes) and the frequency a user types, on the exact
// arithmetic of engine/numeric/. Qt-free: the decimal separator is always
// passed in by the caller.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/numeric/decimal.h"
#include "engine/numeric/digits.h"
#include "engine/numeric/extended.h"
#include "engine/numeric/fixed.h"

namespace lokra {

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

// The texts of `mhz` (BusFrequencyText), in order, each followed by a line
// feed, appended to `out`: a bus list made a part at a time.
void AppendBusFrequencyLines(std::string& out, std::span<const float> mhz, char decimalSeparator);
// The room `count` such lines take, as the buffer is reserved for them: a
// list written in parts into a buffer of that capacity is not moved on the
// way.
std::size_t BusFrequencyLinesRoom(std::size_t count);

// "24.00000 MHz (exactly 24)": the bus text and the float behind it, '.' as
// separator, where a reader must see that the digits shown are rounded.
std::string BusFrequencyExactText(float mhz);

// "MHz (exactly 24.000001907348633)": the unit after a rounded figure and the
// float behind it, wherever a reader must see that the digits are rounded.
std::string MhzExactlyText(float mhz);

// "-4149.378": an error in ppm, three decimals, '.' as separator.
std::string PpmText(double ppm);

// ShortestText (the shortest decimal that reads back as the same float,
// "24.1" for the float nearest 24.1) with another decimal separator.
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
