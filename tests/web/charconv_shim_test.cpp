// The web build's stand-ins for the floating std::to_chars (which
// emscripten's libc++ lacks) print what the native library prints: every
// shown figure, the echoed frequencies and the CLI's JSON numbers depend on it.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "web/compat/charconv_shim.h"

namespace {

template <class F>
std::string Native(F value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

template <class F>
std::string Shim(F value) {
    char buf[64];
    const auto r = lokra::webcompat::ShortestToChars(buf, buf + sizeof buf, value);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buf, r.ptr);
}

template <class F>
void ExpectSame(F value) {
    ASSERT_EQ(Shim(value), Native(value)) << "bits " << std::hex << std::bit_cast<std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>>(value);
}

TEST(ShortestToChars, EdgesAndTheFrequenciesTheCalculatorEchoes) {
    for (float f : {0.0f, -0.0f, 1.0f, 24.1f, 0.515625f, 14.31818f, 14.3182f, 50.0f, 1e-5f, 1e-4f, 1e-3f, 123456.0f,
                    1e7f, 1.2e7f, 16777216.0f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f,
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        ExpectSame(f);
    for (double d : {0.0, 1.0, 0.1, 0.5161290168762207, 1e-5, 1e-4, 1e15, 1e16, 1e21, 1e22, 123456789012345680000.0,
                     5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 9007199254740993.0, -4149.393})
        ExpectSame(d);
}

// Every power of two: the rounding interval is lopsided there, and the
// nearest candidate of a length is not always the one that reads back.
TEST(ShortestToChars, EveryPowerOfTwo) {
    for (int e = -149; e <= 127; ++e) ExpectSame(std::ldexp(1.0f, e));
    for (int e = -1074; e <= 1023; ++e) ExpectSame(std::ldexp(1.0, e));
}

TEST(ShortestToChars, FloatsAcrossTheWholeRange) {
    // A prime stride through the bit patterns reaches every exponent and a
    // spread of significands; NaNs are skipped (their text is not compared).
    for (std::uint64_t bits = 0; bits < 0x7F800000u; bits += 32771) {
        ExpectSame(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        ExpectSame(-std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
}

TEST(ShortestToChars, RandomDoublesAndTheFloatsTheCalculatorWidens) {
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 50000; ++i) {
        const std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
        ExpectSame(std::bit_cast<double>(bits));
        ExpectSame(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits) & 0x7F7FFFFFu)));
    }
}

TEST(PrecisionToChars, ScientificFixedAndGeneralAsTheNativeLibrary) {
    std::mt19937_64 random(20261221);
    const std::chars_format formats[] = {std::chars_format::scientific, std::chars_format::fixed,
                                         std::chars_format::general};
    for (int i = 0; i < 50000; ++i) {
        // Magnitudes a fixed text can hold in the buffer: up to about 1e30.
        const double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 150) - 150);
        for (const std::chars_format format : formats) {
            const int precision = static_cast<int>(random() % 20);
            char a[512], b[512];
            const auto ra = std::to_chars(a, a + sizeof a, value, format, precision);
            const auto rb = lokra::webcompat::PrecisionToChars(b, b + sizeof b, value, format, precision);
            ASSERT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << value << " precision " << precision;
        }
    }
}

}  // namespace
