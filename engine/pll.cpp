#include "engine/pll.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/texts/numbers.h"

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

namespace {

// A frequency in none of the bands gets 0x00; 0x80 is never produced for the
// VCO. Only the first band of each table holds its lower bound.
constexpr RangeBand kVcoBands[] = {{0x00, 32.0f, 48.0f, true}, {0x40, 48.0f, 80.0f, false}, {0xC0, 80.0f, 120.0f, false}};
constexpr RangeBand kRefclkBands[] = {{0x00, 1.0f, 2.0f, true},
                                      {0x40, 2.0f, 6.0f, false},
                                      {0x80, 6.0f, 12.0f, false},
                                      {0xC0, 12.0f, std::numeric_limits<float>::infinity(), false}};

template <std::size_t N>
const RangeBand* BandOf(const RangeBand (&bands)[N], float f) {
    for (const RangeBand& band : bands)
        if ((band.LowIncluded ? f >= band.Low : f > band.Low) && f <= band.High) return &band;
    return nullptr;
}

}  // namespace

const RangeBand* VcoRangeBand(float vcoMHz) { return BandOf(kVcoBands, vcoMHz); }
const RangeBand* RefclkRangeBand(float refclkMHz) { return BandOf(kRefclkBands, refclkMHz); }

std::uint8_t VcoRangeBits(float f) {
    const RangeBand* band = VcoRangeBand(f);
    return band ? band->Bits : 0x00;
}

std::uint8_t RefclkRangeBits(float f) {
    const RangeBand* band = RefclkRangeBand(f);
    return band ? band->Bits : 0x00;
}

std::string RangeBandText(const RangeBand* band, char sep) {
    if (!band) return "in no band";
    if (band->LowIncluded) return RangeText(band->Low, band->High, sep);
    if (std::isinf(band->High)) return "above " + ShortestFloatText(band->Low, sep) + " MHz";
    return "above " + ShortestFloatText(band->Low, sep) + " up to " + ShortestFloatText(band->High, sep) + " MHz";
}

}  // namespace lokra
