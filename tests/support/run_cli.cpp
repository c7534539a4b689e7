/*
 * Runs the command-line program through RunProcess with a 30 s limit, and cuts its output into
 * lines and cells for the tests to compare.
 */
#include "tests/support/run_cli.h"

#include <sstream>

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

CliResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& workDir, StdoutTo stdoutTo) {
    std::vector<std::string> argv{CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return lokra::test::RunProcess(argv, workDir, stdoutTo, std::chrono::seconds(30));
}

std::vector<std::string> Cells(const std::string& line, char sep) {
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
        const std::size_t at = line.find(sep, start);
        // For the last cell at is npos, and the huge length makes substr take the rest. "a,,b"
        // gives "a", "" and "b"; an empty line gives one empty cell.
        cells.push_back(line.substr(start, at - start));
        if (at == std::string::npos) return cells;
        start = at + 1;
    }
}

std::string CliPath() { return lokra::test::BuiltProgram(LOKRA_CLI_PATH); }
