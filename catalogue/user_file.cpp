#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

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

}  // namespace

std::string OscWriteFailedMessage(std::string_view file, std::string_view reason) {
    std::string text = "Cannot add the frequency to ";
    text += file;
    text += ": ";
    text += reason;
    return text;
}

void LoadUserOscillators(UserOscillatorList& list, const std::filesystem::path& file) {
    list.fill(0.0f);
    // Non-blocking so that a FIFO standing in for the file cannot stall the
    // start; for a regular file the flag changes nothing.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return;
    // Only the first 100 values are ever used, so only their bytes are read,
    // however long the file is.
    std::array<unsigned char, kUserOscillatorSlots * kValueBytes> bytes;
    const std::size_t have = ReadUpTo(fd.get(), bytes.data(), bytes.size());
    // A last value of 1 to 3 bytes (a short file or a read cut off by an
    // error) is no value.
    for (std::size_t i = 0; i < have / kValueBytes; ++i) list[i] = FromRecord(bytes.data() + i * kValueBytes);
}

namespace {

AppendResult Append(float mhz, std::optional<std::size_t> maxValues, const std::filesystem::path& file) {
    auto failed = [&](std::string reason) { return AppendResult{false, OscWriteFailedMessage(DisplayName(file), reason)}; };
    auto failedWith = [&](const char* what, int error) { return failed(std::string(what) + Reason(error)); };

    // Read access too, so that an incomplete last value can be put back if
    // the append fails after it was dropped.
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid()) return failedWith("", errno);

    // Another calculator may append at the same moment: the length check, the
    // dropping of an incomplete tail and the write are one step under the lock.
    while (::flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR) return failedWith("cannot lock it: ", errno);

    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failedWith("cannot read its length: ", errno);
    const off_t oldLength = info.st_size;
    const off_t alignedLength = oldLength - oldLength % static_cast<off_t>(kValueBytes);
    if (maxValues) {
        const auto count = static_cast<std::uintmax_t>(alignedLength) / kValueBytes;
        if (count >= *maxValues) return AppendResult{false, kOscFileFullMessage, true};
        // The loader's first values as they stand now: one that is not above 0
        // ends the list, and nothing behind it would be offered.
        std::array<unsigned char, kUserOscillatorSlots * kValueBytes> stored;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(count, kUserOscillatorSlots)) * kValueBytes;
        if (ReadUpTo(fd.get(), stored.data(), want, 0) != want) return failed("cannot read its values");
        for (std::size_t i = 0; i < want; i += kValueBytes)
            if (!(FromRecord(stored.data() + i) > 0.0f)) return AppendResult{false, kOscListEndedMessage, false, true};
    }

    // A value behind 1 to 3 stray bytes would be read misaligned, and lost.
    std::array<unsigned char, kValueBytes - 1> tail{};
    const auto tailLength = static_cast<std::size_t>(oldLength - alignedLength);
    if (tailLength > 0) {
        if (ReadUpTo(fd.get(), tail.data(), tailLength, alignedLength) != tailLength)
            return failed("cannot read its incomplete last value");
        if (::ftruncate(fd.get(), alignedLength) != 0) return failedWith("cannot drop its incomplete last value: ", errno);
    }
    // Back to the old length and bytes; "" when that worked.
    auto restore = [&]() -> std::string {
        if (::ftruncate(fd.get(), alignedLength) != 0) return " (and it could not be restored: " + Reason(errno) + ")";
        if (tailLength > 0 && WriteOnce(fd.get(), tail.data(), tailLength) != static_cast<ssize_t>(tailLength))
            return " (and its incomplete last value could not be put back)";
        return {};
    };

    const Record record = ToRecord(mhz);
    const ssize_t written = WriteOnce(fd.get(), record.data(), record.size());
    if (written != static_cast<ssize_t>(record.size())) {
        const int error = errno;
        std::string reason = written < 0 ? Reason(error)
                                         : "only " + std::to_string(written) + " of 4 bytes could be written";
        // Nothing written and nothing dropped leaves nothing to undo.
        if (written > 0 || tailLength > 0) reason += restore();
        return failed(reason);
    }
    if (::fsync(fd.get()) != 0) {
        std::string reason = "cannot flush it to disk: " + Reason(errno);
        reason += restore();
        return failed(reason);
    }
    if (fd.Close() != 0) return failedWith("cannot close it: ", errno);
    return AppendResult{true, {}};
}

}  // namespace

AppendResult AppendUserOscillator(float mhz, const std::filesystem::path& file) {
    return Append(mhz, std::nullopt, file);
}

AppendResult AppendUserOscillatorBelow(float mhz, std::size_t maxValues, const std::filesystem::path& file) {
    return Append(mhz, maxValues, file);
}

}  // namespace lokra
