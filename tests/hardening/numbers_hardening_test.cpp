// Number texts found by fuzzing and review that once read or wrote wrongly.
#include <gtest/gtest.h>

#include <string>

#include "engine/texts/numbers.h"

namespace lokra {
namespace {

// A long run of digits moves the decimal point by as many places as it is
// long, so clamping the exponent must leave room for the digits: one million
// zeros and then "e1000010" is still an ordinary number.
TEST(ParseNumberHardening, LongDigitRunsKeepTheirExponent) {
    const std::string zeros(1'000'005, '0');
    EXPECT_EQ(ParseNumber("0." + zeros + "1e1000010", '.'), Extended(10000));
    EXPECT_EQ(ParseNumber("1" + zeros + "e-1000010", '.'), Extended::FromParts(false, 0xA7C5AC471B478423, -80));
    EXPECT_EQ(ParseNumber("0," + zeros + "1E+1000006", ','), Extended(1));
    // Exponents far past the range still over- and underflow.
    EXPECT_THROW(ParseNumber("1" + zeros + "e99999999999999999999", '.'), ConversionError);
    EXPECT_EQ(ParseNumber("0." + zeros + "1e-99999999999999999999", '.'), Extended());
}

// The message quotes the text whole; what() stops at a NUL byte like any C
// string, but nothing before it is lost.
TEST(ParseNumberHardening, TextWithNulIsRejectedAndQuoted) {
    const std::string text("\x83\x04\0", 3);
    try {
        ParseNumber(text, '.');
        FAIL() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'\x83\x04");
    }
    EXPECT_THROW(ParseNumber(std::string("1\0", 2), '.'), ConversionError);
}

}  // namespace
}  // namespace lokra
