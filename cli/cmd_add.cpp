#include <iostream>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "cli/commands.h"
#include "cli/options.h"

namespace lokra::cli {

namespace {

struct AddOptions {
    std::string osc;
    std::string userFile = kUserOscillatorFile;
};

// Read like the dialog's field, rounded to float. Unlike the other commands'
// frequencies, 0 or 1.5 are not usage errors here: the range check answers
// them with its own message.
float ParseNewOscillator(const std::string& text) {
    static constexpr NumberRule kNewOscillator{
        .Float = true, .LoneSeparatorIsZero = true, .OutOfRange = "is beyond the range of a float"};
    return static_cast<float>(ReadNumberOption("--osc", text, kNewOscillator));
}

int ExitCode(AddOutcome outcome) {
    switch (outcome) {
        case AddOutcome::Added: return 0;
        case AddOutcome::WriteFailed: return 2;
        default: return 1;  // refused by a check, the full file included
    }
}

}  // namespace

void AddAddCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<AddOptions>();
    CLI::App* cmd = app.add_subcommand(
        "add",
        "Add an oscillator frequency to the user's file with the checks of the window's dialog; the "
        "list offers it from the next start on. Exit 0 added, 1 refused by a check, 2 bad usage or "
        "the file could not be written");
    AddOscOption(*cmd, opts->osc, "the new frequency in MHz, 2 to 50, not yet on offer");
    AddUserFileOption(*cmd, opts->userFile);
    cmd->callback([opts, &exitCode] {
        const float mhz = ParseNewOscillator(opts->osc);
        // The checks compare with the values a start would load now.
        UserOscillatorList loaded;
        LoadUserOscillators(loaded, opts->userFile);
        const AddResult result = AddUserOscillator(mhz, loaded, opts->userFile);
        if (result.Outcome == AddOutcome::WriteFailed) std::cerr << "lokracalc-cli: " << result.Message << '\n';
        else std::cout << result.Message << '\n';
        if (!result.Warning.empty()) std::cerr << "lokracalc-cli: warning: " << result.Warning << '\n';
        exitCode = ExitCode(result.Outcome);
    });
}

}  // namespace lokra::cli
