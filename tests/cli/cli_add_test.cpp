#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/held_lock.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

using namespace lokra::test;  // the file helpers

const std::string kAdded = "New crystal freq. has been added to the end of list.\nRestart the application, please!\n";

struct AddCase {
    const char* name;
    std::optional<Bytes> before;  // no file when empty
    std::string osc;
    int exitCode;
    std::string out;
    std::string err;
    std::optional<Bytes> after;  // no file when empty
    friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }
};

class CliAdd : public ::testing::TestWithParam<AddCase>, protected UserFileFolder {};

TEST_P(CliAdd, MessageExitCodeAndFile) {
    const AddCase& c = GetParam();
    if (c.before) WriteBytes(file, *c.before);
    const CliResult r = RunCli({"add", "--osc", c.osc}, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    ASSERT_EQ(std::filesystem::exists(file), c.after.has_value());
    if (c.after) {
        EXPECT_EQ(ReadBytes(file), *c.after);
    }
}

const Bytes kThree = {0x00, 0x00, 0x40, 0x40};
const Bytes kTwoValues = ValueBytes({20.5f, 30.5f});
const Bytes kHundred = ValueBytes(DistinctValues(100, 2.0625f));

INSTANTIATE_TEST_SUITE_P(
    Cases, CliAdd,
    ::testing::Values(
        AddCase{"FirstAppendCreatesTheFile", std::nullopt, "3", 0, kAdded, "", kThree},
        AddCase{"AppendBehindTwoValues", kTwoValues, "3.0", 0, kAdded, "", ValueBytes({20.5f, 30.5f, 3.0f})},
        AddCase{"InTheTable", kTwoValues, "14.31818", 1, "Frequency allready exists in the list\n", "", kTwoValues},
        AddCase{"AlreadyDefined", kTwoValues, "30.5", 1, "Frequency allready defined\n", "", kTwoValues},
        AddCase{"BelowTheRange", std::nullopt, "1.5", 1, "Frequency out of range (2..50MHz)\n", "", std::nullopt},
        AddCase{"Zero", std::nullopt, "0", 1, "Frequency out of range (2..50MHz)\n", "", std::nullopt},
        AddCase{"FullFile", kHundred, "3", 1,
                "Frequency not added: the user oscillator file already holds 100 frequencies, the most the "
                "oscillator list can offer.\n",
                "", kHundred},
        AddCase{"NotANumber", kTwoValues, "3,5", 2, "",
                "lokracalc-cli: --osc: '3,5' is not a valid floating point value (the command line takes '.' as the "
                "decimal separator: 3.5)\nRun 'lokracalc-cli add --help' for usage.\n",
                kTwoValues},
        AddCase{"BeyondFloat", std::nullopt, "1e39", 2, "",
                "lokracalc-cli: --osc: '1e39' is beyond the range of a float\nRun 'lokracalc-cli add --help' for usage.\n",
                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliAddFile, WriteFailureOnStandardErrorExitsTwo) {
    UserFileFolder f;
    std::filesystem::create_directory(f.file);
    const CliResult r = RunCli({"add", "--osc", "3"}, f.dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lokracalc-cli: Cannot add the frequency to " + f.file.string() + ": Is a directory\n");

    // A device, which takes any bytes without storing them. NUL is one on
    // Windows in every folder; its full name is the system's business.
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/full";
#endif
    const CliResult full = RunCli({"add", "--osc", "3", "--user-file", device});
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(full.err, "lokracalc-cli: Cannot add the frequency to " + std::filesystem::absolute(device).string() +
                            ": it is a character device, not a regular file\n");
}

TEST(CliAddFile, UserFileOptionIsCheckedAndWritten) {
    UserFileFolder f;
    const std::filesystem::path other = f.dir / "other.cfg";
    WriteBytes(other, ValueBytes({20.5f}));
    EXPECT_EQ(RunCli({"add", "--osc", "20.5", "--user-file", other.string()}).exitCode, 1);
    const CliResult r = RunCli({"add", "--osc", "21.25", "--user-file", other.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kAdded);
    EXPECT_EQ(ReadBytes(other), ValueBytes({20.5f, 21.25f}));
    EXPECT_FALSE(std::filesystem::exists(f.file));
}

// Another program holding the file's lock makes the add give up after a
// short wait, naming the file; a file that is no list of frequencies (a
// 10-byte text given by mistake) is refused and left as it was.
TEST(CliAddFile, RefusalsThatTheFileCauses) {
    UserFileFolder f;
    const Bytes before = ValueBytes({20.5f});
    WriteBytes(f.file, before);
    HeldLock holder(f.file);
    const CliResult busy = RunCli({"add", "--osc", "3"}, f.dir.path());
    holder.Release();
    EXPECT_EQ(busy.exitCode, 2);
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(busy.err,
              "lokracalc-cli: Cannot add the frequency to " + f.file.string() + ": it is in use by another program\n");
    EXPECT_EQ(ReadBytes(f.file), before);

    const std::filesystem::path notes = f.dir / "notes.txt";
    const Bytes text = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '.', '\n'};
    WriteBytes(notes, text);
    const CliResult wrong = RunCli({"add", "--osc", "3", "--user-file", notes.string()});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.out, "Frequency not added: the user oscillator file " + notes.string() +
                             " ends in 2 stray bytes (10 bytes are no whole number of 4-byte frequencies), so it may "
                             "not be a file of frequencies at all. Nothing was written to it.\n");
    EXPECT_EQ(wrong.err, "");
    EXPECT_EQ(ReadBytes(notes), text);
}

}  // namespace
