#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

using CliResult = lokra::test::ProcessResult;
using lokra::test::StdoutTo;

// Runs lokracalc-cli with `args` in `workDir` (the current directory when
// empty), without a shell, and returns its exit code and both outputs. A run
// that takes more than 30 s is killed, so that a command that blocks fails
// its test instead of hanging it.
CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& workDir = {},
                 StdoutTo stdoutTo = StdoutTo::Captured);

// The lines of a command's output, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// The cells of one CSV line (the commands never quote).
std::vector<std::string> Cells(const std::string& line, char sep = ',');

// Where the lokracalc-cli under test is.
std::string CliPath();
