// ParseNumber on arbitrary text with either separator (first byte, low bit):
// it must accept exactly the texts of the grammar, apart from values beyond
// the extended range, and read the value exact integer arithmetic reads.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/texts/numbers.h"
#include "oracles.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text, char sep) {
    std::fprintf(stderr, "%s: separator '%c', text '%s'\n", what, sep, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 1) return 0;
    const char sep = (data[0] & 1) ? ',' : '.';
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const bool grammar = lokra::fuzz::MatchesNumberGrammar(text, sep);
    lokra::Extended value;
    bool accepted = true;
    try {
        value = lokra::ParseNumber(text, sep);
    } catch (const lokra::ConversionError& e) {
        accepted = false;
        // what() is a C string: a text with a NUL byte shows up to it.
        const std::string message = "'" + text + "' is not a valid floating point value";
        if (std::string(e.what()) != message.c_str()) Fail("conversion error with another text", text, sep);
    }
    if (accepted && !grammar) Fail("accepted outside the grammar", text, sep);
    if (!grammar) return 0;

    const lokra::fuzz::ExpectedNumber expected = lokra::fuzz::ConvertExactly(text, sep);
    if (expected.Overflow) {
        if (accepted) Fail("accepted a value beyond the extended range", text, sep);
        return 0;
    }
    if (!accepted) Fail("rejected a number of the grammar", text, sep);
    if (value.SignBit() != expected.Negative) Fail("sign differs from the exact reading", text, sep);
    if (expected.Zero) {
        if (!value.IsZero()) Fail("not zero below the normal range", text, sep);
        return 0;
    }
    if (value.Significand() != expected.Significand || value.Exponent() - 63 != expected.Exponent)
        Fail("value differs from the exact reading", text, sep);
    return 0;
}
