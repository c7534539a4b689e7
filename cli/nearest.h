#pragma once
// What `find` and `crystals` share: the --prefer choices, the tolerance, and
// the row that shows one found bus frequency with its setting.

#include <string>
#include <vector>

#include "cli/common.h"
#include "engine/find.h"

namespace lokra::cli {

struct PreferenceName {
    const char* Name;
    FindPreference Preference;
    const char* Rule;
};

const PreferenceName& Preference(const std::string& name);
std::vector<std::string> PreferenceNames();

// Like a frequency, but 0 is a tolerance too (an exact hit).
double ParseTolerance(const std::string& text);

// The find fields first, then those of a `settings` row from synr on, with
// the same texts and JSON names; `bus` becomes `achieved`.
RowSet FindRow(const FindResult& found, const BusPick& pick, const PreferenceName& prefer);

}  // namespace lokra::cli
