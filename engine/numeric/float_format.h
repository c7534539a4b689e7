#pragma once
// The binary layout of float and double, written once: every routine that
// takes a value apart into sign, exponent and significand, or puts one
// together, goes through these traits.

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace lokra {

template <class T>
struct FloatFormat {
    static_assert(std::is_floating_point_v<T> && std::numeric_limits<T>::is_iec559 && (sizeof(T) == 4 || sizeof(T) == 8),
                  "binary32 or binary64 only");
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

    static constexpr int kFractionBits = std::numeric_limits<T>::digits - 1;                   // 23, 52
    static constexpr int kExponentBits = static_cast<int>(sizeof(T) * 8) - 1 - kFractionBits;  // 8, 11
    static constexpr int kMaxBiased = (1 << kExponentBits) - 1;  // the biased exponent of infinity and NaN
    static constexpr int kBias = kMaxBiased / 2;                 // 127, 1023: 2^(biased - kBias) for normals
    static constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
    static constexpr std::uint64_t kFractionMask = kHiddenBit - 1;

    // A value's fields as stored.
    struct Parts {
        bool Negative = false;
        int Biased = 0;              // 0 for zeros and subnormals, kMaxBiased for infinities and NaNs
        std::uint64_t Fraction = 0;  // the stored bits below the exponent

        constexpr bool IsFinite() const { return Biased != kMaxBiased; }
        constexpr bool IsZero() const { return Biased == 0 && Fraction == 0; }
        // For a finite value: |value| = Significand() * 2^Exponent(), the
        // hidden bit added for normal values (a subnormal keeps the smallest
        // normal's exponent).
        constexpr std::uint64_t Significand() const { return Biased == 0 ? Fraction : Fraction | kHiddenBit; }
        constexpr int Exponent() const { return (Biased == 0 ? 1 : Biased) - kBias - kFractionBits; }
    };

    static constexpr Parts Decode(T value) {
        const auto bits = std::bit_cast<Bits>(value);
        return {(bits >> (kFractionBits + kExponentBits)) != 0,
                static_cast<int>((bits >> kFractionBits) & static_cast<Bits>(kMaxBiased)),
                static_cast<std::uint64_t>(bits & static_cast<Bits>(kFractionMask))};
    }

    // The value of the fields (biased 0 to kMaxBiased, fraction below kHiddenBit).
    static constexpr T Encode(bool negative, int biased, std::uint64_t fraction) {
        return std::bit_cast<T>(static_cast<Bits>((static_cast<Bits>(negative) << (kFractionBits + kExponentBits)) |
                                                  (static_cast<Bits>(biased) << kFractionBits) | fraction));
    }
};

}  // namespace lokra
