// Placeholder until the find command is built.
#include "cli/commands.h"

namespace lokra::cli {
void AddFindCommand(CLI::App&, int&) {}
}  // namespace lokra::cli
