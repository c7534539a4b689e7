// Appends `count` values first, first+step, ... to a user oscillator file
// with AppendUserOscillator, after one byte arrives on standard input (so
// that two helpers can be started together). Exit 0 when every append
// reported success.
#include <cstdio>
#include <cstdlib>

#include "catalogue/catalogue.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: append_helper FILE FIRST STEP COUNT\n");
        return 2;
    }
    const float first = std::strtof(argv[2], nullptr);
    const float step = std::strtof(argv[3], nullptr);
    const long count = std::strtol(argv[4], nullptr, 10);
    if (std::getchar() == EOF) return 2;
    for (long i = 0; i < count; ++i) {
        const lokra::AppendResult r = lokra::AppendUserOscillator(first + step * static_cast<float>(i), argv[1]);
        if (!r.Ok()) {
            std::fprintf(stderr, "append %ld: %s\n", i, r.Error.c_str());
            return 1;
        }
    }
    return 0;
}
