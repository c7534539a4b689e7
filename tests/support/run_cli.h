#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

using CliResult = lokra::test::ProcessResult;
using lokra::test::StdoutTo;

// Runs lokracalc-cli with `args` in `workDir` (the current directory when
// empty), without a shell, and returns its exit code and both outputs (see
// ChildProcess for the signals it starts with and its time limit).
CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& workDir = {},
                 StdoutTo stdoutTo = StdoutTo::Captured);

// Where the lokracalc-cli under test is.
const char* CliPath();

// The lines of a command's output, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// The cells of one CSV line (the commands never quote).
std::vector<std::string> Cells(const std::string& line, char sep = ',');
