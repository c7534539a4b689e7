// A fuzz target as a plain program, without libFuzzer: runs every file of
// the folders (or the files) named on its command line once through
// LLVMFuzzerTestOneInput, in name order, so that ctest replays each corpus
// and an input that once made a target fail fails the build's tests again.
// A finding ends the program as under libFuzzer (abort, a crash, an escaping
// exception); a line on standard error names the input first.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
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
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    // Absolute paths first: a target may change the working directory.
    const std::vector<std::filesystem::path> files = Inputs(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs (usage: %s CORPUS_DIR_OR_FILE...)\n", argc > 0 ? argv[0] : "replay");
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
