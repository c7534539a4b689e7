/*
 * Holds a whole number as a vector of limbs and changes it in place with schoolbook arithmetic,
 * carrying through 64-bit intermediates. Reading decimal text packs digits into limbs, scales by
 * powers of five, and leaves the powers of two to shifts or to the caller's exponent. A quotient
 * is built by comparing, subtracting and setting bits, after which BitLength, Bits64 and
 * AnyBitBelow supply the leading bits and the sticky trace for rounding. Zero is the empty vector,
 * and comparison and length rely on the top limb being nonzero, so operations that can clear it
 * end with Trim.
 */
#pragma once
// Exact whole-number arithmetic for the decimal conversions, which must not
// lean on the platform's floating point or its text conversions.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/numeric/powers.h"

namespace lokra {

// Unsigned whole numbers of any size: 32-bit limbs, least significant first,
// no leading zero limbs. Just what the exact conversions between decimal
// text and binary values need (decimal.cpp reads, digits.cpp writes).
class BigNumber {
public:
    // `capacity`: the limbs to make room for at once, where the caller knows
    // how far the number will grow.
    explicit BigNumber(std::uint64_t value = 0, std::size_t capacity = 0) {
        limbs_.reserve(capacity);
        if (value != 0) limbs_.push_back(static_cast<std::uint32_t>(value));
        // The low limb is already in place here, even if it is zero: 2^32 is stored as {0, 1}.
        if ((value >> 32) != 0) limbs_.push_back(static_cast<std::uint32_t>(value >> 32));
    }

    static BigNumber FromDigits(std::string_view digits) {
        BigNumber n;
        n.limbs_.reserve(digits.size() / 9 + 1);
        std::size_t i = 0;
        // The odd-sized group comes first so that every later one has nine digits: 20 digits are
        // read as 2, 9 and 9. Nine is the most that fits, as 10^9 is below 2^32 and 10^10 is not.
        // Empty input skips the loop and gives zero.
        std::size_t chunk = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
        while (i < digits.size()) {
            std::uint32_t part = 0;
            for (std::size_t k = 0; k < chunk; ++k) part = part * 10 + static_cast<std::uint32_t>(digits[i + k] - '0');
            n.MultiplyAdd(static_cast<std::uint32_t>(kPowersOfTen[chunk]), part);
            i += chunk;
            chunk = 9;
        }
        return n;
    }

    static BigNumber PowerOfFive(std::int64_t k) {
        BigNumber n(1);
        n.MultiplyPowerOfFive(k);
        return n;
    }

    // k must not be negative, as the remainder indexes a table. For k = 30 this multiplies by 5^13
    // twice and then by 5^4.
    void MultiplyPowerOfFive(std::int64_t k) {
        for (; k >= 13; k -= 13) MultiplyAdd(kFive13, 0);
        MultiplyAdd(SmallPowerOfFive(k), 0);
    }

    // *this /= 5^k, rounding down; true where that dropped something.
    bool DividePowerOfFive(std::int64_t k) {
        bool dropped = false;
        // Rounding down at each step gives the same quotient as one division by 5^k, and some
        // remainder is nonzero exactly when 5^k does not divide the number.
        for (; k >= 13; k -= 13) dropped |= DivideSmall(kFive13) != 0;
        if (k > 0) dropped |= DivideSmall(SmallPowerOfFive(k)) != 0;
        return dropped;
    }

    // factor must be nonzero: nothing is trimmed here, so a zero factor would leave zero limbs on
    // top. The largest product plus carry still fits in 64 bits.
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
        // Built in a separate vector because each limb of both operands is read several times.
        std::vector<std::uint32_t> product(limbs_.size() + other.limbs_.size(), 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
                const std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) * other.limbs_[j] + product[i + j] + carry;
                product[i + j] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
            // Row i is the first to reach this position, so the carry is assigned, not added.
            product[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        limbs_ = std::move(product);
        Trim();
    }

    void ShiftLeft(std::int64_t bits) {
        // Inserting limbs into zero would break the empty form. bits must not be negative.
        if (limbs_.empty() || bits == 0) return;
        const std::size_t whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        // With part 0 the right shift below would be by 32, which is undefined for a 32-bit limb.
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
        // Runs upward so that the limb above still has its old low bit when it is borrowed.
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            limbs_[i] >>= 1;
            if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
        }
        Trim();
    }

