#pragma once
// Bad usage in the program's own words: what a CLI11 parse error means for
// the command line as typed, and the line that points to the help.

#include <CLI/CLI.hpp>

#include <string>

namespace lokra::cli {

// The message for a parse error of `app` (the program), to follow
// "lokracalc-cli: ". Names what was typed: an unknown option with the one
// probably meant, a stray argument, an option given twice or without its
// value, the required options missing; "<command>: " first once a command
// was recognised.
std::string ParseErrorMessage(const CLI::App& app, const CLI::ParseError& error);

// "Run 'lokracalc-cli settings --help' for usage.": the help of the command
// being parsed, or the program's (also for the help command: it lists the
// commands).
std::string HelpPointer(const CLI::App& app);

// The long option of `app` that a mistyped one most likely meant: "-osc",
// "--OSC" and "--osc16" all mean --osc. Empty when none is near.
std::string MeantOption(const CLI::App& app, const std::string& typed);

// Whether `opt` takes a value (a flag does not), and "--osc MHZ": the
// option with the name its help gives the value.
bool TakesValue(const CLI::Option& opt);
std::string WithValue(const CLI::Option& opt);

// "unknown command 'bogus' (expected settings, ... or help)".
std::string UnknownCommand(const CLI::App& app, const std::string& typed);

}  // namespace lokra::cli
