// The file layer on POSIX descriptors.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <system_error>
#include <utility>

#include "catalogue/file_io.h"

namespace lokra::file_io {

namespace {

// A symbolic link matches none of these tests and ends as Other. That is the Kind LinkAt reports,
// since it hands the link's own mode to InfoOf.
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
    info.Group = static_cast<std::uint64_t>(s.st_gid);
    info.Mode = static_cast<std::uint32_t>(s.st_mode & 07777);
    return info;
}

}  // namespace

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

namespace {

Error ErrorOf(int code) {
    Error e;
    switch (code) {
        case ENOENT: e.Kind = ErrorKind::NotFound; break;
        case EEXIST: e.Kind = ErrorKind::AlreadyExists; break;
        case ELOOP: e.Kind = ErrorKind::IsLink; break;
        default: e.Kind = ErrorKind::Other; break;
    }
    e.Reason = SystemErrorText(code);
    return e;
}

}  // namespace

std::optional<FileInfo> InfoAt(const std::filesystem::path& file) {
    struct stat s {};
    // stat follows links to their end, so a link whose target is gone gives nothing here, while
    // LinkAt still reports the link itself.
    if (::stat(file.c_str(), &s) != 0) return std::nullopt;
    return InfoOf(s);
}

std::optional<FileInfo> LinkAt(const std::filesystem::path& file) {
    struct stat s {};
    // lstat stops only at the last part of the path; links among the folders before it are still
    // followed.
    if (::lstat(file.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return std::nullopt;
    return InfoOf(s);
}

std::optional<std::filesystem::path> FollowedPath(const std::filesystem::path& file, Error& error) {
#ifdef O_PATH
    constexpr int kLookOnly = O_PATH | O_CLOEXEC;  // no right to read the file needed
#else
    constexpr int kLookOnly = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif
    // The kernel follows the links, and judges them as for any opening;
    // the descriptor then says which file that was.
    const int fd = ::open(file.c_str(), kLookOnly);
    if (fd < 0) {
        error = ErrorOf(errno);
        return std::nullopt;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
    const int code = n < 0 ? errno : ENAMETOOLONG;
    ::close(fd);
    if (n < 0 || static_cast<std::size_t>(n) == target.size()) {
        error = ErrorOf(code);
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    return std::filesystem::path(target);
}

Error WriteAccess(const std::filesystem::path& file) {
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? Error{} : ErrorOf(errno);
}

std::uint64_t CurrentUser() { return static_cast<std::uint64_t>(::geteuid()); }

bool RemoveFile(const std::filesystem::path& file) { return ::unlink(file.c_str()) == 0; }

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

Error MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrorOf(errno);
    // The new name through to the disk too. Some file systems cannot sync a
    // folder (EINVAL); the move has been made either way.
    const int folder = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

std::string PathText(const std::filesystem::path& file) { return file.string(); }

std::filesystem::path PathFromText(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

int WriteAllTo(Descriptor fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        // A FIFO opened without blocking, or an output descriptor left
        // non-blocking by whoever started us: wait for room rather than
        // count a full pipe as a failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return errno;
    }
    return 0;
}

namespace {

int OpenFlags(OpenFor purpose) {
    // Without blocking: opening a FIFO could wait for a partner. For a
    // regular file the flag changes nothing. A FIFO named as the output is
    // the exception: its reader may come after us, and is waited for.
    constexpr int kAlways = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    constexpr int kAppend = kAlways | O_RDWR | O_APPEND;
    switch (purpose) {
        case OpenFor::Reading: break;
        case OpenFor::AppendingExisting: return kAppend;
        case OpenFor::AppendingNew: return kAppend | O_CREAT | O_EXCL;
        case OpenFor::Appending: return kAppend | O_CREAT;
        case OpenFor::WritingNew: return kAlways | O_WRONLY | O_CREAT | O_EXCL;
        case OpenFor::WritingExisting: return (kAlways & ~O_NONBLOCK) | O_WRONLY;
    }
    return kAlways | O_RDONLY;
}

}  // namespace

File File::Open(const std::filesystem::path& file, OpenFor purpose, AtLink atLink) {
    File f;
    f.fd_ = ::open(file.c_str(), OpenFlags(purpose) | (atLink == AtLink::Refuse ? O_NOFOLLOW : 0), 0644);
    if (f.fd_ < 0) f.Fail(errno);
    return f;
}

File File::Scratch() {
    const char* dir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset. With /var/tmp the pattern becomes
    // /var/tmp/lokracalc-XXXXXX, and mkostemp writes the name it chose over the six X's, so the
    // string must be writable.
    std::string name = dir && *dir ? dir : "/tmp";
    name += "/lokracalc-XXXXXX";
    File f;
    f.fd_ = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
    if (f.fd_ < 0) f.Fail(errno);
    else ::unlink(name.c_str());
    return f;
}

File File::Unnamed(const std::filesystem::path& folder) {
    File f;
#ifdef O_TMPFILE
    // Naming it later goes through /proc (linkat with AT_EMPTY_PATH would
    // need a privilege): without /proc, a named file is the way.
    if (::access("/proc/self/fd", X_OK) == 0) {
        f.fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (f.fd_ < 0) f.Fail(errno);
        return f;
    }
#endif
    (void)folder;
    f.Fail(EOPNOTSUPP);
    return f;
}

// The source is left at -1, otherwise its destructor would close the descriptor this object now
// owns.
File::File(File&& other) noexcept : fd_(other.fd_), error_(std::move(other.error_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and then set it to -1.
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
    error_ = ErrorOf(code);
    return false;
}

std::optional<FileInfo> File::Info() {
    struct stat s {};
    // Asks the descriptor and not the path, so the answer is about the opened file even when its
    // name was removed or now belongs to another file.
    if (::fstat(fd_, &s) != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return InfoOf(s);
}

LockResult File::TryLock() {
    for (;;) {
        // flock ties the lock to this opening of the file, so a second opening gets Busy even
        // within the same process. Busy leaves error_ untouched.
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
    // A single call may deliver less than asked: for 8 bytes it may bring 5, and the next round
    // asks for the other 3.
    while (have < size) {
        const ssize_t n = offset < 0 ? ::read(fd, buffer + have, size - have)
                                     : ::pread(fd, buffer + have, size - have, offset + static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        // End of file and error both just end the loop, and the caller sees a count below size.
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    return have;
}

}  // namespace

std::size_t File::Read(unsigned char* buffer, std::size_t size) { return ReadUpTo(fd_, buffer, size, -1); }

std::size_t File::ReadAt(unsigned char* buffer, std::size_t size, std::uintmax_t offset) {
    // pread leaves the descriptor's own position alone, so a ReadAt between two Reads does not
    // disturb where the second one starts.
    return ReadUpTo(fd_, buffer, size, static_cast<off_t>(offset));
}

std::optional<std::size_t> File::Append(const unsigned char* data, std::size_t size) {
    // Retried only when a signal came before any byte was written.
    for (;;) {
        const ssize_t n = ::write(fd_, data, size);
        // A count below size is returned as it is. Writing the rest in a second call could let
        // another writer's bytes in between, so the caller has to compare the count with size.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            Fail(errno);
            return std::nullopt;
        }
    }
}

bool File::Write(const unsigned char* data, std::size_t size) {
    const int code = WriteAllTo(fd_, data, size);
    return code == 0 || Fail(code);
}

bool File::Name(const std::filesystem::path& file) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0 || Fail(errno);
}

bool File::TakeAccessOf(const FileInfo& like) {
    // Giving the file away takes a privilege; a group of one's own does not.
    // Either may be refused, and the file then stays the writer's, as a file
    // made by a redirection would be.
    if (::fchown(fd_, static_cast<uid_t>(like.Owner), static_cast<gid_t>(like.Group)) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(like.Group));
    // After the owner: a change of owner clears the set-user-ID bit.
    return ::fchmod(fd_, static_cast<mode_t>(like.Mode)) == 0 || Fail(errno);
}

// A length beyond the end would extend the file with zero bytes. Later appends go to the new end
// because of O_APPEND.
bool File::Truncate(std::uintmax_t length) { return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 || Fail(errno); }

bool File::Sync() { return ::fsync(fd_) == 0 || Fail(errno); }

bool File::Close() {
    const int fd = fd_;
    // Cleared before the close, so that the destructor cannot close the same number again after
    // the system has given it to another file.
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
}

namespace {

// A descriptor that closes itself.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// What one name of a folder holds: the object itself, held by a descriptor
// that opens nothing for reading or writing (a FIFO or a device is only
// looked at), or a link with what it holds; errno otherwise.
struct Entry {
    OwnedFd Object;
    std::optional<FileInfo> Link;
    std::string Target;
    int Errno = 0;
};

// What a link holds; nothing when it cannot be read. `name` "" reads the
// link `at` itself is.
std::optional<std::string> LinkTarget(int at, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(at, name, target.data(), target.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

Entry LookUp(int folder, const std::string& name) {
    Entry e;
    struct stat s {};
    for (int tries = 0; tries < 100; ++tries) {
        OwnedFd fd(::openat(folder, name.c_str(), kLookFlags));
        if (fd.Get() >= 0) {
            if (::fstat(fd.Get(), &s) != 0) {
                e.Errno = errno;
                return e;
            }
            if (!S_ISLNK(s.st_mode)) {
                e.Object = std::move(fd);
                return e;
            }
            // Linux: a descriptor of the link itself, so that its owner and
            // what it holds come from the one link, whatever is renamed into
            // its place meanwhile.
            std::optional<std::string> target = LinkTarget(fd.Get(), "");
            if (!target) {
                e.Errno = errno;
                return e;
            }
            e.Link = InfoOf(s);
            e.Target = std::move(*target);
            return e;
        }
        if (errno != ELOOP) {
            e.Errno = errno;
            return e;
        }
        // Systems that open no descriptor of a link (emscripten): the link
        // is looked at by name before and after its reading, and read again
        // when another one took its place in between.
        struct stat after {};
        std::optional<std::string> target;
        if (::fstatat(folder, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 || !(target = LinkTarget(folder, name.c_str())) ||
            ::fstatat(folder, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0) {
            e.Errno = errno;
            return e;
        }
        if (!S_ISLNK(s.st_mode) || s.st_dev != after.st_dev || s.st_ino != after.st_ino) continue;
        e.Link = InfoOf(s);
        e.Target = std::move(*target);
        return e;
    }
    e.Errno = ELOOP;
    return e;
}

std::optional<FileInfo> InfoOfDescriptor(int fd) {
    struct stat s {};
    if (::fstat(fd, &s) != 0) return std::nullopt;
    return InfoOf(s);
}

}  // namespace

Way Way::Walk(const std::filesystem::path& file) {
    Way way;
    auto stop = [&](int code) {
        way.error_.Kind = code == ELOOP ? ErrorKind::IsLink : code == ENOENT ? ErrorKind::NotFound : ErrorKind::Other;
        way.error_.Reason = SystemErrorText(code);
        way.end_.reset();
        if (way.folder_ >= 0) ::close(way.folder_);
        way.folder_ = -1;
        return std::move(way);
    };
    // Where the walk is, and that place's name for messages: a path through
    // no link, since the working folder's is one.
    std::error_code ec;
    std::filesystem::path here = file.has_root_directory() ? file.root_path() : std::filesystem::current_path(ec);
    OwnedFd at(::open(file.has_root_directory() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.Get() < 0) return stop(errno);
    // At the root, a name is looked up by its whole path ("/tmp"), not
    // from the root's descriptor: the same wherever the root is no link
    // (it never is), and a user-mode emulator that shows a sysroot in
    // place of "/" still walks the real folders under it, as it opens
    // them. Up from the root is the root.
    bool atRoot = file.has_root_directory();
    std::optional<FileInfo> reached = InfoOfDescriptor(at.Get());
    if (!reached) return stop(errno);

    const std::filesystem::path parts = file.relative_path();
    std::deque<std::string> rest;
    for (const std::filesystem::path& part : parts) rest.push_back(part.native());
    // The links whose targets are being walked, each with how many names
    // were left behind it: when that many are left again, what the walk
    // has reached is what the link leads to.
    std::vector<std::pair<std::size_t, std::size_t>> open;
    OwnedFd folder;  // where the last name was looked up
    bool named = false;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part.empty() || part == ".") {
            // "x/" and "x/." name a folder.
            if (reached->Kind != FileKind::Directory) return stop(ENOTDIR);
            named = false;
        } else if (part == "..") {
            // Up from where the walk is: after a folder's link, from where
            // the link led.
            if (!atRoot) {
                OwnedFd up(::openat(at.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (up.Get() < 0) return stop(errno);
                at = std::move(up);
                reached = InfoOfDescriptor(at.Get());
                if (!reached) return stop(errno);
                if (here.has_relative_path()) here = here.parent_path();
            }
            named = false;
        } else {
            if (reached->Kind != FileKind::Directory) return stop(ENOTDIR);
            Entry entry = atRoot ? LookUp(AT_FDCWD, "/" + part) : LookUp(at.Get(), part);
            if (entry.Errno == ENOENT && rest.empty()) {
                // The file is yet to be made here.
                way.folder_ = at.Release();
                way.name_ = part;
                for (; !open.empty(); open.pop_back()) way.links_[open.back().first].LeadsTo.reset();
                return way;
            }
            if (entry.Errno != 0) return stop(entry.Errno);
            if (entry.Link) {
                if (way.links_.size() == kMostLinks) return stop(ELOOP);
                open.emplace_back(way.links_.size(), rest.size());
                way.links_.push_back(Link{here / part, *entry.Link, std::nullopt});
                const std::filesystem::path target(entry.Target);
                if (target.has_root_directory()) {
                    OwnedFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (root.Get() < 0) return stop(errno);
                    at = std::move(root);
                    reached = InfoOfDescriptor(at.Get());
                    if (!reached) return stop(errno);
                    here = target.root_path();
                    atRoot = true;
                }
                std::deque<std::string> inserted;
                for (const std::filesystem::path& p : target.relative_path()) inserted.push_back(p.native());
                rest.insert(rest.begin(), inserted.begin(), inserted.end());
            } else {
                reached = InfoOfDescriptor(entry.Object.Get());
                if (!reached) return stop(errno);
                folder = std::exchange(at, std::move(entry.Object));
                here /= part;
                named = true;
                atRoot = false;
            }
        }
        for (; !open.empty() && open.back().second == rest.size(); open.pop_back())
            way.links_[open.back().first].LeadsTo = reached;
    }
    way.end_ = reached;
    if (named) {
        way.folder_ = folder.Release();
        way.name_ = here.filename().native();
    }
    return way;
}

Way::Way(Way&& other) noexcept
    : links_(std::move(other.links_)),
      end_(std::move(other.end_)),
      error_(std::move(other.error_)),
      folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)) {}

Way& Way::operator=(Way&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) ::close(folder_);
        links_ = std::move(other.links_);
        end_ = std::move(other.end_);
        error_ = std::move(other.error_);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

Way::~Way() {
    if (folder_ >= 0) ::close(folder_);
}

File Way::Open(OpenFor purpose) const {
    File f;
    if (error_.Kind != ErrorKind::None) {
        f.error_ = error_;
        return f;
    }
    if (folder_ < 0) {
        f.Fail(EISDIR);
        return f;
    }
    f.fd_ = ::openat(folder_, name_.c_str(), OpenFlags(purpose) | O_NOFOLLOW, 0644);
    if (f.fd_ < 0) f.Fail(errno);
    return f;
}

bool Way::RemoveEnd(const FileInfo& file) const {
    struct stat s {};
    if (folder_ < 0 || ::fstatat(folder_, name_.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return SameFile(InfoOf(s), file) && ::unlinkat(folder_, name_.c_str(), 0) == 0;
}

}  // namespace lokra::file_io
