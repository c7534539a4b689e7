// The start mark of the Windows programs (scripts/run-wine --start-tries):
// made as the program starts, before any of its own code can fail, and
// never at the cost of a file that is already there, since anyone may set
// the variable for anything.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

using namespace lokra::test;

#ifdef _WIN32
// The variable as it stands in this process; nothing when unset.
std::optional<std::wstring> StartMarkVariable() {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"LOKRA_START_MARK", value.data(), 32768);
    if (length == 0 || length >= 32768) return std::nullopt;
    value.resize(length);
    return value;
}

// Whether this test program's own mark was there before any initialiser of
// this file ran, as it must be before any of the program's code: a program
// that fails in one of them has started, and must not be started again.
const bool kMarkedBeforeUs = [] {
    const std::optional<std::wstring> mark = StartMarkVariable();
    return !mark || std::filesystem::exists(std::filesystem::path(*mark));
}();
#endif

TEST(CliStartMark, IsMadeBeforeTheProgramsOwnStart) {
#ifndef _WIN32
    GTEST_SKIP() << "only the Windows programs make a start mark";
#else
    if (!StartMarkVariable()) GTEST_SKIP() << "not started with a start mark (scripts/run-wine --start-tries)";
    EXPECT_TRUE(kMarkedBeforeUs);
#endif
}

TEST(CliStartMark, IsMadeWhereNoFileIsAndNeverOverwritesOne) {
#ifndef _WIN32
    GTEST_SKIP() << "only the Windows programs make a start mark";
#else
    const std::optional<std::wstring> before = StartMarkVariable();
    TempDir dir;
    const std::filesystem::path fresh = dir / "started", kept = dir / "kept.txt";
    const Bytes bytes = {'k', 'e', 'p', 't'};
    WriteBytes(kept, bytes);
    for (const std::filesystem::path& mark : {fresh, kept}) {
        ASSERT_TRUE(::SetEnvironmentVariableW(L"LOKRA_START_MARK", mark.c_str()));
        const CliResult r = RunCli({"--version"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    ::SetEnvironmentVariableW(L"LOKRA_START_MARK", before ? before->c_str() : nullptr);
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(ReadBytes(kept), bytes);
#endif
}

}  // namespace
