#pragma once
// The extended precision every product and quotient of frequencies is formed
// in: a 64-bit significand, rounding to nearest with ties to even, and the
// exponent range of the x87 80-bit format (normal from 2^-16382, gradual
// underflow down to 2^-16445, overflow to infinity from 2^16384). It is done
// in integers here, not with the platform's long double, because long double
// is a plain double on some platforms and binary128 on others, and either
// would change the digits the calculator shows.
//
// Each operation rounds once, from the exact result: products from the full
// 128-bit product, quotients from the remainder, sums with a sticky bit for
// everything shifted out. Conversions to float and double round once more
// from the 64-bit value, which is what storing an x87 result does.

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>

namespace lokra {

// 64 x 64 -> 128-bit products and 128 / 64-bit quotients: in plain 64-bit
// integers on every compiler, and with unsigned __int128 where there is one
// (the tests compare both).
namespace wide {

struct Pair {
    std::uint64_t hi;
    std::uint64_t lo;
};

constexpr Pair MultiplyPortable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu)};
}

// (hi * 2^64 + lo) / d for hi < d with d's top bit set, so that the quotient
// fits 64 bits: two 32-bit digits, each estimated from the divisor's top half
// and corrected at most twice (the normalised divisor sees to that).
constexpr std::uint64_t DividePortable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
    const std::uint64_t dHi = d >> 32, dLo = d & 0xFFFFFFFFu;
    auto digit = [&](std::uint64_t top, std::uint64_t next32, std::uint64_t& rest) {
        // (top * 2^32 + next32) / d with top < d.
        std::uint64_t q = top / dHi;
        std::uint64_t r = top % dHi;
        while (q > 0xFFFFFFFFu || q * dLo > ((r << 32) | next32)) {
            --q;
            r += dHi;
            if (r > 0xFFFFFFFFu) break;
        }
        rest = (top << 32) + next32 - q * d;  // exact modulo 2^64: it is below d
        return q;
    };
    std::uint64_t r1 = 0;
    const std::uint64_t q1 = digit(hi, lo >> 32, r1);
    const std::uint64_t q0 = digit(r1, lo & 0xFFFFFFFFu, remainder);
    return (q1 << 32) | q0;
}

constexpr Pair Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 U128;
    const U128 p = static_cast<U128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return MultiplyPortable(a, b);
#endif
}

constexpr std::uint64_t Divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 U128;
    const U128 n = (static_cast<U128>(hi) << 64) | lo;
    remainder = static_cast<std::uint64_t>(n % d);
    return static_cast<std::uint64_t>(n / d);
#else
    return DividePortable(hi, lo, d, remainder);
#endif
}

}  // namespace wide

class Extended {
public:
    static constexpr int kMinExponent = -16382;  // of the smallest normal value
    static constexpr int kMaxExponent = 16383;   // of the largest finite binade

    constexpr Extended() = default;  // +0
    explicit constexpr Extended(float value) : Extended(FromFloatBits(std::bit_cast<std::uint32_t>(value))) {}
    explicit constexpr Extended(double value) : Extended(FromDoubleBits(std::bit_cast<std::uint64_t>(value))) {}
    template <std::integral T>
    explicit constexpr Extended(T value) {
        bool negative = false;
        if constexpr (std::is_signed_v<T>) negative = value < 0;
        std::uint64_t magnitude = static_cast<std::uint64_t>(value);
        if (negative) magnitude = ~magnitude + 1;
        *this = FromParts(negative, magnitude, 0);
    }

    // significand * 2^exponent, rounded once; FromParts(false, 0xC49BA5E353F7CED9, -60)
    // is the extended value nearest 12.288.
    static constexpr Extended FromParts(bool negative, std::uint64_t significand, int exponent) {
        if (significand == 0) return Signed(Extended(), negative);
        const int lead = std::countl_zero(significand);
        return Round(negative, exponent + 63 - lead, significand << lead, 0, false);
    }
    // (hi + lo / 2^64) * 2^(top - 63), hi's top bit set, with a sticky trace
    // of anything nonzero below lo: rounded once.
    static constexpr Extended FromWide(bool negative, int top, std::uint64_t hi, std::uint64_t lo, bool sticky) {
        return Round(negative, top, hi, lo, sticky);
    }
    static constexpr Extended Infinity(bool negative) { return Special(Kind::Infinite, negative); }
    static constexpr Extended NaN() { return Special(Kind::NaN, false); }

