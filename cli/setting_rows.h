#pragma once
// The columns of a shown setting, shared by `settings` and `find`.

#include <string>
#include <vector>

#include "cli/common.h"

namespace lokra::cli {

// index,bus,synr,refdv,postdiv,vco,refclk,lock_time,fdiv,fdiv_warning
std::vector<Column> SettingColumns();

// The cells for one setting as the window shows it after the pick, and the
// plain numbers that JSON adds.
void AddSettingRow(RowSet& set, std::int32_t index, const BusPick& pick);

}  // namespace lokra::cli
