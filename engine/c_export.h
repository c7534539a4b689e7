#pragma once
// A shown setting as lines to paste into firmware: one #define per register
// and a comment with the figures behind them. Always '.' as the decimal
// separator, whatever the caller's locale.

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace lokra {

// `pick` comes from ShowSetting or PickBus with `oscMHz` as the oscillator;
// only its numbers are used, never its texts (they carry the caller's
// separator). `requestedBusMHz` (above 0) is what the user asked for; give the
// setting's own BusMHz when nothing else was asked, which makes the error 0.
// `extraComment` adds (label, text) items at the end of the comment block.
// Below 1 MHz bus there is no flash divider: LOKRA_FDIV stays undefined, so
// firmware that needs it does not build.
std::string CHeaderFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                            const std::vector<std::pair<std::string, std::string>>& extraComment = {});

}  // namespace lokra
