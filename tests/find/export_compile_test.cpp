// The --export c fragment through the C compiler: it must build as strict C
// and a program using it must see the register bytes the command found.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "lokra-export-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Compiles main.c beside fragment.h; returns the compiler's exit status and
// fills `log` with what it said.
int CompileC(const TempDir& dir, const std::string& mainSource, std::string& log) {
    Write(dir.path() / "main.c", mainSource);
    const std::string cmd = std::string("'") + LOKRA_C_COMPILER + "' -std=c99 -pedantic -Wall -Wextra -Werror -o " +
                            Quoted(dir.path() / "prog") + " " + Quoted(dir.path() / "main.c") + " > " +
                            Quoted(dir.path() / "cc.log") + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir.path() / "cc.log");
    log.assign(std::istreambuf_iterator<char>(in), {});
    return status;
}

std::string RunProgram(const TempDir& dir) {
    std::string out;
    // A cross build's compiler makes a target program: the runner starts it.
    const std::string runner = LOKRA_PROGRAM_RUNNER;
    const std::string cmd = (runner.empty() ? "" : Quoted(runner) + " ") + Quoted(dir.path() / "prog");
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::array<char, 256> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    pclose(p);
    return out;
}

constexpr const char* kPrintRegisters = R"(#include <stdio.h>
#include "fragment.h"

int main(void) {
#ifdef LOKRA_FDIV
    printf("%02X %02X %02X %02X\n", LOKRA_SYNR, LOKRA_REFDV, LOKRA_POSTDIV, LOKRA_FDIV);
#else
    printf("%02X %02X %02X --\n", LOKRA_SYNR, LOKRA_REFDV, LOKRA_POSTDIV);
#endif
    return 0;
}
)";

struct ExportCase {
    const char* name;
    std::vector<std::string> args;
    const char* registers;  // SYNR REFDV POSTDIV FDIV, "--" for none
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ExportCompiles : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportCompiles, ProgramSeesTheRegisters) {
    const ExportCase& c = GetParam();
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--export", "c"});
    const CliResult r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    TempDir dir;
    Write(dir.path() / "fragment.h", r.out);
    std::string log;
    ASSERT_EQ(CompileC(dir, kPrintRegisters, log), 0) << log << "\n" << r.out;
    EXPECT_EQ(log, "");
    EXPECT_EQ(RunProgram(dir), std::string(c.registers) + "\n");

    // Without a flash divider, firmware that needs one must not build.
    if (std::string(c.registers).ends_with("--")) {
        EXPECT_NE(CompileC(dir, "#include \"fragment.h\"\nint fdiv = LOKRA_FDIV;\n", log), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCompiles,
    ::testing::Values(
        ExportCase{"Corvane_16MHz_bus40", {"--family", "corvane", "--osc", "16", "--bus", "40"}, "44 81 00 0F"},
        ExportCase{"Corvane_2_2MHz_flash_warning", {"--family", "corvane", "--osc", "2.2", "--bus", "40"}, "51 40 00 02"},
        ExportCase{"Corvane_16MHz_bus_half_high_vco",
                   {"--family", "corvane", "--osc", "16", "--bus", "0.5", "--prefer", "high-vco"},
                   "5E 0F 1F --"},
        ExportCase{"Halden_internal_bus7", {"--family", "halden", "--osc", "1", "--bus", "7"}, "14 00 02 06"},
        ExportCase{"Halden_8MHz_bus1", {"--family", "halden", "--osc", "8", "--bus", "1"}, "01 80 0F 00"},
        // A tie adds its own comment line.
        ExportCase{"Halden_16MHz_tie", {"--family", "halden", "--osc", "16", "--bus", "16.5"}, "00 C0 00 0F"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
