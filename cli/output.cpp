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
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <system_error>

#include "catalogue/file_io.h"

namespace lokra::cli {

CheckedOutput::CheckedOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

#ifdef _WIN32
// Straight to the handle: no text mode in between, and a failure in Windows'
// own words. A program started without a standard output has no handle at
// all, and must not take that for success.
bool CheckedOutput::WriteAll(const char* data, std::size_t size) {
    const HANDLE handle = fd_ == 1   ? ::GetStdHandle(STD_OUTPUT_HANDLE)
                          : fd_ == 2 ? ::GetStdHandle(STD_ERROR_HANDLE)
                                     : reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    while (size > 0 && failure_.empty()) {
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            failure_ = file_io::SystemErrorText(ERROR_INVALID_HANDLE);
            break;
        }
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!::WriteFile(handle, data, chunk, &written, nullptr)) {
            failure_ = file_io::SystemErrorText(static_cast<int>(::GetLastError()));
            break;
        }
        data += written;
        size -= written;
    }
    return failure_.empty();
}
#else
bool CheckedOutput::WriteAll(const char* data, std::size_t size) {
    while (size > 0 && failure_.empty()) {
        const ssize_t n = ::write(fd_, data, size);
        if (n >= 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        // An output descriptor left non-blocking by whoever started us: wait
        // for room rather than count a full pipe as a failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        failure_ = std::generic_category().message(errno);
    }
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
    if (out.Flush() || out.FailureReported()) return exitCode;
    err << "lokracalc-cli: cannot write the output: " << out.Failure() << '\n';
    return 2;
}

std::string TakeOutputFailure(std::ostream& out) {
    auto* checked = dynamic_cast<CheckedOutput*>(out.rdbuf());
    if (!checked) return out.flush() ? "" : "the output stream failed";
    if (checked->Flush()) return {};
    checked->MarkFailureReported();
    return checked->Failure();
}

}  // namespace lokra::cli
