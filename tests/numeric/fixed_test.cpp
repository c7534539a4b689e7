#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "engine/numeric/fixed.h"
#include "engine/numeric/powers.h"

namespace lokra {
namespace {

// What FormatFixed does with x at one decimal less than n * 10^-scale has:
// whether the last shown digit went up from n's (a 5 dropped).
bool FormatFixedRoundsUp(double x, std::uint64_t n, int scale) {
    const std::string text = FormatFixed(x, scale - 1, '.');
    std::uint64_t shown = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') shown = shown * 10 + static_cast<std::uint64_t>(c - '0');
    return shown != n / 10;
}

// Every near-tie of a value from 1 to 100 gets its answer from the 128-bit
// integers on every build (also one without __int128, where it used to be
// left to FormatFixed), and it is FormatFixed's: the rounded tie itself and
// its neighbours a few ulps away, for each number of decimals it is for.
TEST(HalfRoundsUp, DecidesEveryNearTieAsFormatFixedDoes) {
    std::mt19937_64 rng(21);
    int undecided = 0, differ = 0;
    for (int scale = 1; scale <= 9; ++scale) {
        const std::uint64_t top = kPowersOfTen[static_cast<std::size_t>(scale)] * 100;  // up to 100 MHz
        std::uniform_int_distribution<std::uint64_t> pick(top / 1000, top / 10 - 1);
        for (int i = 0; i < 4000; ++i) {
            const std::uint64_t n = pick(rng) * 10 + 5;
            double x = RoundToDecimals(static_cast<double>(n) * kNegativePowersOfTen[static_cast<std::size_t>(scale)], scale);
            for (int k = 0; k < 2; ++k) x = std::nextafter(x, 0.0);
            for (int k = 0; k < 5; ++k, x = std::nextafter(x, 1e300)) {
                const std::optional<bool> up = HalfRoundsUp(x, n, scale);
                if (!up) {
                    ++undecided;
                    continue;
                }
                if (*up != FormatFixedRoundsUp(x, n, scale)) {
                    if (++differ <= 5) ADD_FAILURE() << n << "e-" << scale << " at " << x;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(undecided, 0);
}

TEST(HalfRoundsUp, LeavesToFormatFixedWhatItIsNotFor) {
    EXPECT_FALSE(HalfRoundsUp(-0.15, 15, 2));  // negative
    EXPECT_FALSE(HalfRoundsUp(0.0, 5, 1));     // zero
    EXPECT_FALSE(HalfRoundsUp(1e300, 15, 1));  // far from the tie, whole
    EXPECT_FALSE(HalfRoundsUp(2.15, 15, 2));   // more than 1 away
    EXPECT_FALSE(HalfRoundsUp(0.15, 15, 9));   // past the 18th digit
    EXPECT_FALSE(HalfRoundsUp(0.15, 15, 10));  // scale beyond the table it needs
}

}  // namespace
}  // namespace lokra
