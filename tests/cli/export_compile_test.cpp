// The build files of find --export through the tools that read them: the C
// header through strict C and C++ compilers, the CMake file through cmake -P,
// the make file through make -f. Each prints every value, and the values must
// be those the engine gives for the setting.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exports/c_export.h"
#include "engine/find.h"
#include "tests/support/engine_states.h"
#include "tests/support/hostile_comments.h"
#include "tests/support/process.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace lokra {
namespace {

using test::RunProcess;
using test::TempDir;

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The compilers, cmake, make and the shell of a Windows build made elsewhere
// are programs of the build machine, which a Windows test cannot start.
[[maybe_unused]] constexpr const char* kBuildMachineTools =
    "the tools that read the exported files are programs of the build machine";

constexpr const char* kNames[] = {"SYNR",
                                  "REFDV",
                                  "POSTDIV",
                                  "FDIV",
                                  "OSC_HZ",
                                  "BUS_HZ",
                                  "VCO_HZ",
                                  "REFCLK_HZ",
                                  "LOCK_TIME_US",
                                  "INTERNAL_REFERENCE",
                                  "FLASH_CLOCK_IN_RANGE"};

// NAME -> value, FDIV absent below 1 MHz: the engine's figures, rounded the
// way firmware wants them, computed here without the exporter.
using Values = std::map<std::string, unsigned long long>;

struct ExportCase {
    const char* name;
    McuFamily family;
    float osc;
    float bus;
    FindPreference preference;
    std::vector<std::string> args;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

Values EngineValues(const ExportCase& c) {
    const auto s = test::PickedState(c.family, c.osc);
    const BusPick p = ShowSetting(*s, FindNearestBus(*s, c.bus, c.preference).Setting, '.');
    auto hz = [](float mhz) { return static_cast<unsigned long long>(std::llround(static_cast<double>(mhz) * 1e6)); };
    Values v = {{"SYNR", p.SynrShown},
                {"REFDV", p.RefdvShown},
                {"POSTDIV", p.Setting.Postdiv},
                {"OSC_HZ", hz(c.osc)},
                {"BUS_HZ", hz(p.Setting.BusMHz)},
                {"VCO_HZ", hz(p.VcoMHz)},
                {"REFCLK_HZ", hz(p.RefclkMHz)},
                {"LOCK_TIME_US", static_cast<unsigned long long>(std::ceil(LockTimeUs(c.family, p.RefclkMHz)))},
                {"INTERNAL_REFERENCE", c.family == kHalden && c.osc == 1.0f},
                {"FLASH_CLOCK_IN_RANGE", p.FdivApplies && !p.FlashWarning}};
    if (p.FdivApplies) v["FDIV"] = p.Fdiv;
    return v;
}

// "NAME=value" lines (hex or decimal) or "NAME undefined", as the tools print them.
Values Parse(const std::string& printed) {
    Values v;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && line.find(' ') == std::string::npos && !line.starts_with("-D"))
            v[line.substr(0, eq)] = std::stoull(line.substr(eq + 1), nullptr, 0);
    }
    return v;
}

