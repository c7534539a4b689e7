#pragma once
// What `find` and `crystals` share besides the --prefer choices
// (preferences.h): the row that shows one found bus frequency with its
// setting.

#include <string>
#include <vector>

#include "cli/preferences.h"
#include "cli/rows.h"
#include "engine/constraints.h"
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

// Why find found nothing on `state`, the pick of `oscMHz` under
// `constraints`: no setting left under them (and which rules all out), or
// no bus frequency at all. With constraints, `state` is then left holding
// other picks than that one.
std::string NothingFoundReason(EngineState& state, McuFamily family, float oscMHz, const SettingConstraints& constraints);

// "the nearest bus frequency, 24.0000 MHz (exactly 24), misses the requested
// 24.1 MHz by ... ppm, more than the tolerance of 10 ppm".
std::string ToleranceMissedReason(const FindResult& found, float requestedMHz, double tolerancePpm);

}  // namespace lokra::cli
