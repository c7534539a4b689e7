// Placeholder until the add command is built.
#include "cli/commands.h"

namespace lokra::cli {
void AddAddCommand(CLI::App&, int&) {}
}  // namespace lokra::cli
