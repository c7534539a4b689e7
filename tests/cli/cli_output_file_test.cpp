// -o FILE: the file gets what standard output would, whole or not at all.
// The old file stays as it was (its time stamp too) when the command refuses,
// fails to write, is killed, or would write the very bytes the file holds.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using lokra::test::ReadText;
using lokra::test::TempDir;
using lokra::test::WriteText;

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> With(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// What a command prints that echoes its command line (the C header's
// "Regenerate:", the report's) with `-o FILE` added: the line as it writes
// the file again. Every argument here is a plain word, unquoted.
std::string WithOutputOption(std::string text, const std::vector<std::string>& args, const std::string& file) {
    std::string line = "lokracalc-cli";
    for (const std::string& a : args) line += " " + a;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        text.insert(at + line.size(), " -o " + file);
    return text;
}

// A batch of boards, one of which misses the tolerance, for the batch cases.
constexpr const char* kBoards = "board,family,osc,bus\nA1,corvane,16,40\nB7,halden,8,25.1\n";
constexpr const char* kRegisters = "family,osc,synr,refdv,postdiv\ncorvane,16,0x44,0x81,0\nhalden,8,0x44,0x80,0\n";

struct SameBytesCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    friend void PrintTo(const SameBytesCase& c, std::ostream* os) { *os << c.name; }
};

class OutputFileGetsStandardOutput : public ::testing::TestWithParam<SameBytesCase> {};

