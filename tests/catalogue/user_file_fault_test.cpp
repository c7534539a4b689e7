// Faults the system rarely shows on a local disk, made on purpose: this test
// program is linked with close() and fsync() wrapped (-Wl,--wrap), so a
// chosen file's close or fsync fails the way a network file system's may.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "tests/support/test_files.h"

extern "C" int __real_close(int fd);
extern "C" int __real_fsync(int fd);

namespace {

// The inode whose next close or fsync fails with EIO; 0 for none.
ino_t g_failClose = 0;
ino_t g_failFsync = 0;

bool Armed(ino_t& inode, int fd) {
    struct stat info {};
    if (inode == 0 || ::fstat(fd, &info) != 0 || info.st_ino != inode) return false;
    inode = 0;
    return true;
}

ino_t InodeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

// Like a close whose deferred write error comes back: the descriptor is gone
// all the same. Only a descriptor open for writing has such an error to give
// (not one the add only looked at the file through).
extern "C" int __wrap_close(int fd) {
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY || !Armed(g_failClose, fd)) return __real_close(fd);
    __real_close(fd);
    errno = EIO;
    return -1;
}

extern "C" int __wrap_fsync(int fd) {
    if (!Armed(g_failFsync, fd)) return __real_fsync(fd);
    errno = EIO;
    return -1;
}

namespace lokra {
namespace {

using namespace test;  // the file helpers

class UserFileFault : public ::testing::Test, protected UserFileFolder {};

// The value is on disk once fsync has passed; reporting a failure would make
// the user add it again.
TEST_F(UserFileFault, ACloseErrorAfterTheSyncIsAWarningNotAFailure) {
    WriteBytes(file, ValueBytes({20.5f}));
    g_failClose = InodeOf(file);
    const AddResult r = AddUserOscillator(3.0f, {}, file);
    EXPECT_EQ(g_failClose, 0u) << "the close was never reached";
    EXPECT_EQ(r.Outcome, AddOutcome::Added);
    EXPECT_EQ(r.Message, kOscAddedMessage);
    const std::string warning = "closing " + file.string() + " after the frequency was written reported: Input/output error";
    EXPECT_EQ(r.Warning, warning);
    EXPECT_EQ(r.ShownText(), std::string(kOscAddedMessage) + "\n\n" + warning);
    EXPECT_EQ(ReadBytes(file), ValueBytes({20.5f, 3.0f}));
}

TEST_F(UserFileFault, AFailedSyncTakesTheValueBack) {
    const Bytes before = ValueBytes({20.5f});
    WriteBytes(file, before);
    g_failFsync = InodeOf(file);
    const AddResult r = AddUserOscillator(3.0f, {}, file);
    EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
    EXPECT_EQ(r.Message, "Cannot add the frequency to " + file.string() + ": cannot flush it to disk: Input/output error");
    EXPECT_EQ(r.Warning, "");
    EXPECT_EQ(ReadBytes(file), before);
}

}  // namespace
}  // namespace lokra
