#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"

namespace lokra {

namespace {

constexpr std::size_t kValueBytes = 4;
using Record = std::array<unsigned char, kValueBytes>;

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == kValueBytes);

// The file is little-endian whatever the machine is.
float FromRecord(const unsigned char* bytes) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return std::bit_cast<float>(bits);
}

Record ToRecord(float mhz) {
    const auto bits = std::bit_cast<std::uint32_t>(mhz);
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

// Closes on every early return; Close() reports the result on the one path
// that must know it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Like close(2): 0 or -1 with errno. The descriptor is gone either way.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

std::string Reason(int error) { return std::generic_category().message(error); }

// Reads until `size` bytes, the end of the file or an error, whichever comes
// first; returns how many bytes arrived. A read error ends the reading like
// the end of the file does.
std::size_t ReadUpTo(int fd, unsigned char* buffer, std::size_t size, off_t offset = -1) {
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

// One write of the whole buffer, retried only when a signal came before any
// byte was written. Returns the bytes written or -1 with errno.
ssize_t WriteOnce(int fd, const unsigned char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::string DisplayName(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file.string() : absolute.string();
}

// Why a file that exists is no user file; "" for a regular file. A folder
// keeps the system's own wording.
std::string NotARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return Reason(EISDIR);
    const char* kind = S_ISFIFO(mode) ? "a named pipe (FIFO)"
                       : S_ISCHR(mode) ? "a character device"
                       : S_ISBLK(mode) ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    return std::string("it is ") + kind + ", not a regular file";
}

// Looked at before the opening, so that neither a device nor a FIFO is opened
// at all; "" for a regular file and for one that does not exist.
std::string NotARegularFileAt(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? NotARegularFile(info.st_mode) : std::string();
}

}  // namespace

std::string OscWriteFailedMessage(std::string_view file, std::string_view reason) {
    std::string text = "Cannot add the frequency to ";
    text += file;
    text += ": ";
    text += reason;
    return text;
}

std::string OscMisalignedMessage(std::string_view file, std::uintmax_t length) {
    const std::uintmax_t stray = length % kValueBytes;
    std::string text = "Frequency not added: the user oscillator file ";
    text += file;
    text += " ends in " + std::to_string(stray) + (stray == 1 ? " stray byte" : " stray bytes") + " (" +
            std::to_string(length) + " bytes are no whole number of 4-byte frequencies), so it may not be a file of "
            "frequencies at all. Nothing was written to it.";
    return text;
}

std::string LoadUserOscillators(UserOscillatorList& list, const std::filesystem::path& file) {
    list.fill(0.0f);
    if (std::string reason = NotARegularFileAt(file); !reason.empty()) return reason;
    // Non-blocking so that a FIFO put in place of the file after the look
    // above cannot stall the start; for a regular file the flag changes nothing.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return Reason(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Reason(errno);
    if (std::string reason = NotARegularFile(info.st_mode); !reason.empty()) return reason;
    // Only the first 100 values are ever used, so only their bytes are read,
    // however long the file is.
    std::array<unsigned char, kUserOscillatorSlots * kValueBytes> bytes;
    const std::size_t have = ReadUpTo(fd.get(), bytes.data(), bytes.size());
    // A last value of 1 to 3 bytes (a short file or a read cut off by an
    // error) is no value.
    for (std::size_t i = 0; i < have / kValueBytes; ++i) list[i] = FromRecord(bytes.data() + i * kValueBytes);
    return {};
}

namespace {

constexpr const char* kInUseReason = "it is in use by another program";

AppendResult Failure(std::string error) {
    AppendResult r;
    r.Error = std::move(error);
    return r;
}

// A refusal by one of the checks; nothing written.
AppendResult Refusal(std::string message, AppendOutcome outcome) {
    AppendResult r = Failure(std::move(message));
    r.Outcome = outcome;
    return r;
}

// What a new value must also pass under the lock (AppendNewUserOscillator).
struct NewValueChecks {
    std::size_t MaxValues;
};

enum class Locked { Yes, TimedOut, Failed };

// Another calculator holds the lock only for one append, a few milliseconds;
// a lock held longer belongs to a stopped process or to another program, and
// the window must not freeze waiting for it.
Locked LockBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::Yes;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Locked::Failed;
        if (std::chrono::steady_clock::now() >= deadline) return Locked::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the locked descriptor is still the file at the path: an add that
// created the file and then failed removes it again, and whoever waited for
// its lock meanwhile must open the path anew.
bool StillAtPath(int fd, const std::filesystem::path& file) {
    struct stat held {}, atPath {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::stat(file.c_str(), &atPath) == 0 && SameFile(held, atPath);
}

// Under the lock, after a failed add that created the file: a file of no
// bytes is no trace worth leaving.
void RemoveIfEmpty(int fd, const std::filesystem::path& file) {
    struct stat held {}, atPath {};
    if (::fstat(fd, &held) == 0 && held.st_size == 0 && ::stat(file.c_str(), &atPath) == 0 && SameFile(held, atPath))
        ::unlink(file.c_str());
}

// The checks and the write, with the lock held. The file is never shortened
// below the length it had.
AppendResult AppendLocked(int fd, float mhz, const NewValueChecks* checks, const std::string& name) {
    auto failed = [&](const std::string& reason) { return Failure(OscWriteFailedMessage(name, reason)); };
    auto failedWith = [&](const char* what, int error) { return failed(std::string(what) + Reason(error)); };

    struct stat info {};
    if (::fstat(fd, &info) != 0) return failedWith("cannot read its length: ", errno);
    const auto length = static_cast<std::uintmax_t>(info.st_size);
    // A value behind stray bytes would be read misaligned, and cutting them
    // off would destroy bytes that may be all that is left of a value, or
    // belong to another file given by mistake.
    if (length % kValueBytes != 0) {
        return Refusal(OscMisalignedMessage(name, length), AppendOutcome::Misaligned);
    }
    if (checks) {
        // The loader's first values as they stand now, not as they stood
        // when this process loaded them: another calculator may have added
        // the same value meanwhile.
        const std::uintmax_t count = length / kValueBytes;
        std::array<unsigned char, kUserOscillatorSlots * kValueBytes> stored;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(count, kUserOscillatorSlots)) * kValueBytes;
        if (ReadUpTo(fd, stored.data(), want, 0) != want) return failed("cannot read its values");
        for (std::size_t i = 0; i < want; i += kValueBytes) {
            if (FromRecord(stored.data() + i) == mhz) return Refusal(kOscAlreadyDefinedMessage, AppendOutcome::AlreadyDefined);
        }
        if (count >= checks->MaxValues) return Refusal(kOscFileFullMessage, AppendOutcome::Full);
        // One that is not above 0 ends the list, and nothing behind it would
        // be offered.
        for (std::size_t i = 0; i < want; i += kValueBytes)
            if (!(FromRecord(stored.data() + i) > 0.0f)) return Refusal(kOscListEndedMessage, AppendOutcome::ListEnded);
    }

    const Record record = ToRecord(mhz);
    // Back to the old length when part of the value went in; "" when that worked.
    auto restore = [&]() -> std::string {
        if (::ftruncate(fd, info.st_size) != 0) return " (and it could not be restored: " + Reason(errno) + ")";
        return {};
    };
    const ssize_t written = WriteOnce(fd, record.data(), record.size());
    if (written != static_cast<ssize_t>(record.size())) {
        const int error = errno;
        std::string reason = written < 0 ? Reason(error)
                                         : "only " + std::to_string(written) + " of 4 bytes could be written";
        if (written > 0) reason += restore();
        return failed(reason);
    }
    if (::fsync(fd) != 0) {
        std::string reason = "cannot flush it to disk: " + Reason(errno);
        reason += restore();
        return failed(reason);
    }
    AppendResult done;
    done.Outcome = AppendOutcome::Appended;
    return done;
}

AppendResult Append(float mhz, const NewValueChecks* checks, const std::filesystem::path& file) {
    const std::string name = DisplayName(file);
    auto failed = [&](const std::string& reason) { return Failure(OscWriteFailedMessage(name, reason)); };
    // Without blocking: opening a FIFO for writing could wait for a reader.
    constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const auto deadline = std::chrono::steady_clock::now() + kUserFileLockWait;

    for (int attempt = 0;; ++attempt) {
        if (std::string reason = NotARegularFileAt(file); !reason.empty()) return failed(reason);
        // Created only here, and known to be, so that a failure can take back
        // the empty file it made and nothing else.
        bool created = false;
        int raw = ::open(file.c_str(), kFlags);
        if (raw < 0 && errno == ENOENT) {
            raw = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
            created = raw >= 0;
            // Made by another calculator just now: open it as it stands. A
            // link to a file yet to be made says so every time; it is
            // followed as a plain append would, and its target is never
            // taken back.
            if (raw < 0 && errno == EEXIST) {
                if (attempt < 2) continue;
                raw = ::open(file.c_str(), kFlags | O_CREAT, 0644);
            }
        }
        FileDescriptor fd(raw);
        if (!fd.valid()) return failed(Reason(errno));
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return failed("cannot read its length: " + Reason(errno));
        if (std::string reason = NotARegularFile(info.st_mode); !reason.empty()) return failed(reason);

        // Another calculator may append at the same moment: the checks and
        // the write are one step under the lock.
        switch (LockBefore(fd.get(), deadline)) {
            case Locked::Yes: break;
            case Locked::TimedOut: return failed(kInUseReason);
            case Locked::Failed: return failed("cannot lock it: " + Reason(errno));
        }
        if (!StillAtPath(fd.get(), file)) {
            if (std::chrono::steady_clock::now() >= deadline) return failed(kInUseReason);
            continue;
        }

        AppendResult result = AppendLocked(fd.get(), mhz, checks, name);
        if (!result.Ok()) {
            if (created) RemoveIfEmpty(fd.get(), file);
            return result;
        }
        // The value is on disk once fsync has passed: a failing close must
        // not make the caller think otherwise and add it a second time.
        if (fd.Close() != 0)
            result.Warning = "closing " + name + " after the frequency was written reported: " + Reason(errno);
        return result;
    }
}

}  // namespace

AppendResult AppendUserOscillator(float mhz, const std::filesystem::path& file) { return Append(mhz, nullptr, file); }

AppendResult AppendNewUserOscillator(float mhz, std::size_t maxValues, const std::filesystem::path& file) {
    const NewValueChecks checks{maxValues};
    return Append(mhz, &checks, file);
}

}  // namespace lokra
