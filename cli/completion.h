#pragma once
// The bash, zsh and fish completions of lokracalc-cli, made from the
// commands and options the program defines, the same definitions --help
// lays out: what the program takes and what the completions offer cannot
// drift apart.
//
// What a value is offered comes from its option: the choices an option
// lists as {a,b,c} (AddChoiceOption), the families for --family
// (kFamilies), files for a FILE or PATH, the commands for help's COMMAND;
// a frequency, a byte or a count is typed, not offered.

#include <CLI/CLI.hpp>

#include <string>

namespace lokra::cli {

// The script for bash (a file lokracalc-cli in bash-completion's
// completions folder), for zsh's completion system (a file _lokracalc-cli
// in $fpath) and for fish (lokracalc-cli.fish in a completions folder), for
// `app`, the program with all its commands.
std::string BashCompletion(const CLI::App& app);
std::string ZshCompletion(const CLI::App& app);
std::string FishCompletion(const CLI::App& app);

}  // namespace lokra::cli
