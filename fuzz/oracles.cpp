#include "oracles.h"

#include <gmp.h>
#include <regex.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lokra::fuzz {

namespace {

// RAII around mpz_t: enough for the few operations below.
class Int {
public:
    Int() { mpz_init(v_); }
    explicit Int(unsigned long x) { mpz_init_set_ui(v_, x); }
    Int(const Int& o) { mpz_init_set(v_, o.v_); }
    Int& operator=(const Int& o) {
        mpz_set(v_, o.v_);
        return *this;
    }
    ~Int() { mpz_clear(v_); }
    mpz_ptr get() { return v_; }
    mpz_srcptr get() const { return v_; }

private:
    mpz_t v_;
};

Int Pow10(unsigned long n) {
    Int r;
    mpz_ui_pow_ui(r.get(), 10, n);
    return r;
}

Int Mul(const Int& a, const Int& b) {
    Int r;
    mpz_mul(r.get(), a.get(), b.get());
    return r;
}

int Cmp(const Int& a, const Int& b) { return mpz_cmp(a.get(), b.get()); }

// |value| as the fraction num/den with den a power of two.
void ExactFraction(double value, Int& num, Int& den) {
    int exponent = 0;
    const double frac = std::frexp(std::fabs(value), &exponent);
    mpz_set_d(num.get(), std::ldexp(frac, 53));  // exact: a 53-bit integer
    mpz_set_ui(den.get(), 1);
    exponent -= 53;
    if (exponent >= 0) mpz_mul_2exp(num.get(), num.get(), static_cast<mp_bitcnt_t>(exponent));
    else mpz_mul_2exp(den.get(), den.get(), static_cast<mp_bitcnt_t>(-exponent));
}

// a / b rounded to the nearest whole number, ties to even (a, b > 0).
Int DivideHalfEven(const Int& a, const Int& b) {
    Int q, r;
    mpz_fdiv_qr(q.get(), r.get(), a.get(), b.get());
    mpz_mul_2exp(r.get(), r.get(), 1);
    const int c = Cmp(r, b);
    if (c > 0 || (c == 0 && mpz_odd_p(q.get()))) mpz_add_ui(q.get(), q.get(), 1);
    return q;
}

// a / b rounded to the nearest whole number, ties away from zero (a, b > 0).
Int DivideHalfUp(const Int& a, const Int& b) {
    Int q, r;
    mpz_fdiv_qr(q.get(), r.get(), a.get(), b.get());
    mpz_mul_2exp(r.get(), r.get(), 1);
    if (Cmp(r, b) >= 0) mpz_add_ui(q.get(), q.get(), 1);
    return q;
}

// num/den (both > 0) rounded to the nearest double, ties to even, with
// subnormals and overflow to infinity handled the IEEE way.
double NearestDouble(const Int& num, const Int& den) {
    if (mpz_sgn(num.get()) == 0) return 0.0;
    // value = M * 2^shift with 2^52 <= M < 2^53 (or smaller once subnormal).
    long shift = static_cast<long>(mpz_sizeinbase(num.get(), 2)) - static_cast<long>(mpz_sizeinbase(den.get(), 2)) - 53;
    auto mantissa = [&](long s) {
        Int a = num, b = den;
        if (s >= 0) mpz_mul_2exp(b.get(), b.get(), static_cast<mp_bitcnt_t>(s));
        else mpz_mul_2exp(a.get(), a.get(), static_cast<mp_bitcnt_t>(-s));
        return std::pair<Int, Int>{a, b};
    };
    for (;;) {  // settle the binade on the truncated quotient
        auto [a, b] = mantissa(shift);
        Int q;
        mpz_fdiv_q(q.get(), a.get(), b.get());
        const std::size_t bits = mpz_sizeinbase(q.get(), 2);
        if (mpz_sgn(q.get()) != 0 && bits == 53) break;
        if (mpz_sgn(q.get()) != 0 && bits > 53) ++shift;
        else --shift;
    }
    if (shift < -1074) shift = -1074;  // subnormal: fewer mantissa bits
    auto [a, b] = mantissa(shift);
    Int m = DivideHalfEven(a, b);
    if (mpz_sizeinbase(m.get(), 2) > 53) {  // rounded up into the next binade
        mpz_fdiv_q_2exp(m.get(), m.get(), 1);
        ++shift;
    }
    if (shift > 971) return HUGE_VAL;
    return std::ldexp(mpz_get_d(m.get()), static_cast<int>(shift));
}

}  // namespace

