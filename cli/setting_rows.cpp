/*
 * Lays out a picked setting as one output row: the shown texts as cells, and the plain values
 * behind them as members for JSON. Columns and cells are matched by position only, so a change to
 * one list needs the same change in the other. MakeSettingRow puts the index and bus frequency
 * before the shared figures, as SettingColumns does.
 */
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

void AddSettingFigureCells(Row& row, const BusPick& pick) {
    row.Add(pick.SynText);
    row.Add(pick.RefText);
    row.Add(pick.PostText);
    row.Add(pick.VcoText);
    row.Add(pick.RefclkText);
    row.Add(pick.LockTimeText);
    row.Add(pick.FdivText);
    // The flash clock is shown only with a warning; otherwise the cell is empty, which gives null
    // in JSON and no line among the "name: value" ones.
    row.Add(pick.FlashWarning ? pick.FlashClockText : std::string());
}

void AddSettingFigureMembers(Row& row, const BusPick& pick) {
    const PllCandidate& c = pick.Setting;
    row.AddMember("synr", std::to_string(c.Synr));
    row.AddMember("refdv", std::to_string(c.Refdv));
    row.AddMember("postdiv", std::to_string(c.Postdiv));
    row.AddMember("vco_mhz", JsonNumber(pick.VcoMHz));
    row.AddMember("refclk_mhz", JsonNumber(pick.RefclkMHz));
    row.AddMember("lock_time_us", JsonNumber(pick.LockTimeUs));
    // Member values are written as they stand, so this text becomes a JSON null, not a string.
    row.AddMember("fdiv_value", pick.FdivApplies ? std::to_string(pick.Fdiv) : "null");
    row.AddMember("flash_clock_mhz", pick.FlashWarning ? JsonNumber(pick.FlashClockMHz) : "null");
}

std::vector<Column> SettingColumns() {
    // In JSON the index goes out as a bare number, while the bus cell stays a string and bus_mhz
    // carries its number.
    std::vector<Column> columns = {Column{.Name = "index", .RightAlign = true, .JsonRaw = true},
                                   Column{.Name = "bus", .RightAlign = true}};
    for (Column& figure : SettingFigureColumns()) columns.push_back(std::move(figure));
    return columns;
}

void MakeSettingRow(Row& row, std::int32_t index, const BusPick& pick) {
    row.Add(std::to_string(index));
    row.Add(BusFrequencyText(pick.Setting.BusMHz, '.'));
    AddSettingFigureCells(row, pick);
    if (!row.Json) return;
    row.AddMember("bus_mhz", JsonNumber(pick.Setting.BusMHz));
    AddSettingFigureMembers(row, pick);
}

}  // namespace lokra::cli
