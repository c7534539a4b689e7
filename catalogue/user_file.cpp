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
#include "catalogue/file_io.h"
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
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits >> 16),
            static_cast<unsigned char>(bits >> 24)};
}

using file_io::File;
using file_io::FileInfo;
using file_io::FileKind;
using file_io::OpenFor;

std::string DisplayName(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return file_io::PathText(ec ? file : absolute);
}

// Why a file that exists is no user file; "" for a regular file. A folder
// keeps the C library's own wording.
std::string NotARegularFile(FileKind kind) {
    switch (kind) {
        case FileKind::Regular: return {};
        case FileKind::Directory: return std::generic_category().message(EISDIR);
        case FileKind::Fifo: return "it is a named pipe (FIFO), not a regular file";
        case FileKind::CharacterDevice: return "it is a character device, not a regular file";
        case FileKind::BlockDevice: return "it is a block device, not a regular file";
        case FileKind::Socket: return "it is a socket, not a regular file";
        case FileKind::Other: break;
    }
    return "it is of an unknown kind, not a regular file";
}

// Looked at before the opening, so that neither a device nor a FIFO is opened
// at all; "" for a regular file and for one that does not exist.
std::string NotARegularFileAt(const std::filesystem::path& file) {
    const std::optional<FileInfo> info = file_io::InfoAt(file);
    return info ? NotARegularFile(info->Kind) : std::string();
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
            std::to_string(length) +
            " bytes are no whole number of 4-byte frequencies), so it may not be a file of "
            "frequencies at all. Nothing was written to it.";
    return text;
}

std::string LoadUserOscillators(UserOscillatorList& list, const std::filesystem::path& file) {
    list.fill(0.0f);
    if (std::string reason = NotARegularFileAt(file); !reason.empty()) return reason;
    // The opening does not block, so that a FIFO put in place of the file
    // after the look above cannot stall the start.
    File f = File::Open(file, OpenFor::Reading);
    if (!f.Valid()) return f.LastError().Reason;
    const std::optional<FileInfo> info = f.Info();
    if (!info) return f.LastError().Reason;
    if (std::string reason = NotARegularFile(info->Kind); !reason.empty()) return reason;
    // Only the first 100 values are ever used, so only their bytes are read,
    // however long the file is.
    std::array<unsigned char, kUserOscillatorSlots * kValueBytes> bytes;
    const std::size_t have = f.Read(bytes.data(), bytes.size());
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
Locked LockBefore(File& f, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        switch (f.TryLock()) {
            case file_io::LockResult::Locked: return Locked::Yes;
            case file_io::LockResult::Failed: return Locked::Failed;
            case file_io::LockResult::Busy: break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return Locked::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether the locked file is still the file at the path: an add that
// created the file and then failed removes it again, and whoever waited for
// its lock meanwhile must open the path anew.
bool StillAtPath(File& f, const std::filesystem::path& file) {
    const std::optional<FileInfo> held = f.Info();
    const std::optional<FileInfo> atPath = file_io::InfoAt(file);
    return held && held->Links > 0 && atPath && file_io::SameFile(*held, *atPath);
}

// Under the lock, after a failed add that created the file: a file of no
// bytes is no trace worth leaving.
void RemoveIfEmpty(File& f, const std::filesystem::path& file) {
    const std::optional<FileInfo> held = f.Info();
    const std::optional<FileInfo> atPath = file_io::InfoAt(file);
    if (held && held->Size == 0 && atPath && file_io::SameFile(*held, *atPath)) file_io::RemoveFile(file);
}

// The checks and the write, with the lock held. The file is never shortened
// below the length it had.
AppendResult AppendLocked(File& f, float mhz, const NewValueChecks* checks, const std::string& name) {
    auto failed = [&](const std::string& reason) { return Failure(OscWriteFailedMessage(name, reason)); };
    auto failedWith = [&](const char* what) { return failed(what + f.LastError().Reason); };

    const std::optional<FileInfo> info = f.Info();
    if (!info) return failedWith("cannot read its length: ");
    const std::uintmax_t length = info->Size;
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
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(count, kUserOscillatorSlots)) *
                                 kValueBytes;
        if (f.ReadAt(stored.data(), want, 0) != want) return failed("cannot read its values");
        for (std::size_t i = 0; i < want; i += kValueBytes) {
            if (FromRecord(stored.data() + i) == mhz)
                return Refusal(kOscAlreadyDefinedMessage, AppendOutcome::AlreadyDefined);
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
        if (!f.Truncate(length)) return " (and it could not be restored: " + f.LastError().Reason + ")";
        return {};
    };
    const std::optional<std::size_t> written = f.Append(record.data(), record.size());
    if (written != record.size()) {
        std::string reason = !written ? f.LastError().Reason
                                      : "only " + std::to_string(*written) + " of 4 bytes could be written";
        if (written && *written > 0) reason += restore();
        return failed(reason);
    }
    if (!f.Sync()) {
        std::string reason = "cannot flush it to disk: " + f.LastError().Reason;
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
    const auto deadline = std::chrono::steady_clock::now() + kUserFileLockWait;

    for (int attempt = 0;; ++attempt) {
        if (std::string reason = NotARegularFileAt(file); !reason.empty()) return failed(reason);
        // Created only here, and known to be, so that a failure can take back
        // the empty file it made and nothing else. No opening blocks: a FIFO
        // put in place meanwhile could wait for a reader.
        bool created = false;
        File f = File::Open(file, OpenFor::AppendingExisting);
        if (!f.Valid() && f.LastError().Kind == file_io::ErrorKind::NotFound) {
            File made = File::Open(file, OpenFor::AppendingNew);
            created = made.Valid();
            // Made by another calculator just now: open it as it stands. A
            // link to a file yet to be made says so every time; it is
            // followed as a plain append would, and its target is never
            // taken back.
            if (!made.Valid() && made.LastError().Kind == file_io::ErrorKind::AlreadyExists) {
                if (attempt < 2) continue;
                made = File::Open(file, OpenFor::Appending);
            }
            f = std::move(made);
        }
        if (!f.Valid()) return failed(f.LastError().Reason);
        const std::optional<FileInfo> info = f.Info();
        if (!info) return failed("cannot read its length: " + f.LastError().Reason);
        if (std::string reason = NotARegularFile(info->Kind); !reason.empty()) return failed(reason);

        // Another calculator may append at the same moment: the checks and
        // the write are one step under the lock.
        switch (LockBefore(f, deadline)) {
            case Locked::Yes: break;
            case Locked::TimedOut: return failed(kInUseReason);
            case Locked::Failed: return failed("cannot lock it: " + f.LastError().Reason);
        }
        if (!StillAtPath(f, file)) {
            if (std::chrono::steady_clock::now() >= deadline) return failed(kInUseReason);
            continue;
        }

        AppendResult result = AppendLocked(f, mhz, checks, name);
        if (!result.Ok()) {
            if (created) RemoveIfEmpty(f, file);
            return result;
        }
        // The value is on disk once the sync has passed: a failing close must
        // not make the caller think otherwise and add it a second time.
        if (!f.Close())
            result.Warning = "closing " + name + " after the frequency was written reported: " + f.LastError().Reason;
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
