// A fuzz target as a plain program, without libFuzzer: runs every file of
// the folders (or the files) named on its command line once through
// LLVMFuzzerTestOneInput, in name order, so that ctest replays each corpus
// and an input that once made a target fail fails the build's tests again.
// A finding ends the program as under libFuzzer (abort, a crash, an escaping
// exception); a line on standard error names the input first.
//   replay_<target> [--part K/N] CORPUS_DIR_OR_FILE...
// --part runs the K-th of N interleaved parts of the inputs (K from 1), so
// that ctest can run a long corpus on several cores.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size);
// Only some targets set themselves up; weak, so that the others link.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input being run, for the signal handler: a fixed buffer, as a handler
// may only write(), not format.
char g_current[4096];
std::size_t g_currentSize = 0;

void NameTheInput(int signal) {
    static const char prefix[] = "replay: failed on ";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    n = ::write(STDERR_FILENO, g_current, g_currentSize);
    n = ::write(STDERR_FILENO, "\n", 1);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

struct Part {
    std::size_t Index = 0, Count = 1;  // Index from 0
};

// "--part K/N" as the first argument, else the whole.
Part ReadPart(int& first, int argc, char** argv) {
    Part part;
    if (argc > 2 && std::strcmp(argv[1], "--part") == 0) {
        unsigned long k = 0, n = 0;
        if (std::sscanf(argv[2], "%lu/%lu", &k, &n) != 2 || k < 1 || k > n) {
            std::fprintf(stderr, "replay: --part takes K/N with 1 <= K <= N, not '%s'\n", argv[2]);
            std::exit(2);
        }
        part = {k - 1, n};
        first = 3;
    }
    return part;
}

std::vector<std::filesystem::path> Inputs(int first, int argc, char** argv, const Part& part) {
    std::vector<std::filesystem::path> files;
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path given = std::filesystem::absolute(argv[i]).lexically_normal();
        if (std::filesystem::is_directory(given)) {
            for (const auto& entry : std::filesystem::directory_iterator(given))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(given);
        }
    }
    // A directory lists its files in no fixed order.
    std::sort(files.begin(), files.end());
    std::vector<std::filesystem::path> mine;
    for (std::size_t i = part.Index; i < files.size(); i += part.Count) mine.push_back(files[i]);
    return mine;
}

}  // namespace

int main(int argc, char** argv) {
    // Absolute paths first: a target may change the working directory.
    int first = 1;
    const Part part = ReadPart(first, argc, argv);
    const std::vector<std::filesystem::path> files = Inputs(first, argc, argv, part);
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs (usage: %s [--part K/N] CORPUS_DIR_OR_FILE...)\n",
                     argc > 0 ? argv[0] : "replay");
        return 2;
    }
    for (const int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, NameTheInput);
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    for (const std::filesystem::path& file : files) {
        const std::string name = file.string();
        g_currentSize = std::min(name.size(), sizeof g_current);
        std::memcpy(g_current, name.data(), g_currentSize);
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) {
            std::fprintf(stderr, "replay: cannot read %s\n", name.c_str());
            return 2;
        }
        const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    }
    std::printf("replay: %zu inputs, no finding\n", files.size());
    return 0;
}
