#pragma once
// What the emscripten release on Debian (3.1.6) leaves out of its libc++ and
// the engine uses: std::bit_cast (the engine's Extended converts floats
// through it in constant expressions, so memcpy will not do).
// Force-included into every file of the web build (web/CMakeLists.txt) and
// nowhere else.

#include <bit>

#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
