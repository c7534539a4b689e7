// lokracalc-cli's argument parsing in-process: the input is split at line
// breaks into at most 12 arguments of at most 48 bytes each, run in a
// temporary working directory with the output discarded. The exit code must
// be 0, 1 or 2; a crash, an escaping exception or a hang is a finding.
// The target changes directory before libFuzzer reads its arguments: give
// it absolute corpus and artifact paths.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/run.h"
#include "temp_dir.h"

namespace {

constexpr std::size_t kMaxArgs = 12;
constexpr std::size_t kMaxArgBytes = 48;

std::filesystem::path g_dir;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "--input -" reads standard input: an empty one, never the terminal
    // the fuzzer or its replay was started from.
    if (!std::freopen("/dev/null", "rb", stdin)) std::abort();
    g_dir = lokra::fuzz::MakeTempDir("lokra-fuzz-cli");
    std::filesystem::current_path(g_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::vector<std::string> args{"lokracalc-cli"};
    std::string current;
    for (std::size_t i = 0; i <= size && args.size() <= kMaxArgs; ++i) {
        if (i == size || data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else if (current.size() < kMaxArgBytes) {
            // Every file the CLI might write stays in the working directory.
            const char c = static_cast<char>(data[i]);
            current.push_back(c == '/' ? '_' : c);
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    static NullBuffer null;
    std::streambuf* out = std::cout.rdbuf(&null);
    std::streambuf* err = std::cerr.rdbuf(&null);
    const int code = lokra::cli::RunCli(static_cast<int>(args.size()), argv.data());
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::cout.clear();
    std::cerr.clear();

    // A fresh directory for the next run, so that every run is reproducible.
    for (const auto& entry : std::filesystem::directory_iterator(g_dir)) std::filesystem::remove_all(entry.path());

    if (code != 0 && code != 1 && code != 2) {
        std::fprintf(stderr, "exit code %d for:", code);
        for (const std::string& a : args) std::fprintf(stderr, " [%s]", a.c_str());
        std::fprintf(stderr, "\n");
        std::abort();
    }
    return 0;
}
