#pragma once
// lokracalc-cli run in-process (lokra::cli::RunCli), for tests that run
// thousands of command lines or two ways of answering one: both outputs
// captured, standard output and error given back as they were.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"

namespace lokra::test {

struct InProcessRun {
    int code = -1;
    std::string out, err;
};

inline InProcessRun RunCliInProcess(std::vector<std::string> args, lokra::cli::Parsers parsers = lokra::cli::Parsers::Needed) {
    args.insert(args.begin(), "lokracalc-cli");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
    InProcessRun r;
    r.code = lokra::cli::RunCli(static_cast<int>(args.size()), argv.data(), parsers);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    std::cout.clear();
    std::cerr.clear();
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace lokra::test
