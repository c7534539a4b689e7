// The engine's own decimal digits: named cases that hold on every platform,
// and, on x86-64 with libstdc++ (whose to_chars is correct), the same
// results as std::to_chars for millions of values and every list figure.
// scripts/digits-check runs the exhaustive comparison (every float).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/numeric/digits.h"
#include "engine/numeric/fixed.h"
#include "tests/support/list_figures.h"

namespace lokra {
namespace {

// Tests ShortestText, ExactScaledText and RoundedDigits, first against tables of literal answers
// and then against a second implementation. In the second half, values that are generated or taken
// from lists go to a Comparison, which sets the engine's answer beside the one from Reference or
// ReferenceDigits and counts mismatches instead of stopping at one. Each run starts a fresh
// Comparison and ends by requiring that its differ count is zero. Bits builds a double from its
// raw pattern, for subnormals in the tables and for random input.
double Bits(std::uint64_t b) { return std::bit_cast<double>(b); }

TEST(ShortestText, NamedDoubles) {
    struct Row {
        const char* name;
        double value;
        const char* text;
    };
    // The shorter of the fixed and scientific forms wins, and a tie goes to fixed. 1e4 is five
    // characters either way ("10000", "1e+04"), so it stays fixed, while 1e5 needs six in fixed
    // and five as "1e+05". The same count keeps 1152921504606846976 whole: 19 characters against
    // 21 for 1.152921504606847e+18.
    const Row rows[] = {
        {"zero", 0.0, "0"},
        {"negative_zero", -0.0, "-0"},
        {"whole", 24.0, "24"},
        {"one_decimal", 24.1, "24.1"},
        {"negative", -1.5, "-1.5"},
        {"binary_fraction", 0.515625, "0.515625"},
        {"eighths", 1.375, "1.375"},
        {"tenth", 0.1, "0.1"},
        {"third", 1.0 / 3, "0.3333333333333333"},
        {"ten_thousand_fixed", 1e4, "10000"},
        {"hundred_thousand_scientific", 1e5, "1e+05"},
        {"three_digits_fixed_to_e7", 12300000.0, "12300000"},
        {"three_digits_scientific_from_e8", 123000000.0, "1.23e+08"},
        {"thousandth_fixed", 0.001, "0.001"},
        {"ten_thousandth_scientific", 1e-4, "1e-04"},
        {"two_digits_fixed_to_e-5", 0.00012, "0.00012"},
        {"two_digits_scientific_from_e-6", 0.000012, "1.2e-05"},
        {"one_e16", 1e16, "1e+16"},
        {"whole_past_2_53_every_digit", 1152921504606846976.0, "1152921504606846976"},
        {"whole_past_2_53_shortest_is_exact", 123456789012345678.0, "123456789012345680"},
        {"two_53", 9007199254740992.0, "9007199254740992"},
        {"one_e21", 1e21, "1e+21"},
        {"one_e23_nearest", 1e23, "1e+23"},
        {"max", DBL_MAX, "1.7976931348623157e+308"},
        {"min_normal", DBL_MIN, "2.2250738585072014e-308"},
        {"max_subnormal", Bits(0x000FFFFFFFFFFFFF), "2.225073858507201e-308"},
        {"min_subnormal", Bits(1), "5e-324"},
        {"three_min_subnormal", Bits(3), "1.5e-323"},
        // A power of two whose lower neighbour is nearer: 2^-44 is
        // 5.6843418860808014869...e-14, and 5.684341886080801e-14 (nearer)
        // lies outside its narrow lower half-interval.
        {"power_of_two_narrow_below", std::ldexp(1.0, -44), "5.684341886080802e-14"},
        {"infinity", INFINITY, "inf"},
        {"negative_infinity", -INFINITY, "-inf"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"negative_nan", -std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    // The comparison is on text, so the nan rows can match and -0 is told apart from 0, which
    // comparing the values could not do.
    for (const Row& r : rows) EXPECT_EQ(ShortestText(r.value), r.text) << r.name;
}

TEST(ShortestText, NamedFloats) {
    struct Row {
        const char* name;
        float value;
        const char* text;
        const char* asDouble;
    };
    const Row rows[] = {
        {"zero", 0.0f, "0", "0"},
        {"negative_zero", -0.0f, "-0", "-0"},
        {"tenth", 0.1f, "0.1", "0.10000000149011612"},
        {"oscillator", 14.31818f, "14.31818", "14.318180084228516"},
        {"bus", 24.545452f, "24.545452", "24.545452117919922"},
        {"whole", 40.0f, "40", "40"},
        {"two_24", 16777216.0f, "16777216", "16777216"},
        {"two_30_every_digit", 1073741824.0f, "1073741824", "1073741824"},
        {"one_e10", 1e10f, "1e+10", "1e+10"},
        {"max", FLT_MAX, "3.4028235e+38", "3.4028234663852886e+38"},
        {"min_normal", FLT_MIN, "1.1754944e-38", "1.1754943508222875e-38"},
        {"min_subnormal", std::bit_cast<float>(1u), "1e-45", "1.401298464324817e-45"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ShortestText(r.value), r.text) << r.name;
        // Widening keeps the value but asks for more digits, because a double's neighbours lie
        // much closer. 0.1f is "0.1" among floats, yet as a double it needs "0.10000000149011612"
        // to be told from the doubles beside it.
        EXPECT_EQ(ShortestText(static_cast<double>(r.value)), r.asDouble) << r.name;
    }
}

// Every digit of the exact value, as the Hz figures of the exports need
// them: whole numbers without a point, fractions without trailing zeros,
// the subnormals' long expansions, the largest float.
TEST(ExactScaledText, EveryDigitOfTheExactValue) {
    struct Row {
        float value;
        int power;
        const char* text;
    };
    // The expected text is the stored value times 10^power, not the literal as typed. The float
    // nearest 12.288 is 12.2880001068115234375, so power 6 moves the point six places and gives
    // 12288000.1068115234375. Negative zero loses its sign here, unlike in ShortestText.
    const Row rows[] = {
        {24.0f, 6, "24000000"},
        {12.288f, 6, "12288000.1068115234375"},
        {0.5f, 0, "0.5"},
        {0.0f, 6, "0"},
        {-0.0f, 6, "0"},
        {1.0f, 18, "1000000000000000000"},
        {std::numeric_limits<float>::max(), 0, "340282346638528859811704183484516925440"},
        {std::bit_cast<float>(1u), 6,
         "0.00000000000000000000000000000000000000140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125"},
    };
    for (const Row& r : rows) EXPECT_EQ(ExactScaledText(r.value, r.power), r.text) << r.value;
}

TEST(RoundedDigits, NamedCases) {
    struct Row {
        const char* name;
        double value;
        int count;
        const char* digits;
        int exponent;
    };
    // Digits holds exactly count digits without a point, and Exponent is the power of ten of the
    // first one: 24.0 to one digit is "2" with exponent 1. Ties on the exact binary value go to
    // the even digit, so 1.375 becomes 138 but 0.515625 to five digits stays 51562. When rounding
    // carries through every digit, as in 9.96 to 10, the count stays the same and the exponent
    // rises by one.
    const Row rows[] = {
        // 1 + 2^-18 and 1 + 3 * 2^-18 have 19 digits ending in 5: ties.
        {"tie_at_18_stays_even", 1.000003814697265625, 18, "100000381469726562", 0},
        {"tie_at_18_goes_to_even", 1.000011444091796875, 18, "100001144409179688", 0},
        {"tie_at_16", 1.0000152587890625, 16, "1000015258789062", 0},
        {"tie_at_17", 1.00000762939453125, 17, "10000076293945312", 0},
        {"above_tie_by_the_rest", 0.1, 18, "100000000000000006", -1},
        {"binary_fraction_tie", 0.515625, 5, "51562", -1},
        {"eighths_tie_up", 1.375, 3, "138", 0},
        {"carry_to_next_power", 9.96, 2, "10", 1},
        {"pads_with_zeros", 2.0, 18, "200000000000000000", 0},
        {"max", DBL_MAX, 18, "179769313486231571", 308},
        {"min_subnormal", Bits(1), 18, "494065645841246544", -324},
        {"one_digit", 24.0, 1, "2", 1},
    };
    for (const Row& r : rows) {
        const DecimalDigits d = RoundedDigits(r.value, r.count);
        EXPECT_EQ(d.Digits, r.digits) << r.name;
        EXPECT_EQ(d.Exponent, r.exponent) << r.name;
    }
}

#if defined(__x86_64__) && defined(__GLIBCXX__)

// T must stay the caller's type, since to_chars picks the shortest digits for that type. It writes
// no terminating null, so the returned pointer marks the end of the text. The longest result for a
// double is 24 characters, well within the buffer.
template <class T>
std::string Reference(T value) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// to_chars' d.ddde±x as digits and exponent.
DecimalDigits ReferenceDigits(double value, int count) {
    char buf[64];
    // The precision counts digits after the point and one digit stands before it, hence count - 1;
    // count must be at least 1.
    const char* const end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, count - 1).ptr;
    DecimalDigits d;
    const char* p = buf;
    // Runs until the 'e', so value must be finite: "inf" and "nan" have none. A minus sign would
    // be stored as a digit, which is why callers pass absolute values.
    for (; *p != 'e'; ++p)
        if (*p != '.') d.Digits.push_back(*p);
    // from_chars accepts a minus but not a plus, so a plus is skipped along with the 'e'. For 9.96
    // to two digits the text is "1.0e+01", giving "10" and exponent 1.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, d.Exponent);
    return d;
}

// Counts the values checked and shows the first few that differ.
struct Comparison {
    std::uint64_t checked = 0;
    std::uint64_t differ = 0;

    // A template, so that a float reaches the float versions of both functions. Converting to
    // double first would compare a different, longer text.
    template <class T>
    void Shortest(T value) {
        Same(ShortestText(value), Reference(value), value);
    }
    void Rounded(double value, int count) {
        const DecimalDigits ours = RoundedDigits(value, count);
        const DecimalDigits want = ReferenceDigits(value, count);
        ++checked;
        if (ours.Digits == want.Digits && ours.Exponent == want.Exponent) return;
        // The increment happens on every mismatch and only the message is limited, so the total
        // stays right. The limit of ten is shared with Same.
        if (++differ <= 10)
            ADD_FAILURE() << Reference(value) << " to " << count << " digits: ours " << ours.Digits << "e" << ours.Exponent
                          << ", to_chars " << want.Digits << "e" << want.Exponent;
    }
    // Both texts of a float, and the digits that the list texts round from
    // (ListEntryText keeps one decimal more than it shows: 5 for the
    // oscillators' four, 6 for the bus frequencies' five).
    void Figure(float value) {
        Shortest(value);
        Shortest(static_cast<double>(value));
        // Infinities and NaNs have texts to compare but no digits to round, so they stop here.
        if (!std::isfinite(value)) return;
        for (int decimals : {5, 6})
            if (const double r = std::fabs(RoundToDecimals(value, decimals)); r != 0) Rounded(r, 18);
    }

private:
    // A float arrives widened to double, so the message names it by its longer double text, such
    // as 0.10000000149011612 for 0.1f.
    void Same(const std::string& ours, const std::string& want, double value) {
        ++checked;
        if (ours == want) return;
        if (++differ <= 10) ADD_FAILURE() << Reference(value) << ": ours " << ours << ", to_chars " << want;
    }
};

TEST(DigitsAgainstToChars, RandomDoubleBits) {
    std::mt19937_64 rng(20261220);
    Comparison c;
    for (int i = 0; i < 150'000; ++i) {
        // Random patterns also produce subnormals, infinities and NaNs. Shortest takes them all,
        // and the check below keeps the non-finite ones from Rounded.
        const double d = Bits(rng());
        c.Shortest(d);
        if (std::isfinite(d) && d != 0) c.Rounded(std::fabs(d), 1 + i % 18);
    }
    EXPECT_EQ(c.differ, 0u) << "of " << c.checked;
}

TEST(DigitsAgainstToChars, RandomFloatBits) {
    std::mt19937 rng(20261220);
    Comparison c;
    for (int i = 0; i < 600'000; ++i) {
        // The generator's result type may be wider than 32 bits, and bit_cast needs equal sizes,
        // so the cast comes first.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        c.Shortest(f);
        c.Shortest(static_cast<double>(f));
    }
    EXPECT_EQ(c.differ, 0u) << "of " << c.checked;
}

// The range of the figures the calculator prints: frequencies, ppm, times.
TEST(DigitsAgainstToChars, RandomFigures) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> significand(1.0, 10.0);
    std::uniform_int_distribution<int> power(-9, 12);
    std::uniform_int_distribution<int> decimals(0, 7);
    std::uniform_int_distribution<std::int64_t> whole(0, 99'999'999);
    Comparison c;
    for (int i = 0; i < 200'000; ++i) {
        // Positive and finite by construction, roughly 1e-9 up to 1e13, so Rounded can take it
        // without a check or fabs.
        const double x = significand(rng) * std::pow(10.0, power(rng));
        c.Shortest(x);
        c.Rounded(x, 18);
        c.Rounded(x, 1 + i % 18);
        // Short decimals ("24.1", "14.3182"): the shortest text is short.
        const double shortDecimal = static_cast<double>(whole(rng)) / std::pow(10.0, decimals(rng));
        c.Shortest(shortDecimal);
        // Narrowing gives the float nearest to the short decimal. Zero can occur when whole draws
        // 0, and Figure then compares only its texts.
        c.Figure(static_cast<float>(shortDecimal));
    }
    EXPECT_EQ(c.differ, 0u) << "of " << c.checked;
}

// Every power of two and its neighbours (their intervals are lopsided), and
// values whose 17, 18 or 19 digits end in a 5: ties one digit shorter.
TEST(DigitsAgainstToChars, PowersOfTwoAndTies) {
    Comparison c;
    // From the smallest subnormal, 2^-1074, to the largest power of two a double holds, 2^1023.
    // The upper neighbour of the last is still finite.
    for (int k = -1074; k <= 1023; ++k) {
        const double p = std::ldexp(1.0, k);
        for (double d : {std::nextafter(p, 0.0), p, std::nextafter(p, INFINITY)}) {
            c.Shortest(d);
            for (int count = 1; count <= 18; ++count) c.Rounded(d, count);
        }
    }
    for (int k = -149; k <= 127; ++k) {
        const float p = std::ldexp(1.0f, k);
        // The f in 0.0f selects the float nextafter, which steps by a float's spacing rather than
        // a double's.
        for (float f : {std::nextafter(p, 0.0f), p, std::nextafter(p, INFINITY)}) c.Figure(f);
    }
    std::mt19937_64 rng(3);
    for (int q : {16, 17, 18}) {
        // odd j / 2^q in [1, 10) has q decimals, the last a 5.
        std::uniform_int_distribution<std::uint64_t> odd(std::uint64_t{1} << (q - 1), (std::uint64_t{10} << q) / 2 - 1);
        for (int i = 0; i < 20'000; ++i) {
            // The numerator is below 2^53 and the division is by a power of two, so x is exact and
            // the tie is real. With q = 16 and a draw of 32768, x is 65537 / 65536 =
            // 1.0000152587890625, whose 17 digits end in 5.
            const double x = std::ldexp(static_cast<double>(2 * odd(rng) + 1), -q);
            c.Rounded(x, q);
            // With q decimals and one digit before the point, q + 1 digits hold the whole value
            // and nothing is rounded. For q = 18 the count is held at 18, which is the tie again.
            c.Rounded(x, std::min(q + 1, 18));
            c.Shortest(x);
        }
    }
    EXPECT_EQ(c.differ, 0u) << "of " << c.checked;
}

void CheckEveryListFigure(McuFamily family, int part, int parts) {
    Comparison c;
    // The oscillators do not depend on family or part, so only part 0 checks them and a split list
    // does not repeat them.
    if (part == 0)
        for (float f : test::ListOscillators()) c.Figure(f);
    for (float f : test::ListBusFrequencies(family, part, parts)) c.Figure(f);
    EXPECT_EQ(c.differ, 0u) << "of " << c.checked;
}

// Corvane's lists hold about 1.2 million distinct bus frequencies.
TEST(DigitsAgainstToChars, EveryCorvaneListFigure1) { CheckEveryListFigure(kCorvane, 0, 3); }
TEST(DigitsAgainstToChars, EveryCorvaneListFigure2) { CheckEveryListFigure(kCorvane, 1, 3); }
TEST(DigitsAgainstToChars, EveryCorvaneListFigure3) { CheckEveryListFigure(kCorvane, 2, 3); }
TEST(DigitsAgainstToChars, EveryHaldenListFigure) { CheckEveryListFigure(kHalden, 0, 1); }

#endif

}  // namespace
}  // namespace lokra