    constexpr bool IsZero() const { return kind_ == Kind::Zero; }
    constexpr bool IsFinite() const { return kind_ == Kind::Zero || kind_ == Kind::Finite; }
    constexpr bool IsNaN() const { return kind_ == Kind::NaN; }
    constexpr bool SignBit() const { return negative_; }
    // value = Significand() * 2^(Exponent() - 63); the top bit is set for
    // every finite value but zero (gradual underflow keeps low bits zero).
    constexpr std::uint64_t Significand() const { return significand_; }
    constexpr int Exponent() const { return exponent_; }

    explicit constexpr operator float() const { return std::bit_cast<float>(static_cast<std::uint32_t>(ToBinary(23, 127))); }
    explicit constexpr operator double() const { return std::bit_cast<double>(ToBinary(52, 1023)); }

    constexpr Extended operator-() const {
        Extended r = *this;
        r.negative_ = !r.negative_;
        return r;
    }
    friend constexpr Extended operator*(const Extended& a, const Extended& b) { return Multiply(a, b); }
    friend constexpr Extended operator/(const Extended& a, const Extended& b) { return Divide(a, b); }
    friend constexpr Extended operator+(const Extended& a, const Extended& b) { return Add(a, b, false); }
    friend constexpr Extended operator-(const Extended& a, const Extended& b) { return Add(a, b, true); }
    friend constexpr bool operator==(const Extended& a, const Extended& b) { return Compare(a, b) == 0; }
    friend constexpr std::partial_ordering operator<=>(const Extended& a, const Extended& b) { return Compare(a, b); }

private:
    enum class Kind : std::uint8_t { Zero, Finite, Infinite, NaN };

    std::uint64_t significand_ = 0;
    std::int32_t exponent_ = 0;
    Kind kind_ = Kind::Zero;
    bool negative_ = false;

    static constexpr Extended Special(Kind kind, bool negative) {
        Extended r;
        r.kind_ = kind;
        r.negative_ = negative;
        return r;
    }
    static constexpr Extended Signed(Extended r, bool negative) {
        r.negative_ = negative;
        return r;
    }

    struct Wide {  // hi * 2^64 + lo
        std::uint64_t hi;
        std::uint64_t lo;
    };

