#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/file_io.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_lock.h"
#include "tests/support/test_files.h"

namespace lokra {
namespace {

using namespace test;  // the file helpers

// The system's words for a missing file and for a missing folder on the way
// to it: one text on POSIX, two on Windows (ERROR_FILE_NOT_FOUND, 2, and
// ERROR_PATH_NOT_FOUND, 3, worded by FormatMessageW).
#ifdef _WIN32
const std::string kNoSuchFile = file_io::SystemErrorText(2);
const std::string kNoSuchFolder = file_io::SystemErrorText(3);
#else
const std::string kNoSuchFile = "No such file or directory";
const std::string kNoSuchFolder = kNoSuchFile;
#endif

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Slot contents compared bit for bit, so that NaN and -0 count too.
std::vector<std::uint32_t> Bits(const UserOscillatorList& list) {
    std::vector<std::uint32_t> bits;
    for (const float v : list) bits.push_back(std::bit_cast<std::uint32_t>(v));
    return bits;
}
std::vector<std::uint32_t> Bits(const std::vector<float>& values) {
    UserOscillatorList list{};
    std::copy(values.begin(), values.end(), list.begin());
    return Bits(list);
}

UserOscillatorList Load(const std::filesystem::path& file) {
    UserOscillatorList list;
    list.fill(99.0f);  // every slot must be written, 0 where the file has no value
    LoadUserOscillators(list, file);
    return list;
}

class UserFile : public ::testing::Test, protected test::UserFileFolder {};

// --- Loading --------------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::optional<Bytes> content;  // no file at all when empty
    std::vector<float> slots;      // the rest are 0
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class UserFileLoad : public UserFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(UserFileLoad, SlotsHoldTheFirstHundredWholeValues) {
    if (GetParam().content) WriteBytes(file, *GetParam().content);
    EXPECT_EQ(Bits(Load(file)), Bits(GetParam().slots));
}

const std::vector<float> kThree = {12.5f, 3.0f, 47.25f};
const std::vector<float> kHundred = test::DistinctValues(100);
const std::vector<float> kHundredFifty = test::DistinctValues(150);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Files, UserFileLoad,
                         ::testing::Values(LoadCase{"NoFile", std::nullopt, {}}, LoadCase{"Empty", Bytes{}, {}},
                                           LoadCase{"ThreeValues", ValueBytes(kThree), kThree},
                                           LoadCase{"HundredValues", ValueBytes(kHundred), kHundred},
                                           LoadCase{"HundredFiftyValuesGiveTheFirstHundred", ValueBytes(kHundredFifty),
                                                    std::vector<float>(kHundredFifty.begin(), kHundredFifty.begin() + 100)},
                                           LoadCase{"OneStrayByte", Concat(ValueBytes(kThree), {0x40}), kThree},
                                           LoadCase{"TwoStrayBytes", Concat(ValueBytes(kThree), {0x00, 0x40}), kThree},
                                           LoadCase{"ThreeStrayBytes", Concat(ValueBytes(kThree), {0x00, 0x00, 0x40}), kThree},
                                           LoadCase{"OnlyStrayBytes", Bytes{0x00, 0x00, 0x40}, {}},
                                           LoadCase{"ZeroNegativeAndNaNLoadLikeOthers",
                                                    ValueBytes({20.5f, 0.0f, -3.0f, kNaN, 30.5f}),
                                                    {20.5f, 0.0f, -3.0f, kNaN, 30.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserFile, AFolderInPlaceOfTheFileLoadsNothing) {
    std::filesystem::create_directory(file);
    EXPECT_EQ(Bits(Load(file)), Bits(std::vector<float>{}));
}

TEST_F(UserFile, AHugeFileLoadsItsFirstValuesAndTakesNoMore) {
    // 4 GiB, sparse: costs nothing on disk, and would cost 4 GiB to read whole.
    WriteBytes(file, ValueBytes({20.5f, 30.5f}));
    std::filesystem::resize_file(file, std::uintmax_t{4} << 30);
    EXPECT_EQ(Bits(Load(file)), Bits(std::vector<float>{20.5f, 30.5f}));
    // Behind 100 values of its own, the zeros are never looked at.
    WriteBytes(file, ValueBytes(kHundred));
    std::filesystem::resize_file(file, std::uintmax_t{4} << 30);
    EXPECT_EQ(Bits(Load(file)), Bits(kHundred));

    const AppendResult r = AppendNewUserOscillator(3.1f, kUserOscillatorSlots, file);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Outcome, AppendOutcome::Full);
    EXPECT_EQ(std::filesystem::file_size(file), std::uintmax_t{4} << 30);
}

// The default name is looked up in whatever folder is current when the file
// is opened, not when the program started.
TEST_F(UserFile, DefaultNameIsResolvedInTheCurrentFolderAtEachOpening) {
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory(dir / "b");
    WriteBytes(dir / "a" / "myosc.cfg", ValueBytes({20.5f}));

    std::filesystem::current_path(dir / "a");
    UserOscillatorList list{};
    LoadUserOscillators(list);
    EXPECT_EQ(list[0], 20.5f);
    std::filesystem::current_path(dir / "b");
    LoadUserOscillators(list);
    EXPECT_EQ(list[0], 0.0f);
    const AppendResult r = AppendUserOscillator(3.0f);
    std::filesystem::current_path(home);

    EXPECT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(ReadBytes(dir / "b" / "myosc.cfg"), (Bytes{0x00, 0x00, 0x40, 0x40}));
    EXPECT_EQ(ReadBytes(dir / "a" / "myosc.cfg"), ValueBytes({20.5f}));
}

// --- Appending ---------------------------------------------------------------------

TEST_F(UserFile, FirstAppendCreatesAFourByteFile) {
    const AppendResult r = AppendUserOscillator(3.0f, file);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(ReadBytes(file), (Bytes{0x00, 0x00, 0x40, 0x40}));
#ifndef _WIN32  // Windows files have no mode bits: the folder's access list applies
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(file).permissions(), static_cast<std::filesystem::perms>(0644 & ~mask));
#endif
}

// A link whose target is yet to be made: the append makes the target, as a
// plain append would (and a failure takes back the empty target it made,
// never the link).
TEST_F(UserFile, ALinkToAFileYetToBeMadeMakesIt) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: making a symbolic link takes a privilege on Windows";
#endif
    std::filesystem::create_symlink(dir / "elsewhere.cfg", file);
    const AppendResult r = AppendUserOscillator(3.0f, file);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(ReadBytes(dir / "elsewhere.cfg"), (Bytes{0x00, 0x00, 0x40, 0x40}));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

#ifndef _WIN32
constexpr uid_t kOtherUser = 4242;

// A symbolic link at `at` to `target`, owned by `owner`.
void MakeLink(const std::filesystem::path& target, const std::filesystem::path& at, uid_t owner) {
    std::filesystem::create_symlink(target, at);
    ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
}

std::string ForeignLinkMessage(const std::filesystem::path& file, const std::filesystem::path& link, bool folder) {
    return "Cannot add the frequency to " + file.string() + ": it leads through " + link.string() +
           ", a symbolic link of another user to a " + (folder ? "folder" : "file") +
           " that user does not own, and an add never writes through such a link";
}
#endif

// Another user's link planted where root (or anyone) adds a frequency: the
// add must not grow or create a file of the caller's through it, whatever
// the bytes there, an empty file included. A link whose owner owns what it
// names lets the caller write nothing its owner could not, and is followed.
TEST_F(UserFile, AnotherUsersLinkIsWrittenThroughOnlyToThatUsersOwnFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: making a symbolic link takes a privilege on Windows";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user takes root";
    const std::filesystem::path mine = dir / "system.cfg", theirs = dir / "theirs.cfg", missing = dir / "new.cfg";
    const Bytes values = ValueBytes({20.5f, 30.5f, 3.5f, 7.25f});  // 16 bytes the value check lets pass
    struct Case {
        const char* name;
        std::filesystem::path target;
        std::optional<Bytes> before;  // nothing: no such file
        uid_t targetOwner;
        bool followed;
    };
    for (const Case& c : {Case{"root's file", mine, values, 0, false}, Case{"root's empty file", mine, Bytes{}, 0, false},
                          Case{"a file yet to be made", missing, std::nullopt, 0, false},
                          Case{"the link owner's file", theirs, values, kOtherUser, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(c.target);
        if (c.before) {
            WriteBytes(c.target, *c.before);
            ASSERT_EQ(::chown(c.target.c_str(), c.targetOwner, c.targetOwner), 0);
        }
        std::filesystem::remove(file);
        MakeLink(c.target, file, kOtherUser);

        const AddResult r = AddUserOscillator(12.345f, {}, file);
        if (c.followed) {
            EXPECT_EQ(r.Outcome, AddOutcome::Added) << r.Message;
            EXPECT_EQ(ReadBytes(c.target), Concat(*c.before, ValueBytes({12.345f})));
            continue;
        }
        EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
        EXPECT_EQ(r.Message, "Cannot add the frequency to " + file.string() +
                                 ": it is a symbolic link of another user to a file that user does not own, and an add "
                                 "never writes through such a link");
        ASSERT_EQ(std::filesystem::exists(c.target), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(ReadBytes(c.target), *c.before);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(file));
    }
    // Root's own links are followed as ever.
    std::filesystem::remove(file);
    std::filesystem::create_symlink(mine, file);
    WriteBytes(mine, values);
    EXPECT_EQ(AddUserOscillator(12.345f, {}, file).Outcome, AddOutcome::Added);
    EXPECT_EQ(ReadBytes(mine), Concat(values, ValueBytes({12.345f})));
#endif
}

// A chain of links is judged link by link, as its first one is: root's own
// link to another user's link must not lead root's add into a file of root's
// that the other user chose, nor make one there; nor may a folder link of
// theirs on the way. The links are followed as the system follows them: a
// ".." after a folder link goes up from where that link leads.
TEST_F(UserFile, EveryLinkOfAChainIsJudged) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: making a symbolic link takes a privilege on Windows";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user takes root";
    const Bytes values = ValueBytes({20.5f, 30.5f});
    struct Case {
        const char* name;
        // Lays out the chain from `file`, in a folder of its own; returns the
        // file the chain ends in.
        std::function<std::filesystem::path(const std::filesystem::path& in, const std::filesystem::path& file)> make;
        std::optional<std::string> refusedAt;  // the link named in the refusal, below the folder; nothing: followed
        bool folder = false;
    };
    const auto rootsFile = [&](const std::filesystem::path& in) {
        WriteBytes(in / "system.cfg", values);
        return in / "system.cfg";
    };
    const std::vector<Case> cases = {
        {"root's link to root's link to theirs to root's file",
         [&](const std::filesystem::path& in, const std::filesystem::path& file) {
             const std::filesystem::path end = rootsFile(in);
             MakeLink(end, in / "theirs.lnk", kOtherUser);
             MakeLink(in / "theirs.lnk", in / "link.cfg", 0);
             MakeLink(in / "link.cfg", file, 0);
             return end;
         },
         "theirs.lnk"},
        {"the same to a file yet to be made",
         [&](const std::filesystem::path& in, const std::filesystem::path& file) {
             MakeLink(in / "new.cfg", in / "theirs.lnk", kOtherUser);
             MakeLink(in / "theirs.lnk", in / "link.cfg", 0);
             MakeLink(in / "link.cfg", file, 0);
             return in / "new.cfg";
         },
         "theirs.lnk"},
        {"the same to their own file",
         [&](const std::filesystem::path& in, const std::filesystem::path& file) {
             WriteBytes(in / "theirs.cfg", values);
             EXPECT_EQ(::chown((in / "theirs.cfg").c_str(), kOtherUser, kOtherUser), 0);
             MakeLink(in / "theirs.cfg", in / "theirs.lnk", kOtherUser);
             MakeLink(in / "theirs.lnk", in / "link.cfg", 0);
             MakeLink(in / "link.cfg", file, 0);
             return in / "theirs.cfg";
         },
         std::nullopt},
        {"root's link through their link to root's folder",
         [&](const std::filesystem::path& in, const std::filesystem::path& file) {
             std::filesystem::create_directory(in / "system");
             MakeLink(in / "system", in / "sub", kOtherUser);
             MakeLink("sub/x.cfg", file, 0);
             return in / "system" / "x.cfg";
         },
         "sub", true},
        {"up from where root's folder link leads, to their link",
         [&](const std::filesystem::path& in, const std::filesystem::path& file) {
             const std::filesystem::path end = rootsFile(in);
             std::filesystem::create_directories(in / "o" / "deep");
             MakeLink(in / "o" / "deep", in / "sub", 0);
             MakeLink(end, in / "o" / "victim.cfg", kOtherUser);
             // Taken as words, sub/../victim.cfg would be this harmless file.
             WriteBytes(in / "victim.cfg", {});
             MakeLink("sub/../victim.cfg", file, 0);
             return end;
         },
         "o/victim.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir in;
        const std::filesystem::path chained = in / "myosc.cfg";
        const std::filesystem::path end = c.make(in.path(), chained);
        const std::optional<Bytes> before = std::filesystem::exists(end) ? std::optional<Bytes>(ReadBytes(end))
                                                                         : std::nullopt;

        const AddResult r = AddUserOscillator(12.345f, {}, chained);
        if (!c.refusedAt) {
            EXPECT_EQ(r.Outcome, AddOutcome::Added) << r.Message;
            EXPECT_EQ(ReadBytes(end), Concat(*before, ValueBytes({12.345f})));
            continue;
        }
        EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
        EXPECT_EQ(r.Message, ForeignLinkMessage(chained, in / *c.refusedAt, c.folder));
        ASSERT_EQ(std::filesystem::exists(end), before.has_value());
        if (before) {
            EXPECT_EQ(ReadBytes(end), *before);
        }
    }
#endif
}

// Judged again under the lock: a chain that was the caller's own when the
// add opened the file, and leads through another user's link by the time it
// holds the lock, is not written through.
TEST_F(UserFile, AChainIsJudgedAgainUnderTheLock) {
#ifndef __linux__
    GTEST_SKIP() << "watches the add's descriptors in /proc (Linux)";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user takes root";
    HangGuard guard(20);
    const std::filesystem::path mine = dir / "system.cfg", middle = dir / "link.cfg";
    const Bytes values = ValueBytes({20.5f, 30.5f});
    WriteBytes(mine, values);
    MakeLink(mine, middle, 0);
    MakeLink(middle, file, 0);
    // How many descriptors of this process have the file open.
    const auto openings = [&] {
        int count = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (std::filesystem::read_symlink(fd.path(), ec) == mine) ++count;
        }
        return count;
    };

    HeldLock holder(mine);
    AddResult r;
    std::thread add([&] { r = AddUserOscillator(12.345f, {}, file); });
    // The add has judged the chain and opened the file: it waits for the lock.
    while (openings() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::filesystem::remove(middle);
    MakeLink(mine, dir / "theirs.lnk", kOtherUser);
    MakeLink(dir / "theirs.lnk", middle, 0);
    holder.Release();
    add.join();

    EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
    EXPECT_EQ(r.Message, ForeignLinkMessage(file, dir / "theirs.lnk", false));
    EXPECT_EQ(ReadBytes(mine), values);
#endif
}

#ifdef __linux__
// Removes what the descriptor's folder holds, however deep: names longer
// than a path can be are reached one folder at a time.
void RemoveAllBelow(int folder) {
    DIR* d = ::fdopendir(::dup(folder));
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            RemoveAllBelow(sub);
            ::close(sub);
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::closedir(d);
}
#endif

// The walk follows links as the system does, however long the path it has
// come along grows: deeper than any path can name (the system still follows
// each link, each name short), a link of theirs is judged all the same.
TEST_F(UserFile, ALinkDeeperThanAPathCanNameIsJudged) {
#ifndef __linux__
    GTEST_SKIP() << "Linux: folders deeper than PATH_MAX, made one at a time";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user takes root";
    const Bytes values = ValueBytes({20.5f});
    std::filesystem::create_directory(dir / "system");
    const std::filesystem::path mine = dir / "system" / "x.cfg";
    WriteBytes(mine, values);
    // 25 folders of theirs, one in the other, each a 200-letter name: over
    // 5000 bytes of path, more than PATH_MAX (4096).
    const std::string level(200, 'd');
    const int deep = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(deep, 0);
    std::string twenty, five;
    int at = ::dup(deep);
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(::mkdirat(at, level.c_str(), 0755), 0);
        ASSERT_EQ(::fchownat(at, level.c_str(), kOtherUser, kOtherUser, AT_SYMLINK_NOFOLLOW), 0);
        const int next = ::openat(at, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        ::close(at);
        at = next;
        (i <= 20 ? twenty : five) += level + "/";
    }
    // Their links: "a" 20 folders down, "b" there 5 further down, both to
    // folders of theirs, and at the bottom "escape" to root's folder.
    ASSERT_EQ(::symlinkat(mine.parent_path().c_str(), at, "escape"), 0);
    ASSERT_EQ(::fchownat(at, "escape", kOtherUser, kOtherUser, AT_SYMLINK_NOFOLLOW), 0);
    ::close(at);
    MakeLink(twenty, dir / "a", kOtherUser);
    const std::filesystem::path twentyDown = dir / twenty;
    const int mid = ::open(twentyDown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(mid, 0);
    ASSERT_EQ(::symlinkat(five.c_str(), mid, "b"), 0);
    ASSERT_EQ(::fchownat(mid, "b", kOtherUser, kOtherUser, AT_SYMLINK_NOFOLLOW), 0);
    ::close(mid);
    MakeLink(dir / "a" / "b" / "escape" / "x.cfg", file, 0);

    const AddResult r = AddUserOscillator(12.345f, {}, file);
    EXPECT_EQ(r.Outcome, AddOutcome::WriteFailed);
    EXPECT_EQ(r.Message, ForeignLinkMessage(file, dir / (twenty + five + "escape"), true));
    EXPECT_EQ(ReadBytes(mine), values);
    RemoveAllBelow(deep);
    ::close(deep);
#endif
}

// Another user who swaps their links and folders all the while an add runs
// (renames are atomic, so any step of the add may see either) never leads it
// into a file or folder of root's: the file is opened from the folders the
// judged way went through, never by the path again. What is added goes to
// their own file, or is refused.
TEST_F(UserFile, LinksSwappedDuringTheAddNeverLeadIntoAnotherFile) {
#ifndef __linux__
    GTEST_SKIP() << "swaps names with renameat2 (Linux)";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "making links owned by another user takes root";
    HangGuard guard(120);
    struct Case {
        const char* name;
        const char* path;   // root's link leads there, below the folder
        const char* swapA;  // the two names swapped, below their folder "o"
        const char* swapB;
        const char* theirs;  // their file that the adds may grow, below "o" or their folder "o/sub"
        bool inSub;
        bool made;  // the file is there before
    };
    for (const Case& c :
         {Case{"their link between their file and root's", "o/x.lnk", "x.lnk", "y.lnk", "own.cfg", false, true},
          Case{"their folder and their link to root's folder", "o/sub/own.cfg", "sub", "alt", "own.cfg", true, true},
          Case{"the same to a file yet to be made", "o/sub/new.cfg", "sub", "alt", "new.cfg", true, false}}) {
        SCOPED_TRACE(c.name);
        TempDir in;
        const Bytes values = ValueBytes({20.5f});
        std::filesystem::create_directories(in / "system");
        WriteBytes(in / "system" / "own.cfg", values);  // root's, where their folder link leads
        WriteBytes(in / "victim.cfg", values);          // root's, where their file link leads
        std::filesystem::create_directories(in / "o" / "sub");
        const std::filesystem::path folder = c.inSub ? in / "o" / "sub" : in / "o";
        if (c.made) WriteBytes(folder / c.theirs, values);
        for (const std::filesystem::path& mine : {in / "o", in / "o" / "sub", folder / c.theirs}) {
            if (std::filesystem::exists(mine)) {
                ASSERT_EQ(::chown(mine.c_str(), kOtherUser, kOtherUser), 0);
            }
        }
        MakeLink(in / "o" / "own.cfg", in / "o" / "x.lnk", kOtherUser);
        MakeLink(in / "victim.cfg", in / "o" / "y.lnk", kOtherUser);
        MakeLink(in / "system", in / "o" / "alt", kOtherUser);
        const std::filesystem::path chained = in / "myosc.cfg";
        MakeLink(in / c.path, chained, 0);

        std::atomic<bool> stop{false};
        const std::filesystem::path a = in / "o" / c.swapA, b = in / "o" / c.swapB;
        std::thread swapper([&] {
            while (!stop) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        });
        int added = 0;
        for (int i = 0; i < 300; ++i) added += AppendUserOscillator(3.0f + static_cast<float>(i) / 64, chained).Ok();
        stop = true;
        swapper.join();

        EXPECT_EQ(ReadBytes(in / "victim.cfg"), values);
        EXPECT_EQ(ReadBytes(in / "system" / "own.cfg"), values);
        EXPECT_FALSE(std::filesystem::exists(in / "system" / "new.cfg"));
        // Wherever the swaps left their folder, their file holds all that
        // was added.
        const std::filesystem::path theirs =
            (c.inSub && std::filesystem::is_symlink(in / "o" / "sub") ? in / "o" / "alt" : folder) / c.theirs;
        const std::uintmax_t before = c.made ? values.size() : 0;
        if (added > 0 || c.made) {
            EXPECT_EQ(std::filesystem::file_size(theirs), before + 4 * static_cast<std::uintmax_t>(added)) << theirs;
        }
    }
#endif
}

// Links that go round end the add with the system's reason, as an opening
// would, and never hold it up.
TEST_F(UserFile, LinksThatGoRoundAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: making a symbolic link takes a privilege on Windows";
#else
    HangGuard guard(20);
    std::filesystem::create_symlink(dir / "other.cfg", file);
    std::filesystem::create_symlink(file, dir / "other.cfg");
    const AppendResult r = AppendUserOscillator(3.0f, file);
    EXPECT_EQ(r.Outcome, AppendOutcome::Failed);
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": Too many levels of symbolic links");
#endif
}

// An opening that is to follow no link refuses one, so that a link put in
// place of a plain file after it was looked at is not written through
// unjudged.
TEST_F(UserFile, AnOpeningThatFollowsNoLinkRefusesOne) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: making a symbolic link takes a privilege on Windows";
#else
    WriteBytes(dir / "target.cfg", {});
    std::filesystem::create_symlink(dir / "target.cfg", file);
    for (const file_io::OpenFor purpose : {file_io::OpenFor::AppendingExisting, file_io::OpenFor::Appending}) {
        const file_io::File f = file_io::File::Open(file, purpose, file_io::AtLink::Refuse);
        EXPECT_FALSE(f.Valid());
        EXPECT_EQ(f.LastError().Kind, file_io::ErrorKind::IsLink);
    }
    EXPECT_TRUE(file_io::File::Open(file, file_io::OpenFor::AppendingExisting).Valid());
    ASSERT_TRUE(file_io::LinkAt(file).has_value());
    EXPECT_EQ(file_io::LinkAt(file)->Owner, file_io::CurrentUser());
    EXPECT_FALSE(file_io::LinkAt(dir / "target.cfg").has_value());
#endif
}

// A name outside ASCII: on Windows the path goes to the system as the wide
// string it is, never through the ANSI code page; messages name it in UTF-8.
TEST_F(UserFile, ANameOutsideAsciiIsWrittenReadAndNamed) {
    const std::filesystem::path named = dir / std::filesystem::path(u8"Quarz-\u00e4\u20ac\u5f00.cfg");
    ASSERT_TRUE(AppendUserOscillator(3.0f, named).Ok());
    ASSERT_TRUE(AppendUserOscillator(20.5f, named).Ok());
    EXPECT_EQ(Bits(Load(named)), Bits(std::vector<float>{3.0f, 20.5f}));

    const std::filesystem::path folder = dir / std::filesystem::path(u8"Ordner-\u00f6");
    std::filesystem::create_directory(folder);
    const std::u8string name = folder.u8string();
    EXPECT_EQ(AppendUserOscillator(3.0f, folder).Error,
              "Cannot add the frequency to " + std::string(name.begin(), name.end()) + ": Is a directory");
}

// What the command line passes on: UTF-8 text, the path of exactly that
// name on both systems, never one through the ANSI code page. A lone
// surrogate, which a Windows name may hold, has no UTF-8 at all.
TEST(UserFileName, AUtf8TextNamesExactlyThatPath) {
    const std::string utf8 =
        "\xc5\x81\xc3\xb3"
        "d\xc5\xba-\xf0\x9f\x95\xb0.cfg";
    EXPECT_EQ(UserFilePath(utf8), std::filesystem::path(u8"\u0141\u00f3d\u017a-\U0001F570.cfg"));
    EXPECT_EQ(UserFilePath(""), std::filesystem::path());
#ifdef _WIN32
    EXPECT_EQ(file_io::TextFromWide(L"\u0141\U0001F570"), std::optional<std::string>("\xc5\x81\xf0\x9f\x95\xb0"));
    EXPECT_FALSE(file_io::TextFromWide(std::wstring(L"a") + wchar_t(0xD800) + L"b").has_value());
    EXPECT_FALSE(file_io::TextFromWide(std::wstring(1, wchar_t(0xDC00))).has_value());
#endif
}

TEST_F(UserFile, AppendGoesBehindTheValuesThere) {
    const Bytes eight = ValueBytes({12.5f, 47.25f});
    WriteBytes(file, eight);
    ASSERT_TRUE(AppendUserOscillator(3.0f, file).Ok());
    EXPECT_EQ(ReadBytes(file), Concat(eight, {0x00, 0x00, 0x40, 0x40}));
}

class UserFileStrayTail : public UserFile, public ::testing::WithParamInterface<int> {};

// Stray bytes may be all that is left of a value, or the file may be another
// one given by mistake: refused, named, and left whole by both appends.
TEST_P(UserFileStrayTail, IsRefusedAndNeverCutOff) {
    const Bytes before = Concat(ValueBytes({12.5f, 47.25f}), Bytes(static_cast<std::size_t>(GetParam()), 0x41));
    WriteBytes(file, before);
    const std::string stray = GetParam() == 1 ? "1 stray byte" : std::to_string(GetParam()) + " stray bytes";
    const std::string message = "Frequency not added: the user oscillator file " + file.string() + " ends in " + stray +
                                " (" + std::to_string(before.size()) +
                                " bytes are no whole number of 4-byte frequencies), so it may not be a file of "
                                "frequencies at all. Nothing was written to it.";
    for (const AppendResult& r :
         {AppendUserOscillator(3.0f, file), AppendNewUserOscillator(3.0f, kUserOscillatorSlots, file)}) {
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Outcome, AppendOutcome::Misaligned);
        EXPECT_EQ(r.Error, message);
        EXPECT_EQ(ReadBytes(file), before);
    }
    // Loading still takes the whole values in front of them.
    EXPECT_EQ(Bits(Load(file)), Bits(std::vector<float>{12.5f, 47.25f}));
}

INSTANTIATE_TEST_SUITE_P(OneToThreeBytes, UserFileStrayTail, ::testing::Values(1, 2, 3));

TEST_F(UserFile, PlainAppendDoesNotLookAtTheCount) {
    WriteBytes(file, ValueBytes(kHundred));
    ASSERT_TRUE(AppendUserOscillator(3.0f, file).Ok());
    EXPECT_EQ(std::filesystem::file_size(file), 404u);
}

TEST_F(UserFile, LimitedAppendRefusesAFullFileAndWritesNothing) {
    struct Row {
        std::size_t values;
        bool appended;
    };
    for (const Row& row : {Row{99, true}, Row{100, false}, Row{150, false}}) {
        SCOPED_TRACE(std::to_string(row.values) + " values");
        const Bytes before = ValueBytes(test::DistinctValues(row.values));
        WriteBytes(file, before);
        const AppendResult r = AppendNewUserOscillator(3.1f, kUserOscillatorSlots, file);
        EXPECT_EQ(r.Ok(), row.appended) << r.Error;
        EXPECT_EQ(r.Outcome == AppendOutcome::Full, !row.appended);
        if (row.appended) {
            EXPECT_EQ(std::filesystem::file_size(file), 400u);
            EXPECT_EQ(Load(file)[99], 3.1f);
        } else {
            EXPECT_EQ(ReadBytes(file), before);
        }
    }
}

// --- Faults that hold for root too ------------------------------------------------------

TEST_F(UserFile, AFolderInPlaceOfTheFileIsReportedAndLeftAlone) {
    std::filesystem::create_directory(file);
    const AppendResult r = AppendUserOscillator(3.0f, file);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

TEST_F(UserFile, AMissingFolderIsReportedAndNothingCreated) {
    const std::filesystem::path nowhere = dir / "gone" / "myosc.cfg";
    const AppendResult r = AppendUserOscillator(3.0f, nowhere);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + nowhere.string() + ": " + kNoSuchFolder);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

// Not opened at all, so neither a device nor a FIFO can block or take the
// bytes; a FIFO whose buffer is full would block a plain append for good.
// (Windows has no FIFO in its folders; its NUL device is in every one.)
TEST_F(UserFile, AnythingButARegularFileIsRefused) {
    HangGuard guard(20);
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
#ifdef _WIN32
    const std::vector<Case> cases = {Case{"NUL", "it is a character device, not a regular file"}};
#else
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    const int fifo = ::open(file.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const std::vector<char> chunk(4096, 'x');
    while (::write(fifo, chunk.data(), chunk.size()) > 0) {}  // until the buffer is full
    const std::vector<Case> cases = {Case{file, "it is a named pipe (FIFO), not a regular file"},
                                     Case{"/dev/full", "it is a character device, not a regular file"}};
#endif
    for (const Case& c : cases) {
        const AppendResult r = AppendNewUserOscillator(3.0f, kUserOscillatorSlots, c.path);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Error, "Cannot add the frequency to " + std::filesystem::absolute(c.path).string() + ": " + c.reason);
        UserOscillatorList list;
        EXPECT_EQ(LoadUserOscillators(list, c.path), c.reason);
        EXPECT_EQ(Bits(list), Bits(std::vector<float>{}));
    }
#ifndef _WIN32
    ::close(fifo);
#endif
}

// The reason a load gave nothing, for a path the user typed.
TEST_F(UserFile, LoadingSaysWhyItGaveNoValues) {
    UserOscillatorList list;
    EXPECT_EQ(LoadUserOscillators(list, file), kNoSuchFile);
    WriteBytes(file, {});
    EXPECT_EQ(LoadUserOscillators(list, file), "");
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(LoadUserOscillators(list, file), "Is a directory");
}

#ifdef _WIN32
TEST(UserFilePosixOnly, WriteFaults) {
    GTEST_SKIP() << "POSIX only: a file size limit (RLIMIT_FSIZE) makes the short and the failed writes; Windows "
                    "has no such limit";
}
#else
// A file size limit makes a real write fail on a regular file, for root too:
// at the limit the write fails outright, 2 bytes short of it only 2 of the 4
// bytes go in.
struct WriteFaultCase {
    const char* name;
    std::size_t room;  // bytes the limit leaves above the two values
    const char* reason;
    friend void PrintTo(const WriteFaultCase& c, std::ostream* os) { *os << c.name; }
};

class UserFileWriteFault : public UserFile, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(UserFileWriteFault, LeavesTheFileAsItWasAndReportsNoSuccess) {
    const WriteFaultCase& c = GetParam();
    const Bytes before = ValueBytes({12.5f, 47.25f});
    WriteBytes(file, before);
    AppendResult r;
    {
        FileSizeLimit limit(8 + c.room);
        r = AppendUserOscillator(3.0f, file);
    }
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": " + c.reason);
    EXPECT_EQ(ReadBytes(file), before);
}

// The empty file a failed first add would leave behind looks like a list
// the user made, and hides that nothing was ever stored.
TEST_F(UserFile, AFailedAddLeavesNoFileItCreated) {
    AppendResult r;
    {
        FileSizeLimit limit(0);
        r = AppendUserOscillator(3.0f, file);
    }
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": File too large");
    EXPECT_FALSE(std::filesystem::exists(file));

