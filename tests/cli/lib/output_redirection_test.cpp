// -o FILE in-process, as the fuzzer and the batch comparison run the
// commands: whatever the command line, standard output is given back as it
// was when the run ends, never left on a buffer the run has let go of.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "tests/support/test_files.h"

namespace {

TEST(OutputRedirection, GivenTwiceItIsRefusedAndStandardOutputGivenBack) {
    lokra::test::TempDir dir;
    std::vector<std::string> args = {
        "lokracalc-cli",         "settings", "--family", "corvane", "--osc", "16", "-o", (dir / "a.csv").string(), "-o",
        (dir / "b.csv").string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = lokra::cli::RunCli(static_cast<int>(args.size()), argv.data());
    std::streambuf* const left = std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    // Compared, not printed: a failure's message would read the freed one.
    EXPECT_TRUE(left == out.rdbuf());
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.str().find("--output is given 2 times"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
