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

#include "engine/numeric/float_format.h"
#include "engine/numeric/uint128.h"

namespace lokra {

class Extended {
public:
    static constexpr int kMinExponent = -16382;  // of the smallest normal value
    static constexpr int kMaxExponent = 16383;   // of the largest finite binade

    constexpr Extended() = default;  // +0
    explicit constexpr Extended(float value) : Extended(FromBinary(value)) {}
    explicit constexpr Extended(double value) : Extended(FromBinary(value)) {}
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

    explicit constexpr operator float() const { return ToBinary<float>(); }
    explicit constexpr operator double() const { return ToBinary<double>(); }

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

    using Pair = u128::Pair;  // hi * 2^64 + lo

    // hi:lo shifted right by `shift` (0..129); what falls off goes to sticky.
    static constexpr void ShiftRight(Pair& w, int shift, bool& sticky) {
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
        Pair w{hi, lo};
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

    template <class T>
    static constexpr Extended FromBinary(T value) {
        const typename FloatFormat<T>::Parts v = FloatFormat<T>::Decode(value);
        if (!v.IsFinite()) return v.Fraction != 0 ? NaN() : Infinity(v.Negative);
        if (v.IsZero()) return Signed(Extended(), v.Negative);
        return FromParts(v.Negative, v.Significand(), v.Exponent());
    }

    // The nearest float or double, ties to even, with its subnormals and
    // overflow to infinity.
    template <class T>
    constexpr T ToBinary() const {
        using Format = FloatFormat<T>;
        constexpr int kFractionBits = Format::kFractionBits;
        constexpr int kBias = Format::kBias;
        switch (kind_) {
            case Kind::Zero: return Format::Encode(negative_, 0, 0);
            case Kind::Infinite: return Format::Encode(negative_, Format::kMaxBiased, 0);
            case Kind::NaN: return Format::Encode(false, Format::kMaxBiased, Format::kHiddenBit >> 1);
            case Kind::Finite: break;
        }
        const int minExponent = 1 - kBias;
        if (exponent_ > kBias) return Format::Encode(negative_, Format::kMaxBiased, 0);
        int drop = 63 - kFractionBits;
        if (exponent_ < minExponent) drop += minExponent - exponent_;
        if (drop > 64) return Format::Encode(negative_, 0, 0);  // below half the smallest subnormal
        const std::uint64_t kept = drop == 64 ? 0 : significand_ >> drop;
        const std::uint64_t rest = drop == 64 ? significand_ : significand_ & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        std::uint64_t m = kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
        // A subnormal that rounds up to 2^kFractionBits is the smallest normal:
        // the carry into the exponent field encodes it.
        if (exponent_ < minExponent)
            return Format::Encode(negative_, static_cast<int>(m >> kFractionBits), m & Format::kFractionMask);
        int e = exponent_;
        if (m >> (kFractionBits + 1)) {
            m >>= 1;
            ++e;
            if (e > kBias) return Format::Encode(negative_, Format::kMaxBiased, 0);
        }
        return Format::Encode(negative_, e + kBias, m & Format::kFractionMask);
    }

    static constexpr Extended Multiply(const Extended& a, const Extended& b) {
        const bool negative = a.negative_ != b.negative_;
        if (a.kind_ == Kind::Finite && b.kind_ == Kind::Finite) {
            Pair p = u128::Multiply(a.significand_, b.significand_);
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
            Pair n{a.significand_, 0};
            int top = a.exponent_ - b.exponent_ - 1;
            if (a.significand_ >= d) {  // quotient in [1, 2): one bit less of numerator
                n = {a.significand_ >> 1, a.significand_ << 63};
                ++top;
            }
            std::uint64_t r = 0;
            const std::uint64_t q = u128::Divide(n.hi, n.lo, d, r);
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
            Pair s{small.significand_, 0};
            bool sticky = false;
            const int distance = big.exponent_ - small.exponent_;
            ShiftRight(s, distance > 129 ? 129 : distance, sticky);
            int top = big.exponent_;
            if (big.negative_ == small.negative_) {
                Pair sum{big.significand_ + s.hi, s.lo};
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
            Pair d{big.significand_ - s.hi, 0 - s.lo - borrowIn};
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
    using Format = FloatFormat<float>;
    if (a.IsFinite() && b.IsFinite() && !a.IsZero() && !b.IsZero()) {
        const u128::Pair p = u128::Multiply(a.Significand(), b.Significand());  // from 2^126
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
        constexpr int kDrop = 63 - Format::kFractionBits;
        std::uint64_t kept = hi >> kDrop;
        const std::uint64_t rest = hi & ((std::uint64_t{1} << kDrop) - 1);
        constexpr std::uint64_t kFloatHalf = std::uint64_t{1} << (kDrop - 1);
        if (rest > kFloatHalf || (rest == kFloatHalf && (kept & 1) != 0)) {
            if (++kept == (Format::kHiddenBit << 1)) {
                kept >>= 1;
                ++top;
            }
        }
        if (top >= 1 - Format::kBias && top <= Format::kBias)
            return Format::Encode(a.SignBit() != b.SignBit(), top + Format::kBias, kept & Format::kFractionMask);
    }
    return static_cast<float>(a * b);
}

// "0xC49BA5E353F7CED9p-60" (significand times a power of two), "-0", "inf",
// "nan": exact, for test messages and the reference scripts.
std::string ExactText(const Extended& value);
std::ostream& operator<<(std::ostream& os, const Extended& value);

}  // namespace lokra
