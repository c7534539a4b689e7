#pragma once
// Independent answers for the number helpers, worked out a different way:
// a POSIX regular expression for the grammar, the C library's strtold for
// values, and exact integer arithmetic (GMP) for rounding and expansion.

#include <optional>
#include <string>
#include <string_view>

namespace lokra::fuzz {

// Blanks, optional sign, digits with at most one separator (at least a digit
// or the separator), optional exponent with at least one digit, blanks.
bool MatchesNumberGrammar(std::string_view text, char decimalSeparator);

// What a text that matches the grammar stands for, rounded to the nearest
// extended value; nullopt when it lies beyond the extended range. `underflow`
// is set when the value is nonzero but below the smallest normal extended.
struct ExpectedNumber {
    std::optional<long double> Value;
    bool Underflow = false;
};
ExpectedNumber ConvertWithCLibrary(std::string_view text, char decimalSeparator);

// The exact decimal expansion of `value`, rounded to 18 significant digits
// (ties to even), then to `decimals` places half away from zero.
std::string ExactFixed(double value, int decimals, char decimalSeparator);

// value / (double nearest 10^-d), rounded to a double, to a whole number
// (ties to even) and multiplied back, each step rounded exactly once.
double ExactRoundToDecimals(double value, int decimals);

}  // namespace lokra::fuzz
