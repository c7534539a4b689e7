// A command line answered with only its own command's parser built answers
// as with every command's: the same exit code, both outputs and the files
// written, byte for byte, for answers, help, refusals and every kind of
// usage error, and for lines where another command's name stands as a
// value or an argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/cli_in_process.h"
#include "tests/support/test_files.h"

namespace {

using lokra::cli::Parsers;

struct Answer {
    lokra::test::InProcessRun run;
    std::map<std::string, std::string> files;  // what the run left in its folder
};

// Runs `args` in-process, "{dir}" in each replaced by `dir`, and takes the
// files it made there away with the answer.
Answer RunIn(std::vector<std::string> args, Parsers parsers, const std::filesystem::path& dir) {
    for (std::string& arg : args)
        if (const auto at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir.string());
    Answer a{lokra::test::RunCliInProcess(std::move(args), parsers), {}};
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        a.files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        in.close();
        std::filesystem::remove(entry.path());
    }
    return a;
}

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandParsers : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandParsers, AnswerAsWithEveryCommand) {
    lokra::test::TempDir dir;
    const Answer alone = RunIn(GetParam().args, Parsers::Needed, dir.path());
    const Answer every = RunIn(GetParam().args, Parsers::Every, dir.path());
    EXPECT_EQ(alone.run.code, every.run.code);
    EXPECT_EQ(alone.run.out, every.run.out);
    EXPECT_EQ(alone.run.err, every.run.err);
    EXPECT_EQ(alone.files, every.files);
}

const std::vector<std::string> kFind = {"find", "--family", "corvane", "--osc", "16", "--bus", "24"};

std::vector<std::string> Find(std::vector<std::string> more) {
    std::vector<std::string> args = kFind;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const LineCase kLines[] = {
    LineCase{"Find", kFind},
    LineCase{"FindHaldenJsonPreferred",
             {"find", "--family", "halden", "--osc", "8", "--bus", "33.3", "--prefer", "low-vco", "--format", "json"}},
    LineCase{"FindConstrainedUnreachable", Find({"--synr", "0x3F", "--vco-max", "40"})},
    LineCase{"FindExportIntoAFile", Find({"--export", "c", "-o", "{dir}/clock.h"})},
    LineCase{"FindHelp", Find({"--help"})},
    LineCase{"FindVersion", Find({"--version"})},
    LineCase{"FindUnknownOption", Find({"--bogus"})},
    LineCase{"FindSingleDashOption", {"find", "--family", "corvane", "-osc", "16", "--bus", "24"}},
    LineCase{"FindMissingOptions", {"find", "--osc", "16"}},
    LineCase{"FindValueMissing", Find({"--tolerance-ppm"})},
    LineCase{"FindGivenTwice", Find({"--osc", "8"})},
    LineCase{"FindUnexpectedArgument", Find({"extra"})},
    LineCase{"FindAfterEndOfOptions", Find({"--", "--bogus"})},
    LineCase{"FindOutputTwice", Find({"-o", "{dir}/a", "-o", "{dir}/b"})},
    // Another command's name where find takes a value, and as an argument.
    LineCase{"CommandNameAsValue", Find({"--export", "c", "--prefix", "settings"})},
    LineCase{"CommandNameAsArgument", Find({"decode"})},
    LineCase{"HelpAsArgument", Find({"help"})},
    LineCase{"Settings", {"settings", "--family", "halden", "--osc", "4", "--all", "--format", "csv"}},
    LineCase{"SettingsCommaDecimal", {"settings", "--family", "corvane", "--osc", "16,5"}},
    LineCase{"Oscillators", {"oscillators", "--family", "corvane"}},
    LineCase{"Add", {"add", "--osc", "33.3", "--user-file", "{dir}/myosc.cfg"}},
    LineCase{"AddRefused", {"add", "--osc", "99", "--user-file", "{dir}/myosc.cfg"}},
    LineCase{"Crystals", {"crystals", "--family", "corvane", "--bus", "24", "--bus", "40", "--top", "3"}},
    LineCase{"Decode",
             {"decode", "--family", "corvane", "--osc", "50", "--synr", "0xC1", "--refdv", "0xC1", "--postdiv", "4"}},
    LineCase{"Report", {"report", "--family", "halden", "--osc", "16", "--bus", "24", "-o", "{dir}/r.html"}},
    LineCase{"Completion", {"completion", "fish"}},
    LineCase{"HelpAlone", {"help"}},
    LineCase{"HelpOfACommand", {"help", "decode"}},
    LineCase{"NoCommand", {}},
    LineCase{"TopHelp", {"--help"}},
    LineCase{"Version", {"--version"}},
    LineCase{"VersionAndMore", {"--version", "--bogus"}},
    LineCase{"UnknownCommand", {"fnd"}},
    LineCase{"OptionBeforeTheCommand", {"--bogus", "find"}},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandParsers, ::testing::ValuesIn(kLines));

}  // namespace
