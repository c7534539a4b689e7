#include "catalogue/whole_file.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

namespace lokra {

namespace {

using file_io::ErrorKind;
using file_io::File;

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// The start of a file's name that a name beside it repeats: all of it, or
// for a long one its first 128 bytes (UTF-16 units on Windows), cut short of
// a character, so that what is added stays within the 255 that file
// systems allow a name, as the file's own name does.
std::filesystem::path::string_type NameStart(const std::filesystem::path& file) {
    constexpr std::size_t kKept = 128;
    std::filesystem::path::string_type name = file.filename().native();
    if (name.size() <= kKept) return name;
    std::size_t cut = kKept;
#ifdef _WIN32
    if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;  // after the first half of a surrogate pair
#else
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // within a UTF-8 sequence
#endif
    name.resize(cut);
    return name;
}

// A hidden name beside `file` that no other writer picks: ".clock.h.k3x9q2mw.tmp".
std::filesystem::path NameBeside(const std::filesystem::path& file) {
    static std::mt19937_64 random{std::random_device{}()};
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tail = ".";
    for (int i = 0; i < 8; ++i) tail += kDigits[random() % 36];
    std::filesystem::path leaf(".");
    leaf += NameStart(file);
    leaf += tail + ".tmp";
    return FolderOf(file) / leaf;
}

// Tries names beside `file` until `take(name)` takes one or fails otherwise
// than by meeting a name in use; the name taken, or nothing.
template <typename Take>
std::optional<std::filesystem::path> TakeNameBeside(const std::filesystem::path& file, Take take) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = NameBeside(file);
        const ErrorKind kind = take(name);
        if (kind == ErrorKind::None) return name;
        if (kind != ErrorKind::AlreadyExists) break;
    }
    return std::nullopt;
}

}  // namespace

WholeFile::WholeFile(std::filesystem::path file) : file_(std::move(file)) {}

WholeFile::~WholeFile() {
    if (!done_) Discard();
}

void WholeFile::Start() {
    started_ = true;
    const std::optional<file_io::FileInfo> info = file_io::InfoAt(file_);
    const bool regular = info && info->Kind == file_io::FileKind::Regular;
    if (info && info->Kind == file_io::FileKind::Directory) {
        // Refused before any new file is made in it ("out/" names it too).
        failure_ = std::make_error_code(std::errc::is_a_directory).message();
        return;
    }
    if (info && !regular) {
        direct_ = true;
        out_ = File::Open(file_, file_io::OpenFor::WritingExisting);
        if (!out_->Valid()) failure_ = out_->LastError().Reason;
        return;
    }
    // A link is followed as a redirection follows it, and the file it names
    // replaced: the link stays.
    if (file_io::LinkAt(file_)) {
        file_io::Error error;
        const std::optional<std::filesystem::path> followed = file_io::FollowedPath(file_, error);
        if (!followed) {
            failure_ = error.Reason;
            return;
        }
        file_ = *followed;
    }
    if (regular) {
        old_ = File::Open(file_, file_io::OpenFor::Reading, file_io::AtLink::Refuse);
        if (!old_->Valid()) old_.reset();
        // A file made read-only is kept from a change, as from a
        // redirection (a file a version control system has not let out, a
        // file of a store that a link names): refused, unless it holds
        // these very bytes already, which asks for no change.
        const file_io::Error access = file_io::WriteAccess(file_);
        if (access.Kind != ErrorKind::None) {
            failure_ = access.Reason;
            return;
        }
    }
    out_ = File::Unnamed(FolderOf(file_));
    if (!out_->Valid()) {
        const auto name = TakeNameBeside(file_, [this](const std::filesystem::path& name) {
            out_ = File::Open(name, file_io::OpenFor::WritingNew, file_io::AtLink::Refuse);
            return out_->Valid() ? ErrorKind::None : out_->LastError().Kind;
        });
        if (name) outName_ = *name;
    }
    if (!out_->Valid()) {
        failure_ = out_->LastError().Reason;
        out_.reset();
    } else if (regular && !out_->TakeAccessOf(*info)) {
        failure_ = out_->LastError().Reason;
    }
}

bool WholeFile::CompareWithOld(const unsigned char* data, std::size_t size) {
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    oldBytes_.resize(kChunk);
    while (size > 0) {
        const std::size_t n = std::min(size, kChunk);
        if (old_->ReadAt(oldBytes_.data(), n, compared_) != n || std::memcmp(oldBytes_.data(), data, n) != 0) return false;
        compared_ += n;
        data += n;
        size -= n;
    }
    return true;
}

bool WholeFile::Write(const unsigned char* data, std::size_t size) {
    if (done_) return false;
    if (!started_) Start();
    if (old_ && !CompareWithOld(data, size)) old_.reset();
    if (failure_.empty() && out_ && !out_->Write(data, size)) failure_ = out_->LastError().Reason;
    return failure_.empty() || old_.has_value();
}

bool WholeFile::Commit() {
    if (done_) return failure_.empty();
    if (!started_) Start();
    done_ = true;
    if (direct_) {
        if (out_ && out_->Valid() && !out_->Close() && failure_.empty()) failure_ = out_->LastError().Reason;
        out_.reset();
        return failure_.empty();
    }
    unsigned char beyond = 0;
    if (old_ && old_->ReadAt(&beyond, 1, compared_) == 0) {
        untouched_ = true;
        failure_.clear();
        Drop();
        return true;
    }
    old_.reset();
    // Through to the disk before it takes the old one's place, so that a
    // crash after the move cannot leave a name for bytes never written.
    if (failure_.empty() && !out_->Sync()) failure_ = out_->LastError().Reason;
    if (failure_.empty() && outName_.empty()) {
        const auto name = TakeNameBeside(file_, [this](const std::filesystem::path& name) {
            return out_->Name(name) ? ErrorKind::None : out_->LastError().Kind;
        });
        if (name) outName_ = *name;
        else failure_ = out_->LastError().Reason;
    }
    if (failure_.empty() && !out_->Close()) failure_ = out_->LastError().Reason;
    if (failure_.empty()) {
        const file_io::Error moved = file_io::MoveOver(outName_, file_);
        if (moved.Kind == ErrorKind::None) outName_.clear();
        else failure_ = moved.Reason;
    }
    Drop();
    return failure_.empty();
}

void WholeFile::Discard() {
    done_ = true;
    Drop();
}

void WholeFile::Drop() {
    out_.reset();
    old_.reset();
    if (!outName_.empty()) file_io::RemoveFile(outName_);
    outName_.clear();
}

}  // namespace lokra
