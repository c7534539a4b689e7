#include <iostream>
#include <memory>

#include "engine/reach.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/rows.h"
#include "cli/setting_rows.h"

namespace lokra::cli {

namespace {

struct SettingsOptions {
    std::string Family;
    std::string Osc;
    bool All = false;
    std::string Format = "table";
};

}  // namespace

void AddSettingsCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<SettingsOptions>();
    CLI::App* cmd = app.add_subcommand("settings",
                                       "Every bus frequency the oscillator reaches, with the register bytes and clock figures "
                                       "the window shows for it");
    AddFamilyOption(*cmd, opts->Family);
    AddOscOption(*cmd, opts->Osc);
    cmd->add_flag("--all", opts->All, "every setting found, not one per bus frequency");
    AddFormatOption(*cmd, opts->Format);
    cmd->callback([opts, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->Family);
        const float osc = ParseFrequency("--osc", opts->Osc);

        const auto state = PickOscillator(family, osc, std::cerr);
        const std::int32_t entries = state->BusChoiceCount;

        // Each row as it is made, from the state's tables: the bus list's
        // entries, or with --all every setting in table order.
        OutputText out(std::cout);
        const std::size_t rows = static_cast<std::size_t>(opts->All ? state->CandidateCount : entries);
        WriteRows(out, SettingColumns(), ParseFormat(opts->Format), rows, [&](std::size_t r, Row& row) {
            const auto index = static_cast<std::int32_t>(r);
            const BusPick pick = opts->All ? ShowSetting(*state, state->CandidateTable[r + 1], '.')
                                           : *PickBus(*state, index, '.');
            MakeSettingRow(row, index, pick);
        });
        out.Send();
        // The rows are none, and the header alone must not pass for a list.
        if (entries == 0) std::cerr << "lokracalc-cli: settings: " << NoBusFrequencyReason(family, osc) << '\n';
        exitCode = entries == 0 ? 1 : 0;
    });
}

}  // namespace lokra::cli
