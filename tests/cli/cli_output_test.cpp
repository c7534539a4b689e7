// Output that never arrived is a failure: every command, --help and --version
// with standard output on a full device, closed, or a pipe nobody reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/file_io.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

class CliOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CliOutput, LostOutputExitsTwoWithTheReason) {
    struct Target {
        StdoutTo to;
        const char* reason;
    };
#ifdef _WIN32
    // No device that is always full there; no output handle at all is
    // ERROR_INVALID_HANDLE (6), in Windows' words.
    const std::string invalidHandle = lokra::file_io::SystemErrorText(6);
    const std::vector<Target> targets = {Target{StdoutTo::Closed, invalidHandle.c_str()}};
#else
    const std::vector<Target> targets = {Target{StdoutTo::DevFull, "No space left on device"},
                                         Target{StdoutTo::Closed, "Bad file descriptor"}};
#endif
    for (const Target& t : targets) {
        lokra::test::TempDir dir;  // `add` writes its file here, afresh each time
        const CliResult r = RunCli(GetParam().args, dir.path(), t.to);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 2) << t.reason;
        EXPECT_EQ(r.err, std::string("lokracalc-cli: cannot write the output: ") + t.reason + "\n");
    }
}

// A pipe its reader closed, as `| head -c0` leaves it: the write fails, and
// that is a lost output like any other, never an end by SIGPIPE without a
// word (on Windows there are no signals at all).
TEST_P(CliOutput, AClosedPipeIsALostOutput) {
    lokra::test::TempDir dir;
    const CliResult r = RunCli(GetParam().args, dir.path(), StdoutTo::ClosedPipe);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 2);
#ifdef _WIN32
    // ERROR_NO_DATA (232): the pipe is being closed.
    const std::string reason = lokra::file_io::SystemErrorText(232);
#else
    const std::string reason = "Broken pipe";
#endif
    EXPECT_EQ(r.err, "lokracalc-cli: cannot write the output: " + reason + "\n");
}

#ifndef _WIN32
// --output naming the closed standard output by one of its links writes no
// more than standard output itself would: /dev/null, which holds the
// descriptor's place, must not take the answer as if it were delivered.
TEST(CliOutputToLink, TheClosedStandardOutputByNameIsALostOutput) {
    lokra::test::TempDir dir;
    std::filesystem::create_directory_symlink("/proc/self/fd", dir.path() / "fds");
    for (const std::string& name :
         std::vector<std::string>{"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", (dir.path() / "fds/1").string()}) {
        const CliResult r = RunCli({"find", "--family", "corvane", "--osc", "16", "--bus", "24", "-o", name}, dir.path(),
                                   StdoutTo::Closed);
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.err, "lokracalc-cli: cannot write the output: Bad file descriptor\n") << name;
    }
    // /dev/null itself, named as such, is still a place to throw the output.
    const CliResult r = RunCli({"find", "--family", "corvane", "--osc", "16", "--bus", "24", "-o", "/dev/null"}, dir.path(),
                               StdoutTo::Closed);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Commands, CliOutput,
    ::testing::Values(
        OutputCase{"Settings", {"settings", "--family", "corvane", "--osc", "16"}},
        // Far more than one buffer: the failure comes in the middle.
        OutputCase{"SettingsAllCsv", {"settings", "--family", "halden", "--osc", "8", "--all", "--format", "csv"}},
        OutputCase{"Oscillators", {"oscillators", "--family", "corvane", "--catalogue"}},
        // Refused, so nothing stored: the message was all it did (an add that
        // stored its value is told apart, in cli_add_test.cpp).
        OutputCase{"AddRefused", {"add", "--osc", "1.5"}},
        OutputCase{"Find", {"find", "--family", "corvane", "--osc", "16", "--bus", "24"}},
        OutputCase{"FindExportC", {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--export", "c"}},
        OutputCase{"FindExportSvg", {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--export", "svg"}},
        // A failing check (exit 1) still gives way to the lost output (exit 2).
        OutputCase{"DecodeSvgIllegal",
                   {"decode", "--family", "corvane", "--osc", "16", "--synr", "4", "--refdv", "1", "--postdiv", "0",
                    "--format", "svg"}},
        OutputCase{"Report", {"report", "--family", "corvane", "--osc", "16", "--bus", "24"}},
        OutputCase{"FindJson", {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--format", "json"}},
        OutputCase{"DecodeJson",
                   {"decode", "--family", "corvane", "--osc", "16", "--synr", "0x44", "--refdv", "0x81", "--postdiv", "0",
                    "--format", "json"}},
        // Rows written as they are made: the failure comes while they are,
        // in a table's second pass and inside a row's list of buses.
        OutputCase{"SettingsAllTable", {"settings", "--family", "corvane", "--osc", "16", "--all"}},
        OutputCase{"CrystalsJson",
                   {"crystals", "--family", "corvane", "--bus", "24", "--bus", "40", "--bus", "33.333", "--top", "200",
                    "--format", "json"}},
        OutputCase{"Help", {"--help"}}, OutputCase{"CommandHelp", {"find", "--help"}}, OutputCase{"Version", {"--version"}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Under a file-size limit the write fails with EFBIG: the usual message and
// exit 2, not death by SIGXFSZ with nothing said.
TEST(CliOutputFileSizeLimit, TheWriteFailsWithAMessage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"settings", "--family", "corvane", "--osc", "16", "--format", "csv"},
          std::vector<std::string>{"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--export", "c"}}) {
        lokra::test::TempDir dir;
        std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 0; exec \"$0\" \"$@\" > out.txt", CliPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        const lokra::test::ProcessResult r = lokra::test::RunProcess(argv, dir.path());
        EXPECT_EQ(r.signal, 0) << args.front();
        EXPECT_EQ(r.exitCode, 2) << args.front();
        EXPECT_EQ(r.err, "lokracalc-cli: cannot write the output: File too large\n");
    }
}

// Out of memory for the engine's tables: a message and exit 2 from
// the last guard, not std::terminate. The sanitizers and an emulator need
// more address space than the limit leaves, so they skip it.
TEST(CliOutputMemoryLimit, NoMemoryIsAMessageNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    if (std::string(LOKRA_PROGRAM_RUNNER) != "") GTEST_SKIP() << "the emulator needs more address space than the limit";
    auto limited = [](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v 16000; exec \"$0\" \"$@\"", CliPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return lokra::test::RunProcess(argv);
    };
    if (limited({"--version"}).exitCode != 0) GTEST_SKIP() << "the program does not start within 16 MB here";
    const lokra::test::ProcessResult r = limited({"settings", "--family", "corvane", "--osc", "16"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("lokracalc-cli: unexpected error: ", 0), 0u) << r.err;
}
#endif

TEST(CliOutputWhole, ALongOutputArrivesWhole) {
    const CliResult r = RunCli({"settings", "--family", "halden", "--osc", "8", "--all", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(r.out.size(), std::size_t{1} << 19);  // eight buffers and more
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u + 2560u);
    EXPECT_EQ(lines[2560].substr(0, 12), " {\"index\": 2");
    EXPECT_EQ(lines.back(), "]");
}

}  // namespace
