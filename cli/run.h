#pragma once
// The whole of lokracalc-cli as a function, so that tests and the fuzzer can
// run it in-process. Writes to std::cout and std::cerr; returns the exit code
// (0 done, 1 the command found nothing or refused, 2 bad usage or a file that
// could not be written).

namespace lokra::cli {

// Which commands' parsers RunCli builds: by default only the one the command
// line names, where it can be parsed with that one alone (its first argument
// a command, no other argument a command's name), and none for `--version`
// alone, since building the others costs every run its time and changes
// nothing it prints; Every builds them all, as a line that names no command
// is answered.
enum class Parsers { Needed, Every };
int RunCli(int argc, char** argv, Parsers parsers = Parsers::Needed);

// What main runs: RunCli with standard output checked to the last byte
// (exit 2 and a message when it could not be written), a pipe closed by its
// reader included: no signal ends the process without a word.
int RunCliProcess(int argc, char** argv);

}  // namespace lokra::cli
