// The file layer on POSIX descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "catalogue/file_io.h"

namespace lokra::file_io {

namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

FileInfo InfoOf(const struct stat& s) {
    FileInfo info;
    info.Kind = KindOf(s.st_mode);
    info.Size = static_cast<std::uintmax_t>(s.st_size);
    info.Links = static_cast<std::uintmax_t>(s.st_nlink);
    info.Device = static_cast<std::uint64_t>(s.st_dev);
    info.Index = static_cast<std::uint64_t>(s.st_ino);
    info.Owner = static_cast<std::uint64_t>(s.st_uid);
    return info;
}

}  // namespace

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

std::optional<FileInfo> InfoAt(const std::filesystem::path& file) {
    struct stat s {};
    if (::stat(file.c_str(), &s) != 0) return std::nullopt;
    return InfoOf(s);
}

std::optional<FileInfo> LinkAt(const std::filesystem::path& file) {
    struct stat s {};
    if (::lstat(file.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return std::nullopt;
    return InfoOf(s);
}

std::optional<LinkRead> ReadLinkAt(const std::filesystem::path& file) {
    // Most parts of a path are no link: a look at them opens nothing.
    if (!LinkAt(file)) return std::nullopt;
    std::optional<LinkRead> read;
    std::string target(256, '\0');
    // A descriptor of the link itself (O_PATH, Linux and Emscripten): its
    // owner and what it holds come from the one link, whatever is renamed
    // into its place meanwhile.
    const int fd = ::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat s {};
    if (::fstat(fd, &s) == 0 && S_ISLNK(s.st_mode)) {
        for (;;) {
            const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
            if (n < 0) break;
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                read = LinkRead{InfoOf(s), std::filesystem::path(target)};
                break;
            }
            target.resize(target.size() * 2);
        }
    }
    ::close(fd);
    return read;
}

std::uint64_t CurrentUser() { return static_cast<std::uint64_t>(::geteuid()); }

bool RemoveFile(const std::filesystem::path& file) { return ::unlink(file.c_str()) == 0; }

std::string PathText(const std::filesystem::path& file) { return file.string(); }

std::filesystem::path PathFromText(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

File File::Open(const std::filesystem::path& file, OpenFor purpose, AtLink atLink) {
    // Without blocking: opening a FIFO could wait for a partner. For a
    // regular file the flag changes nothing.
    constexpr int kAlways = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    constexpr int kAppend = kAlways | O_RDWR | O_APPEND;
    int flags = kAlways | O_RDONLY;
    switch (purpose) {
        case OpenFor::Reading: break;
        case OpenFor::AppendingExisting: flags = kAppend; break;
        case OpenFor::AppendingNew: flags = kAppend | O_CREAT | O_EXCL; break;
        case OpenFor::Appending: flags = kAppend | O_CREAT; break;
    }
    if (atLink == AtLink::Refuse) flags |= O_NOFOLLOW;
    File f;
    f.fd_ = ::open(file.c_str(), flags, 0644);
    if (f.fd_ < 0) f.Fail(errno);
    return f;
}

File File::Scratch() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = dir && *dir ? dir : "/tmp";
    name += "/lokracalc-XXXXXX";
    File f;
    f.fd_ = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
    if (f.fd_ < 0) f.Fail(errno);
    else ::unlink(name.c_str());
    return f;
}

File::File(File&& other) noexcept : fd_(other.fd_), error_(std::move(other.error_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        error_ = std::move(other.error_);
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

bool File::Valid() const { return fd_ >= 0; }

bool File::Fail(int code) {
    switch (code) {
        case ENOENT: error_.Kind = ErrorKind::NotFound; break;
        case EEXIST: error_.Kind = ErrorKind::AlreadyExists; break;
        case ELOOP: error_.Kind = ErrorKind::IsLink; break;
        default: error_.Kind = ErrorKind::Other; break;
    }
    error_.Reason = SystemErrorText(code);
    return false;
}

std::optional<FileInfo> File::Info() {
    struct stat s {};
    if (::fstat(fd_, &s) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return InfoOf(s);
}

LockResult File::TryLock() {
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return LockResult::Busy;
        Fail(errno);
        return LockResult::Failed;
    }
}

namespace {

// offset < 0: where the last read ended.
std::size_t ReadUpTo(int fd, unsigned char* buffer, std::size_t size, off_t offset) {
    std::size_t have = 0;
    while (have < size) {
        const ssize_t n = offset < 0 ? ::read(fd, buffer + have, size - have)
                                     : ::pread(fd, buffer + have, size - have, offset + static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    return have;
}

}  // namespace

std::size_t File::Read(unsigned char* buffer, std::size_t size) { return ReadUpTo(fd_, buffer, size, -1); }

std::size_t File::ReadAt(unsigned char* buffer, std::size_t size, std::uintmax_t offset) {
    return ReadUpTo(fd_, buffer, size, static_cast<off_t>(offset));
}

std::optional<std::size_t> File::Append(const unsigned char* data, std::size_t size) {
    // Retried only when a signal came before any byte was written.
    for (;;) {
        const ssize_t n = ::write(fd_, data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            Fail(errno);
            return std::nullopt;
        }
    }
}

bool File::Truncate(std::uintmax_t length) { return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 || Fail(errno); }

bool File::Sync() { return ::fsync(fd_) == 0 || Fail(errno); }

bool File::Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
}

}  // namespace lokra::file_io
