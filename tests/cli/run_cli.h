#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct CliResult {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// Where the command's standard output goes.
enum class StdoutTo {
    Captured,    // a file, read back into CliResult::out
    DevFull,     // /dev/full: every write fails with ENOSPC
    Closed,      // no descriptor 1 at all
    ClosedPipe,  // a pipe whose reading end is already closed, as after `| head`
};

// Runs lokracalc-cli with `args` in `workDir` (the current directory when
// empty), without a shell, and returns its exit code and both outputs. A run
// that takes more than 30 s is ended by SIGALRM, so that a command that
// blocks fails its test instead of hanging it.
CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& workDir = {},
                 StdoutTo stdoutTo = StdoutTo::Captured);

// The lines of a command's output, without their line feeds.
std::vector<std::string> Lines(const std::string& text);
