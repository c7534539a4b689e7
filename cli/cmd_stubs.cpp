// Commands still to come; each moves to its own file when built.
#include "cli/commands.h"

namespace lokra::cli {
void AddOscillatorsCommand(CLI::App&, int&) {}
void AddAddCommand(CLI::App&, int&) {}
void AddFindCommand(CLI::App&, int&) {}
}  // namespace lokra::cli
