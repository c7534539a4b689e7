#pragma once
// Decimal digits to the nearest extended value, exactly, the same way on
// every platform (the C libraries' strtold and from_chars round differently,
// some twice).

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/extended.h"

namespace lokra {

// The value of the digits `whole` and `fraction` (as if written whole.fraction,
// either may be empty) times 10^exponent, rounded once to 64 significant
// bits. Beyond the largest extended value: nullopt. Below the smallest normal
// one (2^-16382) after that rounding: +0.
std::optional<Extended> DecimalToExtended(std::string_view whole, std::string_view fraction, std::int64_t exponent);

}  // namespace lokra
