#include "cli/run.h"

#include <unistd.h>

#include <csignal>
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

}  // namespace

int RunCli(int argc, char** argv) {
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
    AddSettingsCommand(app, exitCode);
    AddOscillatorsCommand(app, exitCode);
    AddAddCommand(app, exitCode);
    AddFindCommand(app, exitCode);
    AddCrystalsCommand(app, exitCode);
    AddDecodeCommand(app, exitCode);
    AddReportCommand(app, exitCode);
    AddCompletionCommand(app, exitCode);
    AddHelpCommand(app, exitCode);
    // -o FILE on every command that writes a result (add's output is a
    // message about the file it writes, help's the help).
    OutputRedirection output;
    for (const char* name : {"settings", "oscillators", "find", "crystals", "decode", "report", "completion"})
        output.AddOption(*app.get_subcommand(name));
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
