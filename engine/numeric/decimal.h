#pragma once
// Decimal digits to the nearest extended value, exactly, the same way on
// every platform (the C libraries' strtold and from_chars round differently,
// some twice).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/numeric/extended.h"

namespace lokra {

// The value of the digits `whole` and `fraction` (as if written whole.fraction,
// either may be empty) times 10^exponent, rounded once to 64 significant
// bits. Beyond the largest extended value: nullopt. Below the smallest normal
// one (2^-16382) after that rounding: +0.
// Precondition, not checked: `whole` and `fraction` hold '0' to '9' only.
// Any exponent (one far beyond the range gives nullopt or +0 at once).
std::optional<Extended> DecimalToExtended(std::string_view whole, std::string_view fraction, std::int64_t exponent);

// The one error a user can meet: a text that is not a number.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
};

// Blanks, optional sign, digits with at most one separator (a lone separator
// is 0), optional exponent, blanks. Anything else (empty text included) throws
// ConversionError; so does a value beyond the extended range. Any text.
Extended ParseNumber(std::string_view text, char decimalSeparator);

}  // namespace lokra
