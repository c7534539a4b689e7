#pragma once
// What `find` and `crystals` share besides the --prefer choices
// (preferences.h): the row that shows one found bus frequency with its
// setting.

#include <vector>

#include "cli/preferences.h"
#include "cli/rows.h"
#include "engine/find.h"

namespace lokra::cli {

// requested,achieved,achieved_mhz,error_ppm,prefer,tie,settings_at_bus
std::vector<Column> FindColumns(const PreferenceName& prefer);
// Those, then the figures of the setting (setting_rows.h).
std::vector<Column> FindRowColumns(const PreferenceName& prefer);

// The find fields, then the figures of the setting with the same texts and
// JSON names as a `settings` row; JSON adds requested_mhz before their
// numbers.
void MakeFindRow(Row& row, const FindResult& found, const BusPick& pick, const PreferenceName& prefer);

}  // namespace lokra::cli
