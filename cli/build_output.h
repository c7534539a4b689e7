#pragma once
// --export c|cmake|make|svg, --prefix and --strict: the options of a command that
// writes a file for a firmware build, and the file itself.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/exports/build_export.h"

namespace lokra::cli {

struct ExportChoice {
    std::string Format;  // empty: no export
    std::string Prefix = kDefaultMacroPrefix;
    bool Strict = false;
};

inline constexpr const char* kStrictFooter =
    "With --strict, exit 1 too when no flash divider brings the flash clock into 0.8 - 1.05 MHz (a flash "
    "warning, or a bus clock below 1 MHz); --export then prints nothing.";

// `format` is the command's --format, which --export excludes.
void AddExportOptions(CLI::App* cmd, ExportChoice& choice, CLI::Option* format);

// Throws UsageError for a prefix that cannot start C macro names.
void CheckExportOptions(const ExportChoice& choice);

inline bool Exporting(const ExportChoice& choice) { return !choice.Format.empty(); }
inline bool StrictFails(const ExportChoice& choice, const BusPick& pick) {
    return choice.Strict && !FlashClockInRange(pick);
}

// Why --strict refuses: "--strict: FDIV 0x0F gives a flash clock of ...".
std::string StrictFailureReason(const BusPick& pick);
// That on standard error.
void ReportStrictFailure(std::ostream& err, const char* command, const BusPick& pick);

// The file, its comment naming this program and the command line that ran;
// or the clock tree of `pick` (svg). `state` holds the pick of the oscillator.
std::string ExportText(const ExportChoice& choice, EngineState& state, float requestedBusMHz, const BusPick& pick,
                       std::vector<std::pair<std::string, std::string>> extraComment);

}  // namespace lokra::cli
