// The file layer on Windows handles: CreateFileW with the wide path, so any
// name works; no C runtime descriptor in between, so no text mode either.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string_view>

#include "catalogue/file_io.h"

namespace lokra::file_io {

namespace {

HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

// UTF-16 as UTF-8. With WC_ERR_INVALID_CHARS in `flags` a lone surrogate
// gives nothing; without, it becomes U+FFFD (fine for a system message).
std::optional<std::string> Utf8(std::wstring_view text, DWORD flags) {
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The lock is one byte far beyond any real user file, taken by every
// appender: Windows locks are mandatory for the bytes they cover, and a lock
// on the data would make a calculator that is only loading the file read
// nothing while another one appends. Locking past the end is allowed.
constexpr DWORD kLockOffsetHigh = 0x40000000;  // 2^62
constexpr DWORD kLockOffsetLow = 0;

OVERLAPPED LockPlace() {
    OVERLAPPED place{};
    place.Offset = kLockOffsetLow;
    place.OffsetHigh = kLockOffsetHigh;
    return place;
}

OVERLAPPED At(std::uintmax_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

}  // namespace

std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? Utf8(std::wstring_view(text, length), 0).value_or("") : std::string();
    if (text) ::LocalFree(text);
    // The system's texts end in a line end; a message goes on behind them.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}

namespace {

Error ErrorOf(int code) {
    Error e;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: e.Kind = ErrorKind::NotFound; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: e.Kind = ErrorKind::AlreadyExists; break;
        default: e.Kind = ErrorKind::Other; break;
    }
    e.Reason = SystemErrorText(code);
    return e;
}

std::optional<FileInfo> InfoOf(HANDLE h) {
    FileInfo info;
    switch (::GetFileType(h)) {
        case FILE_TYPE_DISK: break;
        case FILE_TYPE_CHAR: info.Kind = FileKind::CharacterDevice; return info;
        case FILE_TYPE_PIPE: info.Kind = FileKind::Fifo; return info;
        default: info.Kind = FileKind::Other; return info;
    }
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(h, &data)) return std::nullopt;
    info.Kind = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory : FileKind::Regular;
    info.Size = static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    info.Links = data.nNumberOfLinks;
    info.Device = data.dwVolumeSerialNumber;
    info.Index = static_cast<std::uint64_t>(data.nFileIndexHigh) << 32 | data.nFileIndexLow;
    return info;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::optional<FileInfo> InfoAt(const std::filesystem::path& file) {
    // No read or write access asked for, and folders opened as themselves.
    HANDLE h = ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileInfo> info = InfoOf(h);
    ::CloseHandle(h);
    return info;
}

// Links are not judged here: making one takes a privilege or the developer
// mode, and their owners would have to be read from security descriptors.
std::optional<FileInfo> LinkAt(const std::filesystem::path&) { return std::nullopt; }

std::optional<std::filesystem::path> FollowedPath(const std::filesystem::path& file, Error&) { return file; }

Error WriteAccess(const std::filesystem::path&) { return {}; }

std::uint64_t CurrentUser() { return 0; }

bool RemoveFile(const std::filesystem::path& file) { return ::DeleteFileW(file.c_str()) != 0; }

Error MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A scanner or an indexer that has just opened the old file for a look
    // makes the move fail for a moment: tried again for up to a second. A
    // file that stays open (an editor's lock) is then the failure it is.
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
        const DWORD code = ::GetLastError();
        if (attempt == kTries || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION))
            return ErrorOf(static_cast<int>(code));
        ::Sleep(50);
    }
}

std::string PathText(const std::filesystem::path& file) { return Utf8(file.native(), 0).value_or(""); }

std::optional<std::string> TextFromWide(std::wstring_view wide) { return Utf8(wide, WC_ERR_INVALID_CHARS); }

std::wstring WideFromText(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = static_cast<int>(utf8.size());
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(chars, 0)), L'\0');
    if (chars > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), chars);
    return wide;
}

std::filesystem::path PathFromText(std::string_view utf8) { return std::filesystem::path(WideFromText(utf8)); }

int WriteAllTo(Descriptor to, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(AsHandle(to), data, chunk, &written, nullptr)) return static_cast<int>(::GetLastError());
        if (written == 0) return ERROR_WRITE_FAULT;
        data += written;
        size -= written;
    }
    return 0;
}

File File::Open(const std::filesystem::path& file, OpenFor purpose, AtLink) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (purpose) {
        case OpenFor::Reading: access = GENERIC_READ; break;
        case OpenFor::AppendingExisting: break;
        case OpenFor::AppendingNew: disposition = CREATE_NEW; break;
        case OpenFor::Appending: disposition = OPEN_ALWAYS; break;
        case OpenFor::WritingNew:
            access = GENERIC_WRITE;
            disposition = CREATE_NEW;
            break;
        case OpenFor::WritingExisting: access = GENERIC_WRITE; break;
    }
    File f;
    // Shared for deleting too, so that another appender can take back an
    // empty file it made while this one waits for the lock. Not inherited.
    f.handle_ = ::CreateFileW(file.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f.handle_ == INVALID_HANDLE_VALUE) {
        f.Fail(static_cast<int>(::GetLastError()));
        f.handle_ = nullptr;
    }
    return f;
}

