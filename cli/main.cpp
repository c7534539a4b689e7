#include "cli/run.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Every byte as on Linux: no "\r\n" for '\n' on either output, so CSV,
    // JSON and the C fragment are the same files on both systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    return lokra::cli::RunCliProcess(argc, argv);
}
