#pragma once
// What the emscripten release on Debian (3.1.6) leaves out of its libc++ and
// the engine uses: std::bit_cast and the floating std::to_chars (shortest,
// and with a precision).
// Force-included into every file of the web build (web/CMakeLists.txt) and
// nowhere else; the same code is checked against the native library's
// to_chars by tests/web/charconv_shim_test.cpp.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace lokra::webcompat {

// The digits and the decimal exponent of the shortest decimal text that
// reads back as `value` (finite, above 0), the nearest of that length.
// musl's printf rounds correctly and its strtof/strtod read back correctly,
// so trying each length in turn finds it. Just above a power of two the
// float's rounding interval is wider on the upper side, so the next-higher
// candidate of a length is tried as well.
template <class F>
void ShortestDigits(F value, std::string& digits, int& exp10) {
    constexpr int kMaxDigits = std::is_same_v<F, float> ? 9 : 17;
    auto readsBack = [&](const char* text) {
        if constexpr (std::is_same_v<F, float>) return std::strtof(text, nullptr) == value;
        else return std::strtod(text, nullptr) == value;
    };
    char buf[64];
    for (int n = 1; n <= kMaxDigits; ++n) {
        std::snprintf(buf, sizeof buf, "%.*e", n - 1, static_cast<double>(value));
        const char* e = std::strchr(buf, 'e');
        std::string d(1, buf[0]);
        if (n > 1) d.append(buf + 2, static_cast<std::size_t>(e - (buf + 2)));
        int x = std::atoi(e + 1);
        bool ok = readsBack(buf);
        if (!ok) {
            // The candidate one unit of the last digit higher.
            std::string up = d;
            std::size_t k = up.size();
            while (k > 0 && up[k - 1] == '9') up[--k] = '0';
            int xu = x;
            if (k == 0) {
                up.insert(up.begin(), '1');
                up.pop_back();
                ++xu;
            } else {
                ++up[k - 1];
            }
            std::string text = up.substr(0, 1) + "." + up.substr(1) + "e" + std::to_string(xu);
            if (readsBack(text.c_str())) {
                d = up;
                x = xu;
                ok = true;
            }
        }
        if (ok) {
            while (d.size() > 1 && d.back() == '0') d.pop_back();
            digits = d;
            exp10 = x;
            return;
        }
    }
}

// std::to_chars(first, last, value) for float and double: the shortest text
// that reads back as the value, in fixed or scientific notation, whichever
// is shorter (fixed on a tie), a whole number in fixed notation exactly.
template <class F>
std::to_chars_result ShortestToChars(char* first, char* last, F value) {
    std::string out;
    if (std::signbit(value)) out = "-";
    if (std::isnan(value)) out += "nan";
    else if (std::isinf(value)) out += "inf";
    else if (value == 0) out += "0";
    else {
        std::string d;
        int x = 0;
        ShortestDigits(std::fabs(value), d, x);
        const int n = static_cast<int>(d.size());
        std::string sci = d.substr(0, 1);
        if (n > 1) sci += "." + d.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
        sci += e;
        std::string fixed;
        if (x < 0) fixed = "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + d;
        else if (n - 1 <= x) {
            // A whole number is written with its exact digits, not the
            // shortest ones padded with zeros (2^27 is "134217728"); the
            // count of digits, and so the choice of notation, is the same.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
            fixed = whole;
        }
        else fixed = d.substr(0, static_cast<std::size_t>(x + 1)) + "." + d.substr(static_cast<std::size_t>(x + 1));
        out += fixed.size() <= sci.size() ? fixed : sci;
    }
    if (static_cast<std::size_t>(last - first) < out.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc{}};
}

// std::to_chars(first, last, value, format, precision) for double, as the
// standard words it: printf's %.*e, %.*f or %.*g (musl rounds them
// correctly). The hex format is not needed and not offered.
inline std::to_chars_result PrecisionToChars(char* first, char* last, double value, std::chars_format format,
                                             int precision) {
    const char* pattern = format == std::chars_format::scientific ? "%.*e"
                          : format == std::chars_format::fixed    ? "%.*f"
                          : format == std::chars_format::general  ? "%.*g"
                                                                  : nullptr;
    if (!pattern) return {first, std::errc::invalid_argument};
    const int n = std::snprintf(nullptr, 0, pattern, precision, value);
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, precision, value);
    std::memcpy(first, out.data(), static_cast<std::size_t>(n));
    return {first + n, std::errc{}};
}

}  // namespace lokra::webcompat

#if defined(__EMSCRIPTEN__)
namespace std {
#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
#endif
// Exact matches, so they win over the deleted to_chars(char*, char*, bool).
inline to_chars_result to_chars(char* first, char* last, float value) {
    return lokra::webcompat::ShortestToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return lokra::webcompat::ShortestToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return lokra::webcompat::PrecisionToChars(first, last, value, format, precision);
}
}  // namespace std
#endif
