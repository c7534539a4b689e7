#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/options.h"
#include "cli/output.h"

namespace lokra::cli {

void AddCompletionCommand(CLI::App& app, int& exitCode) {
    auto shell = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("completion",
                                       "The completion script of bash, zsh or fish, made from the program's own options");
    cmd->add_option("shell", *shell, "bash, zsh or fish")->type_name("{bash,zsh,fish}")->required();
    cmd->footer(
        "bash: save it as lokracalc-cli in ~/.local/share/bash-completion/completions (the package puts it in "
        "/usr/share/bash-completion/completions). "
        "zsh: save it as _lokracalc-cli in a folder of $fpath (the package: /usr/share/zsh/vendor-completions). "
        "fish: save it as lokracalc-cli.fish in ~/.config/fish/completions "
        "(the package: /usr/share/fish/vendor_completions.d).");
    cmd->callback([&app, shell, &exitCode] {
        const std::string name = Lower(*shell);
        if (name != "bash" && name != "zsh" && name != "fish")
            throw UsageError("completion: unknown shell '" + *shell + "' (expected bash, zsh or fish)");
        OutputText out(std::cout);
        out.Append(name == "bash" ? BashCompletion(app) : name == "zsh" ? ZshCompletion(app) : FishCompletion(app));
        out.Send();
        exitCode = 0;
    });
}

}  // namespace lokra::cli