    // An empty file that was there before stays.
    WriteBytes(file, {});
    {
        FileSizeLimit limit(0);
        r = AppendUserOscillator(3.0f, file);
    }
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(std::filesystem::exists(file));

    // Made through a link: the target is taken back, the link stays.
    std::filesystem::remove(file);
    std::filesystem::create_symlink(dir / "elsewhere.cfg", file);
    {
        FileSizeLimit limit(0);
        r = AppendUserOscillator(3.0f, file);
    }
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.cfg"));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, UserFileWriteFault,
                         ::testing::Values(WriteFaultCase{"NoRoom", 0, "File too large"},
                                           WriteFaultCase{"ShortWrite", 2, "only 2 of 4 bytes could be written"},
                                           WriteFaultCase{"OneByteShort", 3, "only 3 of 4 bytes could be written"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif  // _WIN32

// --- Two calculators at once ------------------------------------------------------------

// Runs `children` processes that wait at one gate and then each call
// `work(child)`; returns their exit codes. On Windows, without fork, threads
// stand in for them: its locks belong to handles, and each call opens its
// own, so two threads exclude each other as two processes do.
template <typename Work>
std::vector<int> RaceChildren(int children, Work work) {
#ifdef _WIN32
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::vector<int> codes(static_cast<std::size_t>(children), -1);
    std::vector<std::thread> threads;
    for (int child = 0; child < children; ++child) {
        threads.emplace_back([&, child] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                opened.wait(lock, [&] { return open; });
            }
            codes[static_cast<std::size_t>(child)] = work(child);
        });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;  // open the gate for all at once
    }
    opened.notify_all();
    for (std::thread& t : threads) t.join();
    return codes;
#else
    int gate[2];
    if (::pipe(gate) != 0) throw std::runtime_error("pipe failed");
    std::vector<pid_t> pids;
    for (int child = 0; child < children; ++child) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0) {}  // returns 0 once the gate opens
            ::_exit(work(child));
        }
        pids.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // open the gate for all at once
    std::vector<int> codes;
    for (const pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
#endif
}

// What each of `children` racing appenders reports, one character per
// append, passed back through a file of its own (a forked child shares no
// memory with the test).
template <typename Work>
std::vector<std::string> RaceReports(const TempDir& dir, int children, Work work) {
    const std::vector<int> codes = RaceChildren(children, [&](int child) {
        const std::string report = work(child);
        WriteBytes(dir / ("report-" + std::to_string(child)), Bytes(report.begin(), report.end()));
        return 0;
    });
    std::vector<std::string> reports;
    for (int child = 0; child < children; ++child) {
        EXPECT_EQ(codes[static_cast<std::size_t>(child)], 0) << "appender " << child << " did not finish";
        const Bytes report = ReadBytes(dir / ("report-" + std::to_string(child)));
        reports.emplace_back(report.begin(), report.end());
    }
    return reports;
}

// How an append of a race ended. Waiting for the lock for longer than
// kUserFileLockWait is allowed on a loaded machine (and then reported as the
// file being in use, with nothing written); any other failure is a fault.
constexpr char kAppended = 'a', kInUse = 'b', kRefused = 'r', kFault = 'x';

char RaceOutcome(const AppendResult& r, const std::filesystem::path& file, AppendOutcome refusal) {
    if (r.Ok()) return kAppended;
    if (r.Outcome == AppendOutcome::Failed &&
        r.Error == "Cannot add the frequency to " + file.string() + ": it is in use by another program")
        return kInUse;
    return r.Outcome == refusal ? kRefused : kFault;
}

// What the lock promises under any load: no record torn, interleaved, lost or
// doubled, and every append that did not go in said so. Not that nobody
// waited 2 s: on a loaded machine one may.
TEST_F(UserFile, ConcurrentAppendsNeitherInterleaveNorGetLost) {
    constexpr int kChildren = 8, kEach = 25;
    auto value = [](int child, int i) { return 100.0f * static_cast<float>(child + 1) + static_cast<float>(i); };
    // No file yet: they race to create it too.
    const std::vector<std::string> reports = RaceReports(dir, kChildren, [&](int child) {
        std::string report;
        for (int i = 0; i < kEach; ++i)
            report += RaceOutcome(AppendUserOscillator(value(child, i), file), file, AppendOutcome::Failed);
        return report;
    });

    std::vector<float> expected;
    for (int child = 0; child < kChildren; ++child) {
        const std::string& report = reports[static_cast<std::size_t>(child)];
        ASSERT_EQ(report.size(), static_cast<std::size_t>(kEach)) << "appender " << child;
        for (int i = 0; i < kEach; ++i) {
            const char outcome = report[static_cast<std::size_t>(i)];
            EXPECT_TRUE(outcome == kAppended || outcome == kInUse) << "appender " << child << ", append " << i;
            if (outcome == kAppended) expected.push_back(value(child, i));
        }
    }
    const Bytes bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 4 * expected.size());
    std::vector<float> found = ValuesOf(bytes);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    RecordProperty("gave up waiting", static_cast<int>(kChildren * kEach - expected.size()));
}