    static constexpr Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
        const auto [hi, lo] = wide::Multiply(a, b);
        return {hi, lo};
    }
    static constexpr std::uint64_t DivideWide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& remainder) {
        return wide::Divide(hi, lo, d, remainder);
    }

    // hi:lo shifted right by `shift` (0..129); what falls off goes to sticky.
    static constexpr void ShiftRight(Wide& w, int shift, bool& sticky) {
        if (shift == 0) return;
        if (shift > 129) shift = 129;
        if (shift < 64) {
            sticky |= (w.lo << (64 - shift)) != 0;
            w.lo = (w.lo >> shift) | (w.hi << (64 - shift));
            w.hi >>= shift;
        } else if (shift == 64) {
            sticky |= w.lo != 0;
            w = {0, w.hi};
        } else {
            const int s = shift - 64;  // 1..65
            sticky |= w.lo != 0 || (s < 64 ? (w.hi << (64 - s)) != 0 : w.hi != 0);
            w = {0, s < 64 ? w.hi >> s : 0};
        }
    }

    // The value (hi + lo / 2^64 + a sticky trace) * 2^(top - 63), hi's top
    // bit set, rounded to the extended format.
    static constexpr Extended Round(bool negative, int top, std::uint64_t hi, std::uint64_t lo, bool sticky) {
        Wide w{hi, lo};
        if (top < kMinExponent) {  // gradual underflow: fewer significand bits
            const int shift = kMinExponent - top;
            ShiftRight(w, shift > 129 ? 129 : shift, sticky);
            top = kMinExponent;
        }
        constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
        const bool up = (w.lo & kHalf) != 0 && ((w.lo & ~kHalf) != 0 || sticky || (w.hi & 1) != 0);
        if (up && ++w.hi == 0) {
            w.hi = kHalf;
            ++top;
        }
        if (w.hi == 0) return Signed(Extended(), negative);
        const int lead = std::countl_zero(w.hi);  // only after gradual underflow
        w.hi <<= lead;
        top -= lead;
        if (top > kMaxExponent) return Infinity(negative);
        Extended r;
        r.kind_ = Kind::Finite;
        r.negative_ = negative;
        r.significand_ = w.hi;
        r.exponent_ = top;
        return r;
    }

    static constexpr Extended FromBinary(std::uint64_t bits, int mantissaBits, int bias) {
        const bool negative = (bits >> (mantissaBits + (mantissaBits == 23 ? 8 : 11))) & 1;
        const int field = static_cast<int>((bits >> mantissaBits) & (mantissaBits == 23 ? 0xFF : 0x7FF));
        const std::uint64_t mantissa = bits & ((std::uint64_t{1} << mantissaBits) - 1);
        const int allOnes = mantissaBits == 23 ? 0xFF : 0x7FF;
        if (field == allOnes) return mantissa != 0 ? NaN() : Infinity(negative);
        if (field == 0 && mantissa == 0) return Signed(Extended(), negative);
        if (field == 0) return FromParts(negative, mantissa, 1 - bias - mantissaBits);
        return FromParts(negative, mantissa | (std::uint64_t{1} << mantissaBits), field - bias - mantissaBits);
    }
    static constexpr Extended FromFloatBits(std::uint32_t bits) { return FromBinary(bits, 23, 127); }
    static constexpr Extended FromDoubleBits(std::uint64_t bits) { return FromBinary(bits, 52, 1023); }

    // The bits of the nearest float (23) or double (52), ties to even, with
    // their subnormals and overflow to infinity.
    constexpr std::uint64_t ToBinary(int mantissaBits, int bias) const {
        const int exponentBits = mantissaBits == 23 ? 8 : 11;
        const std::uint64_t sign = static_cast<std::uint64_t>(negative_) << (mantissaBits + exponentBits);
        const std::uint64_t infinity = ((std::uint64_t{1} << exponentBits) - 1) << mantissaBits;
        switch (kind_) {
            case Kind::Zero: return sign;
            case Kind::Infinite: return sign | infinity;
            case Kind::NaN: return infinity | (std::uint64_t{1} << (mantissaBits - 1));
            case Kind::Finite: break;
        }
        const int minExponent = 1 - bias;
        if (exponent_ > bias) return sign | infinity;
        int drop = 63 - mantissaBits;
        if (exponent_ < minExponent) drop += minExponent - exponent_;
        if (drop > 64) return sign;  // below half the smallest subnormal
        const std::uint64_t kept = drop == 64 ? 0 : significand_ >> drop;
        const std::uint64_t rest = drop == 64 ? significand_ : significand_ & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        std::uint64_t m = kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
        if (exponent_ < minExponent) return sign | m;  // 2^mantissaBits encodes the smallest normal
        int e = exponent_;
        if (m >> (mantissaBits + 1)) {
            m >>= 1;
            ++e;
            if (e > bias) return sign | infinity;
        }
        return sign | (static_cast<std::uint64_t>(e + bias) << mantissaBits) | (m & ((std::uint64_t{1} << mantissaBits) - 1));
    }

    static constexpr Extended Multiply(const Extended& a, const Extended& b) {
        const bool negative = a.negative_ != b.negative_;
        if (a.kind_ == Kind::Finite && b.kind_ == Kind::Finite) {
            Wide p = MultiplyWide(a.significand_, b.significand_);
            int top = a.exponent_ + b.exponent_ + 1;
            if ((p.hi >> 63) == 0) {
                p.hi = (p.hi << 1) | (p.lo >> 63);
                p.lo <<= 1;
                --top;
            }
            return Round(negative, top, p.hi, p.lo, false);
        }
        if (a.IsNaN() || b.IsNaN()) return NaN();
        if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite)
            return a.IsZero() || b.IsZero() ? NaN() : Infinity(negative);
        return Signed(Extended(), negative);
    }

    static constexpr Extended Divide(const Extended& a, const Extended& b) {
        const bool negative = a.negative_ != b.negative_;
        if (a.kind_ == Kind::Finite && b.kind_ == Kind::Finite) {
            const std::uint64_t d = b.significand_;
            Wide n{a.significand_, 0};
            int top = a.exponent_ - b.exponent_ - 1;
            if (a.significand_ >= d) {  // quotient in [1, 2): one bit less of numerator
                n = {a.significand_ >> 1, a.significand_ << 63};
                ++top;
            }
            std::uint64_t r = 0;
            const std::uint64_t q = DivideWide(n.hi, n.lo, d, r);
            // The remainder says where the exact quotient lies between q and
            // q + 1: below, at or above the half (2r against d, without
            // overflow), and whether it is exact.
            constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
            const std::uint64_t lo = r == 0 ? 0 : r == d - r ? kHalf : r > d - r ? kHalf | 1 : 1;
            return Round(negative, top, q, lo, false);
        }
        if (a.IsNaN() || b.IsNaN()) return NaN();
        if (a.kind_ == Kind::Infinite) return b.kind_ == Kind::Infinite ? NaN() : Infinity(negative);
        if (b.kind_ == Kind::Infinite) return Signed(Extended(), negative);
        if (b.IsZero()) return a.IsZero() ? NaN() : Infinity(negative);
        return Signed(Extended(), negative);  // 0 / finite
    }

    static constexpr Extended Add(const Extended& a, Extended b, bool subtract) {
        if (subtract) b.negative_ = !b.negative_;
        if (a.kind_ == Kind::Finite && b.kind_ == Kind::Finite) {
            const bool aLarger = a.exponent_ > b.exponent_ ||
                                 (a.exponent_ == b.exponent_ && a.significand_ >= b.significand_);
            const Extended& big = aLarger ? a : b;
            const Extended& small = aLarger ? b : a;
            Wide s{small.significand_, 0};
            bool sticky = false;
            const int distance = big.exponent_ - small.exponent_;
            ShiftRight(s, distance > 129 ? 129 : distance, sticky);
            int top = big.exponent_;
            if (big.negative_ == small.negative_) {
                Wide sum{big.significand_ + s.hi, s.lo};
                if (sum.hi < big.significand_) {  // carried out: one bit more
                    sticky |= (sum.lo & 1) != 0;
                    sum = {(sum.hi >> 1) | (std::uint64_t{1} << 63), (sum.lo >> 1) | (sum.hi << 63)};
                    ++top;
                }
                return Round(big.negative_, top, sum.hi, sum.lo, sticky);
            }
            // big - small, where a sticky trace means a little more is taken
            // away: one unit less below lo, and the sticky bit stays.
            const std::uint64_t borrowIn = sticky ? 1 : 0;
            Wide d{big.significand_ - s.hi, 0 - s.lo - borrowIn};
            if (s.lo != 0 || borrowIn != 0) --d.hi;                    // borrow out of the low word
            if (d.hi == 0 && d.lo == 0 && !sticky) return Extended();  // exact cancellation: +0
            const int lead = d.hi != 0 ? std::countl_zero(d.hi) : 64 + std::countl_zero(d.lo);
            if (lead >= 64) {
                d = {d.lo << (lead - 64), 0};
            } else if (lead > 0) {
                d = {(d.hi << lead) | (d.lo >> (64 - lead)), d.lo << lead};
            }
            return Round(big.negative_, top - lead, d.hi, d.lo, sticky);
        }
        if (a.IsNaN() || b.IsNaN()) return NaN();
        if (a.kind_ == Kind::Infinite && b.kind_ == Kind::Infinite) return a.negative_ == b.negative_ ? a : NaN();
        if (a.kind_ == Kind::Infinite) return a;
        if (b.kind_ == Kind::Infinite) return b;
        if (a.IsZero() && b.IsZero()) return Signed(Extended(), a.negative_ && b.negative_);
        return a.IsZero() ? b : a;
    }

    static constexpr std::partial_ordering Compare(const Extended& a, const Extended& b) {
        if (a.IsNaN() || b.IsNaN()) return std::partial_ordering::unordered;
        if (a.IsZero() && b.IsZero()) return std::partial_ordering::equivalent;
        if (a.negative_ != b.negative_) return a.negative_ ? std::partial_ordering::less : std::partial_ordering::greater;
        // Same sign: order the magnitudes, then flip for negatives.
        auto rank = [](const Extended& x) { return x.kind_ == Kind::Zero ? 0 : x.kind_ == Kind::Finite ? 1 : 2; };
        std::partial_ordering m = std::partial_ordering::equivalent;
        if (rank(a) != rank(b)) m = rank(a) < rank(b) ? std::partial_ordering::less : std::partial_ordering::greater;
        else if (a.kind_ == Kind::Finite && a.exponent_ != b.exponent_)
            m = a.exponent_ < b.exponent_ ? std::partial_ordering::less : std::partial_ordering::greater;
        else if (a.kind_ == Kind::Finite && a.significand_ != b.significand_)
            m = a.significand_ < b.significand_ ? std::partial_ordering::less : std::partial_ordering::greater;
        if (!a.negative_ || m == std::partial_ordering::equivalent) return m;
        return m == std::partial_ordering::less ? std::partial_ordering::greater : std::partial_ordering::less;
    }
};

