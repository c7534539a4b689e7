#pragma once
#include <CLI/CLI.hpp>

namespace lokra::cli {

// Each command registers its subcommand; its callback stores the exit code
// in `exitCode` and throws UsageError for bad input (exit 2, nothing printed
// on standard output).
void AddSettingsCommand(CLI::App& app, int& exitCode);
void AddOscillatorsCommand(CLI::App& app, int& exitCode);
void AddAddCommand(CLI::App& app, int& exitCode);
void AddFindCommand(CLI::App& app, int& exitCode);
void AddCrystalsCommand(CLI::App& app, int& exitCode);
void AddDecodeCommand(CLI::App& app, int& exitCode);
void AddReportCommand(CLI::App& app, int& exitCode);
// `completion zsh|fish`: the shell's completion script (cli/completion.h).
void AddCompletionCommand(CLI::App& app, int& exitCode);

}  // namespace lokra::cli
