#pragma once
// The powers of ten (and of five, 10^k being 5^k * 2^k) that the exact
// conversions and the fast text paths use, in one table each.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lokra {

namespace powers_detail {
template <std::uint64_t Base, std::size_t Count>
constexpr std::array<std::uint64_t, Count> Powers() {
    std::array<std::uint64_t, Count> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < Count; ++i) p[i] = p[i - 1] * Base;
    return p;
}
}  // namespace powers_detail

// 10^0 .. 10^19 and 5^0 .. 5^27: the last of each that fit 64 bits.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = powers_detail::Powers<10, 20>();
inline constexpr std::array<std::uint64_t, 28> kPowersOfFive = powers_detail::Powers<5, 28>();

// The doubles nearest 10^-d, written as literals so that no arithmetic can
// move them by an ulp: the steps that RoundToDecimals divides by.
inline constexpr std::array<double, 10> kNegativePowersOfTen = {1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};

}  // namespace lokra