// static_cast<float>(a * b), the product rounded to extended precision and
// then to float, in fewer steps where both are finite and the result is a
// normal float (every VCO frequency); elsewhere through the operators.
constexpr float MultiplyToFloat(const Extended& a, const Extended& b) {
    if (a.IsFinite() && b.IsFinite() && !a.IsZero() && !b.IsZero()) {
        const wide::Pair p = wide::Multiply(a.Significand(), b.Significand());  // from 2^126
        std::uint64_t hi = p.hi, lo = p.lo;
        int top = a.Exponent() + b.Exponent() + 1;
        if ((hi >> 63) == 0) {
            hi = (hi << 1) | (lo >> 63);
            lo <<= 1;
            --top;
        }
        // To 64 bits, ties to even, then to 24, ties to even: what storing
        // the extended product as a float does.
        constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
        if (lo > kHalf || (lo == kHalf && (hi & 1) != 0)) {
            if (++hi == 0) {
                hi = kHalf;
                ++top;
            }
        }
        std::uint64_t kept = hi >> 40;
        const std::uint64_t rest = hi & ((std::uint64_t{1} << 40) - 1);
        constexpr std::uint64_t kFloatHalf = std::uint64_t{1} << 39;
        if (rest > kFloatHalf || (rest == kFloatHalf && (kept & 1) != 0)) {
            if (++kept == (std::uint64_t{1} << 24)) {
                kept >>= 1;
                ++top;
            }
        }
        if (top >= -126 && top <= 127) {
            const std::uint32_t sign = a.SignBit() != b.SignBit() ? 0x80000000u : 0u;
            return std::bit_cast<float>(sign | static_cast<std::uint32_t>(top + 127) << 23 |
                                        (static_cast<std::uint32_t>(kept) & 0x7FFFFFu));
        }
    }
    return static_cast<float>(a * b);
}

// "0xC49BA5E353F7CED9p-60" (significand times a power of two), "-0", "inf",
// "nan": exact, for test messages and the reference scripts.
std::string ExactText(const Extended& value);
std::ostream& operator<<(std::ostream& os, const Extended& value);

}  // namespace lokra