    // *this >>= bits; true where that dropped a nonzero bit.
    bool ShiftRight(std::int64_t bits) {
        // Must come before the erase, which discards the bits it looks at.
        const bool dropped = AnyBitBelow(bits);
        const std::size_t whole = static_cast<std::size_t>(bits / 32);
        if (whole >= limbs_.size()) {
            limbs_.clear();
            return dropped;
        }
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
        const int part = static_cast<int>(bits % 32);
        if (part != 0) {
            for (std::size_t i = 0; i < limbs_.size(); ++i) {
                limbs_[i] >>= part;
                if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << (32 - part);
            }
        }
        Trim();
        return dropped;
    }

    // *this -= other, where other <= *this.
    void Subtract(const BigNumber& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? static_cast<std::int64_t>(other.limbs_[i]) : 0);
            borrow = t < 0 ? 1 : 0;
            // A negative difference gets 2^32 back, and the next limb pays for it with the borrow.
            limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        Trim();
    }

    friend int Compare(const BigNumber& a, const BigNumber& b) {
        // More limbs means a larger number only because top limbs are never zero.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

    bool IsZero() const { return limbs_.empty(); }

    // *this /= divisor (nonzero); returns the remainder.
    std::uint32_t DivideSmall(std::uint32_t divisor) {
        std::uint64_t rest = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            // rest is below divisor, so the quotient of each step fits in one limb.
            const std::uint64_t t = (rest << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(t / divisor);
            rest = t % divisor;
        }
        Trim();
        return static_cast<std::uint32_t>(rest);
    }

    // The value where it has at most 64 bits (the low 64 bits otherwise).
    std::uint64_t Low64() const {
        std::uint64_t v = 0;
        if (limbs_.size() > 1) v = static_cast<std::uint64_t>(limbs_[1]) << 32;
        if (!limbs_.empty()) v |= limbs_[0];
        return v;
    }

    // The decimal digits, most significant first ("0" for zero).
    std::string ToDecimal() const {
        if (limbs_.size() <= 2) return std::to_string(Low64());
        BigNumber n = *this;
        std::string reversed;
        reversed.reserve(limbs_.size() * 10);
        while (n.limbs_.size() > 2) {
            std::uint32_t part = n.DivideSmall(1'000'000'000);
            // All nine digits are written, zeros included, since higher digits will stand before
            // them.
            for (int k = 0; k < 9; ++k, part /= 10) reversed.push_back(static_cast<char>('0' + part % 10));
        }
        std::string out = std::to_string(n.Low64());
        out.append(reversed.rbegin(), reversed.rend());
        return out;
    }

    std::int64_t BitLength() const {
        if (limbs_.empty()) return 0;
        // For 5 the top limb has 29 leading zeros, so the length is 32 - 29 = 3.
        return static_cast<std::int64_t>(limbs_.size()) * 32 - std::countl_zero(limbs_.back());
    }

    void SetBit(std::int64_t bit) {
        const std::size_t limb = static_cast<std::size_t>(bit / 32);
        if (limbs_.size() <= limb) limbs_.resize(limb + 1, 0);
        limbs_[limb] |= std::uint32_t{1} << (bit % 32);
    }

    bool Bit(std::int64_t bit) const {
        const std::size_t limb = static_cast<std::size_t>(bit / 32);
        // The sign test comes first, so a negative bit reads as zero and never reaches the shift.
        return bit >= 0 && limb < limbs_.size() && ((limbs_[limb] >> (bit % 32)) & 1) != 0;
    }

    // The 64 bits from `bit` up (those below bit 0 read as zero).
    std::uint64_t Bits64(std::int64_t bit) const {
        std::uint64_t v = 0;
        // For the value 5, Bits64(3 - 64) puts its three bits at the top: 5 * 2^61.
        for (int k = 63; k >= 0; --k) v = (v << 1) | (Bit(bit + k) ? 1 : 0);
        return v;
    }

    bool AnyBitBelow(std::int64_t bit) const {
        if (bit <= 0) return false;
        const std::size_t whole = static_cast<std::size_t>(bit / 32);
        for (std::size_t i = 0; i < whole && i < limbs_.size(); ++i)
            if (limbs_[i] != 0) return true;
        const int part = static_cast<int>(bit % 32);
        // For bit 35, limb 0 is checked whole above and limb 1 here with the mask 7.
        return part != 0 && whole < limbs_.size() && (limbs_[whole] & ((std::uint32_t{1} << part) - 1)) != 0;
    }

private:
    static constexpr std::uint32_t kFive13 = static_cast<std::uint32_t>(kPowersOfFive[13]);  // the largest below 2^32

    std::vector<std::uint32_t> limbs_;

    // 5^k for k from 0 to 13.
    static std::uint32_t SmallPowerOfFive(std::int64_t k) {
        return static_cast<std::uint32_t>(kPowersOfFive[static_cast<std::size_t>(k)]);
    }

    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
};

}  // namespace lokra
