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

namespace {

// The cells, copied from a pick that is kept or moved from one that is not.
template <typename Pick>
void AddFigureCells(Row& row, Pick&& pick) {
    row.Add(std::forward<Pick>(pick).SynText);
    row.Add(std::forward<Pick>(pick).RefText);
    row.Add(std::forward<Pick>(pick).PostText);
    row.Add(std::forward<Pick>(pick).VcoText);
    row.Add(std::forward<Pick>(pick).RefclkText);
    row.Add(std::forward<Pick>(pick).LockTimeText);
    row.Add(std::forward<Pick>(pick).FdivText);
    row.Add(pick.FlashWarning ? std::forward<Pick>(pick).FlashClockText : std::string());
}

}  // namespace

void AddSettingFigureCells(Row& row, const BusPick& pick) { AddFigureCells(row, pick); }

void AddSettingFigureMembers(Row& row, const BusPick& pick, JsonNumberTexts* numbers) {
    const PllCandidate& c = pick.Setting;
    const auto number = [numbers](double value) { return numbers ? numbers->Of(value) : JsonNumber(value); };
    row.AddMember("synr", std::to_string(c.Synr));
    row.AddMember("refdv", std::to_string(c.Refdv));
    row.AddMember("postdiv", std::to_string(c.Postdiv));
    row.AddMember("vco_mhz", number(pick.VcoMHz));
    row.AddMember("refclk_mhz", number(pick.RefclkMHz));
    row.AddMember("lock_time_us", number(pick.LockTimeUs));
    row.AddMember("fdiv_value", pick.FdivApplies ? std::to_string(pick.Fdiv) : "null");
    row.AddMember("flash_clock_mhz", pick.FlashWarning ? number(pick.FlashClockMHz) : "null");
}

std::vector<Column> SettingColumns() {
    // In JSON the index goes out as a bare number, while the bus cell stays a string and bus_mhz
    // carries its number.
    std::vector<Column> columns = {Column{.Name = "index", .RightAlign = true, .JsonRaw = true},
                                   Column{.Name = "bus", .RightAlign = true}};
    for (Column& figure : SettingFigureColumns()) columns.push_back(std::move(figure));
    return columns;
}

void MakeSettingRow(Row& row, std::int32_t index, BusPick&& pick, JsonNumberTexts& numbers) {
    row.Add(std::to_string(index));
    row.Add(BusFrequencyText(pick.Setting.BusMHz, '.'));
    // The texts go into the cells; the members below read only numbers.
    AddFigureCells(row, std::move(pick));
    if (!row.Json) return;
    row.AddMember("bus_mhz", numbers.Of(pick.Setting.BusMHz));
    AddSettingFigureMembers(row, pick, &numbers);
}

}  // namespace lokra::cli
