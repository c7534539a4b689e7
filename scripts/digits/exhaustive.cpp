// The engine's decimal digits against libstdc++'s std::to_chars (correct on
// x86-64), for whoever changes engine/numeric/digits.*; not part of the tests:
//   floats          every float: its shortest text, that of it widened to
//                   double, and 18 digits of that double
//   doubles N SEED  N random doubles (bit patterns, and as many in the range
//                   of the calculator's figures): the shortest text and the
//                   digits to every count 1..18
// Prints "N of M differ" per check and the first few differences; exits 1
// if any differs.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "engine/numeric/digits.h"
#include "scripts/parallel.h"

namespace {

template <class T>
std::string Reference(T value) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string ReferenceDigits(double value, int count) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, count - 1).ptr);
}

std::string OurDigits(double value, int count) {
    const lokra::DecimalDigits d = lokra::RoundedDigits(value, count);
    std::string s = d.Digits.substr(0, 1);
    if (count > 1) s += "." + d.Digits.substr(1);
    const int e = d.Exponent < 0 ? -d.Exponent : d.Exponent;
    return s + (d.Exponent < 0 ? "e-" : "e+") + (e < 10 ? "0" : "") + std::to_string(e);
}

std::mutex printing;
int shown = 0;

bool Same(const std::string& ours, const std::string& want) {
    if (ours == want) return true;
    const std::lock_guard<std::mutex> lock(printing);
    if (++shown <= 20) std::printf("  ours %s, to_chars %s\n", ours.c_str(), want.c_str());
    return false;
}

int Floats() {
    Counts shortest, widened, rounded;
    Parallel(std::uint64_t{1} << 32, [&](std::uint64_t begin, std::uint64_t end) {
        std::uint64_t d1 = 0, d2 = 0, d3 = 0, n3 = 0;
        for (std::uint64_t bits = begin; bits < end; ++bits) {
            const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            const double d = f;
            d1 += !Same(lokra::ShortestText(f), Reference(f));
            d2 += !Same(lokra::ShortestText(d), Reference(d));
            if (std::isfinite(d) && d != 0) {
                ++n3;
                d3 += !Same(OurDigits(std::fabs(d), 18), ReferenceDigits(std::fabs(d), 18));
            }
        }
        shortest.Add(end - begin, d1);
        widened.Add(end - begin, d2);
        rounded.Add(n3, d3);
    });
    return Report("shortest float", shortest) | Report("shortest widened to double", widened) |
           Report("18 digits of the widened double", rounded);
}

int Doubles(std::uint64_t count, std::uint64_t seed) {
    Counts shortest, rounded;
    Parallel(count, [&](std::uint64_t begin, std::uint64_t end) {
        std::mt19937_64 rng(seed ^ (begin * 0x9E3779B97F4A7C15u));
        std::uniform_real_distribution<double> significand(1.0, 10.0);
        std::uniform_int_distribution<int> power(-12, 15);
        std::uint64_t d1 = 0, d2 = 0, n1 = 0, n2 = 0;
        for (std::uint64_t i = begin; i < end; ++i) {
            for (const double d : {std::bit_cast<double>(rng()), significand(rng) * std::pow(10.0, power(rng))}) {
                ++n1;
                d1 += !Same(lokra::ShortestText(d), Reference(d));
                if (!std::isfinite(d) || d == 0) continue;
                for (int c = 1; c <= 18; ++c, ++n2)
                    d2 += !Same(OurDigits(std::fabs(d), c), ReferenceDigits(std::fabs(d), c));
            }
        }
        shortest.Add(n1, d1);
        rounded.Add(n2, d2);
    });
    return Report("shortest double", shortest) | Report("digits to 1..18", rounded);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "floats") return Floats();
    if (mode == "doubles" && argc > 2)
        return Doubles(std::strtoull(argv[2], nullptr, 10), argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
    std::fprintf(stderr, "usage: digits-exhaustive floats | doubles N [SEED]\n");
    return 2;
}