std::vector<std::string> FindArgs(const ExportCase& c, const char* format, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--export", format});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Prints every value of header `file` with macro prefix `prefix`, included
// twice; valid as C99 and as C++17.
std::string PrintingProgram(const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string src = "#include <stdio.h>\n";
    for (const auto& [file, prefix] : headers) src += "#include \"" + file + "\"\n#include \"" + file + "\"\n";
    src += "int main(void) {\n";
    for (const auto& [file, prefix] : headers) {
        // Assigned to the types firmware uses: -Wconversion must stay quiet.
        src += "    {\n        const unsigned char synr = " + prefix + "SYNR;\n        const unsigned long bus = " + prefix +
               "BUS_HZ;\n        (void)synr;\n        (void)bus;\n    }\n";
        for (const char* name : kNames) {
            const std::string macro = prefix + name;
            const char* format = std::string(name).ends_with("_HZ") ? "%lu" : "%u";
            src += "#ifdef " + macro + "\n    printf(\"" + macro + "=" + format + "\\n\", " + macro + ");\n#else\n" +
                   "    printf(\"" + macro + " undefined\\n\");\n#endif\n";
        }
    }
    return src + "    return 0;\n}\n";
}

// A cross build's compilers make target programs: the build's emulator, if
// any, starts them.
std::vector<std::string> TargetProgram(const std::filesystem::path& program) {
    std::vector<std::string> argv;
    std::istringstream runner(LOKRA_PROGRAM_RUNNER);
    for (std::string word; runner >> word;) argv.push_back(word);
    argv.push_back(program.string());
    return argv;
}

// Compiles and runs main.c with the C and the C++ compiler; both must be
// silent and print the same.
std::string CompileAndRun(const TempDir& dir, const std::string& source) {
    Write(dir / "main.c", source);
    const std::vector<std::string> warnings = {"-Wall", "-Wextra", "-pedantic", "-Wconversion", "-Werror"};
    auto compile = [&](std::vector<std::string> argv, const char* program) {
        argv.insert(argv.end(), warnings.begin(), warnings.end());
        argv.insert(argv.end(), {"-o", (dir / program).string(), (dir / "main.c").string()});
        const test::ProcessResult r = RunProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.out + r.err, "");
    };
    compile({LOKRA_C_COMPILER, "-std=c99"}, "prog_c");
    compile({LOKRA_CXX_COMPILER, "-std=c++17", "-x", "c++"}, "prog_cxx");
    const std::string fromC = RunProcess(TargetProgram(dir / "prog_c")).out;
    EXPECT_EQ(RunProcess(TargetProgram(dir / "prog_cxx")).out, fromC);
    return fromC;
}

Values Prefixed(const Values& v, const std::string& prefix) {
    Values out;
    for (const auto& [name, value] : v) out[prefix + name] = value;
    return out;
}

