#include "cli/run.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/file_io.h"

// The wide command line, as the user typed it: the narrow one would hold
// each argument in the ANSI code page, where a name outside it becomes
// another name ("Łódź.cfg" the file "Lódz.cfg") without an error. Every
// argument goes on as UTF-8, as on Linux, and paths are made from that.
int wmain(int argc, wchar_t** wargv) {
    // Every byte as on Linux: no "\r\n" for '\n' on either output, so CSV,
    // JSON and the C fragment are the same files on both systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::optional<std::string> text = lokra::file_io::TextFromWide(wargv[i]);
        // A lone surrogate (a name only a program can make) has no UTF-8:
        // refused rather than changed into the name of another file.
        if (!text) {
            std::cerr << "lokracalc-cli: argument " << i << " is no Unicode text (it holds a lone surrogate)\n";
            return 2;
        }
        args.push_back(std::move(*text));
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return lokra::cli::RunCliProcess(argc, argv.data());
}
#else
int main(int argc, char** argv) { return lokra::cli::RunCliProcess(argc, argv); }
#endif
