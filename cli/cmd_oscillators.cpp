#include <iostream>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "cli/commands.h"
#include "cli/common.h"

namespace lokra::cli {

namespace {

struct OscillatorsOptions {
    std::string family;
    bool catalogue = false;
    std::string userFile = kUserOscillatorFile;
};

}  // namespace

void AddOscillatorsCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<OscillatorsOptions>();
    CLI::App* cmd = app.add_subcommand(
        "oscillators", "The oscillator list of the window, one entry per line: whole MHz values, or with "
                       "--catalogue the crystal table followed by the user's frequencies");
    cmd->add_option("--family", opts->family, "corvane or halden")->required();
    cmd->add_flag("--catalogue", opts->catalogue, "the crystal table and the user's frequencies, not whole MHz");
    CLI::Option* userFile = cmd->add_option("--user-file", opts->userFile,
                    "file of the user's frequencies (default: myosc.cfg in the working directory)");
    cmd->callback([opts, userFile, &exitCode] {
        FamilySelection selection;
        LoadFamilyProfile(selection, ParseFamily("--family", opts->family));
        // Loaded as at the window's start: a missing or unreadable file is no
        // user frequencies. Without a word for the default file, as there; a
        // path typed out that gives nothing is more likely a typing error.
        UserOscillatorList user;
        const std::string problem = LoadUserOscillators(user, opts->userFile);
        if (!problem.empty() && userFile->count() > 0)
            std::cerr << "note: --user-file: no user frequencies from '" << opts->userFile << "': " << problem << '\n';
        std::string out;
        for (const std::string& entry : FillOscillatorList(selection, !opts->catalogue, user, '.')) {
            out += entry;
            out += '\n';
        }
        std::cout << out;
        exitCode = 0;
    });
}

}  // namespace lokra::cli
