#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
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

std::filesystem::path UserFilePath(std::string_view utf8) { return file_io::PathFromText(utf8); }

std::optional<ForeignValue> FirstForeignValue(std::span<const unsigned char> bytes) {
    for (std::size_t i = 0; i < bytes.size() / kValueBytes; ++i) {
        const unsigned char* record = bytes.data() + i * kValueBytes;
        const float value = FromRecord(record);
        if (IsStorableFrequency(value)) continue;
        ForeignValue found;
        found.Index = i;
        std::copy(record, record + kValueBytes, found.Bytes.begin());
        found.Value = value;
        return found;
    }
    return std::nullopt;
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
        const std::span<const unsigned char> values(stored.data(), want);
        // Any file of fewer than 100 whole values passes the length checks:
        // a text given by mistake, or a file another user's link points to.
        // Its bytes read as numbers this program never writes (0 and NaN
        // among them, at which the list would stop, too).
        if (const std::optional<ForeignValue> foreign = FirstForeignValue(values))
            return Refusal(OscForeignValueMessage(name, *foreign), AppendOutcome::Foreign);
        for (std::size_t i = 0; i < want; i += kValueBytes) {
            if (FromRecord(stored.data() + i) == mhz)
                return Refusal(kOscAlreadyDefinedMessage, AppendOutcome::AlreadyDefined);
        }
        if (count >= checks->MaxValues) return Refusal(kOscFileFullMessage, AppendOutcome::Full);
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

// A symbolic link lets whoever follows it write what it names, with the
// follower's rights: root adding a frequency in a shared folder would grow
// (or create) a file of root's own through a link another user planted
// there, or through root's own link to one of theirs. So every link on the
// way is followed only when it is the caller's own or root's, or when its
// owner owns what it leads to, and so could write to it anyway.
bool TrustedLink(const file_io::Way::Link& link) {
    if (link.Info.Owner == file_io::CurrentUser() || link.Info.Owner == 0) return true;
    return link.LeadsTo && link.LeadsTo->Owner == link.Info.Owner;
}

// Why an add does not go the way the path leads; "" when it may.
std::string UntrustedWay(const file_io::Way& way, const std::filesystem::path& file) {
    if (way.LastError().Kind == file_io::ErrorKind::IsLink) return way.LastError().Reason;
    for (const file_io::Way::Link& link : way.Links()) {
        if (TrustedLink(link)) continue;
        const bool folder = link.LeadsTo && link.LeadsTo->Kind == FileKind::Directory;
        std::string reason = "a symbolic link of another user to a ";
        reason += folder ? "folder" : "file";
        reason += " that user does not own, and an add never writes through such a link";
        std::error_code ec;
        if (link.Name == std::filesystem::absolute(file, ec).lexically_normal()) return "it is " + reason;
        return "it leads through " + UserFileName(link.Name) + ", " + reason;
    }
    return {};
}

// Under the lock: the path still leads to the file held (an add that created
// the file and then failed removes it again, and whoever waited for its lock
// meanwhile must open the path anew).
bool StillTheEnd(File& f, const file_io::Way& way) {
    const std::optional<FileInfo> held = f.Info();
    return held && held->Links > 0 && way.End() && file_io::SameFile(*held, *way.End());
}

// Under the lock, after a failed add that created the file: a file of no
// bytes is no trace worth leaving.
void RemoveIfEmpty(File& f, const file_io::Way& way) {
    const std::optional<FileInfo> held = f.Info();
    if (held && held->Size == 0) way.RemoveEnd(*held);
}

AppendResult Append(float mhz, const NewValueChecks* checks, const std::filesystem::path& file) {
    const std::string name = UserFileName(file);
    auto failed = [&](const std::string& reason) { return Failure(OscWriteFailedMessage(name, reason)); };
    const auto deadline = std::chrono::steady_clock::now() + kUserFileLockWait;

    for (int attempt = 0;; ++attempt) {
        // The file is opened (or made) at the end of the way judged, in the
        // folder the walk reached, so that nothing renamed meanwhile leads
        // the opening elsewhere.
        const file_io::Way way = file_io::Way::Walk(file);
        if (std::string reason = UntrustedWay(way, file); !reason.empty()) return failed(reason);
        // Looked at before the opening, so that neither a device nor a FIFO
        // is opened at all.
        if (way.End())
            if (std::string reason = NotARegularFile(way.End()->Kind); !reason.empty()) return failed(reason);
        // Created only here, and known to be, so that a failure can take back
        // the empty file it made and nothing else. No opening blocks: a FIFO
        // put in place meanwhile could wait for a reader.
        bool created = false;
        File f = way.Open(OpenFor::AppendingExisting);
        if (!f.Valid() && f.LastError().Kind == file_io::ErrorKind::NotFound) {
            File made = way.Open(OpenFor::AppendingNew);
            created = made.Valid();
            // Made by another calculator just now: open it as it stands.
            if (!made.Valid() && made.LastError().Kind == file_io::ErrorKind::AlreadyExists) {
                if (attempt < 2) continue;
                made = way.Open(OpenFor::Appending);
            }
            f = std::move(made);
        }
        // A link put at the end since the walk: walked and judged anew.
        if (!f.Valid() && f.LastError().Kind == file_io::ErrorKind::IsLink && std::chrono::steady_clock::now() < deadline)
            continue;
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
        // The links judged before the opening may have been replaced since:
        // the way is walked and judged again, and must still end in the file
        // held.
        const file_io::Way now = file_io::Way::Walk(file);
        if (std::string reason = UntrustedWay(now, file); !reason.empty()) return failed(reason);
        if (!StillTheEnd(f, now)) {
            if (std::chrono::steady_clock::now() >= deadline) return failed(kInUseReason);
            continue;
        }

        AppendResult result = AppendLocked(f, mhz, checks, name);
        if (!result.Ok()) {
            if (created) RemoveIfEmpty(f, now);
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
