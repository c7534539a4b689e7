#include <iostream>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "cli/commands.h"
#include "cli/pick.h"
#include "cli/options.h"
#include "cli/output.h"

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
    CLI::App* cmd = app.add_subcommand("oscillators",
                                       "The oscillator list of the window, one entry per line: whole MHz values, or with "
                                       "--catalogue the crystal table followed by the user's frequencies");
    AddFamilyOption(*cmd, opts->family);
    cmd->add_flag("--catalogue", opts->catalogue, "the crystal table and the user's frequencies, not whole MHz");
    CLI::Option* userFile = AddUserFileOption(*cmd, opts->userFile);
    cmd->callback([opts, userFile, &exitCode] {
        FamilySelection selection;
        LoadFamilyProfile(selection, ParseFamily("--family", opts->family));
        const UserOscillatorList user = LoadUserFile(opts->userFile, userFile->count() > 0, std::cerr);
        OutputText out(std::cout);
        for (const std::string& entry : FillOscillatorList(selection, !opts->catalogue, user, '.')) {
            out.Buffer() += entry;
            out.Buffer() += '\n';
            out.Ready();
        }
        out.Send();
        exitCode = 0;
    });
}

}  // namespace lokra::cli
