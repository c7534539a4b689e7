#include "engine/pll.h"

namespace lokra {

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
