#pragma once
// Independent answers for the number helpers, worked out a different way:
// a POSIX regular expression for the grammar, and exact integer arithmetic
// (GMP) for reading values, rounding and expansion.

#include <cstdint>
#include <string>
#include <string_view>

namespace lokra::fuzz {

// Blanks, optional sign, digits with at most one separator (at least a digit
// or the separator), optional exponent with at least one digit, blanks.
bool MatchesNumberGrammar(std::string_view text, char decimalSeparator);

// What a text that matches the grammar stands for, rounded once to 64
// significant bits (ties to even) from its exact value in GMP integers: the
// significand and power of two, or Overflow beyond the extended range, or
// Zero (with Underflow when the value is not 0 but rounds below 2^-16382).
struct ExpectedNumber {
    bool Negative = false;
    bool Overflow = false;
    bool Zero = false;
    bool Underflow = false;
    std::uint64_t Significand = 0;  // value = Significand * 2^Exponent
    long Exponent = 0;
};
ExpectedNumber ConvertExactly(std::string_view text, char decimalSeparator);

// The exact decimal expansion of `value`, rounded to 18 significant digits
// (ties to even), then to `decimals` places half away from zero.
std::string ExactFixed(double value, int decimals, char decimalSeparator);

// value / (double nearest 10^-d), rounded to a double, to a whole number
// (ties to even) and multiplied back, each step rounded exactly once.
double ExactRoundToDecimals(double value, int decimals);

}  // namespace lokra::fuzz
