#include <iostream>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/rows.h"
#include "cli/setting_rows.h"

namespace lokra::cli {

namespace {

struct SettingsOptions {
    std::string family;
    std::string osc;
    bool all = false;
    std::string format = "table";
};

}  // namespace

void AddSettingsCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<SettingsOptions>();
    CLI::App* cmd = app.add_subcommand("settings",
                                       "Every bus frequency the oscillator reaches, with the register bytes and clock figures "
                                       "the window shows for it");
    AddFamilyOption(*cmd, opts->family);
    AddOscOption(*cmd, opts->osc);
    cmd->add_flag("--all", opts->all, "every setting found, not one per bus frequency");
    AddFormatOption(*cmd, opts->format);
    cmd->callback([opts, &exitCode] {
        const McuFamily family = ParseFamily("--family", opts->family);
        const float osc = ParseFrequency("--osc", opts->osc);

        const auto state = PickOscillator(family, osc, std::cerr);
        const std::int32_t entries = state->BusChoiceCount;

        RowSet rows;
        rows.Columns = SettingColumns();
        if (opts->all) {
            for (std::int32_t k = 1; k <= state->CandidateCount; ++k)
                AddSettingRow(rows, k - 1, ShowSetting(*state, state->CandidateTable[static_cast<std::size_t>(k)], '.'));
        } else {
            for (std::int32_t i = 0; i < entries; ++i) AddSettingRow(rows, i, *PickBus(*state, i, '.'));
        }
        std::ostringstream out;
        WriteRows(out, rows, ParseFormat(opts->format));
        std::cout << out.str();
        // The rows are none, and the header alone must not pass for a list.
        if (entries == 0) std::cerr << "lokracalc-cli: settings: " << NoBusFrequencyReason(family, osc) << '\n';
        exitCode = entries == 0 ? 1 : 0;
    });
}

}  // namespace lokra::cli
