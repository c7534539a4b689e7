#include "cli/setting_rows.h"

namespace lokra::cli {

std::vector<Column> SettingColumns() {
    // In JSON the register texts make room for the plain register values.
    auto left = [](const char* name, const char* jsonName = "") { return Column{name, false, false, jsonName}; };
    auto right = [](const char* name) { return Column{name, true, false, ""}; };
    return {Column{"index", true, true, ""}, right("bus"), left("synr", "synr_hex"), left("refdv", "refdv_hex"),
            left("postdiv", "postdiv_hex"), right("vco"), right("refclk"), right("lock_time"), left("fdiv"),
            right("fdiv_warning")};
}

void AddSettingRow(RowSet& set, std::int32_t index, const BusPick& pick) {
    const PllCandidate& c = pick.Setting;
    set.Rows.push_back({std::to_string(index), ListEntryText(c.BusMHz, 5, '.'), pick.SynText, pick.RefText,
                        pick.PostText, pick.VcoText, pick.RefclkText, pick.LockTimeText, pick.FdivText,
                        pick.FlashWarning ? pick.FlashClockText : std::string()});
    set.JsonExtras.push_back({{"bus_mhz", JsonNumber(c.BusMHz)},
                              {"synr", std::to_string(c.Synr)},
                              {"refdv", std::to_string(c.Refdv)},
                              {"postdiv", std::to_string(c.Postdiv)},
                              {"vco_mhz", JsonNumber(pick.VcoMHz)},
                              {"refclk_mhz", JsonNumber(pick.RefclkMHz)},
                              {"lock_time_us", JsonNumber(pick.LockTimeUs)},
                              {"fdiv_value", pick.FdivApplies ? std::to_string(pick.Fdiv) : "null"},
                              {"flash_clock_mhz", pick.FlashWarning ? JsonNumber(pick.FlashClockMHz) : "null"}});
}

}  // namespace lokra::cli