bool MatchesNumberGrammar(std::string_view text, char decimalSeparator) {
    if (text.find('\0') != std::string_view::npos) return false;
    struct Compiled {
        regex_t re;
        explicit Compiled(char sep) {
            const std::string pattern = std::string("^ *[+-]?([0-9]+|[0-9]*[") + sep + "][0-9]*)([eE][+-]?[0-9]+)? *$";
            if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) throw std::logic_error("regcomp");
        }
    };
    static Compiled dot('.'), comma(',');
    const std::string s(text);
    return regexec(decimalSeparator == ',' ? &comma.re : &dot.re, s.c_str(), 0, nullptr, 0) == 0;
}

ExpectedNumber ConvertExactly(std::string_view text, char decimalSeparator) {
    // The grammar holds: collect the digits, the point's place and the exponent.
    std::string digits;
    long fractionDigits = 0;
    bool negative = false, inFraction = false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E' && text[i] != ' '; ++i) {
        if (text[i] == decimalSeparator) inFraction = true;
        else {
            digits.push_back(text[i]);
            fractionDigits += inFraction ? 1 : 0;
        }
    }
    // The exponent saturates far beyond where any digit count could matter.
    const long saturation = 1'000'000'000L;
    long exponent = 0;
    bool expNegative = false;
    if (i < text.size() && text[i] != ' ') {
        ++i;
        if (text[i] == '+' || text[i] == '-') expNegative = text[i++] == '-';
        for (; i < text.size() && text[i] != ' '; ++i) exponent = std::min(saturation, exponent * 10 + (text[i] - '0'));
    }
    if (expNegative) exponent = -exponent;

    ExpectedNumber result;
    result.Negative = negative;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        result.Zero = true;
        return result;
    }
    digits.erase(0, first);
    const long e10 = exponent - fractionDigits;
    // value in [10^(m-1), 10^m); 10^4933 > 2^16384 and 10^-4933 < 2^-16382
    // by far more than any rounding.
    const long m = static_cast<long>(digits.size()) + e10;
    if (m > 4934) {
        result.Overflow = true;
        return result;
    }
    if (m < -4934) {
        result.Zero = result.Underflow = true;
        return result;
    }
    Int num, den(1);
    mpz_set_str(num.get(), digits.c_str(), 10);
    if (e10 >= 0) num = Mul(num, Pow10(static_cast<unsigned long>(e10)));
    else den = Pow10(static_cast<unsigned long>(-e10));
    // value = q * 2^shift with 2^63 <= q < 2^64, q = num/den * 2^-shift rounded.
    long shift = static_cast<long>(mpz_sizeinbase(num.get(), 2)) - static_cast<long>(mpz_sizeinbase(den.get(), 2)) - 64;
    auto scaled = [&](long s) {
        Int a = num, b = den;
        if (s >= 0) mpz_mul_2exp(b.get(), b.get(), static_cast<mp_bitcnt_t>(s));
        else mpz_mul_2exp(a.get(), a.get(), static_cast<mp_bitcnt_t>(-s));
        return std::pair<Int, Int>{a, b};
    };
    for (;;) {
        auto [a, b] = scaled(shift);
        Int q;
        mpz_fdiv_q(q.get(), a.get(), b.get());
        const std::size_t bits = mpz_sizeinbase(q.get(), 2);
        if (mpz_sgn(q.get()) != 0 && bits == 64) break;
        if (mpz_sgn(q.get()) != 0 && bits > 64) ++shift;
        else --shift;
    }
    auto [a, b] = scaled(shift);
    Int q = DivideHalfEven(a, b);
    if (mpz_sizeinbase(q.get(), 2) > 64) {  // rounded up into the next binade
        mpz_fdiv_q_2exp(q.get(), q.get(), 1);
        ++shift;
    }
    const long top = shift + 63;
    if (top > 16383) {
        result.Overflow = true;
    } else if (top < -16382) {
        result.Zero = result.Underflow = true;
    } else {
        result.Significand = mpz_getlimbn(q.get(), 0);
        if (sizeof(mp_limb_t) < 8) result.Significand |= static_cast<std::uint64_t>(mpz_getlimbn(q.get(), 1)) << 32;
        result.Exponent = shift;
    }
    return result;
}

