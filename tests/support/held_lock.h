#pragma once
// The user file's lock held the way another program holds it, for the tests
// of the bounded wait: flock(2) on POSIX, as any flock user takes it; on
// Windows the lock every appender takes (catalogue/file_io.h), since there
// the lock is the byte range the program chose.

#include <filesystem>
#include <memory>
#include <stdexcept>

#ifdef _WIN32
#include "catalogue/file_io.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace lokra::test {

class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file) {
#ifdef _WIN32
        file_ = std::make_unique<file_io::File>(file_io::File::Open(file, file_io::OpenFor::Reading));
        if (!file_->Valid() || file_->TryLock() != file_io::LockResult::Locked)
            throw std::runtime_error("cannot lock " + file.string());
#else
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + file.string());
#endif
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { Release(); }

    void Release() {
#ifdef _WIN32
        file_.reset();
#else
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
#endif
    }

private:
#ifdef _WIN32
    std::unique_ptr<file_io::File> file_;
#else
    int fd_ = -1;
#endif
};

}  // namespace lokra::test