TEST_F(UserFile, ConcurrentLimitedAppendsStopAtTheLimit) {
    constexpr int kChildren = 8, kEach = 20;
    auto value = [](int child, int i) { return 2.0f + 0.25f * static_cast<float>(child * kEach + i); };
    const std::vector<std::string> reports = RaceReports(dir, kChildren, [&](int child) {
        std::string report;
        for (int i = 0; i < kEach; ++i)
            report += RaceOutcome(AppendNewUserOscillator(value(child, i), kUserOscillatorSlots, file), file,
                                  AppendOutcome::Full);
        return report;
    });
    std::vector<float> expected;
    bool waitedInVain = false;
    for (int child = 0; child < kChildren; ++child) {
        const std::string& report = reports[static_cast<std::size_t>(child)];
        ASSERT_EQ(report.size(), static_cast<std::size_t>(kEach)) << "appender " << child;
        EXPECT_EQ(report.find(kFault), std::string::npos) << "appender " << child << ": " << report;
        waitedInVain = waitedInVain || report.find(kInUse) != std::string::npos;
        for (int i = 0; i < kEach; ++i)
            if (report[static_cast<std::size_t>(i)] == kAppended) expected.push_back(value(child, i));
    }
    // 160 tries for 100 places: full unless some gave up waiting.
    EXPECT_LE(expected.size(), 100u);
    if (!waitedInVain) {
        EXPECT_EQ(expected.size(), 100u);
    }
    std::vector<float> found = ValuesOf(ReadBytes(file));
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// Twelve windows started with the same file, each adding the same value: the
// file's values are looked at again under the lock, so it goes in once and
// the others hear that it is defined (or, on a loaded machine, that the file
// was in use).
TEST_F(UserFile, ConcurrentAddsOfOneValueStoreItOnce) {
    constexpr int kChildren = 12;
    WriteBytes(file, ValueBytes({20.5f}));
    UserOscillatorList loaded{};
    LoadUserOscillators(loaded, file);  // every child starts from this
    const std::string inUse = "Cannot add the frequency to " + file.string() + ": it is in use by another program";
    const std::vector<std::string> reports = RaceReports(dir, kChildren, [&](int) {
        const AddResult r = AddUserOscillator(12.345f, loaded, file);
        if (r.Outcome == AddOutcome::Added) return std::string(1, kAppended);
        if (r.Outcome == AddOutcome::AlreadyDefined) return std::string(1, kRefused);
        return std::string(1, r.Outcome == AddOutcome::WriteFailed && r.Message == inUse ? kInUse : kFault);
    });
    std::string all;
    for (const std::string& report : reports) all += report;
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kChildren));
    const auto count = [&](char outcome) { return std::count(all.begin(), all.end(), outcome); };
    EXPECT_EQ(count(kFault), 0) << all;
    // Once, unless every one of them gave up waiting.
    EXPECT_EQ(count(kAppended), count(kInUse) == kChildren ? 0 : 1) << all;
    EXPECT_EQ(ReadBytes(file), count(kAppended) ? ValueBytes({20.5f, 12.345f}) : ValueBytes({20.5f}));
}

