// FormatFixed, RoundToDecimals and ListEntryText on doubles from the input,
// each compared with an exact decimal answer worked out with GMP.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/texts/numbers.h"
#include "oracles.h"

namespace {

// Reads T from the front of the input and moves data and size past what was used. When fewer than
// sizeof(T) bytes remain, the rest stay zero, so an exhausted input yields zero instead of reading
// past its end.
template <class T>
T Take(const unsigned char*& data, std::size_t& size) {
    unsigned char bytes[sizeof(T)] = {};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(bytes, data, n);
    data += n;
    size -= n;
    return std::bit_cast<T>(bytes);
}

[[noreturn]] void Fail(const char* what, double value, int decimals, const std::string& got, const std::string& want) {
    std::fprintf(stderr, "%s: value %a (%.25g), decimals %d: got '%s', want '%s'\n", what, value, value, decimals,
                 got.c_str(), want.c_str());
    std::abort();
}

// Most interesting values sit next to a decimal tie: n * 10^-k give or take
// a few ulps, or a float widened the way bus and oscillator figures are.
double MakeValue(const unsigned char*& data, std::size_t& size) {
    // Mode 0 takes raw bits, so NaN, infinities and subnormals occur; modes 2 and 3 build values
    // near ties.
    const unsigned mode = Take<std::uint8_t>(data, size) % 4;
    switch (mode) {
        case 0: return Take<double>(data, size);
        case 1: return static_cast<double>(Take<float>(data, size));
        default: {
            // Below 2^50, n converts to double exactly. For example, n = 12345 and k = 3 give
            // about 12.345, a tie at two decimals.
            const std::uint64_t n = Take<std::uint64_t>(data, size) % (std::uint64_t{1} << 50);
            const int k = Take<std::uint8_t>(data, size) % 12;
            const int ulps = static_cast<int>(Take<std::uint8_t>(data, size) % 9) - 4;
            double v = static_cast<double>(n) / std::pow(10.0, k);
            // Narrowed before the nudge, so the steps below are ulps of a double around a widened
            // float.
            if (mode == 3) v = static_cast<double>(static_cast<float>(v));
            // Stepping down stops at 0, so n = 0 never turns negative here.
            for (int i = 0; i < std::abs(ulps); ++i) v = std::nextafter(v, ulps < 0 ? 0.0 : HUGE_VAL);
            return (n & 1) && mode == 2 ? -v : v;
        }
    }
}

// Hexadecimal text tells apart neighbouring doubles and the two zeros.
std::string Bits(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // One byte picks the separator, the next the mode.
    if (size < 2) return 0;
    const char sep = (data[0] & 1) ? ',' : '.';
    ++data;
    --size;
    const double value = MakeValue(data, size);

    for (int d = 0; d <= 9; ++d) {
        const std::string got = lokra::FormatFixed(value, d, sep);
        const std::string want = lokra::fuzz::ExactFixed(value, d, sep);
        if (got != want) Fail("FormatFixed", value, d, got, want);
    }
    for (int d : {2, 5, 6}) {
        const double got = lokra::RoundToDecimals(value, d);
        const double want = lokra::fuzz::ExactRoundToDecimals(value, d);
        // Any NaN matches any other; otherwise the bits must agree, so -0.001 at two decimals must
        // give -0.0, not 0.0.
        const bool same = std::isnan(want) ? std::isnan(got)
                                           : std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want);
        if (!same) Fail("RoundToDecimals", value, d, Bits(got), Bits(want));
    }
    {
        const std::string got = lokra::FieldText(value, sep);
        const std::string want = lokra::fuzz::ExactFixed(lokra::fuzz::ExactRoundToDecimals(value, 2), 2, sep);
        if (got != want) Fail("FieldText", value, 2, got, want);
    }
    for (int shown : {4, 5}) {
        const std::string got = lokra::ListEntryText(value, shown, sep);
        // Rounds twice, first to one decimal more than shown: with shown = 4, 0.031249 becomes
        // 0.03125 and then 0.0313, where rounding once would give 0.0312.
        const std::string want = lokra::fuzz::ExactFixed(lokra::fuzz::ExactRoundToDecimals(value, shown + 1), shown, sep);
        if (got != want) Fail("ListEntryText", value, shown, got, want);
    }
    return 0;
}
