#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"

namespace lokra::cli {

namespace {

struct AddOptions {
    std::string Osc;
    std::string UserFile = kUserOscillatorFile;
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

// The value is in the file but its message was lost (a closed or full
// standard output). Not 0: something the command was asked to write did not
// arrive. Not 2 ("could not write the file"): a script would add it again and
// hear "allready defined". Not 3 either, the code of abort() on Windows.
constexpr int kAddedButMessageLost = 4;

}  // namespace

void AddAddCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<AddOptions>();
    CLI::App* cmd = app.add_subcommand(
        "add",
        "Add an oscillator frequency to the user's file with the checks of the window's dialog; the "
        "list offers it from the next start on. Exit 0 added, 1 refused by a check, 2 bad usage or "
        "the file could not be written, 4 added but its message could not be written");
    AddOscOption(*cmd, opts->Osc, "the new frequency in MHz, 2 to 50, not yet on offer");
    AddUserFileOption(*cmd, opts->UserFile);
    cmd->callback([opts, &exitCode] {
        const float mhz = ParseNewOscillator(opts->Osc);
        const std::filesystem::path file = UserFilePath(opts->UserFile);
        // The checks compare with the values a start would load now.
        UserOscillatorList loaded;
        LoadUserOscillators(loaded, file);
        const AddResult result = AddUserOscillator(mhz, loaded, file);
        if (result.Outcome == AddOutcome::WriteFailed) std::cerr << "lokracalc-cli: " << result.Message << '\n';
        else std::cout << result.Message << '\n';
        if (!result.Warning.empty()) std::cerr << "lokracalc-cli: warning: " << result.Warning << '\n';
        exitCode = ExitCode(result.Outcome);
        if (result.Outcome != AddOutcome::Added) return;
        // Told apart from a failed add, which a retry would mend: this one a
        // retry answers with "allready defined".
        if (const std::string lost = TakeOutputFailure(std::cout); !lost.empty()) {
            std::cerr << "lokracalc-cli: the frequency was added to " << UserFileName(file)
                      << "; only its message could not be written: " << lost << '\n';
            exitCode = kAddedButMessageLost;
        }
    });
}

}  // namespace lokra::cli
