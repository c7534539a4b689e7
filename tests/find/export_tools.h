#pragma once
// For the tests that hand lokracalc-cli's build files to the real tools (C
// and C++ compilers, cmake -P, make -f): a temporary folder, files in it, and
// a shell command's exit status and output.

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace lokra::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "lokra-export-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Single quotes for a path without any (the temporary folders have none).
inline std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

struct ShellResult {
    int status = -1;     // as from pclose: 0 is success
    std::string output;  // standard output and, with 2>&1 in the command, errors
};

inline ShellResult Shell(const std::string& command) {
    ShellResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) r.output.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

}  // namespace lokra::test
