/*
 * Starts the command as a child process and hands back how it ended and what it wrote. Captured
 * output goes to temporary files, not pipes, so a long output cannot fill a pipe and block the
 * child while the parent waits. The files are read after waitpid has returned, then removed by
 * name.
 */
#include "run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// A last line without a line feed still counts, and an empty one between two feeds stays: "a\n\nb"
// gives three lines, "" gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& workDir, StdoutTo stdoutTo) {
    char outName[] = "/tmp/lokra-cli-out-XXXXXX";
    char errName[] = "/tmp/lokra-cli-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");

    std::vector<std::string> argvStore{LOKRA_CLI_PATH};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argvStore, which must not change or go away before execv.
    for (std::string& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (stdoutTo == StdoutTo::ClosedPipe) {
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        // Closed before the fork, so the child inherits no reading end either and its writes find
        // no reader.
        close(pipeFds[0]);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        switch (stdoutTo) {
            case StdoutTo::Captured: dup2(outFd, 1); break;
            case StdoutTo::DevFull: dup2(open("/dev/full", O_WRONLY), 1); break;
            case StdoutTo::Closed: close(1); break;
            case StdoutTo::ClosedPipe: dup2(pipeFds[1], 1); break;
        }
        dup2(errFd, 2);
        // Whatever the test runner does with these, the command gets the
        // defaults a shell gives it; a pending alarm survives the exec.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGALRM, SIG_DFL);
        alarm(30);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        // _exit, unlike exit, leaves the test runner's inherited stdio buffers unflushed and its
        // exit handlers unrun.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(outFd);
    close(errFd);
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    CliResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = Slurp(outName);
    r.err = Slurp(errName);
    std::remove(outName);
    std::remove(errName);
    return r;
}
