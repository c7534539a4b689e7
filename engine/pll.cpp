#include "engine/pll.h"

#include <utility>

namespace lokra {

namespace {

// One row a constant of its own: compilers bound the work of each constant
// evaluation, and all 8192 quotients at once exceed Clang's bound.
template <unsigned Refdv>
constexpr std::array<Wide, kRatioSynrs> kRatioRow = [] {
    std::array<Wide, kRatioSynrs> row{};
    for (unsigned synr = 0; synr < kRatioSynrs; ++synr) row[synr] = Wide(synr + 1) / Wide(Refdv + 1);
    return row;
}();

template <std::size_t... Refdvs>
constexpr VcoRatioTable RatioRows(std::index_sequence<Refdvs...>) {
    return {kRatioRow<Refdvs>...};
}

}  // namespace

constinit const VcoRatioTable kVcoRatios = RatioRows(std::make_index_sequence<kRatioRefdvs>{});

std::uint8_t VcoRangeBits(float f) {
    if (f >= 32.0f && f <= 48.0f) return 0x00;
    if (f > 48.0f && f <= 80.0f) return 0x40;
    if (f > 80.0f && f <= 120.0f) return 0xC0;
    return 0x00;  // outside every band; 0x80 is never produced
}

std::uint8_t RefclkRangeBits(float f) {
    if (f >= 1.0f && f <= 2.0f) return 0x00;
    if (f > 2.0f && f <= 6.0f) return 0x40;
    if (f > 6.0f && f <= 12.0f) return 0x80;
    if (f > 12.0f) return 0xC0;
    return 0x00;
}

}  // namespace lokra
