#pragma once
// A file size limit (RLIMIT_FSIZE) for as long as the object lives, with
// SIGXFSZ ignored, so that a write beyond it fails with EFBIG (or comes up
// short) instead of killing the process: a real write fault on a regular
// file, for root too. Programs started meanwhile inherit both. POSIX only;
// Windows has no such limit.

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

namespace lokra::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    sighandler_t previous_{};
};

}  // namespace lokra::test
#endif