std::string ExactFixed(double value, int decimals, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    Int shown;  // |value| * 10^decimals, rounded as the text shows it
    if (value != 0) {
        Int num, den;
        ExactFraction(value, num, den);
        // e = floor(log10 |value|), fixed up exactly from a close estimate.
        long e = static_cast<long>(std::floor(std::log10(std::fabs(value))));
        auto below = [&](long k) {  // |value| < 10^k ?
            return k >= 0 ? Cmp(num, Mul(den, Pow10(static_cast<unsigned long>(k)))) < 0
                          : Cmp(Mul(num, Pow10(static_cast<unsigned long>(-k))), den) < 0;
        };
        while (below(e)) --e;
        while (!below(e + 1)) ++e;
        // 18 significant digits: sig = |value| * 10^(17-e), ties to even.
        const long s = 17 - e;
        Int sig = s >= 0 ? DivideHalfEven(Mul(num, Pow10(static_cast<unsigned long>(s))), den)
                         : DivideHalfEven(num, Mul(den, Pow10(static_cast<unsigned long>(-s))));
        // sig * 10^(e-17) is the expansion; now to `decimals` places.
        const long t = e - 17 + decimals;
        shown = t >= 0 ? Mul(sig, Pow10(static_cast<unsigned long>(t)))
                       : DivideHalfUp(sig, Pow10(static_cast<unsigned long>(-t)));
    }
    char* raw = mpz_get_str(nullptr, 10, shown.get());
    std::string digits(raw);
    void (*freeFunc)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &freeFunc);
    freeFunc(raw, std::strlen(raw) + 1);
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    std::string out = (std::signbit(value) && mpz_sgn(shown.get()) != 0) ? "-" : "";
    out.append(digits, 0, digits.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        out.push_back(decimalSeparator);
        out.append(digits, digits.size() - static_cast<std::size_t>(decimals), std::string::npos);
    }
    return out;
}

double ExactRoundToDecimals(double value, int decimals) {
    if (!std::isfinite(value)) return value;  // x/p, nearbyint and *p keep NaN and infinities
    // The step as the C library reads its decimal text: correctly rounded.
    const std::string stepText = "1e-" + std::to_string(decimals);
    const double step = std::strtod(stepText.c_str(), nullptr);
    Int vn, vd, pn, pd;
    ExactFraction(value, vn, vd);
    ExactFraction(step, pn, pd);
    // quotient = (vn/vd) / (pn/pd), rounded to a double.
    const double quotient = NearestDouble(Mul(vn, pd), Mul(vd, pn));
    double magnitude = 0;
    if (std::isinf(quotient)) {
        magnitude = HUGE_VAL;
    } else if (quotient != 0) {
        Int qn, qd;
        ExactFraction(quotient, qn, qd);
        const Int whole = DivideHalfEven(qn, qd);
        magnitude = NearestDouble(Mul(whole, pn), pd);
    }
    return std::copysign(magnitude, value);
}

}  // namespace lokra::fuzz
