#pragma once
// The few file operations the user oscillator file and the command line's
// output files need, one interface over POSIX descriptors (file_io_posix.cpp)
// and Windows handles (file_io_windows.cpp). user_file.cpp builds every
// guarantee of an append (checks and write under one lock, one write of the
// whole record, sync before success, rollback) from these alone, and
// whole_file.cpp every guarantee of a replacement (a new file beside the old
// one, synced, moved over it in one step), so both systems keep them.
//
// Bytes go to and from the file untouched on both: there is no text mode.
// Paths are std::filesystem paths, wide on Windows, so any name the system
// takes works. Every failure carries the system's own reason: strerror's
// text on POSIX, FormatMessageW's on Windows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokra::file_io {

// What a failed call tells the caller beyond its reason.
enum class ErrorKind {
    None,
    NotFound,       // no such file (POSIX ENOENT; Windows file or path not found)
    AlreadyExists,  // an exclusive creation met a file
    IsLink,         // an opening that follows no link met one (POSIX ELOOP)
    Other,
};

struct Error {
    ErrorKind Kind = ErrorKind::None;
    std::string Reason;  // the system's text, without a line end
};

// The system's text for one of its error codes (errno on POSIX, a Win32
// error code on Windows).
std::string SystemErrorText(int code);

enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

struct FileInfo {
    FileKind Kind = FileKind::Other;
    std::uintmax_t Size = 0;
    std::uintmax_t Links = 0;  // 0 once the file was removed while open
    std::uint64_t Owner = 0;   // the owner's user id on POSIX; 0 on Windows
    std::uint64_t Group = 0;   // the group id on POSIX; 0 on Windows
    std::uint32_t Mode = 0;    // the permission bits on POSIX; 0 on Windows
    // Which file it is: equal for two names or handles of one file.
    std::uint64_t Device = 0, Index = 0;
};

inline bool SameFile(const FileInfo& a, const FileInfo& b) { return a.Device == b.Device && a.Index == b.Index; }

// The file a path names, links followed, looked at without opening it for
// reading or writing; nothing when it does not exist or cannot be looked at.
std::optional<FileInfo> InfoAt(const std::filesystem::path& file);

// The symbolic link a path ends in, looked at itself (its owner and which
// link it is); nothing when the path's last part is no link, or does not
// exist. Always nothing on Windows: making a link there takes a privilege
// or the developer mode, and its owner is not judged.
std::optional<FileInfo> LinkAt(const std::filesystem::path& file);

// Where a path ending in a symbolic link leads: the path of the file it
// names in the end, its links followed as an opening follows them. Where the
// system refuses to follow a link for this process, so does this: Linux, for
// one, follows no other user's link in a shared folder such as /tmp, which
// keeps a planted link from making its follower replace a file it names. On
// Windows, where links are not judged (LinkAt), the path itself. Nothing,
// with the reason in `error`, when it leads nowhere or cannot be followed.
std::optional<std::filesystem::path> FollowedPath(const std::filesystem::path& file, Error& error);

// Whether this process may write into the file as it is, judged as an
// opening for writing judges it, without opening it: Kind None when it may,
// else the reason. On POSIX its permission bits (which root passes) and a
// read-only file system; on Windows None, where the move over a file with
// the read-only attribute is refused itself.
Error WriteAccess(const std::filesystem::path& file);

// Whom the process acts for: the effective user id on POSIX, 0 on Windows.
std::uint64_t CurrentUser();

// Removes the name; false when that failed.
bool RemoveFile(const std::filesystem::path& file);

// Puts the file `from` in the place of `to` in one step, replacing what is
// there (a symbolic link is replaced, not followed), `from` and `to` in one
// folder: whoever opens `to` finds either the old file or the new one, never
// a part of either, also after a crash. The move is through to the disk when
// this returns (POSIX: rename, then the folder synced; Windows: MoveFileExW
// with MOVEFILE_WRITE_THROUGH, tried again for a moment while another program,
// a virus scanner say, holds `to` open). The error, Kind None on success.
Error MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);

// A path as text for messages: the native bytes on POSIX, UTF-8 on Windows.
std::string PathText(const std::filesystem::path& file);

// The path a UTF-8 text names: its bytes as they are on POSIX, the UTF-16
// they encode on Windows.
std::filesystem::path PathFromText(std::string_view utf8);

#ifdef _WIN32
// UTF-16 as UTF-8; nothing when it holds a lone surrogate, which no UTF-8
// text can carry (so a name made of it would name another file).
std::optional<std::string> TextFromWide(std::wstring_view wide);
// UTF-8 as UTF-16, a byte that is no part of UTF-8 as U+FFFD.
std::wstring WideFromText(std::string_view utf8);
#endif

#ifdef _WIN32
using Descriptor = void*;  // a HANDLE
#else
using Descriptor = int;
#endif

// Writes all of `data` to an open descriptor (a File's, or standard
// output's) where the last write ended: retried after a signal, waiting for
// room in a full pipe left non-blocking. 0, or the system's error code of the
// failure (for SystemErrorText).
int WriteAllTo(Descriptor to, const unsigned char* data, std::size_t size);

enum class OpenFor {
    Reading,
    AppendingExisting,  // read and append; the file must exist
    AppendingNew,       // read and append; created here, refused when one exists
    Appending,          // read and append; created when missing
    WritingNew,         // write only; created here, refused when one exists
    WritingExisting,    // write only, from its start; nothing made or cut (a device; a FIFO waits for its reader)
};