File File::Scratch() {
    File f;
    wchar_t dir[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(dir, L"lkc", 0, name) == 0) {
        f.Fail(static_cast<int>(::GetLastError()));
        return f;
    }
    // GetTempFileNameW made the file; this handle takes it over and the
    // system removes it when the handle closes.
    f.handle_ = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (f.handle_ == INVALID_HANDLE_VALUE) {
        f.Fail(static_cast<int>(::GetLastError()));
        f.handle_ = nullptr;
        ::DeleteFileW(name);
    }
    return f;
}

// Windows has no file without a name that could be given one later.
File File::Unnamed(const std::filesystem::path&) {
    File f;
    f.Fail(ERROR_NOT_SUPPORTED);
    return f;
}

File::File(File&& other) noexcept : handle_(other.handle_), locked_(other.locked_), error_(std::move(other.error_)) {
    other.handle_ = nullptr;
    other.locked_ = false;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (Valid()) Close();
        handle_ = other.handle_;
        locked_ = other.locked_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
        other.locked_ = false;
    }
    return *this;
}

File::~File() {
    if (Valid()) Close();
}

bool File::Valid() const { return handle_ != nullptr; }

bool File::Fail(int code) {
    error_ = ErrorOf(code);
    return false;
}

std::optional<FileInfo> File::Info() {
    std::optional<FileInfo> info = InfoOf(AsHandle(handle_));
    if (!info) Fail(static_cast<int>(::GetLastError()));
    return info;
}

LockResult File::TryLock() {
    OVERLAPPED place = LockPlace();
    if (::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
        locked_ = true;
        return LockResult::Locked;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return LockResult::Busy;
    Fail(static_cast<int>(code));
    return LockResult::Failed;
}

namespace {

// place == nullptr: where the last read ended.
std::size_t ReadUpTo(HANDLE h, unsigned char* buffer, std::size_t size, const std::uintmax_t* offset) {
    std::size_t have = 0;
    while (have < size) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - have, std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        OVERLAPPED place = At(offset ? *offset + have : 0);
        if (!::ReadFile(h, buffer + have, want, &got, offset ? &place : nullptr) || got == 0) break;
        have += got;
    }
    return have;
}

}  // namespace

std::size_t File::Read(unsigned char* buffer, std::size_t size) {
    return ReadUpTo(AsHandle(handle_), buffer, size, nullptr);
}

std::size_t File::ReadAt(unsigned char* buffer, std::size_t size, std::uintmax_t offset) {
    return ReadUpTo(AsHandle(handle_), buffer, size, &offset);
}

std::optional<std::size_t> File::Append(const unsigned char* data, std::size_t size) {
    // Both offsets all ones: the system puts the bytes at the end as it
    // writes them, as O_APPEND does, whoever else writes meanwhile.
    OVERLAPPED end{};
    end.Offset = 0xFFFFFFFF;
    end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (::WriteFile(AsHandle(handle_), data, static_cast<DWORD>(size), &written, &end) || written > 0)
        return static_cast<std::size_t>(written);
    Fail(static_cast<int>(::GetLastError()));
    return std::nullopt;
}

bool File::Write(const unsigned char* data, std::size_t size) {
    const int code = WriteAllTo(handle_, data, size);
    return code == 0 || Fail(code);
}

bool File::Name(const std::filesystem::path&) { return Fail(ERROR_NOT_SUPPORTED); }

bool File::TakeAccessOf(const FileInfo&) { return true; }

bool File::Truncate(std::uintmax_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFilePointerEx(AsHandle(handle_), at, nullptr, FILE_BEGIN) && ::SetEndOfFile(AsHandle(handle_))) return true;
    return Fail(static_cast<int>(::GetLastError()));
}

bool File::Sync() { return ::FlushFileBuffers(AsHandle(handle_)) || Fail(static_cast<int>(::GetLastError())); }

bool File::Close() {
    HANDLE h = AsHandle(handle_);
    handle_ = nullptr;
    if (locked_) {
        // Given up at once: closing alone frees it only some time later.
        OVERLAPPED place = LockPlace();
        ::UnlockFileEx(h, 0, 1, 0, &place);
        locked_ = false;
    }
    return ::CloseHandle(h) || Fail(static_cast<int>(::GetLastError()));
}

// No link is judged (LinkAt): the way is the path, opened as it stands.
Way Way::Walk(const std::filesystem::path& file) {
    Way way;
    way.path_ = file;
    way.end_ = InfoAt(file);
    return way;
}

Way::Way(Way&& other) noexcept = default;
Way& Way::operator=(Way&& other) noexcept = default;
Way::~Way() = default;

File Way::Open(OpenFor purpose) const { return File::Open(path_, purpose); }

bool Way::RemoveEnd(const FileInfo& file) const {
    const std::optional<FileInfo> there = InfoAt(path_);
    return there && SameFile(*there, file) && RemoveFile(path_);
}

}  // namespace lokra::file_io
