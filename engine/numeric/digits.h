#pragma once
// Binary values to decimal digits, exactly and the same way on every
// platform. Every figure the calculator prints goes through here rather than
// the C++ library's to_chars, which some platforms lack for floating point and
// others implement with their own rounding: the shortest texts, the digits
// FormatFixed rounds from, and the exports' exact Hz. (The list and field
// texts' fast path writes a whole number it has decided exactly, and the
// tests hold it to FormatFixed.)

#include <string>

namespace lokra {

struct DecimalDigits {
    std::string Digits;  // significant digits, the first nonzero
    int Exponent = 0;    // the power of ten of the first digit: d.ddd x 10^Exponent
};

// The first `count` significant digits of a double, rounded once from its
// exact binary value with ties to even: exactly the digits of
// std::to_chars(..., chars_format::scientific, count - 1) where that is
// correct. Always `count` digits, trailing zeros included; a carry out of the
// first digit raises Exponent ("9.995" to 3 digits is 1.00e1).
// Preconditions, not checked: `value` finite (its sign is ignored; a zero
// gives `count` zeros and Exponent 0) and `count` from 1 to 18.
DecimalDigits RoundedDigits(double value, int count);

// The shortest decimal text that reads back (rounding to nearest, ties to
// even) as the same value, byte for byte as std::to_chars(first, last,
// value) writes it: the nearest such decimal where several have that length,
// in fixed notation when that is no longer than scientific ("24.1", "1e+05",
// "10000", "1e-05", "0.00012", "-0"), a whole number in fixed notation with
// all its exact digits ("1152921504606846976" for 2^60), and "inf", "-inf",
// "nan", "-nan" for what is not finite.
// Any value.
std::string ShortestText(double value);
std::string ShortestText(float value);

// Every digit of the exact value of a float times 10^powerOfTen, in fixed
// notation with '.' before the fraction and no zero after its last nonzero
// digit: 24.0f and 6 give "24000000", 12.288f and 6 "12288000.1068115234375".
// Preconditions, not checked: `value` finite and not negative (-0 gives "0"),
// `powerOfTen` from 0 to 18.
std::string ExactScaledText(float value, int powerOfTen);

}  // namespace lokra
