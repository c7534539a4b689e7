/*
 * Adds the oscillators subcommand, which loads the family's profile and the user's oscillator list
 * and prints the resulting entries one per line, with exit code 0 once they are sent.
 */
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
    std::string Family;
    bool Catalogue = false;
    std::string UserFile = kUserOscillatorFile;
};

}  // namespace

void AddOscillatorsCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<OscillatorsOptions>();
    CLI::App* cmd = app.add_subcommand("oscillators",
                                       "The oscillator list of the window, one entry per line: whole MHz values, or with "
                                       "--catalogue the crystal table followed by the user's frequencies");
    AddFamilyOption(*cmd, opts->Family);
    cmd->add_flag("--catalogue", opts->Catalogue, "the crystal table and the user's frequencies, not whole MHz");
    CLI::Option* userFile = AddUserFileOption(*cmd, opts->UserFile);
    cmd->callback([opts, userFile, &exitCode] {
        FamilySelection selection;
        LoadFamilyProfile(selection, ParseFamily("--family", opts->Family));
        // The count tells a file named on the command line from the default path, and the loader
        // is given that difference along with the path.
        const UserOscillatorList user = LoadUserFile(opts->UserFile, userFile->count() > 0, std::cerr);
        OutputText out(std::cout);
        // The flag is turned round here: without --catalogue the second argument is true, which
        // asks for the whole MHz values.
        for (const std::string& entry : FillOscillatorList(selection, !opts->Catalogue, user, '.')) {
            out.Buffer() += entry;
            out.Buffer() += '\n';
            out.Ready();
        }
        out.Send();
        exitCode = 0;
    });
}

}  // namespace lokra::cli
