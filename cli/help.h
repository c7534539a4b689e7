#pragma once
// The help texts: --help, COMMAND --help and `help [COMMAND]`, all laid out
// here rather than by CLI11, so that they read the same with every CLI11
// release: at most 80 columns, each value by its name (--osc MHZ), a usage
// line that names the required options, the choices as {a,b,c}.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace lokra::cli {

inline constexpr std::size_t kHelpWidth = 80;

// The help of `app`, the program or one of its commands.
std::string HelpText(const CLI::App& app);

// What CLI11 calls for --help: HelpText. Set on the program before its
// commands are added, which take it over.
std::shared_ptr<CLI::FormatterBase> HelpFormatter();

// `help [COMMAND]`, as git has it: the same text as --help or COMMAND --help.
void AddHelpCommand(CLI::App& app, int& exitCode);

}  // namespace lokra::cli
