#include "cli/nearest.h"

#include <cmath>

#include "cli/setting_rows.h"

namespace lokra::cli {

double ParseTolerance(const std::string& text) {
    Extended value(-1);
    try {
        value = ParseNumber(text, '.');
    } catch (const ConversionError& e) {
        throw NotANumber("--tolerance-ppm", text, e);
    }
    if (!std::isfinite(static_cast<double>(value)) || value < Extended())
        throw UsageError("--tolerance-ppm: '" + text + "' is not a tolerance (a finite number of ppm, 0 or more)");
    return static_cast<double>(value);
}

RowSet FindRow(const FindResult& found, const BusPick& pick, const PreferenceName& prefer) {
    RowSet setting;
    setting.Columns = SettingColumns();
    AddSettingRow(setting, 0, pick);

    auto raw = [](const char* name) { return Column{name, true, true, ""}; };
    RowSet set;
    set.Columns = {Column{"requested", true, false, ""}, Column{"achieved", true, false, ""}, raw("achieved_mhz"),
                   raw("error_ppm"), Column{"prefer", false, false, ""}, Column{"tie", true, false, ""},
                   raw("settings_at_bus")};
    std::vector<std::string> cells = {ShortestFloatText(found.RequestedMHz),
                                      ListEntryText(found.Setting.BusMHz, 5, '.'),
                                      ExactFloatText(found.Setting.BusMHz),
                                      PpmText(found.ErrorPpm),
                                      prefer.Name,
                                      found.Tie ? ListEntryText(found.TiedMHz, 5, '.') : std::string(),
                                      std::to_string(found.SettingsAtBus)};
    for (std::size_t c = 0; c < setting.Columns.size(); ++c) {
        if (setting.Columns[c].Name == "index" || setting.Columns[c].Name == "bus") continue;
        set.Columns.push_back(setting.Columns[c]);
        cells.push_back(setting.Rows[0][c]);
    }
    set.Rows.push_back(std::move(cells));
    set.JsonExtras.push_back({{"requested_mhz", JsonNumber(found.RequestedMHz)}});
    for (const auto& extra : setting.JsonExtras[0])
        if (extra.first != "bus_mhz") set.JsonExtras[0].push_back(extra);
    return set;
}

}  // namespace lokra::cli
