// The extended arithmetic by exact expectations that hold on every platform
// (the values come from the x87 hardware; x87_check_test compares with it
// directly where there is one), and the wide-integer helpers under it.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/numeric/extended.h"
#include "engine/numeric/decimal.h"

namespace lokra {
namespace {

// The value is significand * 2^exponent, so the exponent belongs to the lowest bit of the
// significand, not to the leading one. 1.0 is P(0, 0x8000000000000000, -63) and 3.0 is P(0,
// 0xC000000000000000, -62). Normal values keep bit 63 set and run from exponent -16445 to 16320.
Extended P(int negative, std::uint64_t significand, int exponent) {
    return Extended::FromParts(negative != 0, significand, exponent);
}
// The sign of a zero comes from negating Extended().
Extended Z(int negative) { return negative ? -Extended() : Extended(); }
Extended Inf(int negative) { return Extended::Infinity(negative != 0); }

// Stricter than ==, which holds for +0 and -0: the sign must match too. A NaN equals nothing,
// itself included, so two NaNs count as identical whatever their sign or bits.
bool Identical(const Extended& a, const Extended& b) {
    return a.IsNaN() ? b.IsNaN() : (!b.IsNaN() && a == b && a.SignBit() == b.SignBit());
}

struct OperationCase {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    // One of * / + -; the test takes any other character as a subtraction.
    char op;
    Extended a, b, expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OperationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class HardOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(HardOperation, RoundsOnceToNearestEven) {
    const OperationCase& c = GetParam();
    const Extended r = c.op == '*' ? c.a * c.b : c.op == '/' ? c.a / c.b : c.op == '+' ? c.a + c.b : c.a - c.b;
    EXPECT_TRUE(Identical(r, c.expected)) << c.a << " " << c.op << " " << c.b << " = " << r << ", not " << c.expected;
}

// Some rows traced. Largest value plus 2^16319 is half a unit above 0xFFFFFFFFFFFFFFFF, and the
// even neighbour is 2^16384, hence infinity; minus the same amount it ties down to ...FFFE.
// Smallest normal divided by 3 has only the subnormal spacing 2^-16445 to round to: 2^63 / 3
// becomes 0x2AAAAAAAAAAAAAAB units, which at exponent -16447 reads 0xAAAAAAAAAAAAAAAC. Rounding to
// 64 bits first would have ended in B.
INSTANTIATE_TEST_SUITE_P(
    Cases, HardOperation,
    ::testing::Values(
        OperationCase{"product_tie_to_even", '*', P(0, 0x8000000000000001, -63), P(0, 0x8000000000000001, -63),
                      P(0, 0x8000000000000002, -63)},
        OperationCase{"product_rounds_up", '*', P(0, 0xFFFFFFFFFFFFFFFF, -63), P(0, 0xFFFFFFFFFFFFFFFF, -63),
                      P(0, 0xFFFFFFFFFFFFFFFE, -62)},
        OperationCase{"product_of_thirds", '*', P(0, 0xAAAAAAAAAAAAAAAB, -65), P(0, 0xC000000000000000, -62),
                      P(0, 0x8000000000000000, -63)},
        OperationCase{"product_overflows", '*', P(0, 0xC000000000000000, 16320), P(0, 0xC000000000000000, 0), Inf(0)},
        OperationCase{"product_keeps_the_largest", '*', P(0, 0xFFFFFFFFFFFFFFFF, 16320), P(0, 0x8000000000000000, -63),
                      P(0, 0xFFFFFFFFFFFFFFFF, 16320)},
        OperationCase{"product_gradual_underflow", '*', P(0, 0xC000000000000001, -8254), P(0, 0x8000000000000003, -8254),
                      P(0, 0xC000000000000006, -16445)},
        OperationCase{"product_below_smallest_subnormal", '*', P(0, 0x8000000000000000, -16508),
                      P(0, 0x8000000000000000, -65), Z(0)},
        OperationCase{"product_half_smallest_subnormal_ties_to_zero", '*', P(0, 0x8000000000000000, -16508),
                      P(0, 0x8000000000000000, -64), Z(0)},
        OperationCase{"product_exact_in_subnormals", '*', P(0, 0x8000000000000000, -16445), P(0, 0x8000000000000001, -63),
                      P(0, 0x8000000000000001, -16445)},
        OperationCase{"quotient_one_third", '/', P(0, 0x8000000000000000, -63), P(0, 0xC000000000000000, -62),
                      P(0, 0xAAAAAAAAAAAAAAAB, -65)},
        OperationCase{"quotient_two_thirds", '/', P(0, 0x8000000000000000, -62), P(0, 0xC000000000000000, -62),
                      P(0, 0xAAAAAAAAAAAAAAAB, -64)},
        OperationCase{"quotient_vco_ratio_128_63", '/', P(0, 0x8000000000000000, -56), P(0, 0xFC00000000000000, -58),
                      P(0, 0x8208208208208208, -62)},
        OperationCase{"quotient_just_below_tie", '/', P(0, 0xFFFFFFFFFFFFFFFF, 0), P(0, 0x8000000000000001, 0),
                      P(0, 0xFFFFFFFFFFFFFFFD, -63)},
        OperationCase{"quotient_overflows", '/', P(0, 0xFFFFFFFFFFFFFFFF, 16320), P(0, 0x8000000000000000, -64), Inf(0)},
        OperationCase{"quotient_into_subnormals", '/', P(0, 0x8000000000000000, -16445), P(0, 0xC000000000000000, -62),
                      P(0, 0xAAAAAAAAAAAAAAAC, -16447)},
        OperationCase{"quotient_by_zero", '/', P(0, 0x8000000000000000, -63), Z(0), Inf(0)},
        OperationCase{"sum_carries", '+', P(0, 0xFFFFFFFFFFFFFFFF, 0), P(0, 0x8000000000000000, -63),
                      P(0, 0x8000000000000000, 1)},
        OperationCase{"sum_tie_to_even", '+', P(0, 0x8000000000000001, 0), P(0, 0x8000000000000000, -63),
                      P(0, 0x8000000000000002, 0)},
        OperationCase{"sum_sticky_beyond_half", '+', P(0, 0x8000000000000000, 0), P(0, 0x8000000000000001, -65),
                      P(0, 0x8000000000000000, 0)},
        OperationCase{"sum_far_apart", '+', P(0, 0x8000000000000000, -63), P(0, 0x8000000000000000, -200),
                      P(0, 0x8000000000000000, -63)},
        OperationCase{"difference_sticky_borrow", '-', P(0, 0x8000000000000000, -63), P(0, 0x8000000000000001, -130),
                      P(0, 0x8000000000000000, -63)},
        OperationCase{"difference_cancels", '-', P(0, 0x8000000000000001, 0), P(0, 0x8000000000000000, 0),
                      P(0, 0x8000000000000000, -63)},
        OperationCase{"difference_exact_zero", '-', P(0, 0xC000000000000000, -62), P(0, 0xC000000000000000, -62), Z(0)},
        OperationCase{"difference_of_subnormals", '-', P(0, 0xC000000000000000, -16507), P(0, 0x8000000000000000, -16508),
                      P(0, 0x8000000000000000, -16507)},
        OperationCase{"difference_below_largest", '-', P(0, 0xFFFFFFFFFFFFFFFF, 16320), P(0, 0x8000000000000000, 16256),
                      P(0, 0xFFFFFFFFFFFFFFFE, 16320)},
        OperationCase{"sum_overflows", '+', P(0, 0xFFFFFFFFFFFFFFFF, 16320), P(0, 0x8000000000000000, 16256), Inf(0)},
        OperationCase{"lock_time_parts_256_over_3", '/', P(0, 0x8000000000000000, -55), P(0, 0xC000000000000000, -62),
                      P(0, 0xAAAAAAAAAAAAAAAB, -57)}),
    [](const auto& info) { return std::string(info.param.name); });

// Once from the 64-bit value to float and to double: ties to even, the
// subnormals of each format, overflow to infinity.
TEST(ExtendedConversion, ToFloatAndDouble) {
    constexpr float kInfF = std::numeric_limits<float>::infinity();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        Extended value;
        float f;
        double d;
    };
    // 0x8000008000000000 at -63 is 1 + 2^-24, midway between the floats 1 and 1 + 2^-23, and goes
    // to the even 1. One unit more must go up; a route through double would drop that unit, see a
    // tie and give 1. Likewise 2^-150 is half the smallest float and becomes zero, while 2^128 -
    // 2^103 is midway past the largest float and becomes infinity.
    const Row rows[] = {
        Row{P(0, 0x8000008000000000, -63), 0x1p+0, 0x1.000001p+0},
        Row{P(0, 0x8000018000000000, -63), 0x1.000004p+0, 0x1.000003p+0},
        Row{P(0, 0x8000008000000001, -63), 0x1.000002p+0, 0x1.000001p+0},
        Row{P(0, 0xFFFFFF8000000000, 64), kInfF, 0x1.ffffffp+127},
        Row{P(0, 0xFFFFFF7FFFFFFFFF, 64), 0x1.fffffep+127, 0x1.ffffffp+127},
        Row{P(0, 0x8000000000000000, -213), 0x0p+0, 0x1p-150},
        Row{P(0, 0x8000000000000001, -213), 0x1p-149, 0x1p-150},
        Row{P(0, 0xC000000000000000, -212), 0x1p-148, 0x1.8p-149},
        Row{P(0, 0x8000000000000400, -63), 0x1p+0, 0x1p+0},
        Row{P(0, 0x8000000000000C00, -63), 0x1p+0, 0x1.0000000000002p+0},
        Row{P(0, 0x8000000000000000, -1138), 0x0p+0, 0x0p+0},
        Row{P(0, 0x8000000000000001, -1138), 0x0p+0, 0x0.0000000000001p-1022},
        Row{P(0, 0xFFFFFFFFFFFFFC00, 960), kInfF, kInf},
        Row{P(0, 0xFFFFFFFFFFFFFBFF, 960), kInfF, 0x1.fffffffffffffp+1023},
        Row{P(0, 0x8000000000000000, -16445), 0x0p+0, 0x0p+0},
        Row{P(0, 0xFFFFFFFFFFFFFFFF, 16320), kInfF, kInf},
    };
    for (const Row& r : rows) {
        // EXPECT_EQ compares with ==, so a row that ends in zero does not check the sign of that
        // zero.
        EXPECT_EQ(static_cast<float>(r.value), r.f) << r.value;
        EXPECT_EQ(static_cast<double>(r.value), r.d) << r.value;
        // Rounding to nearest even is symmetric, so the negated value must give the negated float.
        EXPECT_EQ(static_cast<float>(-r.value), -r.f) << r.value;
    }
    // From float and double: exact, subnormals included.
    for (double d : {0x1p-1074, 0x1.8p-1070, 0x1.fffffffffffffp+1023, 0.1, -2.5})
        EXPECT_EQ(static_cast<double>(Extended(d)), d);
    for (float f : {0x1p-149f, 0x1.fffffep+127f, 14.3182f}) EXPECT_EQ(static_cast<float>(Extended(f)), f);
    // NaN needs its own checks, since an EXPECT_EQ on it could not hold.
    EXPECT_TRUE(Extended(std::nan("")).IsNaN());
    EXPECT_TRUE(std::isnan(static_cast<float>(Extended::NaN())));
}

TEST(ExtendedComparison, OrdersLikeTheReals) {
    // Zeros of either sign compare equal, which is why Identical looks at the sign bit as well.
    EXPECT_TRUE(Extended(-0.0) == Extended());
    EXPECT_TRUE(Extended(-1) < -Extended());
    EXPECT_TRUE(Extended(-3) < Extended(-2));
    EXPECT_TRUE(Extended(2) < Extended::Infinity(false));
    // The significand 1 is passed without its top bit set: this is 2^-16445, the smallest
    // subnormal, and it must not compare as zero.
    EXPECT_TRUE(Extended::FromParts(false, 1, -16445) > Extended());
    EXPECT_FALSE(Extended::NaN() == Extended::NaN());
    // Both orderings must be false for NaN, so neither may be written as the negation of the
    // other.
    EXPECT_FALSE(Extended::NaN() < Extended(1) || Extended::NaN() > Extended(1));
    EXPECT_TRUE(Extended(0.1f) > Extended(0.1));  // the float nearest 0.1 lies above it
    EXPECT_TRUE(Extended(-0.1f) < Extended(-0.1));
}

// Texts whose reading is hard to round: ties between two neighbours (to the
// even one), one unit past a tie, and both ends of the range.
TEST(ParseNumberExact, TiesAndRangeEnds) {
    struct Row {
        const char* text;
        Extended value;
    };
    const Row rows[] = {
        {"18446744073709551617", P(0, 0x8000000000000000, 1)},  // 2^64 + 1: tie, to even 2^64
        {"18446744073709551619", P(0, 0x8000000000000002, 1)},  // 2^64 + 3: tie, to even 2^64 + 4
        {"18446744073709551617.000000000000000000000000000001", P(0, 0x8000000000000001, 1)},
        {"36893488147419103231", P(0, 0x8000000000000000, 2)},              // 2^65 - 1 rounds up to 2^65
        {"1.18973149535723176502e+4932", P(0, 0xFFFFFFFFFFFFFFFF, 16320)},  // the largest value
        {"3.3621031431120935062e-4932", P(0, 0x8000000000000000, -16445)},  // rounds up to the smallest normal
        {"1e-4940", Extended()},                                            // subnormal: read as zero
        {"123456789012345678901234567890e-25", P(0, 0xC0E6B731E29EBB82, -50)},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(Identical(ParseNumber(r.text, '.'), r.value)) << r.text << ": " << ParseNumber(r.text, '.');
    // The largest value ends in ...6502 here and half a spacing is about 3.2 in the last digit
    // shown, so ...6508 is past the midpoint to 2^16384. Reading out of range throws instead of
    // returning infinity.
    EXPECT_THROW(ParseNumber("1.18973149535723176508e+4932", '.'), ConversionError);
    EXPECT_THROW(ParseNumber("1e4933", '.'), ConversionError);
}

// The build option that forces the plain routes (LOKRA_PORTABLE_INT) must
// leave the engine no 128-bit integers to take.
#if defined(LOKRA_PORTABLE_INT) && defined(__SIZEOF_INT128__)
#error "LOKRA_PORTABLE_INT is on, yet the compiler still says it has 128-bit integers"
#endif

// The plain 64-bit routes behind the products and quotients: a product and
// remainder that are divided again come back, and where the compiler has
// 128-bit integers both routes agree.
// The product to float in one go rounds twice as the operators do: on
// random operands, on products that sit on or next to a midpoint at either
// rounding, and at the ends of the float range and beyond.
TEST(MultiplyToFloat, SameFloatAsTheProductConverted) {
    std::vector<std::pair<Extended, Extended>> cases;
    // The seed fixes the generator's sequence, but the distribution's algorithm and the order in
    // which arguments are evaluated are left to the library and compiler. The operands can
    // therefore differ between builds; the test relies only on both routes getting the same ones.
    std::mt19937_64 rng(2024);
    // Wide enough that the products, from about 2^-337 to 2^465, fall below the smallest float and
    // above the largest as well as between them.
    std::uniform_int_distribution<int> exponent(-200, 200);
    for (int i = 0; i < 200000; ++i) {
        // Setting bit 63 keeps each significand normalised.
        const std::uint64_t a = rng() | (std::uint64_t{1} << 63), b = rng() | (std::uint64_t{1} << 63);
        cases.emplace_back(P(static_cast<int>(rng() & 1), a, exponent(rng)), P(0, b, exponent(rng) - 63));
    }
    // Ties: (2k+1) * 2^39 below the 64 kept bits is a float midpoint; times
    // 1 + 2^-63 it lies just above the extended midpoint, times 1 exactly on it.
    for (std::uint64_t k : {0x800000u, 0x800001u, 0xABCDEFu, 0xFFFFFFu}) {
        // k fills the 24 bits a float keeps and bit 39 is half of its last unit: k = 0x800000
        // gives 0x8000008000000000. An even k ties down, an odd one up, and 0xFFFFFF carries into
        // the next power of two.
        const std::uint64_t tie = (k << 40) | (std::uint64_t{1} << 39);
        // All ones wraps around to -1 in the addition, so the three cases are the tie itself, one
        // unit above and one below.
        for (std::uint64_t nudge : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}})
            cases.emplace_back(P(0, tie + nudge, -63), P(0, std::uint64_t{1} << 63, -63));
        cases.emplace_back(P(0, tie, -63), P(0, (std::uint64_t{1} << 63) | 1, -63));
    }
    for (float f : {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), 1.0f})
        for (double g : {0.5, 1.0, 2.0, 1.0 - 1e-17, 1e-300, 1e300}) cases.emplace_back(Extended(f), Extended(g));
    cases.emplace_back(Z(1), Extended(2.0));
    cases.emplace_back(Inf(0), Extended(2.0));
    cases.emplace_back(Extended::NaN(), Extended(2.0));
    int differ = 0;
    for (const auto& [a, b] : cases) {
        const float fast = MultiplyToFloat(a, b), slow = static_cast<float>(a * b);
        // Comparing bits tells -0 from +0, which the case with a negative zero needs. Two NaNs
        // pass whatever their bits.
        differ += std::bit_cast<std::uint32_t>(fast) != std::bit_cast<std::uint32_t>(slow) &&
                  !(std::isnan(fast) && std::isnan(slow));
    }
    EXPECT_EQ(differ, 0);
}

