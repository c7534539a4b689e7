/*
 * Turns doubles into fixed-point text and rounds them to a number of decimals. FormatFixed works
 * on characters: it takes 18 significant digits from RoundedDigits, cuts them after the last shown
 * place, carries any round-up through the string and leaves separator and sign to WriteScaled.
 * RoundToDecimals stays in floating-point arithmetic.
 */
#include "engine/numeric/fixed.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/numeric/digits.h"
#include "engine/numeric/powers.h"

namespace lokra {

namespace {

std::string SpecialText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Writes the whole number `scaled` (value times 10^decimals) as fixed text.
std::string WriteScaled(std::string digits, bool negative, int decimals, char sep) {
    // Guarantees a digit before the separator: "5" with 2 decimals becomes "005", then "0.05".
    if (digits.size() < static_cast<std::size_t>(decimals) + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string out;
    out.reserve(digits.size() + 2);
    // A negative value that rounds to zero loses its sign: -0.004 with 2 decimals gives "0.00".
    if (negative && digits.find_first_not_of('0') != std::string::npos) out.push_back('-');
    const std::size_t intLen = digits.size() - decimals;
    out.append(digits, 0, intLen);
    if (decimals > 0) {
        out.push_back(sep);
        out.append(digits, intLen, std::string::npos);
    }
    return out;
}

}  // namespace

double RoundToDecimals(double value, int decimals) {
    // A negative count becomes a huge index, which at() rejects by throwing.
    const double step = kNegativePowersOfTen.at(static_cast<std::size_t>(decimals));
    const double quotient = value / step;
    return RoundHalfEven(quotient) * step;
}

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    if (!std::isfinite(value)) return SpecialText(value);
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0) return WriteScaled("0", false, decimals, decimalSeparator);

    // 18 significant digits, correctly rounded: d.ddddddddddddddddd x 10^exp10.
    const DecimalDigits rounded = RoundedDigits(magnitude, 18);
    const std::string& sig = rounded.Digits;
    const int exp10 = rounded.Exponent;

    // Digit j of `sig` weighs 10^(exp10 - j); the last shown one is j = last.
    const long last = static_cast<long>(exp10) + decimals;
    std::string scaled;
    if (last >= 0) {
        const std::size_t keep = static_cast<std::size_t>(std::min<long>(last + 1, 18));
        scaled.assign(sig, 0, keep);
        if (last + 1 > 18) scaled.append(static_cast<std::size_t>(last + 1 - 18), '0');
    } else {
        scaled = "0";
    }
    const long roundDigit = last + 1;
    // With last == -1 the first digit itself decides: 0.07 with 1 decimal turns "0" into "1", so
    // "0.1". Further left, the result stays zero.
    if (roundDigit >= 0 && roundDigit < 18 && sig[static_cast<std::size_t>(roundDigit)] >= '5') {
        std::size_t k = scaled.size();
        while (k > 0 && scaled[k - 1] == '9') scaled[--k] = '0';
        // All nines: 9.96 with 1 decimal goes from "99" to "00" to "100", written "10.0".
        if (k == 0) scaled.insert(scaled.begin(), '1');
        else ++scaled[k - 1];
    }
    return WriteScaled(std::move(scaled), negative, decimals, decimalSeparator);
}

}  // namespace lokra