// A lock held by another program (a stopped add, any flock user) is waited
// for only so long; the window must not freeze on it.
TEST_F(UserFile, ALockHeldElsewhereIsWaitedForThenReported) {
    HangGuard guard(20);
    const Bytes before = ValueBytes({12.5f});
    WriteBytes(file, before);
    HeldLock holder(file);
    // The lock is the appenders' alone: a calculator starting meanwhile
    // still loads every value (a Windows lock on the bytes would stop it).
    UserOscillatorList loaded;
    EXPECT_EQ(LoadUserOscillators(loaded, file), "");
    EXPECT_EQ(loaded[0], 12.5f);
    const auto start = std::chrono::steady_clock::now();
    const AppendResult r = AppendNewUserOscillator(3.0f, kUserOscillatorSlots, file);
    EXPECT_GE(std::chrono::steady_clock::now() - start, kUserFileLockWait);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": it is in use by another program");
    EXPECT_EQ(ReadBytes(file), before);

    // Released during the wait: the append goes through.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Release();
    });
    const AppendResult late = AppendUserOscillator(3.0f, file);
    release.join();
    EXPECT_TRUE(late.Ok()) << late.Error;
    EXPECT_EQ(ReadBytes(file), ValueBytes({12.5f, 3.0f}));
}

}  // namespace
}  // namespace lokra