TEST(WideIntegers, PortableRoutesAreExact) {
    std::mt19937_64 rng(128);
    // Values at the borders of the 32-bit halves and of the full word, where carries between
    // partial products arise.
    const std::uint64_t edges[] = {
        0, 1, 0xFFFFFFFF, 0x100000000, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF, 0x80000000FFFFFFFF, 0xFFFFFFFF00000000};
    for (int i = 0; i < 200'000; ++i) {
        // The first 64 rounds pair each edge with each other one: i % 8 picks a, i / 8 picks d.
        // After that both are random.
        const std::uint64_t a = i < 64 ? edges[i % 8] : rng();
        // The divisor always has its top bit set, so an edge such as 0 becomes 0x8000000000000000
        // and is never a zero divisor.
        const std::uint64_t d = (i < 64 ? edges[(i / 8) % 8] : rng()) | 0x8000000000000000;
        // Every third round takes the largest remainder there is. With r < d, a * d + r divides
        // back to exactly a and r, and its high word stays below d, so the quotient fits in 64
        // bits.
        const std::uint64_t r = i % 3 == 0 ? d - 1 : rng() % d;
        u128::Pair n = u128::MultiplyPortable(a, d);
        const std::uint64_t lo = n.lo + r;
        // An unsigned sum that wrapped is smaller than its operand: 0xFFFFFFFFFFFFFFFF + 2 gives
        // 1, so one is carried into the high word.
        n.hi += lo < n.lo ? 1 : 0;
        n.lo = lo;
        std::uint64_t rest = 0;
        ASSERT_EQ(u128::DividePortable(n.hi, n.lo, d, rest), a) << a << " " << d << " " << r;
        ASSERT_EQ(rest, r);
        // The round trip alone would not show an error that the portable product and division
        // share, so the product is also compared with u128::Multiply.
        const u128::Pair native = u128::Multiply(a, d);
        const u128::Pair portable = u128::MultiplyPortable(a, d);
        ASSERT_EQ(native.hi, portable.hi);
        ASSERT_EQ(native.lo, portable.lo);
    }
}

}  // namespace
}  // namespace lokra
