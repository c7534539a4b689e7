#include "cli/run.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue/messages.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/usage.h"

#ifndef LOKRA_VERSION
#define LOKRA_VERSION "unknown"
#endif

namespace lokra::cli {

namespace {

// A usage error on standard error, with the way to the help; exit code 2.
// Every one passes here, and most name what was typed (an argument, a file
// name, a line of a file): shown with control characters escaped, it can
// neither end the line nor send the terminal an escape.
int BadUsage(const CLI::App& app, const std::string& message) {
    std::cerr << "lokracalc-cli: " << EscapedName(message) << '\n' << HelpPointer(app) << '\n';
    return 2;
}

// Every command, in the order the help lists them: whether it writes a
// result (and so takes -o FILE; add's output is a message about the file it
// writes, help's the help), and whether it reads every other command (help
// and completion do).
struct Command {
    const char* Name;
    void (*Add)(CLI::App& app, int& exitCode);
    bool WritesResult;
    bool ReadsEveryCommand;
};
constexpr Command kCommands[] = {
    {"settings", AddSettingsCommand, true, false}, {"oscillators", AddOscillatorsCommand, true, false},
    {"add", AddAddCommand, false, false},          {"find", AddFindCommand, true, false},
    {"crystals", AddCrystalsCommand, true, false}, {"decode", AddDecodeCommand, true, false},
    {"report", AddReportCommand, true, false},     {"completion", AddCompletionCommand, true, true},
    {"help", AddHelpCommand, false, true},
};

const Command* CommandNamed(const char* argument) {
    for (const Command& c : kCommands)
        if (std::strcmp(argument, c.Name) == 0) return &c;
    return nullptr;
}

// The command a command line can be parsed with alone, or nullptr: the one
// its first argument names, where no other argument is a command's name, so
// that the parse meets no other command (CLI11 refuses a second command
// after the first today; this keeps the answer from resting on that). A
// line that starts with no command (--help, a mistyped one, an option
// first) may name every command in its answer.
const Command* SoleCommand(int argc, char** argv) {
    const Command* const sole = argc > 1 ? CommandNamed(argv[1]) : nullptr;
    if (sole == nullptr || sole->ReadsEveryCommand) return nullptr;
    for (int i = 2; i < argc; ++i)
        if (CommandNamed(argv[i]) != nullptr) return nullptr;
    return sole;
}

// `--version` alone, whose answer is the same without any command.
bool VersionAlone(int argc, char** argv) { return argc == 2 && std::strcmp(argv[1], "--version") == 0; }

}  // namespace

int RunCli(int argc, char** argv, Parsers parsers) {
    std::vector<std::string> families;
    for (const McuFamily family : kFamilies) families.emplace_back(family->Name);
    CLI::App app{"Lokra Calc: PLL register settings, clock figures and flash divider for the " + ListText(families, "and") +
                     " microcontroller families.",
                 "lokracalc-cli"};
    app.set_version_flag("--version", "lokracalc-cli " LOKRA_VERSION);
    app.require_subcommand(1);
    // Before the commands, which take over the formatter of the program.
    app.formatter(HelpFormatter());
    // Options a command does not know go up to the top, where --version is
    // found after a command too; the rest stay unplaced and are named below.
    app.fallthrough();
    int exitCode = 0;
    OutputRedirection output;
    const bool needed = parsers == Parsers::Needed;
    const bool none = needed && VersionAlone(argc, argv);
    const Command* const sole = needed ? SoleCommand(argc, argv) : nullptr;
    for (const Command& command : kCommands) {
        if (none || (sole != nullptr && &command != sole)) continue;
        command.Add(app, exitCode);
        if (command.WritesResult) output.AddOption(*app.get_subcommand(command.Name));
    }
    // After the commands, which would take it over.
    app.footer("Run 'lokracalc-cli COMMAND --help' or 'lokracalc-cli help COMMAND' for the options of a command.");
    RememberCommandArguments(argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version: on standard output, with -o too
        output.Cancel();
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return BadUsage(app, ParseErrorMessage(app, e));
    } catch (const UsageError& e) {
        return BadUsage(app, e.Message());
    } catch (const std::exception& e) {
        // Whatever else a command meets (no memory, a fault of its own) is a
        // message and a failure, never std::terminate.
        std::cerr << "lokracalc-cli: unexpected error: " << EscapedName(e.what()) << '\n';
        return 2;
    } catch (...) {
        std::cerr << "lokracalc-cli: unexpected error\n";
        return 2;
    }
    return output.Finish(exitCode, std::cerr);
}

int RunCliProcess(int argc, char** argv) {
    // Beyond a file-size limit (ulimit -f) a write is to fail with EFBIG, and
    // into a pipe its reader closed with EPIPE, which the output check
    // reports, not to end the process without a word: `add | head -c0` has
    // stored its value, and must say so with its own exit code.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    ReserveStandardDescriptors();
    CheckedOutput out(STDOUT_FILENO);
    std::streambuf* const previous = std::cout.rdbuf(&out);
#ifdef _WIN32
    // The messages through the same writer, so that a console shows the
    // names in them as typed (Łódź.cfg), not as its code page reads UTF-8.
    // std::cerr is unit-buffered: each message goes out as it is made.
    CheckedOutput errors(STDERR_FILENO);
    std::streambuf* const previousErrors = std::cerr.rdbuf(&errors);
#endif
    const int exitCode = RunCli(argc, argv);
    const int finalCode = FinishOutput(exitCode, out, std::cerr);
    std::cout.rdbuf(previous);
#ifdef _WIN32
    errors.FlushToTheEnd();
    std::cerr.rdbuf(previousErrors);
#endif
    return finalCode;
}

}  // namespace lokra::cli
