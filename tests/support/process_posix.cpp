/*
 * Starts a program with posix_spawn and gathers its outputs and how it ended. The constructor
 * keeps the parent's pipe ends in in_, out_ and err_ and the child's id in pid_. WriteInput may
 * then feed the child until Finish closes its input, drains both outputs and reaps it. Finish sets
 * pid_ to -1, which tells the destructor that no child is left to wait for.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace lokra::test {
namespace {

// Close-on-exec on both ends, so a second child never inherits the first
// one's pipes (and keeps them open behind its back); the dup2 of the spawn
// clears the flag on the child's own copies.
std::array<int, 2> Pipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    return fds;
}

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir, StdoutTo stdoutTo) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    std::array<int, 2> in = Pipe(), out = Pipe(), err = Pipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    switch (stdoutTo) {
        case StdoutTo::Captured: posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO); break;
        // Here and for Closed, the child's copy of out[1] goes at exec, so out_ reads end of file
        // at once and r.out stays empty.
        case StdoutTo::DevFull: posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0); break;
        case StdoutTo::Closed: posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO); break;
        case StdoutTo::ClosedPipe:
            // Close also sets out[0] to -1, so out_ becomes -1 and Finish polls stderr alone.
            Close(out[0]);  // nobody will ever read
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            break;
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The actions run in the child before the exec, so a relative argv[0] is looked up from
    // workDir.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // Whatever the test runner does with these, the program gets the
    // defaults a shell gives it: a write to a closed pipe ends it by SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGALRM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two sets are disregarded, and the child inherits the runner's signal
    // mask and ignored signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The args pointers lead into these strings, so store must stay unchanged until posix_spawn
    // returns.
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (std::string& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    const int failed = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Had the parent kept out[1] or err[1] open, Finish would never see end of file on that pipe.
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (failed != 0) {
        // The destructor does not run for a constructor that throws, so the parent's ends are
        // closed here.
        pid_ = -1;
        Close(in_);
        Close(out_);
        Close(err_);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) Finish();
}

bool ChildProcess::WriteInput(std::string_view bytes) {
    // A pipe may take only part: after 4096 of 10000 bytes, the remaining 5904 go round again.
    while (!bytes.empty()) {
        const ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds limit) {
    ProcessResult r;
    Close(in_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    // Both at once: a child that fills one pipe while we wait on the other
    // would never finish.
    std::array<pollfd, 2> fds{pollfd{out_, POLLIN, 0}, pollfd{err_, POLLIN, 0}};
    std::array<std::string*, 2> into{&r.out, &r.err};
    std::array<char, 4096> buf{};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        int wait = -1;
        if (limit != kNoTimeLimit && !killed) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // With a limit of 30000 ms and 12000 gone, this waits 18000. Past the deadline it is
            // 0, since a negative wait would mean forever.
            wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {  // the limit passed: its pipes close as it dies
            ::kill(pid_, SIGKILL);
            killed = true;
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up may come alone, and the read
            // that returns 0 then retires the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                into[i]->append(buf.data(), static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;  // poll passes over negative descriptors
            }
        }
    }
    out_ = err_ = -1;
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {}
    // A child that exits with 3 gives exitCode 3 and signal 0; one killed at the limit gives -1
    // and SIGKILL.
    r.exitCode = waited == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = waited == pid_ && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    pid_ = -1;
    return r;
}

std::string BuiltProgram(const std::string& buildPath) { return buildPath; }

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir, StdoutTo stdoutTo,
                         std::chrono::milliseconds limit) {
    // Nothing is written first, so the child finds its stdin at end of file.
    return ChildProcess(argv, workDir, stdoutTo).Finish(limit);
}

}  // namespace lokra::test
