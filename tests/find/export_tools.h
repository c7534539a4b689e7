#pragma once
// For the tests that hand lokracalc-cli's build files to the real tools (C
// and C++ compilers, cmake -P, make -f): a temporary folder, files in it, and
// a shell command's exit status and output.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_files.h"

namespace lokra::test {

namespace fs = std::filesystem;

using lokra::test::TempDir;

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
