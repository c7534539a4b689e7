#pragma once
// The columns of a shown setting: `settings` shows them after its index and
// bus frequency, `find` (and crystals' JSON) after the find fields.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/rows.h"
#include "engine/engine.h"

namespace lokra::cli {

// synr,refdv,postdiv,vco,refclk,lock_time,fdiv,fdiv_warning
std::vector<Column> SettingFigureColumns();
// Their cells for one setting as the window shows it after the pick, and,
// for JSON, the plain numbers it adds for them: synr, refdv, postdiv,
// vco_mhz, refclk_mhz, lock_time_us, fdiv_value, flash_clock_mhz.
// `numbers`, where given, keeps the plain numbers' texts for the next rows.
void AddSettingFigureCells(Row& row, const BusPick& pick);
void AddSettingFigureMembers(Row& row, const BusPick& pick, JsonNumberTexts* numbers = nullptr);

// index,bus, then the figures; JSON adds bus_mhz before their numbers.
std::vector<Column> SettingColumns();
// The pick's texts are moved into the row's cells.
void MakeSettingRow(Row& row, std::int32_t index, BusPick&& pick, JsonNumberTexts& numbers);

}  // namespace lokra::cli
