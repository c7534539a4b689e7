#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/file_io.h"
#include "tests/support/file_size_limit.h"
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

// A plain text of 12 bytes passes every length check, and its bytes read as
// positive floats: nothing may be appended to it.
TEST(CliAddFile, ATextGivenForTheUserFileIsLeftAsItIs) {
    UserFileFolder f;
    const std::filesystem::path notes = f.dir / "notes.txt";
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    WriteBytes(notes, text);
    const CliResult r = RunCli({"add", "--osc", "12.345", "--user-file", "notes.txt"}, f.dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Frequency not added: the user oscillator file " + notes.string() +
                         " holds 1.1431415e+27 as value 1 (bytes 68 65 6C 6C), and this program writes only "
                         "frequencies from 2 to 50 MHz, so it may not be a file of frequencies at all. Nothing was "
                         "written to it.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(notes), text);
}

// The value went in, only the message did not arrive: neither 0 nor the 2 of
// a file that could not be written, which a script would answer by adding it
// again (and hear "allready defined").
TEST(CliAddFile, AnAddWhoseMessageIsLostSaysTheValueWasAdded) {
    struct Target {
        StdoutTo to;
        std::string reason;
    };
#ifdef _WIN32
    // ERROR_NO_DATA (232), the pipe is being closed; ERROR_INVALID_HANDLE (6).
    const std::vector<Target> targets = {Target{StdoutTo::ClosedPipe, lokra::file_io::SystemErrorText(232)},
                                         Target{StdoutTo::Closed, lokra::file_io::SystemErrorText(6)}};
#else
    // A pipe its reader closed (`| head -c0`) ends the add by no SIGPIPE.
    const std::vector<Target> targets = {Target{StdoutTo::DevFull, "No space left on device"},
                                         Target{StdoutTo::Closed, "Bad file descriptor"},
                                         Target{StdoutTo::ClosedPipe, "Broken pipe"}};
#endif
    for (const Target& t : targets) {
        UserFileFolder f;
        const CliResult r = RunCli({"add", "--osc", "3"}, f.dir.path(), t.to);
        EXPECT_EQ(r.signal, 0) << t.reason;
        EXPECT_EQ(r.exitCode, 4) << t.reason;
        EXPECT_EQ(r.err, "lokracalc-cli: the frequency was added to " + f.file.string() +
                             "; only its message could not be written: " + t.reason + "\n");
        EXPECT_EQ(ReadBytes(f.file), kThree);
        const CliResult again = RunCli({"add", "--osc", "3"}, f.dir.path());
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_EQ(again.out, "Frequency allready defined\n");
    }
}

#ifndef _WIN32
// Under a file size limit, with SIGXFSZ ignored (as the command does itself;
// here the test ignores it, and the command inherits that), the failed write
// is a message and exit 2, and leaves no file the add created, nor part of a
// value in one that was there.
TEST(CliAddFile, AFileSizeLimitLeavesNoFileAndNoPartOfAValue) {
    struct Case {
        std::optional<Bytes> before;
        rlim_t limit;
        const char* reason;
    };
    for (const Case& c : {Case{std::nullopt, 0, "File too large"}, Case{kTwoValues, 8, "File too large"},
                          Case{kTwoValues, 10, "only 2 of 4 bytes could be written"}}) {
        UserFileFolder f;
        if (c.before) WriteBytes(f.file, *c.before);
        CliResult r;
        {
            lokra::test::FileSizeLimit limit(c.limit);
            r = RunCli({"add", "--osc", "3"}, f.dir.path());
        }
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 2) << c.reason;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "lokracalc-cli: Cannot add the frequency to " + f.file.string() + ": " + c.reason + "\n");
        ASSERT_EQ(std::filesystem::exists(f.file), c.before.has_value()) << c.reason;
        if (c.before) {
            EXPECT_EQ(ReadBytes(f.file), *c.before);
        }
    }
}
#endif

