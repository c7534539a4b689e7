#include "engine/decimal.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace lokra {

namespace {

// A midpoint between two neighbouring extended values down at 2^-16383 has
// about 11,520 significant decimal digits (an odd 65-bit number times
// 5^16447, over 10^16447); any longer expansion of a value in range cannot be
// one. So the first kKeptDigits digits decide the rounding, and beyond them
// only whether something nonzero follows (the sticky trace).
constexpr std::size_t kKeptDigits = 12'000;

// Unsigned whole numbers of any size: 32-bit limbs, least significant first,
// no leading zero limbs. Just what the conversion needs.
class BigNumber {
public:
    explicit BigNumber(std::uint32_t value = 0) {
        if (value != 0) limbs_.push_back(value);
    }

    static BigNumber FromDigits(std::string_view digits) {
        BigNumber n;
        n.limbs_.reserve(digits.size() / 9 + 1);
        std::size_t i = 0;
        std::size_t chunk = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
        while (i < digits.size()) {
            std::uint32_t part = 0;
            std::uint32_t scale = 1;
            for (std::size_t k = 0; k < chunk; ++k) {
                part = part * 10 + static_cast<std::uint32_t>(digits[i + k] - '0');
                scale *= 10;
            }
            n.MultiplyAdd(scale, part);
            i += chunk;
            chunk = 9;
        }
        return n;
    }

    static BigNumber PowerOfFive(std::int64_t k) {
        constexpr std::uint32_t kFive13 = 1'220'703'125;  // the largest power of 5 below 2^32
        BigNumber n(1);
        for (; k >= 13; k -= 13) n.MultiplyAdd(kFive13, 0);
        std::uint32_t rest = 1;
        for (; k > 0; --k) rest *= 5;
        n.MultiplyAdd(rest, 0);
        return n;
    }

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void Multiply(const BigNumber& other) {
        std::vector<std::uint32_t> product(limbs_.size() + other.limbs_.size(), 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
                const std::uint64_t t =
                    static_cast<std::uint64_t>(limbs_[i]) * other.limbs_[j] + product[i + j] + carry;
                product[i + j] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
            product[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        limbs_ = std::move(product);
        Trim();
    }

    void ShiftLeft(std::int64_t bits) {
        if (limbs_.empty() || bits == 0) return;
        const std::size_t whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0);
    }

    void ShiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            limbs_[i] >>= 1;
            if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
        }
        Trim();
    }

    // *this -= other, where other <= *this.
    void Subtract(const BigNumber& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? static_cast<std::int64_t>(other.limbs_[i]) : 0);
            borrow = t < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        Trim();
    }

    friend int Compare(const BigNumber& a, const BigNumber& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

    bool IsZero() const { return limbs_.empty(); }

    std::int64_t BitLength() const {
        if (limbs_.empty()) return 0;
        return static_cast<std::int64_t>(limbs_.size()) * 32 - std::countl_zero(limbs_.back());
    }

    void SetBit(std::int64_t bit) {
        const std::size_t limb = static_cast<std::size_t>(bit / 32);
        if (limbs_.size() <= limb) limbs_.resize(limb + 1, 0);
        limbs_[limb] |= std::uint32_t{1} << (bit % 32);
    }

    bool Bit(std::int64_t bit) const {
        const std::size_t limb = static_cast<std::size_t>(bit / 32);
        return bit >= 0 && limb < limbs_.size() && ((limbs_[limb] >> (bit % 32)) & 1) != 0;
    }

    // The 64 bits from `bit` up (those below bit 0 read as zero).
    std::uint64_t Bits64(std::int64_t bit) const {
        std::uint64_t v = 0;
        for (int k = 63; k >= 0; --k) v = (v << 1) | (Bit(bit + k) ? 1 : 0);
        return v;
    }

    bool AnyBitBelow(std::int64_t bit) const {
        if (bit <= 0) return false;
        const std::size_t whole = static_cast<std::size_t>(bit / 32);
        for (std::size_t i = 0; i < whole && i < limbs_.size(); ++i)
            if (limbs_[i] != 0) return true;
        const int part = static_cast<int>(bit % 32);
        return part != 0 && whole < limbs_.size() && (limbs_[whole] & ((std::uint32_t{1} << part) - 1)) != 0;
    }

private:
    std::vector<std::uint32_t> limbs_;

    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
};

