#pragma once
// A file written whole or not at all, for output that a build depends on (the
// command line's --output): the bytes go into a new file beside the old one,
// which takes the old one's place in one step only once all of them are
// through to the disk. A failure, a full disk or a killed process leaves the
// old file as it was; a failure removes the new one too, and so does a kill
// where the system has files without a name (Linux), else its hidden name
// (".clock.h.k3x9q2mw.tmp") stays beside the old file. When the bytes are
// those the file holds already, it is left untouched, its time stamp too, so
// that nothing that depends on it is made again.
//
// A symbolic link in the file's place is followed as a redirection follows
// it (file_io::FollowedPath: not another user's link in a shared folder),
// and the file it names is replaced; the link stays. A file this process
// may not write into (read-only to it) is not replaced either, as a
// redirection would not write it, and a folder is no file: refused before
// anything is made in it. A path that names neither a regular file
// nor a folder (a device such as /dev/null, a FIFO, the pipe behind
// /dev/stdout) is written straight through, as a redirection writes it: a
// FIFO waits for its reader.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/file_io.h"

namespace lokra {

class WholeFile {
public:
    // Nothing is opened or made before the first Write or Commit.
    explicit WholeFile(std::filesystem::path file);
    ~WholeFile();  // as Discard, unless committed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The next bytes of the new content. False once the write has failed
    // for good (Failure says why): the bytes after it are not taken. A new
    // file that cannot be made or written is no failure yet while every byte
    // so far is the old file's: the same content needs no new file.
    bool Write(const unsigned char* data, std::size_t size);
    // Puts the content written in the file's place, or leaves the file
    // untouched when it holds these very bytes already. False when neither
    // could be done (Failure says why); the file is then as it was and
    // nothing else is left.
    bool Commit();
    // The content is dropped: the file stays as it was, nothing made stays.
    void Discard();

    // The system's reason for the failure, "" while there was none.
    const std::string& Failure() const { return failure_; }
    // After a Commit: whether the file held the content already.
    bool LeftUntouched() const { return untouched_; }

private:
    void Start();
    bool CompareWithOld(const unsigned char* data, std::size_t size);
    void Drop();

    std::filesystem::path file_;
    bool started_ = false, done_ = false, untouched_ = false;
    bool direct_ = false;               // no regular file: written straight through
    std::optional<file_io::File> out_;  // the new file (or the device, direct)
    std::filesystem::path outName_;     // its name while it has one of its own
    std::optional<file_io::File> old_;  // the old file, while all so far is the same
    std::uintmax_t compared_ = 0;
    std::vector<unsigned char> oldBytes_;
    std::string failure_;
};

}  // namespace lokra
