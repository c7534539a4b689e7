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

std::vector<Column> FindRowColumns(const PreferenceName& prefer) {
    std::vector<Column> columns = FindColumns(prefer);
    for (Column& figure : SettingFigureColumns()) columns.push_back(std::move(figure));
    return columns;
}

void MakeFindRow(Row& row, const FindResult& found, const BusPick& pick, const PreferenceName& prefer) {
    row.Add(ShortestText(found.RequestedMHz));
    row.Add(BusFrequencyText(found.Setting.BusMHz, '.'));
    row.Add(ExactFloatText(found.Setting.BusMHz));
    row.Add(PpmText(found.ErrorPpm));
    row.Add(prefer.Name);
    row.Add(found.Tie ? BusFrequencyText(found.TiedMHz, '.') : std::string());
    row.Add(std::to_string(found.SettingsAtBus));
    AddSettingFigureCells(row, pick);
    if (!row.Json) return;
    row.AddMember("requested_mhz", JsonNumber(found.RequestedMHz));
    AddSettingFigureMembers(row, pick);
}

}  // namespace lokra::cli
