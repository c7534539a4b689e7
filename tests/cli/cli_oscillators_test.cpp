/*
 * Runs the program's oscillators command and checks the frequencies it prints, one to a line with
 * four decimals, together with its notes and refusals. The fixture puts a user file in a temporary
 * folder, and a test brings it into play by running the program in that folder, or names another
 * path with --user-file. List lengths are exact, so a change to the catalogue has to be carried
 * into the counts and positions expected here.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <sstream>
#include <string>
#include <vector>

#include "catalogue/file_io.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

using namespace lokra::test;  // the file helpers

class CliOscillators : public ::testing::Test, protected UserFileFolder {
protected:
    // Written afresh before each test, so a test may add files beside it or remove it without
    // upsetting the others.
    void SetUp() override { WriteBytes(file, ValueBytes({5.5f, 20.5f, 0.0f, 30.5f})); }
};

// The user file lies in the working folder here too, yet 5.5 and 20.5 must not show: without
// --catalogue the list is 2 to 50 alone, 49 lines.
TEST_F(CliOscillators, WholeMegahertzByDefaultWithoutUserValues) {
    const CliResult r = RunCli({"oscillators", "--family", "corvane"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected;
    for (int n = 2; n <= 50; ++n) expected.push_back(std::to_string(n) + ".0000");
    EXPECT_EQ(Lines(r.out), expected);
}

TEST_F(CliOscillators, CatalogueWithTheUserFileOfTheWorkingFolder) {
    const CliResult r = RunCli({"oscillators", "--family", "corvane", "--catalogue"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // 362 catalogue values at positions 0 to 361, then the two user values: 364.
    ASSERT_EQ(lines.size(), 364u);
    EXPECT_EQ(lines[0], "2.0000");
    // 14.9105 after 14.9110 is a step down, so sorting the list by value would fail here.
    EXPECT_EQ(lines[85], "14.9110");
    EXPECT_EQ(lines[86], "14.9105");
    EXPECT_EQ(lines[361], "50.0000");
    // The 0 ends the user values: 30.5 is not offered.
    EXPECT_EQ(lines[362], "5.5000");
    EXPECT_EQ(lines[363], "20.5000");
}

TEST_F(CliOscillators, UserFileOptionAndHaldenWindow) {
    WriteBytes(dir / "other.cfg", ValueBytes({20.5f, 7.25f}));
    const CliResult r =
        RunCli({"oscillators", "--family", "Halden", "--catalogue", "--user-file", (dir / "other.cfg").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // 1 MHz, 102 values from 4 to 16, then 7.25 make 104. The 20.5 ahead of it in the file is left
    // out without ending the read, as a 0 would.
    ASSERT_EQ(lines.size(), 104u);
    EXPECT_EQ(lines.front(), "1.0000");
    EXPECT_EQ(lines[1], "4.0000");
    EXPECT_EQ(lines[102], "16.0000");
    EXPECT_EQ(lines.back(), "7.2500");
}

TEST_F(CliOscillators, BadUsageExitsTwoWithNothingOnStandardOutput) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"oscillators"}, {"oscillators", "--family", "tessel"}, {"oscillators", "--family"}}) {
        const CliResult r = RunCli(args, dir.path());
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_NE(r.err, "") << args.back();
    }
    EXPECT_EQ(RunCli({"oscillators", "--family", "tessel"}).err,
              "lokracalc-cli: --family: unknown family 'tessel' (expected corvane or halden)\n"
              "Run 'lokracalc-cli oscillators --help' for usage.\n");
}

// A path typed out that gives no values is more likely a typing error than
// an empty list: noted, and the list printed all the same. The default file,
// missing, stays silent as in the window.
TEST_F(CliOscillators, AUserFileThatGivesNothingIsNoted) {
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
#ifdef _WIN32
    // Windows' own words for ERROR_FILE_NOT_FOUND; no FIFO in its folders.
    const std::vector<Case> cases = {Case{dir / "mysoc.cfg", lokra::file_io::SystemErrorText(2)},
                                     Case{dir / "folder", "Is a directory"}};
#else
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // program that simply opened the path would hang instead of giving its reason.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const std::vector<Case> cases = {Case{dir / "mysoc.cfg", "No such file or directory"},
                                     Case{dir / "folder", "Is a directory"},
                                     Case{dir / "pipe", "it is a named pipe (FIFO), not a regular file"}};
#endif
    for (const Case& c : cases) {
        const CliResult r = RunCli({"oscillators", "--family", "corvane", "--catalogue", "--user-file", c.path.string()});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(Lines(r.out).size(), 362u) << c.reason;
        EXPECT_EQ(r.err, "note: --user-file: no user frequencies from '" + c.path.string() + "': " + c.reason + "\n");
        // crystals tries the same lists, so it says the same.
        const CliResult ranked =
            RunCli({"crystals", "--family", "corvane", "--bus", "24", "--top", "1", "--user-file", c.path.string()});
        EXPECT_EQ(ranked.exitCode, 0);
        EXPECT_EQ(ranked.err, r.err);
    }
    // Without this the run below would pick up the fixture's file and print 364 lines.
    std::filesystem::remove(file);
    const CliResult quiet = RunCli({"oscillators", "--family", "corvane", "--catalogue"}, dir.path());
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(Lines(quiet.out).size(), 362u);
    EXPECT_EQ(quiet.err, "");
}

}  // namespace
