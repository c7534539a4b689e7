// Appends `count` values first, first+step, ... to a user oscillator file
// with AppendUserOscillator, after one byte arrives on standard input (so
// that two helpers can be started together). An append that gave up waiting
// for the lock (allowed on a loaded machine: it said so and wrote nothing)
// puts its number on a line of standard output; any other failure ends the
// helper with exit 1. Exit 0 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: append_helper FILE FIRST STEP COUNT\n");
        return 2;
    }
    const float first = std::strtof(argv[2], nullptr);
    const float step = std::strtof(argv[3], nullptr);
    const long count = std::strtol(argv[4], nullptr, 10);
    const std::string inUse = lokra::OscWriteFailedMessage(lokra::UserFileName(argv[1]), "it is in use by another program");
    if (std::getchar() == EOF) return 2;
    for (long i = 0; i < count; ++i) {
        const lokra::AppendResult r = lokra::AppendUserOscillator(first + step * static_cast<float>(i), argv[1]);
        if (r.Ok()) continue;
        if (r.Outcome == lokra::AppendOutcome::Failed && r.Error == inUse) {
            std::printf("%ld\n", i);
            continue;
        }
        std::fprintf(stderr, "append %ld: %s\n", i, r.Error.c_str());
        return 1;
    }
    return 0;
}
