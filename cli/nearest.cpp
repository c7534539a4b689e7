#include "cli/nearest.h"

#include "cli/setting_rows.h"

namespace lokra::cli {

std::vector<Column> FindColumns(const PreferenceName& prefer) {
    return {Column{.Name = "requested", .RightAlign = true},
            Column{.Name = "achieved", .RightAlign = true},
            Column{.Name = "achieved_mhz", .RightAlign = true, .JsonRaw = true},
            Column{.Name = "error_ppm", .RightAlign = true, .JsonRaw = true},
            Column{.Name = "prefer", .Aside = prefer.Rule},
            Column{.Name = "tie", .RightAlign = true, .Aside = "as near as the achieved one; the lower was taken"},
            Column{.Name = "settings_at_bus", .RightAlign = true, .JsonRaw = true}};
}

RowSet FindRow(const FindResult& found, const BusPick& pick, const PreferenceName& prefer) {
    RowSet set;
    set.Columns = FindColumns(prefer);
    for (Column& figure : SettingFigureColumns()) set.Columns.push_back(std::move(figure));
    std::vector<std::string> cells = {ShortestFloatText(found.RequestedMHz),
                                      BusFrequencyText(found.Setting.BusMHz, '.'),
                                      ExactFloatText(found.Setting.BusMHz),
                                      PpmText(found.ErrorPpm),
                                      prefer.Name,
                                      found.Tie ? BusFrequencyText(found.TiedMHz, '.') : std::string(),
                                      std::to_string(found.SettingsAtBus)};
    for (std::string& cell : SettingFigureCells(pick)) cells.push_back(std::move(cell));
    set.Rows.push_back(std::move(cells));
    JsonMembers json = {{"requested_mhz", JsonNumber(found.RequestedMHz)}};
    for (auto& member : SettingFigureJson(pick)) json.push_back(std::move(member));
    set.JsonExtras.push_back(std::move(json));
    return set;
}

}  // namespace lokra::cli