// What cmake -P prints for every value of `fragment` (message() lines, on
// standard error) and each entry of its definitions list as "-DNAME=value".
std::string ThroughCMake(const TempDir& dir, const std::string& fragment) {
    Write(dir / "clock.cmake", fragment);
    std::string script = "include(\"${CMAKE_CURRENT_LIST_DIR}/clock.cmake\")\n";
    for (const char* name : kNames)
        script += std::string("if(DEFINED LOKRA_") + name + ")\n  math(EXPR v \"${LOKRA_" + name + "}\")\n  message(\"" +
                  name + "=${v}\")\nelse()\n  message(\"" + name + " undefined\")\nendif()\n";
    script += "foreach(d IN LISTS LOKRA_COMPILE_DEFINITIONS)\n  message(\"-D${d}\")\nendforeach()\n";
    Write(dir / "print.cmake", script);
    const test::ProcessResult run = RunProcess({LOKRA_CMAKE, "-P", (dir / "print.cmake").string()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return run.out + run.err;
}

// What make prints for every value of `fragment`, included by a Makefile.
std::string ThroughMake(const TempDir& dir, const std::string& fragment) {
    Write(dir / "clock.mk", fragment);
    std::string makefile = "include clock.mk\nall:\n";
    for (const char* name : kNames)
        makefile += std::string("\t@echo '$(if $(filter undefined,$(origin LOKRA_") + name + "))," + name + " undefined," +
                    name + "=$(LOKRA_" + name + "))'\n";
    Write(dir / "Makefile", makefile);
    const test::ProcessResult make = RunProcess({LOKRA_MAKE, "-s", "-f", "Makefile"}, dir.path());
    EXPECT_EQ(make.exitCode, 0) << make.out << make.err;
    return make.out;
}

class ExportThroughTools : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportThroughTools, CHeaderCompilesStrictlyAndHoldsTheEngineValues) {
#ifdef _WIN32
    GTEST_SKIP() << kBuildMachineTools;
#endif
    const ExportCase& c = GetParam();
    const CliResult r = RunCli(FindArgs(c, "c"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TempDir dir;
    Write(dir / "clock.h", r.out);
    const std::string printed = CompileAndRun(dir, PrintingProgram({{"clock.h", "LOKRA_"}}));
    EXPECT_EQ(Parse(printed), Prefixed(EngineValues(c), "LOKRA_")) << printed;

    // Without a flash divider, firmware that needs one must not build.
    if (!EngineValues(c).contains("FDIV")) {
        EXPECT_NE(printed.find("LOKRA_FDIV undefined"), std::string::npos);
        Write(dir / "needs.c", "#include \"clock.h\"\nunsigned fdiv = LOKRA_FDIV;\n");
        EXPECT_NE(RunProcess({LOKRA_C_COMPILER, "-std=c99", "-c", "-o", "/dev/null", (dir / "needs.c").string()}).exitCode,
                  0);
    }
}

TEST_P(ExportThroughTools, CMakeScriptReadsTheEngineValues) {
#ifdef _WIN32
    GTEST_SKIP() << kBuildMachineTools;
#endif
    const ExportCase& c = GetParam();
    const CliResult r = RunCli(FindArgs(c, "cmake"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const CliResult header = RunCli(FindArgs(c, "c"));
    TempDir dir;
    const std::string cmakeOutput = ThroughCMake(dir, r.out);
    EXPECT_EQ(Parse(cmakeOutput), EngineValues(c)) << cmakeOutput;

    // The definitions list says what the header defines, suffixes included.
    std::string fromHeader;
    std::istringstream lines(header.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string hash, name, value;
        if (words >> hash >> name >> value && hash == "#define" && !name.ends_with("_H"))
            fromHeader += "-D" + name + "=" + value + "\n";
    }
    std::string fromList;
    std::istringstream printed(cmakeOutput);
    for (std::string line; std::getline(printed, line);)
        if (line.starts_with("-D")) fromList += line + "\n";
    EXPECT_EQ(fromList, fromHeader);
}

TEST_P(ExportThroughTools, MakefileReadsTheEngineValues) {
#ifdef _WIN32
    GTEST_SKIP() << kBuildMachineTools;
#endif
    const ExportCase& c = GetParam();
    const CliResult r = RunCli(FindArgs(c, "make"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TempDir dir;
    const std::string printed = ThroughMake(dir, r.out);
    EXPECT_EQ(Parse(printed), EngineValues(c)) << printed;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportThroughTools,
                         ::testing::Values(ExportCase{"Corvane_16MHz_bus40",
                                                      kCorvane,
                                                      16.0f,
                                                      40.0f,
                                                      FindPreference::WindowChoice,
                                                      {"--family", "corvane", "--osc", "16", "--bus", "40"}},
                                           ExportCase{"Corvane_2_2MHz_flash_warning",
                                                      kCorvane,
                                                      2.2f,
                                                      40.0f,
                                                      FindPreference::WindowChoice,
                                                      {"--family", "corvane", "--osc", "2.2", "--bus", "40"}},
                                           ExportCase{"Corvane_16MHz_bus_half_high_vco",
                                                      kCorvane,
                                                      16.0f,
                                                      0.5f,
                                                      FindPreference::HighVco,
                                                      {"--family", "corvane", "--osc", "16", "--bus", "0.5", "--prefer",
                                                       "high-vco"}},
                                           ExportCase{"Corvane_12MHz_lock_time_rounded_up",
                                                      kCorvane,
                                                      12.0f,
                                                      24.1f,
                                                      FindPreference::WindowChoice,
                                                      {"--family", "corvane", "--osc", "12", "--bus", "24.1"}},
                                           ExportCase{"Halden_internal_bus7",
                                                      kHalden,
                                                      1.0f,
                                                      7.0f,
                                                      FindPreference::WindowChoice,
                                                      {"--family", "halden", "--osc", "1", "--bus", "7"}},
                                           ExportCase{"Halden_8MHz_bus1",
                                                      kHalden,
                                                      8.0f,
                                                      1.0f,
                                                      FindPreference::WindowChoice,
                                                      {"--family", "halden", "--osc", "8", "--bus", "1"}},
                                           // A tie adds its own comment line.
                                           ExportCase{"Halden_16MHz_tie",
                                                      kHalden,
                                                      16.0f,
                                                      16.5f,
                                                      FindPreference::WindowChoice,
                                                      {"--family", "halden", "--osc", "16", "--bus", "16.5"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two clock profiles in one program: each header guarded by its own prefix.
TEST(ExportThroughTools, TwoPrefixesTogetherEachIncludedTwice) {
#ifdef _WIN32
    GTEST_SKIP() << kBuildMachineTools;
#endif
    const ExportCase fast{
        "fast", kCorvane, 16.0f, 40.0f, FindPreference::WindowChoice, {"--family", "corvane", "--osc", "16", "--bus", "40"}};
    const ExportCase slow{
        "slow", kCorvane, 16.0f, 0.5f, FindPreference::WindowChoice, {"--family", "corvane", "--osc", "16", "--bus", "0.5"}};
    TempDir dir;
    const CliResult a = RunCli(FindArgs(fast, "c", {"--prefix", "FAST_"}));
    const CliResult b = RunCli(FindArgs(slow, "c", {"--prefix", "slow_clock_"}));
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    Write(dir / "fast.h", a.out);
    Write(dir / "slow.h", b.out);
    const std::string printed = CompileAndRun(dir, PrintingProgram({{"fast.h", "FAST_"}, {"slow.h", "slow_clock_"}}));
    Values expected = Prefixed(EngineValues(fast), "FAST_");
    expected.merge(Prefixed(EngineValues(slow), "slow_clock_"));
    EXPECT_EQ(Parse(printed), expected) << printed;
}

// Comments that would break out of themselves if written as they stand
// (tests/support/hostile_comments.h), written by the engine directly, as no
// command line can give them: every file still reads as the engine's values,
// the C header silently with -Wall -Werror as C99, trigraphs and all.
TEST(ExportThroughTools, HostileCommentsChangeNothingTheToolsRead) {
#ifdef _WIN32
    GTEST_SKIP() << kBuildMachineTools;
#endif
    const ExportCase c{"hostile",
                       kCorvane,
                       16.0f,
                       40.0f,
                       FindPreference::WindowChoice,
                       {"--family", "corvane", "--osc", "16", "--bus", "40"}};
    const auto state = test::PickedState(c.family, c.osc);
    const BusPick pick = ShowSetting(*state, FindNearestBus(*state, c.bus, c.preference).Setting, '.');
    const ExportOptions options = test::HostileCommentOptions();
    TempDir dir;
    Write(dir / "clock.h", CHeaderFragment(c.family, c.osc, c.bus, pick, options));
    const std::string fromC = CompileAndRun(dir, PrintingProgram({{"clock.h", "LOKRA_"}}));
    EXPECT_EQ(Parse(fromC), Prefixed(EngineValues(c), "LOKRA_")) << fromC;
    const std::string fromCMake = ThroughCMake(dir, CMakeFragment(c.family, c.osc, c.bus, pick, options));
    EXPECT_EQ(Parse(fromCMake), EngineValues(c)) << fromCMake;
    const std::string fromMake = ThroughMake(dir, MakeFragment(c.family, c.osc, c.bus, pick, options));
    EXPECT_EQ(Parse(fromMake), EngineValues(c)) << fromMake;
}

// The command line in the comment, run by a shell, writes the same file
// again, byte for byte, however its arguments were spelt.
TEST(ExportThroughTools, RegenerateLineWritesTheSameFile) {
#ifdef _WIN32
    GTEST_SKIP() << kBuildMachineTools;
#endif
    for (const char* format : {"c", "cmake", "make"}) {
        const std::vector<std::string> args = {"find",     "--family", "Corvane",  "--osc= 16", "--bus",    "24.1 ",
                                               "--prefer", "low-vco",  "--export", format,      "--prefix", "My_"};
        const CliResult first = RunCli(args);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const std::string marker = "Regenerate:  lokracalc-cli ";
        const std::size_t at = first.out.find(marker);
        ASSERT_NE(at, std::string::npos) << first.out;
        const std::string line = first.out.substr(at + marker.size(), first.out.find('\n', at) - at - marker.size());
        EXPECT_EQ(line, "find --family Corvane '--osc= 16' --bus '24.1 ' --prefer low-vco --export " + std::string(format) +
                            " --prefix My_");
        // Through a real shell: the line is what a user pastes into one.
        const test::ProcessResult again = RunProcess({"/bin/sh", "-c", "exec \"$0\" " + line, CliPath()});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
        EXPECT_NE(first.out.find("Made by:     lokracalc-cli "), std::string::npos);
    }
}

}  // namespace
}  // namespace lokra
