// Placeholder until the oscillators command is built.
#include "cli/commands.h"

namespace lokra::cli {
void AddOscillatorsCommand(CLI::App&, int&) {}
}  // namespace lokra::cli
