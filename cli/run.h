#pragma once
// The whole of lokracalc-cli as a function, so that tests and the fuzzer can
// run it in-process. Writes to std::cout and std::cerr; returns the exit code
// (0 done, 1 the command found nothing or could not write, 2 bad usage).

namespace lokra::cli {

int RunCli(int argc, char** argv);

}  // namespace lokra::cli