// A name outside the ANSI code page of Windows (and outside the BMP, for the
// emoji) names exactly that file, written, read back and named in UTF-8.
class CliAddName : public ::testing::TestWithParam<const char*> {};

TEST_P(CliAddName, WritesTheFileOfExactlyThatName) {
    UserFileFolder f;
    const std::string name = GetParam();
    const std::filesystem::path file = f.dir / std::filesystem::path(std::u8string(name.begin(), name.end()));
    const CliResult r = RunCli({"add", "--osc", "3", "--user-file", name}, f.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path())) made.push_back(entry.path().filename());
    ASSERT_EQ(made.size(), 1u);
    const std::u8string madeName = made[0].u8string();
    EXPECT_EQ(std::string(madeName.begin(), madeName.end()), name);
    EXPECT_EQ(ReadBytes(file), kThree);

    // Read back under that name by the other commands and by the next add.
    const CliResult list = RunCli({"oscillators", "--family", "corvane", "--catalogue", "--user-file", name}, f.dir.path());
    EXPECT_EQ(Lines(list.out).back(), "3.0000") << list.err;
    EXPECT_EQ(RunCli({"add", "--osc", "3", "--user-file", name}, f.dir.path()).out, "Frequency allready defined\n");

    // And named as it is.
    WriteBytes(file, {0x00, 0x00});
    const std::u8string shown = std::filesystem::absolute(file).u8string();
    EXPECT_EQ(RunCli({"add", "--osc", "3", "--user-file", name}, f.dir.path()).out,
              "Frequency not added: the user oscillator file " + std::string(shown.begin(), shown.end()) +
                  " ends in 2 stray bytes (2 bytes are no whole number of 4-byte frequencies), so it may not be a "
                  "file of frequencies at all. Nothing was written to it.\n");
}

INSTANTIATE_TEST_SUITE_P(Names, CliAddName,
                         ::testing::Values("\xc5\x81\xc3\xb3"
                                           "d\xc5\xba.cfg",                                 // Łódź: Polish
                                           "\xce\xb1.cfg",                                  // α: Greek
                                           "\xd0\x9a\xd0\xb2\xd0\xb0\xd1\x80\xd1\x86.cfg",  // Кварц: Cyrillic
                                           "\xe6\x99\xb6\xe6\x8c\xaf\xe5\x99\xa8.cfg",      // 晶振器: CJK
                                           "euro\xe2\x82\xac.cfg",                          // the euro sign
                                           "\xf0\x9f\x95\xb0.cfg"),                         // 🕰: beyond the BMP
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

// A name is shown with its control characters escaped, wherever it is
// echoed: a line end or a terminal's escape in it reaches no terminal.
TEST(CliAddFile, ANameIsEchoedWithItsControlCharactersEscaped) {
    UserFileFolder f;
#ifdef _WIN32
    // Windows takes no control character in a name, but a direction override.
    const std::string name =
                          "turned\xe2\x80\xae"
                          "gfc.cfg",
                      shown = "turned\\u202Egfc.cfg";
    const std::string noSuchFile = lokra::file_io::SystemErrorText(2);  // ERROR_FILE_NOT_FOUND
#else
    const std::string name = "two\nlines\x1b[2J.cfg", shown = "two\\nlines\\x1B[2J.cfg";
    const std::string noSuchFile = "No such file or directory";
#endif
    const CliResult missing = RunCli({"oscillators", "--family", "corvane", "--user-file", name}, f.dir.path());
    EXPECT_EQ(missing.err, "note: --user-file: no user frequencies from '" + shown + "': " + noSuchFile + "\n");

    std::filesystem::create_directory(f.dir / std::filesystem::path(std::u8string(name.begin(), name.end())));
    const std::u8string folder = (std::filesystem::absolute(f.dir.path()) / "").u8string();
    const CliResult r = RunCli({"add", "--osc", "3", "--user-file", name}, f.dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "lokracalc-cli: Cannot add the frequency to " + std::string(folder.begin(), folder.end()) + shown +
                         ": Is a directory\n");
}

}  // namespace
