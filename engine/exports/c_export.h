#pragma once
// A shown setting as lines to paste into firmware: one #define per value a
// firmware needs and a comment with the figures behind them. Always '.' as
// the decimal separator, whatever the caller's locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/exports/build_export.h"
#include "engine/engine.h"

namespace lokra {

// `pick` comes from ShowSetting or PickBus with `oscMHz` as the oscillator;
// only its numbers are used, never its texts (they carry the caller's
// separator). `requestedBusMHz` (above 0) is what the user asked for; 0 when
// nothing was asked (an entry picked from the bus list), which the comment
// then says instead of a request and an error.
// Below 1 MHz bus there is no flash divider: <prefix>FDIV stays undefined, so
// firmware that needs it does not build. `options.Prefix` must have passed
// MacroPrefixProblem.
std::string CHeaderFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                            const ExportOptions& options = {});

// What Ctrl+C copies from the window and from the web page: the fragment of
// bus list entry `index` (the figures the fields show), signed
// "Lokra Calc <edition> <version>, Ctrl+C" with the lokracalc-cli command
// that gives the same values; "" while no entry is picked.
std::string CopiedSettingAsC(EngineState& state, std::int32_t index, std::string_view edition);

}  // namespace lokra