// What an opening does when the path ends in a symbolic link.
enum class AtLink {
    Follow,
    Refuse,  // fails with IsLink (POSIX; Windows follows)
};

enum class LockResult { Locked, Busy, Failed };

// One open file. Opening never blocks (a FIFO waits for no partner); the
// handle is not inherited by programs started later. Destroying it closes
// it, giving up the lock.
class File {
public:
    // New files get the usual permissions (0644 less the umask on POSIX).
    static File Open(const std::filesystem::path& file, OpenFor purpose, AtLink atLink = AtLink::Follow);
    // A file of no name that only this handle reaches, for reading and
    // appending, in the system's temporary directory (TMPDIR, else /tmp;
    // Windows: GetTempPath); it is gone once closed, also after a crash on
    // POSIX, where its name is removed at once.
    static File Scratch();
    // A file of no name in `folder`, for writing, where the system has them
    // (Linux: O_TMPFILE, on most file systems); a process killed before
    // Name() leaves nothing behind. Fails elsewhere (and on Windows), where
    // the caller makes a named file instead.
    static File Unnamed(const std::filesystem::path& folder);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;  // closes this one first
    File(const File&) = delete;
    ~File();

    bool Valid() const;
    // Why the last call failed.
    const Error& LastError() const { return error_; }

    std::optional<FileInfo> Info();
    // The exclusive lock every appender takes, without waiting: Busy when
    // another holder has it. Advisory on both systems: reading the file is
    // never blocked by it.
    LockResult TryLock();
    // Reads until `size` bytes, the end of the file or an error, whichever
    // comes first; returns how many bytes arrived. Read() goes on from where
    // the last one ended, ReadAt() reads at `offset` (where the next write
    // goes is the end of the file either way).
    std::size_t Read(unsigned char* buffer, std::size_t size);
    std::size_t ReadAt(unsigned char* buffer, std::size_t size, std::uintmax_t offset);
    // One write of the whole buffer at the end of the file; how many bytes
    // went in, or nothing when none did and the call failed.
    std::optional<std::size_t> Append(const unsigned char* data, std::size_t size);
    // Writes all of `data` where the last write ended, waiting for room in a
    // full pipe; false at the first failure. For the Writing purposes (an
    // appending one has Append).
    bool Write(const unsigned char* data, std::size_t size);
    // Gives a file from Unnamed() the name `file` in its folder; fails with
    // AlreadyExists when the name is taken.
    bool Name(const std::filesystem::path& file);
    // The owner, group and permission bits of `like`, for a file that takes
    // another's place: the owner and group where the system lets this
    // process give them (else its own stay), the bits always. Nothing on
    // Windows, where a new file takes its folder's permissions.
    bool TakeAccessOf(const FileInfo& like);
    bool Truncate(std::uintmax_t length);
    // Through to the disk.
    bool Sync();
    // Closes now and says whether the system reported success; the handle
    // is gone either way.
    bool Close();

private:
    friend class Way;
    File() = default;
    bool Fail(int code);

#ifdef _WIN32
    void* handle_ = nullptr;  // INVALID_HANDLE_VALUE or nullptr when closed
    bool locked_ = false;
#else
    int fd_ = -1;
#endif
    Error error_;
};

// The way a path leads, walked as the system walks it, one name at a time,
// each looked up in the folder reached so far and held open (never by a
// path again, which a folder renamed or swapped for a link meanwhile would
// lead elsewhere): every symbolic link met, in the order followed (the
// folders' links, the links a link's target leads through, the file's own),
// each read in one look at it, and the file at the end, which Open() opens
// from the folder the walk reached, following no link. So the file opened or
// made is the one the links judged lead to, whatever is renamed meanwhile.
// Windows meets no link (see LinkAt) and opens the path.
class Way {
public:
    struct Link {
        std::filesystem::path Name;  // the link, by the folders the walk went through
        FileInfo Info;               // the link itself
        // What it leads to once its target is walked whole; nothing when
        // that is yet to be made, or the walk stopped before.
        std::optional<FileInfo> LeadsTo;
    };
    // As many links as the system follows on one path before it gives up.
    static constexpr std::size_t kMostLinks = 40;

    static Way Walk(const std::filesystem::path& file);

    Way(Way&& other) noexcept;
    Way& operator=(Way&& other) noexcept;
    Way(const Way&) = delete;
    ~Way();

    // Why the walk stopped before the end (None when it did not): a
    // missing or unreadable folder as the system words it, or IsLink when
    // more than kMostLinks links were met (they may go round).
    const Error& LastError() const { return error_; }
    // The links met, as far as the walk went.
    const std::vector<Link>& Links() const { return links_; }
    // The file the path leads to; nothing when it is yet to be made (or the
    // walk stopped).
    const std::optional<FileInfo>& End() const { return end_; }
    // Opens the end as File::Open does, but without following a link: one
    // put in its place since the walk fails with IsLink. A walk that
    // stopped fails with its LastError().
    File Open(OpenFor purpose) const;
    // Removes the end's name while it still names `file`; false otherwise.
    bool RemoveEnd(const FileInfo& file) const;

private:
    Way() = default;

    std::vector<Link> links_;
    std::optional<FileInfo> end_;
    Error error_;
#ifdef _WIN32
    std::filesystem::path path_;
#else
    int folder_ = -1;   // the folder the end's name is in; -1 when the end is a folder reached by "." or ".."
    std::string name_;  // that name
#endif
};

}  // namespace lokra::file_io
