#include "tests/support/run_cli.h"

#include <sstream>

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& workDir, StdoutTo stdoutTo) {
    std::vector<std::string> argv{lokra::test::BuiltProgram(LOKRA_CLI_PATH)};
    argv.insert(argv.end(), args.begin(), args.end());
    return lokra::test::RunProcess(argv, workDir, stdoutTo, std::chrono::seconds(30));
}