// Every command that writes a result: the file holds exactly what standard
// output holds without -o, the exit code and standard error are the same,
// and standard output stays empty. Exit 1 keeps the file where the output is
// the answer that says what failed (a failed check, a batch's rows).
TEST_P(OutputFileGetsStandardOutput, ByteForByte) {
    TempDir dir;
    WriteText(dir / "boards.csv", kBoards);
    WriteText(dir / "registers.csv", kRegisters);
    const CliResult plain = RunCli(GetParam().args, dir.path());
    ASSERT_EQ(plain.exitCode, GetParam().exitCode) << plain.err;
    ASSERT_FALSE(plain.out.empty());
    const CliResult toFile = RunCli(With(GetParam().args, {"-o", "out.txt"}), dir.path());
    EXPECT_EQ(toFile.exitCode, plain.exitCode);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.err, plain.err);
    EXPECT_EQ(ReadText(dir / "out.txt"), WithOutputOption(plain.out, GetParam().args, "out.txt"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"boards.csv", "out.txt", "registers.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OutputFileGetsStandardOutput,
    ::testing::Values(
        SameBytesCase{"SettingsAllCsv", {"settings", "--family", "halden", "--osc", "8", "--all", "--format", "csv"}, 0},
        SameBytesCase{"Oscillators", {"oscillators", "--family", "corvane", "--catalogue"}, 0},
        SameBytesCase{"FindExportC", {"find", "--family", "corvane", "--osc", "16", "--bus", "40", "--export", "c"}, 0},
        SameBytesCase{"FindExportSvg", {"find", "--family", "halden", "--osc", "8", "--bus", "25", "--export", "svg"}, 0},
        SameBytesCase{"FindJson", {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--format", "json"}, 0},
        SameBytesCase{"Report", {"report", "--family", "corvane", "--osc", "16", "--bus", "24"}, 0},
        SameBytesCase{"CrystalsTable", {"crystals", "--family", "corvane", "--bus", "24", "--bus", "40"}, 0},
        SameBytesCase{"DecodeFailedCheck",
                      {"decode", "--family", "halden", "--osc", "8", "--synr", "0x44", "--refdv", "0x80", "--postdiv", "0",
                       "--format", "csv"},
                      1},
        SameBytesCase{
            "FindBatchWithAMissedRow", {"find", "--input", "boards.csv", "--tolerance-ppm", "100", "--format", "csv"}, 1},
        SameBytesCase{"DecodeBatchWithAFailedRow", {"decode", "--input", "registers.csv", "--format", "json"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class OutputFileOnRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A command that refuses, or is used wrongly, writes nothing: an old file
// keeps its bytes and time stamp, a new one is not made, and nothing else is
// left in the folder. A header alone (settings, crystals) is no answer either.
TEST_P(OutputFileOnRefusal, LeavesTheFileAsItWas) {
    TempDir dir;
    WriteText(dir / "bad.csv", "family,osc,bus\ncorvane,16,40\nhalden,x,25\n");
    const CliResult fresh = RunCli(With(GetParam().args, {"--output", "out.h"}), dir.path());
    EXPECT_EQ(fresh.exitCode, GetParam().exitCode) << fresh.err;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"bad.csv"});

    WriteText(dir / "out.h", "old\n");
    const auto stamp = fs::last_write_time(dir / "out.h") - std::chrono::hours(1);
    fs::last_write_time(dir / "out.h", stamp);
    const CliResult again = RunCli(With(GetParam().args, {"--output", "out.h"}), dir.path());
    EXPECT_EQ(again.exitCode, GetParam().exitCode);
    EXPECT_EQ(ReadText(dir / "out.h"), "old\n");
    EXPECT_EQ(fs::last_write_time(dir / "out.h"), stamp);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"bad.csv", "out.h"}));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OutputFileOnRefusal,
    ::testing::Values(
        RefusalCase{"ExportOutOfTolerance",
                    {"find", "--family", "halden", "--osc", "8", "--bus", "25.1", "--tolerance-ppm", "100", "--export", "c"},
                    1},
        RefusalCase{"FindTableOutOfTolerance",
                    {"find", "--family", "halden", "--osc", "8", "--bus", "25.1", "--tolerance-ppm", "100"},
                    1},
        RefusalCase{"SettingsWithoutABusFrequency", {"settings", "--family", "corvane", "--osc", "1", "--format", "csv"}, 1},
        RefusalCase{"CrystalsNoneWithinTolerance",
                    {"crystals", "--family", "halden", "--bus", "25.1", "--tolerance-ppm", "1", "--list", "integer"},
                    1},
        RefusalCase{"BadUsage", {"find", "--family", "corvane", "--osc", "sixteen", "--bus", "40"}, 2},
        RefusalCase{"BatchRowUnreadable", {"find", "--input", "bad.csv", "--format", "csv"}, 2},
        // The help goes to standard output whatever -o says.
        RefusalCase{"Help", {"settings", "--help"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> kHeader40 = {"find", "--family", "corvane", "--osc", "16", "--bus", "40", "--export", "c"};
const std::vector<std::string> kHeader24 = {"find", "--family", "corvane", "--osc", "16", "--bus", "24", "--export", "c"};

// What a build that makes its header at every run needs: the same bytes leave
// the file alone, time stamp and all, so nothing that includes it is built
// again; other bytes replace it, and the file keeps its permissions.
TEST(OutputFile, SameBytesLeaveItAloneOthersReplaceIt) {
    TempDir dir;
    const fs::path header = dir / "clock.h";
    ASSERT_EQ(RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path()).exitCode, 0);
    const std::string first = ReadText(header);
    ASSERT_NE(first.find("#define LOKRA_SYNR"), std::string::npos);
    const auto stamp = fs::last_write_time(header) - std::chrono::hours(1);
    fs::last_write_time(header, stamp);
    fs::permissions(header, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const CliResult same = RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path());
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(fs::last_write_time(header), stamp);
    EXPECT_EQ(ReadText(header), first);

    const CliResult other = RunCli(With(kHeader24, {"-o", "clock.h"}), dir.path());
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(ReadText(header), WithOutputOption(RunCli(kHeader24).out, kHeader24, "clock.h"));
    EXPECT_NE(fs::last_write_time(header), stamp);
#ifndef _WIN32
    EXPECT_EQ(fs::status(header).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // A longer old file of which the new bytes are only the start is no
    // match: it is replaced, not left with a tail.
    WriteText(header, first + "tail\n");
    EXPECT_EQ(RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path()).exitCode, 0);
    EXPECT_EQ(ReadText(header), first);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"clock.h"});
}

// A file that cannot be written is a message naming it and exit 2, with the
// old file as it was and no new one left.
TEST(OutputFile, AFolderThatIsNotThereIsAMessage) {
    TempDir dir;
    const CliResult r = RunCli(With(kHeader40, {"-o", (dir / "missing" / "clock.h").string()}), dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("lokracalc-cli: cannot write the output to '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("clock.h': "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(no file is made)"), std::string::npos) << r.err;
    EXPECT_TRUE(Names(dir.path()).empty());
    EXPECT_EQ(RunCli(With(kHeader40, {"-o", ""})).exitCode, 2);
}

#ifdef _WIN32
// A file another program holds open without letting others delete it (an
// editor, a build tool) cannot be replaced: the message and exit 2 after a
// moment of trying again, the old file as it was, nothing left beside it.
TEST(OutputFile, AFileHeldOpenIsAMessage) {
    TempDir dir;
    WriteText(dir / "clock.h", "old\n");
    const HANDLE held = ::CreateFileW((dir / "clock.h").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const CliResult r = RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path());
    ::CloseHandle(held);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("lokracalc-cli: cannot write the output to '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(the file is left as it was)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir / "clock.h"), "old\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"clock.h"});
}
#else
// Runs the command under `sh -c SCRIPT` in `dir`, the command's path and
// arguments as "$0" "$@".
CliResult RunShell(const std::string& script, const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv = {"/bin/sh", "-c", script, CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return lokra::test::RunProcess(argv, dir, StdoutTo::Captured, std::chrono::seconds(60));
}

const std::vector<std::string> kManyRows = {"settings", "--family", "corvane", "--osc", "16",
                                            "--all",    "--format", "csv",     "-o",    "out.csv"};

// A file-size limit fails the write as a full disk does, in the middle of a
// long output: exit 2 with the reason, the old file as it was, nothing left.
// The very bytes the file holds need no new file, and pass under it.
TEST(OutputFile, AWriteThatFailsInTheMiddleLeavesTheOldFile) {
    TempDir dir;
    WriteText(dir / "out.csv", "old\n");
    const CliResult r = RunShell("ulimit -f 64; exec \"$0\" \"$@\"", kManyRows, dir.path());
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "lokracalc-cli: cannot write the output to '" + (dir / "out.csv").string() +
                         "': File too large (the file is left as it was)\n");
    EXPECT_EQ(ReadText(dir / "out.csv"), "old\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});

    ASSERT_EQ(RunCli(kManyRows, dir.path()).exitCode, 0);
    const std::string whole = ReadText(dir / "out.csv");
    ASSERT_GT(whole.size(), 64u * 1024 * 8);
    const CliResult same = RunShell("ulimit -f 64; exec \"$0\" \"$@\"", kManyRows, dir.path());
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(ReadText(dir / "out.csv"), whole);
}

// Killed while it writes: the old file as it was. The batch reads its rows
// from a FIFO, so that it is stopped in the middle for certain: the kill
// comes once the new file has grown past a megabyte. Where the file system
// has files without a name (Linux's O_TMPFILE) nothing else is left; where
// not, the new one stays under a hidden name of its own and nothing else.
TEST(OutputFile, AKillInTheMiddleLeavesTheOldFile) {
    TempDir dir;
    WriteText(dir / "out.csv", "old\n");
    const std::string script = R"sh(
mkfifo rows
"$0" "$@" & pid=$!
exec 3>rows
echo family,osc,bus >&3
i=0
grown=
while [ $i -lt 3000 ]; do
  for fd in /proc/$pid/fd/*; do
    case "$(readlink "$fd")" in "$PWD"/*) ;; *) continue ;; esac
    [ "$(stat -L -c %s "$fd")" -gt 1000000 ] && grown=yes
  done
  [ -n "$grown" ] && break
  j=0
  while [ $j -lt 100 ]; do echo corvane,16,$((j % 40 + 1)).25 >&3; j=$((j + 1)); done
  i=$((i + 1))
done
kill -9 $pid
wait $pid
echo "grown=$grown exit=$?"
rm rows
)sh";
    const CliResult r = RunShell(script, {"find", "--input", "rows", "--format", "csv", "-o", "out.csv"}, dir.path());
    EXPECT_EQ(r.out, "grown=yes exit=137\n") << r.err;
    EXPECT_EQ(ReadText(dir / "out.csv"), "old\n");
    std::vector<std::string> left = Names(dir.path());
    left.erase(std::remove(left.begin(), left.end(), "out.csv"), left.end());
    for (const std::string& name : left) EXPECT_TRUE(name.starts_with(".out.csv.") && name.ends_with(".tmp")) << name;
}

// A symbolic link is followed, as a redirection follows it: the file it
// names is replaced and the link stays. A device is written straight
// through; a folder is no file.
TEST(OutputFile, LinksDevicesAndFolders) {
    TempDir dir;
    WriteText(dir / "real.h", "old\n");
    fs::create_symlink("real.h", dir / "clock.h");
    EXPECT_EQ(RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path()).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "clock.h"));
    EXPECT_EQ(ReadText(dir / "real.h"), WithOutputOption(RunCli(kHeader40).out, kHeader40, "clock.h"));

    const CliResult null = RunCli(With(kHeader40, {"-o", "/dev/null"}), dir.path());
    EXPECT_EQ(null.exitCode, 0);
    EXPECT_EQ(null.out, "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    const CliResult full = RunCli(With(kHeader40, {"-o", "/dev/full"}), dir.path());
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err,
              "lokracalc-cli: cannot write the output to '/dev/full': No space left on device (the file is left "
              "as it was)\n");
    // Where standard output is a pipe, /dev/stdout is that pipe.
    const CliResult piped = RunCli(With(kHeader40, {"-o", "/dev/stdout"}), dir.path());
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, WithOutputOption(RunCli(kHeader40).out, kHeader40, "/dev/stdout"));

    // A folder, also named with a slash at its end or through a link: the
    // reason is that it is one, and no file is made in it or beside it.
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink("folder", dir / "to-folder");
    for (const char* name : {"folder", "folder/", "to-folder"}) {
        const CliResult folder = RunCli(With(kHeader40, {"-o", name}), dir.path());
        EXPECT_EQ(folder.exitCode, 2) << name;
        EXPECT_EQ(folder.err, "lokracalc-cli: cannot write the output to '" + (dir / name).string() +
                                  "': Is a directory (the file is left as it was)\n");
        EXPECT_TRUE(Names(dir / "folder").empty()) << name;
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"clock.h", "folder", "real.h", "to-folder"}));
}

// A name as long as a file system allows one (255 bytes) is a name -o
// takes, as a redirection takes it, made and then replaced; the new file's
// own name beside it must fit too. Nothing else is left.
TEST(OutputFile, TheLongestNameIsTaken) {
    TempDir dir;
    const std::string name = std::string(253, 'a') + ".h";
    for (const auto* args : {&kHeader40, &kHeader24}) {
        const CliResult r = RunCli(With(*args, {"-o", name}), dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadText(dir / name), WithOutputOption(RunCli(*args).out, *args, name));
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
    }
}

// A folder the user cannot write to (root can, so the test cannot be done
// as root).
TEST(OutputFile, AReadOnlyFolderIsAMessage) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    TempDir dir;
    WriteText(dir / "clock.h", "old\n");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const CliResult r = RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path());
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "lokracalc-cli: cannot write the output to '" + (dir / "clock.h").string() +
                         "': Permission denied (the file is left as it was)\n");
    EXPECT_EQ(ReadText(dir / "clock.h"), "old\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"clock.h"});
}

// A file made read-only (by its owner, a version control system that has
// not let it out, a store whose file a link names) is kept as a redirection
// keeps it, though its folder would let a new file take its place: exit 2
// and the reason. The very bytes it holds ask for no change, and pass.
// Judged for a user without root's privilege: under root, as nobody, in a
// folder of nobody's.
TEST(OutputFile, AReadOnlyFileIsKept) {
    TempDir dir;
    WriteText(dir / "clock.h", "old\n");
    fs::create_symlink("clock.h", dir / "link.h");
    const std::string unprivileged = ::geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups " : "exec ";
    if (::geteuid() == 0) {
        for (const char* name : {"", "clock.h"}) ASSERT_EQ(::chown((dir / name).c_str(), 65534, 65534), 0);
        if (RunShell(unprivileged + "\"$0\" --version", {}, dir.path()).exitCode != 0)
            GTEST_SKIP() << "nobody cannot run " << CliPath();
    }
    fs::permissions(dir / "clock.h", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const char* name : {"clock.h", "link.h"}) {
        const CliResult r = RunShell(unprivileged + "\"$0\" \"$@\"", With(kHeader40, {"-o", name}), dir.path());
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.err, "lokracalc-cli: cannot write the output to '" + (dir / name).string() +
                             "': Permission denied (the file is left as it was)\n");
        EXPECT_EQ(ReadText(dir / "clock.h"), "old\n");
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"clock.h", "link.h"}));
    }
    fs::permissions(dir / "clock.h", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(RunCli(With(kHeader40, {"-o", "clock.h"}), dir.path()).exitCode, 0);
    const std::string header = ReadText(dir / "clock.h");
    fs::permissions(dir / "clock.h", fs::perms::owner_write, fs::perm_options::remove);
    const CliResult same = RunShell(unprivileged + "\"$0\" \"$@\"", With(kHeader40, {"-o", "clock.h"}), dir.path());
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(ReadText(dir / "clock.h"), header);
}

// A FIFO is written as a redirection writes it: its reader may come after
// the command has started, and is waited for. The reader here opens it only
// once the command has had the time to give up, were it to.
TEST(OutputFile, AFifoWaitsForItsReader) {
    TempDir dir;
    const std::string script = R"sh(
mkfifo out.h
"$0" "$@" & pid=$!
sleep 0.3
if kill -0 $pid 2>/dev/null; then cat out.h; fi
wait $pid
echo "exit=$?"
)sh";
    const CliResult r = RunShell(script, With(kHeader40, {"-o", "out.h"}), dir.path());
    EXPECT_EQ(r.out, WithOutputOption(RunCli(kHeader40).out, kHeader40, "out.h") + "exit=0\n") << r.err;
}
#endif

}  // namespace
