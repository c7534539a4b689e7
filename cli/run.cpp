#include "cli/run.h"

#include <iostream>

#include "cli/commands.h"
#include "cli/common.h"

#ifndef LOKRA_VERSION
#define LOKRA_VERSION "unknown"
#endif

namespace lokra::cli {

int RunCli(int argc, char** argv) {
    CLI::App app{"Lokra Calc: PLL register settings, clock figures and flash divider for the Corvane and "
                 "Halden microcontroller families.",
                 "lokracalc-cli"};
    app.set_version_flag("--version", "lokracalc-cli " LOKRA_VERSION);
    app.require_subcommand(1);
    int exitCode = 0;
    AddSettingsCommand(app, exitCode);
    AddOscillatorsCommand(app, exitCode);
    AddAddCommand(app, exitCode);
    AddFindCommand(app, exitCode);
    AddDecodeCommand(app, exitCode);
    RememberCommandArguments(argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "lokracalc-cli: " << e.what() << "\nRun 'lokracalc-cli --help' for usage.\n";
        return 2;
    } catch (const UsageError& e) {
        std::cerr << "lokracalc-cli: " << e.what() << '\n';
        return 2;
    }
    return exitCode;
}

}  // namespace lokra::cli
