#include "cli/output.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/file_io.h"
#include "catalogue/messages.h"
#include "catalogue/whole_file.h"
#include "cli/options.h"
#include "cli/usage.h"

namespace lokra::cli {

CheckedOutput::CheckedOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

CheckedOutput::CheckedOutput(WholeFile& file) : file_(&file) { setp(buffer_, buffer_ + sizeof buffer_); }

namespace {

bool ToWholeFile(WholeFile& file, const char* data, std::size_t size, std::string& failure) {
    if (failure.empty() && !file.Write(reinterpret_cast<const unsigned char*>(data), size)) failure = file.Failure();
    return failure.empty();
}

}  // namespace

std::size_t WholeUtf8Length(std::string_view text) {
    // The last byte that starts a character, among the last four.
    std::size_t lead = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, text.size()); ++back) {
        if ((static_cast<unsigned char>(text[text.size() - back]) & 0xC0) != 0x80) {
            lead = text.size() - back;
            break;
        }
    }
    if (lead == text.size()) return text.size();
    const auto byte = static_cast<unsigned char>(text[lead]);
    const std::size_t length = byte >= 0xF0 && byte <= 0xF4   ? 4
                               : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xC2 && byte <= 0xDF ? 2
                                                              : 1;
    return text.size() - lead < length ? lead : text.size();
}

