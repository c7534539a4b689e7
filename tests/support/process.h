#pragma once
// The one way the tests start another program, with an argument vector and
// no shell: posix_spawn (process_posix.cpp), or CreateProcessW on Windows
// (process_windows.cpp), where the vector is quoted into the one command line
// the C runtime of the program splits back into the same arguments.

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lokra::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when a signal ended it or it was killed
    int signal = 0;     // the signal that ended it, 0 when it exited (always 0 on Windows)
    std::string out;
    std::string err;
};

// Where a started program's standard output goes. Only Captured and
// ClosedPipe exist on Windows; the others make the start throw there.
enum class StdoutTo {
    Captured,    // a pipe, read into ProcessResult::out
    DevFull,     // /dev/full: every write fails with ENOSPC
    Closed,      // no descriptor 1 at all
    ClosedPipe,  // a pipe whose reading end is already closed, as after `| head`
};

// No limit for Finish.
inline constexpr std::chrono::milliseconds kNoTimeLimit{0};

// A running program: argv[0] is its path (not looked up in PATH; see
// BuiltProgram for the build's own programs), the rest
// its arguments as they stand. It runs in `workDir` (the current directory
// when empty); its standard input is a pipe fed by WriteInput, and both its
// outputs are collected by Finish.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {},
                          StdoutTo stdoutTo = StdoutTo::Captured);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Whether all of `bytes` went into the pipe.
    bool WriteInput(std::string_view bytes);
    // Closes the input, reads both outputs to their end and waits for the
    // exit. A program still running after `limit` is killed (SIGKILL;
    // TerminateProcess on Windows), so that one that blocks fails its test
    // instead of hanging it.
    ProcessResult Finish(std::chrono::milliseconds limit = kNoTimeLimit);

private:
#ifdef _WIN32
    void* process_ = nullptr;  // HANDLEs; nullptr when there is none
    void* in_ = nullptr;
    void* out_ = nullptr;
    void* err_ = nullptr;
#else
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
#endif
};

// The path to start one of the build's own programs by, given the path the
// build knows it by: that path itself, except on Windows, where the build
// puts all its programs in one folder and the test finds them beside itself
// (the build's path is a cross build's host path there).
std::string BuiltProgram(const std::string& buildPath);

// Starts the program with an empty input and waits for it.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {},
                         StdoutTo stdoutTo = StdoutTo::Captured, std::chrono::milliseconds limit = kNoTimeLimit);

}  // namespace lokra::test