// n * 2^scale plus a sticky trace, to the nearest extended value.
std::optional<Extended> Nearest(const BigNumber& n, std::int64_t scale, bool sticky) {
    const std::int64_t length = n.BitLength();
    const std::int64_t top = length - 1 + scale;
    if (top > Extended::kMaxExponent) return std::nullopt;
    // Below the normal range the text reads as zero. The test is made after
    // rounding to 64 bits: just below 2^-16382 a value can round up to it.
    if (top < Extended::kMinExponent - 1) return Extended();
    const std::uint64_t hi = n.Bits64(length - 64);
    const std::uint64_t lo = n.Bits64(length - 128);
    sticky = sticky || n.AnyBitBelow(length - 128);
    if (top == Extended::kMinExponent - 1) {
        const bool roundsUp = hi == ~std::uint64_t{0} && (lo >> 63) != 0;
        return roundsUp ? Extended::FromParts(false, 1, Extended::kMinExponent) : Extended();
    }
    const Extended r = Extended::FromWide(false, static_cast<int>(top), hi, lo, sticky);
    if (!r.IsFinite()) return std::nullopt;
    return r;
}

}  // namespace

std::optional<Extended> DecimalToExtended(std::string_view whole, std::string_view fraction, std::int64_t exponent) {
    const std::size_t length = whole.size() + fraction.size();
    auto digit = [&](std::size_t i) { return i < whole.size() ? whole[i] : fraction[i - whole.size()]; };
    std::size_t first = 0;
    while (first < length && digit(first) == '0') ++first;
    if (first == length) return Extended();
    std::size_t last = length - 1;
    while (digit(last) == '0') --last;

    // value = digits[first..last] * 10^e, that is in [10^(m-1), 10^m).
    std::int64_t count = static_cast<std::int64_t>(last - first + 1);
    std::int64_t e = exponent - static_cast<std::int64_t>(fraction.size()) + static_cast<std::int64_t>(length - 1 - last);
    const std::int64_t m = count + e;
    if (m - 1 >= 4933) return std::nullopt;  // the largest value is about 1.19e4932
    if (m <= -4932) return Extended();        // 2^-16382 is about 3.36e-4932

    bool sticky = false;  // the last digit kept is nonzero: anything cut off is too
    if (count > static_cast<std::int64_t>(kKeptDigits)) {
        sticky = true;
        e += count - static_cast<std::int64_t>(kKeptDigits);
        count = static_cast<std::int64_t>(kKeptDigits);
    }
    std::string digits;
    digits.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = first; i < first + static_cast<std::size_t>(count); ++i) digits.push_back(digit(i));

    // Up to 19 digits times 5^e with |e| <= 27: both operands are exact
    // extended values, so one product or quotient rounds once, and the power
    // of two of 10^e only moves the exponent (far from both range ends).
    if (!sticky && count <= 19 && e >= -27 && e <= 27) {
        std::uint64_t d = 0;
        for (char c : digits) d = d * 10 + static_cast<std::uint64_t>(c - '0');
        std::uint64_t five = 1;
        for (std::int64_t k = 0; k < (e < 0 ? -e : e); ++k) five *= 5;
        const Extended r = e >= 0 ? Extended(d) * Extended(five) : Extended(d) / Extended(five);
        return Extended::FromParts(false, r.Significand(), r.Exponent() - 63 + static_cast<int>(e));
    }

    BigNumber n = BigNumber::FromDigits(digits);
    if (e >= 0) {
        n.Multiply(BigNumber::PowerOfFive(e));
        return Nearest(n, e, sticky);
    }
    // n / (5^k * 2^k): scale numerator or denominator so that the quotient
    // has 66 or 67 bits, found bit by bit; a remainder adds to the sticky trace.
    const std::int64_t k = -e;
    BigNumber p = BigNumber::PowerOfFive(k);
    const std::int64_t t = n.BitLength() - p.BitLength() - 66;
    if (t < 0) n.ShiftLeft(-t);
    else p.ShiftLeft(t);
    BigNumber q;
    p.ShiftLeft(66);
    for (int bit = 66; bit >= 0; --bit) {
        if (Compare(n, p) >= 0) {
            n.Subtract(p);
            q.SetBit(bit);
        }
        p.ShiftRightOne();
    }
    return Nearest(q, t - k, sticky || !n.IsZero());
}

}  // namespace lokra
