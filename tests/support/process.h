#pragma once
// The one way the tests start another program: posix_spawn with an argument
// vector, no shell, so no argument is ever quoted or split.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lokra::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class StdoutTo {
    Captured,    // a pipe, read back into ProcessResult::out
    DevFull,     // /dev/full: every write fails with ENOSPC
    Closed,      // no descriptor 1 at all
    ClosedPipe,  // a pipe whose reading end is already closed, as after `| head`
};

// A running program: argv[0] is its path (not looked up in PATH), the rest
// its arguments as they stand. It runs in `workDir` (the current directory
// when empty); its standard input is a pipe fed by WriteInput, and both its
// outputs are collected by Finish. It starts with the signal defaults a shell
// gives a program (SIGPIPE kills it), whatever the test runner set; one that
// runs longer than 30 s is killed, so a program that blocks fails its test
// instead of hanging the run.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {},
                          StdoutTo stdoutTo = StdoutTo::Captured);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Whether all of `bytes` went into the pipe.
    bool WriteInput(std::string_view bytes);
    // Closes the input, reads both outputs to their end and waits for the exit.
    ProcessResult Finish();

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

// Starts the program with an empty input and waits for it.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {},
                         StdoutTo stdoutTo = StdoutTo::Captured);

}  // namespace lokra::test
