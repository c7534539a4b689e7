#pragma once
// --synr, --refdv, --postdiv, --vco-min and --vco-max, shared by `find` and
// `crystals`: reading them, saying why nothing is left, and stating them in
// the output.

#include <CLI/CLI.hpp>

#include <memory>
#include <span>
#include <string>

#include "cli/options.h"
#include "cli/rows.h"
#include "engine/constraints.h"

namespace lokra::cli {

struct ConstraintOptions {
    std::string Synr, Refdv, Postdiv, VcoMin, VcoMax;
    CLI::Option* SynrOption = nullptr;
    CLI::Option* RefdvOption = nullptr;
    CLI::Option* PostdivOption = nullptr;
    CLI::Option* VcoMinOption = nullptr;
    CLI::Option* VcoMaxOption = nullptr;
};

// Registers the five options on `cmd`; the result is filled by the parse.
std::shared_ptr<ConstraintOptions> AddConstraintOptions(CLI::App& cmd);

// The given options for `family`. UsageError for a divider that is not a
// whole number (decimal, or hex after 0x), one that carries range bits or
// lies beyond the family's registers, and a VCO bound that would widen the
// family's window or leave it empty.
SettingConstraints ReadConstraints(const ConstraintOptions& options, McuFamily family);

// Why `state`'s pick has no setting left: how many it has without the
// constraints, and which constraint leaves none on its own, if one does.
std::string NoSettingLeftReason(const EngineState& state, const SettingConstraints& c);

// A "constraints" column at position `at`, the same text in every row; JSON rows also get the plain
// numbers: fixed_synr, fixed_refdv, fixed_postdiv (null when free),
// vco_min_mhz and vco_max_mhz (the window the settings were held to).
// Nothing is added without constraints.
void AddConstraintsColumn(RowSet& rows, const FamilyProfile& profile, const SettingConstraints& c, std::size_t at);

}  // namespace lokra::cli
