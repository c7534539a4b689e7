/*
 * Writes extended values exactly, as a hexadecimal significand and a power of two; the stream
 * operator adds the double conversion in parentheses.
 */
#include "engine/numeric/extended.h"

#include <cstdio>
#include <ostream>

namespace lokra {

std::string ExactText(const Extended& value) {
    if (value.IsNaN()) return "nan";
    const std::string sign = value.SignBit() ? "-" : "";
    if (value.IsZero()) return sign + "0";
    if (!value.IsFinite()) return sign + "inf";
    char buf[48];
    // Less 63, the exponent fits a whole-number significand: 1.0 gives 0x8000000000000000p-63.
    std::snprintf(buf, sizeof buf, "0x%016llXp%d", static_cast<unsigned long long>(value.Significand()),
                  value.Exponent() - 63);
    return sign + buf;
}

std::ostream& operator<<(std::ostream& os, const Extended& value) {
    return os << ExactText(value) << " (" << static_cast<double>(value) << ")";
}

}  // namespace lokra
