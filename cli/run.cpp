#include "cli/run.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"

#ifndef LOKRA_VERSION
#define LOKRA_VERSION "unknown"
#endif

namespace lokra::cli {

namespace {

// The long option of `app` that a mistyped one most likely meant: "-osc",
// "--OSC" and "--osc16" all mean --osc. Empty when none is near.
std::string MeantOption(const CLI::App& app, const std::string& typed) {
    const std::size_t start = typed.find_first_not_of('-');
    if (start == std::string::npos) return {};  // dashes only: no name to go by
    std::string name = Lower(typed.substr(start));
    name = name.substr(0, name.find('='));
    std::string best;
    for (const CLI::Option* opt : app.get_options()) {
        for (const std::string& known : opt->get_lnames())
            if (name.rfind(known, 0) == 0 && known.size() > best.size()) best = known;
    }
    return best.empty() ? best : "--" + best;
}

// "--" ends the options: CLI11 takes it, and everything after it, for
// arguments, which no command has. Such an argument is no mistyped option
// or command, whatever it looks like. Judged by the command line as typed:
// an unplaced text that also stands before the "--" is reported from there.
bool AfterEndOfOptions(const std::string& argument) {
    const std::vector<std::string>& typed = CommandArguments();
    const auto end = std::find(typed.begin(), typed.end(), "--");
    return argument == "--" || (end != typed.end() && std::find(typed.begin(), end, argument) == end);
}

// CLI11 checks the required options before it looks at the arguments it could
// not place, so a mistyped option is reported as the option it failed to fill
// ("--osc is required" for "-osc 16"), and an unknown command as a missing
// one. Name what was typed instead; nothing when every argument was placed.
std::optional<std::string> UnplacedArgument(const CLI::App& app) {
    // Options fall through to the top, so the leftovers of every level end up
    // there; a command's own leftovers are looked at too, for safety.
    std::vector<std::string> left = app.remaining(true);
    if (left.empty()) return std::nullopt;
    const std::string& first = left.front();
    const std::vector<CLI::App*> commands = app.get_subcommands();
    const CLI::App& command = commands.empty() ? app : *commands.front();
    const std::string where = commands.empty() ? std::string() : command.get_name() + ": ";
    if (first.size() > 1 && first[0] == '-' && !AfterEndOfOptions(first)) {
        std::string text = where + "unknown option '" + first + "'";
        const std::string meant = MeantOption(command, first);
        if (!meant.empty()) text += " (did you mean " + meant + "?)";
        return text;
    }
    if (commands.empty() && !AfterEndOfOptions(first)) {
        std::string names;
        const std::vector<const CLI::App*> all = app.get_subcommands([](const CLI::App*) { return true; });
        for (std::size_t i = 0; i < all.size(); ++i)
            names += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i]->get_name();
        return "unknown command '" + first + "' (expected " + names + ")";
    }
    return where + "unexpected argument '" + first + "'";
}

}  // namespace

int RunCli(int argc, char** argv) {
    CLI::App app{
        "Lokra Calc: PLL register settings, clock figures and flash divider for the Corvane and "
        "Halden microcontroller families.",
        "lokracalc-cli"};
    app.set_version_flag("--version", "lokracalc-cli " LOKRA_VERSION);
    app.require_subcommand(1);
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
    RememberCommandArguments(argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const std::vector<CLI::App*> commands = app.get_subcommands();
        const std::string help = commands.empty() ? "lokracalc-cli --help"
                                                  : "lokracalc-cli " + commands.front()->get_name() + " --help";
        std::cerr << "lokracalc-cli: " << UnplacedArgument(app).value_or(e.what()) << "\nRun '" << help << "' for usage.\n";
        return 2;
    } catch (const UsageError& e) {
        std::cerr << "lokracalc-cli: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        // Whatever else a command meets (no memory, a fault of its own) is a
        // message and a failure, never std::terminate.
        std::cerr << "lokracalc-cli: unexpected error: " << e.what() << '\n';
        return 2;
    } catch (...) {
        std::cerr << "lokracalc-cli: unexpected error\n";
        return 2;
    }
    return exitCode;
}

int RunCliProcess(int argc, char** argv) {
#ifdef SIGXFSZ
    // Beyond a file-size limit (ulimit -f) a write is to fail with EFBIG,
    // which the output check reports, not to end the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    ReserveStandardDescriptors();
    CheckedOutput out(STDOUT_FILENO);
    std::streambuf* const previous = std::cout.rdbuf(&out);
    const int exitCode = RunCli(argc, argv);
    const int finalCode = FinishOutput(exitCode, out, std::cerr);
    std::cout.rdbuf(previous);
    return finalCode;
}

}  // namespace lokra::cli
