#include "engine/pll.h"

#include <cmath>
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

const RangeBand* BandOf(std::span<const RangeBand> bands, float f) {
    for (const RangeBand& band : bands)
        if ((band.LowIncluded ? f >= band.Low : f > band.Low) && f <= band.High) return &band;
    return nullptr;
}

std::uint8_t BitsOf(const RangeBand* band) { return band ? band->Bits : 0x00; }

}  // namespace

std::string PostdivRuleText(McuFamily family, unsigned postdiv) {
    const BusDivision& rule = family->Bus;
    return postdiv == 0 && rule.AtZero != 0 ? rule.AtZeroText : rule.Text;
}

const RangeBand* VcoRangeBand(McuFamily family, float vcoMHz) { return BandOf(family->VcoBands, vcoMHz); }
const RangeBand* RefclkRangeBand(McuFamily family, float refclkMHz) { return BandOf(family->RefclkBands, refclkMHz); }

std::uint8_t VcoRangeBits(McuFamily family, float f) { return BitsOf(VcoRangeBand(family, f)); }
std::uint8_t RefclkRangeBits(McuFamily family, float f) { return BitsOf(RefclkRangeBand(family, f)); }

std::string RangeBandText(const RangeBand* band, char sep) {
    if (!band) return "in no band";
    if (band->LowIncluded) return RangeText(band->Low, band->High, sep);
    if (std::isinf(band->High)) return "above " + ShortestFloatText(band->Low, sep) + " MHz";
    return "above " + ShortestFloatText(band->Low, sep) + " up to " + ShortestFloatText(band->High, sep) + " MHz";
}

}  // namespace lokra