#ifdef _WIN32
namespace {

HANDLE HandleOf(int fd) {
    return fd == 1   ? ::GetStdHandle(STD_OUTPUT_HANDLE)
           : fd == 2 ? ::GetStdHandle(STD_ERROR_HANDLE)
                     : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// Straight to the handle: no text mode in between, and a failure in Windows'
// own words. A program started without a standard output has no handle at
// all, and must not take that for success. A console gets the text as
// UTF-16 (WriteConsoleW), so that it shows what a UTF-8 terminal shows
// whatever its code page; a pipe or a file gets the bytes.
bool CheckedOutput::WriteAll(const char* data, std::size_t size) {
    if (file_) return ToWholeFile(*file_, data, size, failure_);
    if (size == 0 || !failure_.empty()) return failure_.empty();
    const HANDLE handle = HandleOf(fd_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        failure_ = file_io::SystemErrorText(ERROR_INVALID_HANDLE);
        return false;
    }
    if (IsConsole(handle)) return WriteToConsole(handle, data, size, false);
    if (const int code = file_io::WriteAllTo(handle, reinterpret_cast<const unsigned char*>(data), size))
        failure_ = file_io::SystemErrorText(code);
    return failure_.empty();
}

bool CheckedOutput::WriteToConsole(void* console, const char* data, std::size_t size, bool last) {
    consolePending_.append(data, size);
    const std::size_t whole = last ? consolePending_.size() : WholeUtf8Length(consolePending_);
    const std::wstring text = file_io::WideFromText(std::string_view(consolePending_).substr(0, whole));
    consolePending_.erase(0, whole);
    // In pieces a console takes at once, none ending inside a surrogate pair.
    constexpr std::size_t kPiece = 8192;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t n = std::min(text.size() - at, kPiece);
        if (at + n < text.size() && IS_HIGH_SURROGATE(text[at + n - 1])) --n;
        DWORD written = 0;
        if (!::WriteConsoleW(static_cast<HANDLE>(console), text.data() + at, static_cast<DWORD>(n), &written, nullptr)) {
            failure_ = file_io::SystemErrorText(static_cast<int>(::GetLastError()));
            return false;
        }
        if (written == 0) {
            failure_ = file_io::SystemErrorText(ERROR_WRITE_FAULT);
            return false;
        }
        at += written;
    }
    return true;
}

bool CheckedOutput::FlushToTheEnd() {
    if (!Flush()) return false;
    if (consolePending_.empty()) return true;
    return WriteToConsole(HandleOf(fd_), "", 0, true);
}
#else
bool CheckedOutput::FlushToTheEnd() { return Flush(); }

bool CheckedOutput::WriteAll(const char* data, std::size_t size) {
    if (file_) return ToWholeFile(*file_, data, size, failure_);
    if (size == 0 || !failure_.empty()) return failure_.empty();
    if (const int code = file_io::WriteAllTo(fd_, reinterpret_cast<const unsigned char*>(data), size))
        failure_ = file_io::SystemErrorText(code);
    return failure_.empty();
}
#endif

bool CheckedOutput::Flush() {
    const char* begin = pbase();
    const auto size = static_cast<std::size_t>(pptr() - begin);
    setp(buffer_, buffer_ + sizeof buffer_);
    return WriteAll(begin, size) && failure_.empty();
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize CheckedOutput::xsputn(const char* data, std::streamsize size) {
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (size <= room) {
        traits_type::copy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    // Too big for the buffer: what is buffered first, then the text itself.
    if (!Flush() || !WriteAll(data, static_cast<std::size_t>(size))) return 0;
    return size;
}

int CheckedOutput::sync() { return Flush() ? 0 : -1; }

namespace {

#ifndef _WIN32
// The standard descriptors that were closed when the program started: they
// hold /dev/null, read-only, only so that no file opened later takes their
// number.
bool g_reserved[3] = {false, false, false};

// Whether `path` names one of those descriptors by its /proc or /dev/fd
// link (/dev/stdout is one): opened for writing, it would be /dev/null
// and take the output without a word, where the descriptor itself was
// closed. Each link on the way is followed by hand, since the last one
// already points at /dev/null.
bool NamesReservedDescriptor(const std::filesystem::path& path) {
    if (!g_reserved[0] && !g_reserved[1] && !g_reserved[2]) return false;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    std::error_code ec;
    std::filesystem::path at = std::filesystem::absolute(path, ec);
    for (int hop = 0; hop < 40 && !ec; ++hop) {
        const std::filesystem::path folder = std::filesystem::weakly_canonical(at.parent_path(), ec);
        if (ec) return false;
        at = folder / at.filename();
        for (int fd = 0; fd <= 2; ++fd) {
            if (!g_reserved[fd]) continue;
            const std::string number = std::to_string(fd);
            const std::string name = at.string();
            if (name == own + number || name == "/proc/self/fd/" + number || name == "/dev/fd/" + number) return true;
        }
        if (!std::filesystem::is_symlink(at, ec)) return false;
        const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return false;
}
#endif

}  // namespace

void ReserveStandardDescriptors() {
#ifdef _WIN32
    // Nothing to reserve: the user file is opened as a Windows handle, never
    // as a C runtime descriptor that could take the place of 0 to 2.
#else
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        g_reserved[fd] = null >= 0;
    }
#endif
}

OutputText::OutputText(std::ostream& out) : out_(out) { buffer_.reserve(kChunk + kChunk / 2); }

OutputText::~OutputText() { Send(); }

void OutputText::Send() {
    if (!buffer_.empty() && out_.good()) out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

bool OutputText::Failed() const { return !out_.good(); }

int FinishOutput(int exitCode, CheckedOutput& out, std::ostream& err) {
    if (out.FlushToTheEnd() || out.FailureReported()) return exitCode;
    err << "lokracalc-cli: cannot write the output: " << out.Failure() << '\n';
    return 2;
}

void OutputRedirection::AddOption(CLI::App& cmd) {
    cmd.add_option("-o,--output", path_,
                   "write the output into FILE, whole or not at all; FILE is left untouched when it holds the same "
                   "already, and as it was when the command fails (- : standard output)")
        ->type_name("FILE")
        ->each([this, &cmd](const std::string& path) {
            // "-osc 16" is --osc typed with one dash, not -o with the file
            // "sc": the mistyped option it is, as for any other.
            const std::string glued = "-o" + path;
            const std::vector<std::string>& typed = CommandArguments();
            const std::string meant = MeantOption(cmd, glued);
            if (!meant.empty() && std::find(typed.begin(), typed.end(), glued) != typed.end())
                throw UsageError(cmd.get_name() + ": unknown option '" + glued + "' (did you mean " + meant + "?)");
            Begin(path);
        });
}

void OutputRedirection::Begin(const std::string& path) {
    // Given twice, the option is refused only once both are read: the
    // first redirection ends before the second begins, so that standard
    // output is given back as it was, not as the first one's buffer.
    Cancel();
    if (path.empty()) throw UsageError("--output: no file named (- for standard output)");
    if (path == "-") return;
#ifndef _WIN32
    // Standard output named by its link while it is closed: written to as
    // standard output, so that the write fails as it does without --output.
    if (NamesReservedDescriptor(UserFilePath(path))) return;
#endif
    file_ = std::make_unique<WholeFile>(UserFilePath(path));
    buffer_ = std::make_unique<CheckedOutput>(*file_);
    previous_ = std::cout.rdbuf(buffer_.get());
}

void OutputRedirection::Cancel() {
    if (!file_) return;
    std::cout.rdbuf(previous_);
    file_->Discard();
    buffer_.reset();
    file_.reset();
}

OutputRedirection::OutputRedirection() = default;

OutputRedirection::~OutputRedirection() { Cancel(); }

int OutputRedirection::Finish(int exitCode, std::ostream& err) {
    if (!file_) return exitCode;
    const bool flushed = buffer_->Flush();
    const bool answer = exitCode == 0 || (exitCode == 1 && buffer_->KeptOnFailure());
    if (!answer) {
        Cancel();
        return exitCode;
    }
    std::cout.rdbuf(previous_);
    if (flushed && file_->Commit()) {
        buffer_.reset();
        file_.reset();
        return exitCode;
    }
    const std::string reason = flushed ? file_->Failure() : buffer_->Failure();
    Cancel();
    const std::filesystem::path file = UserFilePath(path_);
    err << "lokracalc-cli: cannot write the output to '" << UserFileName(file) << "': " << reason
        << (file_io::InfoAt(file) ? " (the file is left as it was)\n" : " (no file is made)\n");
    return 2;
}

void KeepOutputOnFailure(std::ostream& out) {
    if (auto* checked = dynamic_cast<CheckedOutput*>(out.rdbuf())) checked->KeepOnFailure();
}

std::string TakeOutputFailure(std::ostream& out) {
    auto* checked = dynamic_cast<CheckedOutput*>(out.rdbuf());
    if (!checked) return out.flush() ? "" : "the output stream failed";
    if (checked->Flush()) return {};
    checked->MarkFailureReported();
    return checked->Failure();
}

}  // namespace lokra::cli
