#include "tests/support/process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lokra::test {
namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::runtime_error Failure(const std::string& what) {
    return std::runtime_error(what + ": Windows error " + std::to_string(::GetLastError()));
}

// One argument as the C runtime's command-line splitter reads it back:
// quoted when it holds a blank or a quote (or is empty), a quote escaped by
// a backslash, and backslashes doubled only where a quote follows them.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Only the child's ends of the pipes are inheritable, and only while one
// CreateProcessW runs: a second child started at the same moment must not
// inherit the first one's pipes and keep them open behind its back.
std::mutex g_spawning;

struct Pipe {
    HANDLE read = nullptr, write = nullptr;
};

Pipe MakePipe() {
    Pipe p;
    if (!::CreatePipe(&p.read, &p.write, nullptr, 0)) throw Failure("CreatePipe");
    return p;
}

void Close(void*& h) {
    if (h) ::CloseHandle(static_cast<HANDLE>(h));
    h = nullptr;
}

void Inheritable(HANDLE h, bool on) { ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, on ? HANDLE_FLAG_INHERIT : 0); }

void ReadAll(HANDLE from, std::string& into) {
    if (!from) return;
    char buf[4096];
    DWORD got = 0;
    while (::ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) into.append(buf, got);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir, StdoutTo stdoutTo) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    if (stdoutTo == StdoutTo::DevFull) throw std::invalid_argument("Windows has no device that is always full");
    std::wstring line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += L' ';
        AppendQuoted(line, Wide(a));
    }
    const std::wstring program = Wide(argv[0]);

    Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
    if (stdoutTo == StdoutTo::ClosedPipe) {
        ::CloseHandle(out.read);  // nobody will ever read
        out.read = nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    // No handle at all for Closed. INVALID_HANDLE_VALUE rather than NULL:
    // wine gives a program started with a NULL one a console of its own.
    startup.hStdOutput = stdoutTo == StdoutTo::Closed ? INVALID_HANDLE_VALUE : out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    DWORD error = 0;
    {
        std::lock_guard<std::mutex> lock(g_spawning);
        for (HANDLE h : {in.read, out.write, err.write}) Inheritable(h, true);
        // Wine on a loaded machine now and then fails to start a program
        // with ERROR_INTERNAL_ERROR (1359) and no other cause: that start is
        // tried again, a few times. Any other failure is the test's to see.
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (attempt > 0) ::Sleep(100 * attempt);
            started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                       workDir.empty() ? nullptr : workDir.c_str(), &startup, &info);
            error = ::GetLastError();
            if (started || error != ERROR_INTERNAL_ERROR) break;
        }
        for (HANDLE h : {in.read, out.write, err.write}) ::CloseHandle(h);
    }
    in_ = in.write;
    out_ = out.read;
    err_ = err.read;
    if (!started) {
        Close(in_);
        Close(out_);
        Close(err_);
        ::SetLastError(error);
        throw Failure("cannot start " + argv[0]);
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
}

ChildProcess::~ChildProcess() {
    if (process_) Finish();
}

bool ChildProcess::WriteInput(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(static_cast<HANDLE>(in_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds limit) {
    ProcessResult r;
    Close(in_);
    // Both at once: a child that fills one pipe while we wait on the other
    // would never finish. Its pipes close as it ends, killed or not.
    std::thread outReader(ReadAll, static_cast<HANDLE>(out_), std::ref(r.out));
    std::thread errReader(ReadAll, static_cast<HANDLE>(err_), std::ref(r.err));
    const HANDLE process = static_cast<HANDLE>(process_);
    const DWORD wait = limit == kNoTimeLimit ? INFINITE : static_cast<DWORD>(limit.count());
    bool killed = false;
    if (::WaitForSingleObject(process, wait) == WAIT_TIMEOUT) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
        killed = true;
    }
    outReader.join();
    errReader.join();
    Close(out_);
    Close(err_);
    DWORD code = 0;
    r.exitCode = !killed && ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
    Close(process_);
    return r;
}

std::string BuiltProgram(const std::string& buildPath) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0) throw Failure("GetModuleFileNameW");
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::filesystem::path beside = std::filesystem::path(self).parent_path() /
                                         std::filesystem::path(buildPath).filename();
    const std::u8string text = beside.u8string();
    return std::string(text.begin(), text.end());
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir, StdoutTo stdoutTo,
                         std::chrono::milliseconds limit) {
    return ChildProcess(argv, workDir, stdoutTo).Finish(limit);
}

}  // namespace lokra::test
