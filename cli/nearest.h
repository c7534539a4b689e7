#pragma once
// What `find` and `crystals` share besides the --prefer choices
// (preferences.h): the tolerance, and the row that shows one found bus frequency with its setting.

#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/preferences.h"
#include "engine/find.h"

namespace lokra::cli {

// Like a frequency, but 0 is a tolerance too (an exact hit).
double ParseTolerance(const std::string& text);

// The find fields first, then those of a `settings` row from synr on, with
// the same texts and JSON names; `bus` becomes `achieved`.
RowSet FindRow(const FindResult& found, const BusPick& pick, const PreferenceName& prefer);

}  // namespace lokra::cli
