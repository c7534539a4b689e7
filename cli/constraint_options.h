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
    // The texts came from a question file (--question): a non-empty one is
    // given, as its option would be.
    bool FromQuestion = false;
};

// Registers the five options on `cmd`; the result is filled by the parse.
std::shared_ptr<ConstraintOptions> AddConstraintOptions(CLI::App& cmd);

// The given options for `family`. UsageError for a divider that is not a
// whole number (decimal, or hex after 0x), one that carries range bits or
// lies beyond the family's registers, and a VCO bound that would widen the
// family's window or leave it empty.
SettingConstraints ReadConstraints(const ConstraintOptions& options, McuFamily family);

// The "constraints" column, the same text in every row, shown only with
// constraints; JSON rows also get the plain numbers: fixed_synr, fixed_refdv,
// fixed_postdiv (null when free), vco_min_mhz and vco_max_mhz (the window
// the settings were held to).
struct ConstraintsColumn {
    bool Shown = false;
    std::string Text;
    JsonMembers Members;
};
ConstraintsColumn MakeConstraintsColumn(const FamilyProfile& profile, const SettingConstraints& c);
// The column at position `at` of `columns`.
void InsertConstraintsColumn(std::vector<Column>& columns, const ConstraintsColumn& column, std::size_t at);
// Its cell at position `at` of the row, and its members after the row's
// (JSON only). Call it when the row's own cells and members are made.
void AddConstraintsCells(Row& row, const ConstraintsColumn& column, std::size_t at);

}  // namespace lokra::cli
