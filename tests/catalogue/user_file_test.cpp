#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/support/test_files.h"

namespace lokra {
namespace {

using namespace test;  // the file helpers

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

INSTANTIATE_TEST_SUITE_P(
    Files, UserFileLoad,
    ::testing::Values(
        LoadCase{"NoFile", std::nullopt, {}}, LoadCase{"Empty", Bytes{}, {}},
        LoadCase{"ThreeValues", ValueBytes(kThree), kThree}, LoadCase{"HundredValues", ValueBytes(kHundred), kHundred},
        LoadCase{"HundredFiftyValuesGiveTheFirstHundred", ValueBytes(kHundredFifty),
                 std::vector<float>(kHundredFifty.begin(), kHundredFifty.begin() + 100)},
        LoadCase{"OneStrayByte", Concat(ValueBytes(kThree), {0x40}), kThree},
        LoadCase{"TwoStrayBytes", Concat(ValueBytes(kThree), {0x00, 0x40}), kThree},
        LoadCase{"ThreeStrayBytes", Concat(ValueBytes(kThree), {0x00, 0x00, 0x40}), kThree},
        LoadCase{"OnlyStrayBytes", Bytes{0x00, 0x00, 0x40}, {}},
        LoadCase{"ZeroNegativeAndNaNLoadLikeOthers", ValueBytes({20.5f, 0.0f, -3.0f, kNaN, 30.5f}),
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

    const AppendResult r = AppendUserOscillatorBelow(3.0f, kUserOscillatorSlots, file);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Full);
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

    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(ReadBytes(dir / "b" / "myosc.cfg"), (Bytes{0x00, 0x00, 0x40, 0x40}));
    EXPECT_EQ(ReadBytes(dir / "a" / "myosc.cfg"), ValueBytes({20.5f}));
}

// --- Appending ---------------------------------------------------------------------

TEST_F(UserFile, FirstAppendCreatesAFourByteFile) {
    const AppendResult r = AppendUserOscillator(3.0f, file);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(ReadBytes(file), (Bytes{0x00, 0x00, 0x40, 0x40}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              static_cast<std::filesystem::perms>(0644 & ~mask));
}

TEST_F(UserFile, AppendGoesBehindTheValuesThere) {
    const Bytes eight = ValueBytes({12.5f, 47.25f});
    WriteBytes(file, eight);
    ASSERT_TRUE(AppendUserOscillator(3.0f, file).Ok);
    EXPECT_EQ(ReadBytes(file), Concat(eight, {0x00, 0x00, 0x40, 0x40}));
}

class UserFileStrayTail : public UserFile, public ::testing::WithParamInterface<int> {};

TEST_P(UserFileStrayTail, IsDroppedSoTheNewValueReadsBack) {
    const Bytes values = ValueBytes({12.5f, 47.25f});
    WriteBytes(file, Concat(values, Bytes(static_cast<std::size_t>(GetParam()), 0x41)));
    ASSERT_TRUE(AppendUserOscillator(3.0f, file).Ok);
    EXPECT_EQ(ReadBytes(file), Concat(values, {0x00, 0x00, 0x40, 0x40}));
    EXPECT_EQ(Bits(Load(file)), Bits(std::vector<float>{12.5f, 47.25f, 3.0f}));
}

INSTANTIATE_TEST_SUITE_P(OneToThreeBytes, UserFileStrayTail, ::testing::Values(1, 2, 3));

TEST_F(UserFile, PlainAppendDoesNotLookAtTheCount) {
    WriteBytes(file, ValueBytes(kHundred));
    ASSERT_TRUE(AppendUserOscillator(3.0f, file).Ok);
    EXPECT_EQ(std::filesystem::file_size(file), 404u);
}

TEST_F(UserFile, LimitedAppendRefusesAFullFileAndWritesNothing) {
    struct Row { std::size_t values; std::size_t strayBytes; bool appended; };
    for (const Row& row : {Row{99, 0, true}, Row{99, 3, true}, Row{100, 0, false}, Row{100, 2, false},
                           Row{150, 0, false}}) {
        SCOPED_TRACE(std::to_string(row.values) + " values, " + std::to_string(row.strayBytes) + " stray bytes");
        const Bytes before = Concat(ValueBytes(test::DistinctValues(row.values)), Bytes(row.strayBytes, 0x41));
        WriteBytes(file, before);
        const AppendResult r = AppendUserOscillatorBelow(3.0f, kUserOscillatorSlots, file);
        EXPECT_EQ(r.Ok, row.appended) << r.Error;
        EXPECT_EQ(r.Full, !row.appended);
        if (row.appended) {
            EXPECT_EQ(std::filesystem::file_size(file), 400u);
            EXPECT_EQ(Load(file)[99], 3.0f);
        } else {
            EXPECT_EQ(ReadBytes(file), before);
        }
    }
}

// --- Faults that hold for root too ------------------------------------------------------

TEST_F(UserFile, AFolderInPlaceOfTheFileIsReportedAndLeftAlone) {
    std::filesystem::create_directory(file);
    const AppendResult r = AppendUserOscillator(3.0f, file);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

TEST_F(UserFile, AMissingFolderIsReportedAndNothingCreated) {
    const std::filesystem::path nowhere = dir / "gone" / "myosc.cfg";
    const AppendResult r = AppendUserOscillator(3.0f, nowhere);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + nowhere.string() + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST_F(UserFile, AFullDiskIsReported) {
    const AppendResult r = AppendUserOscillator(3.0f, "/dev/full");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "Cannot add the frequency to /dev/full: No space left on device");
}

// A file size limit makes a real write fail on a regular file, for root too:
// at the limit the write fails outright, 2 bytes short of it only 2 of the 4
// bytes go in.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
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

struct WriteFaultCase {
    const char* name;
    std::size_t strayBytes;  // behind two whole values
    std::size_t room;        // bytes the limit leaves above the whole values
    const char* reason;
    friend void PrintTo(const WriteFaultCase& c, std::ostream* os) { *os << c.name; }
};

class UserFileWriteFault : public UserFile, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(UserFileWriteFault, LeavesTheFileAsItWasAndReportsNoSuccess) {
    const WriteFaultCase& c = GetParam();
    const Bytes before = Concat(ValueBytes({12.5f, 47.25f}), Bytes(c.strayBytes, 0x41));
    WriteBytes(file, before);
    AppendResult r;
    {
        FileSizeLimit limit(8 + c.room);
        r = AppendUserOscillator(3.0f, file);
    }
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "Cannot add the frequency to " + file.string() + ": " + c.reason);
    EXPECT_EQ(ReadBytes(file), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserFileWriteFault,
    ::testing::Values(WriteFaultCase{"NoRoom", 0, 0, "File too large"},
                      WriteFaultCase{"ShortWrite", 0, 2, "only 2 of 4 bytes could be written"},
                      WriteFaultCase{"NoRoomBehindADroppedTail", 3, 3, "only 3 of 4 bytes could be written"},
                      WriteFaultCase{"ShortWriteBehindADroppedTail", 1, 2, "only 2 of 4 bytes could be written"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Two calculators at once ------------------------------------------------------------

// Runs `children` processes that wait at one gate and then each call
// `work(child)`; returns their exit codes.
template <typename Work>
std::vector<int> RaceChildren(int children, Work work) {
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
}

TEST_F(UserFile, ConcurrentAppendsNeitherInterleaveNorGetLost) {
    constexpr int kChildren = 8, kEach = 25;
    WriteBytes(file, {0x41});  // a stray byte for all of them to find
    const std::vector<int> codes = RaceChildren(kChildren, [&](int child) {
        for (int i = 0; i < kEach; ++i)
            if (!AppendUserOscillator(100.0f * static_cast<float>(child + 1) + static_cast<float>(i), file).Ok) return 1;
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kChildren, 0));

    const Bytes bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), std::size_t{4} * kChildren * kEach);
    std::vector<float> found = ValuesOf(bytes);
    std::vector<float> expected;
    for (int child = 0; child < kChildren; ++child)
        for (int i = 0; i < kEach; ++i) expected.push_back(100.0f * static_cast<float>(child + 1) + static_cast<float>(i));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(UserFile, ConcurrentLimitedAppendsStopAtTheLimit) {
    constexpr int kChildren = 8, kEach = 20;
    // Each child's exit code is how many of its values went in.
    const std::vector<int> codes = RaceChildren(kChildren, [&](int child) {
        int added = 0;
        for (int i = 0; i < kEach; ++i)
            added += AppendUserOscillatorBelow(static_cast<float>(child * kEach + i + 1), kUserOscillatorSlots, file).Ok;
        return added;
    });
    int added = 0;
    for (const int code : codes) added += code;
    EXPECT_EQ(added, 100);
    EXPECT_EQ(std::filesystem::file_size(file), 400u);
}

}  // namespace
}  // namespace lokra
