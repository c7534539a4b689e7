#include "cli/setting_rows.h"

namespace lokra::cli {

std::vector<Column> SettingFigureColumns() {
    // In JSON the register texts make room for the plain register values.
    return {Column{.Name = "synr", .JsonName = "synr_hex"},
            Column{.Name = "refdv", .JsonName = "refdv_hex"},
            Column{.Name = "postdiv", .JsonName = "postdiv_hex"},
            Column{.Name = "vco", .RightAlign = true},
            Column{.Name = "refclk", .RightAlign = true},
            Column{.Name = "lock_time", .RightAlign = true},
            Column{.Name = "fdiv"},
            Column{.Name = "fdiv_warning", .RightAlign = true}};
}

std::vector<std::string> SettingFigureCells(const BusPick& pick) {
    return {pick.SynText,    pick.RefText,      pick.PostText, pick.VcoText,
            pick.RefclkText, pick.LockTimeText, pick.FdivText, pick.FlashWarning ? pick.FlashClockText : std::string()};
}

JsonMembers SettingFigureJson(const BusPick& pick) {
    const PllCandidate& c = pick.Setting;
    return {{"synr", std::to_string(c.Synr)},
            {"refdv", std::to_string(c.Refdv)},
            {"postdiv", std::to_string(c.Postdiv)},
            {"vco_mhz", JsonNumber(pick.VcoMHz)},
            {"refclk_mhz", JsonNumber(pick.RefclkMHz)},
            {"lock_time_us", JsonNumber(pick.LockTimeUs)},
            {"fdiv_value", pick.FdivApplies ? std::to_string(pick.Fdiv) : "null"},
            {"flash_clock_mhz", pick.FlashWarning ? JsonNumber(pick.FlashClockMHz) : "null"}};
}

std::vector<Column> SettingColumns() {
    std::vector<Column> columns = {Column{.Name = "index", .RightAlign = true, .JsonRaw = true},
                                   Column{.Name = "bus", .RightAlign = true}};
    for (Column& figure : SettingFigureColumns()) columns.push_back(std::move(figure));
    return columns;
}

void AddSettingRow(RowSet& set, std::int32_t index, const BusPick& pick) {
    std::vector<std::string> cells = {std::to_string(index), BusFrequencyText(pick.Setting.BusMHz, '.')};
    for (std::string& cell : SettingFigureCells(pick)) cells.push_back(std::move(cell));
    set.Rows.push_back(std::move(cells));
    JsonMembers json = {{"bus_mhz", JsonNumber(pick.Setting.BusMHz)}};
    for (auto& member : SettingFigureJson(pick)) json.push_back(std::move(member));
    set.JsonExtras.push_back(std::move(json));
}

}  // namespace lokra::cli
