#pragma once
// --export c|cmake|make|svg, --prefix and --strict: the options of a command that
// writes a file for a firmware build, and the file itself.

#include <iosfwd>
#include <span>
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

// The flash clock window --strict holds the families to: "0.8 - 1.05 MHz"
// where every family whose flash clock divides its input has the same one,
// or each family's, named.
std::string StrictWindowText(std::span<const McuFamily> families);

// The footer of a command with --strict, for the families the program offers.
std::string StrictFooter();

// `format` is the command's --format, which --export excludes.
void AddExportOptions(CLI::App* cmd, ExportChoice& choice, CLI::Option* format);

// Throws UsageError for a prefix that cannot start C macro names.
void CheckExportOptions(const ExportChoice& choice);

inline bool Exporting(const ExportChoice& choice) { return !choice.Format.empty(); }
inline bool StrictFails(const ExportChoice& choice, const BusPick& pick) {
    return choice.Strict && !FlashClockInRange(pick);
}

// Why --strict refuses: "--strict: FDIV 0x0F gives a flash clock of ...".
std::string StrictFailureReason(McuFamily family, const BusPick& pick);
// That on standard error.
void ReportStrictFailure(std::ostream& err, const char* command, McuFamily family, const BusPick& pick);

// The file, its comment naming this program and the command line that ran;
// or the clock tree of `pick` (svg). `state` holds the pick of the oscillator.
std::string ExportText(const ExportChoice& choice, EngineState& state, float requestedBusMHz, const BusPick& pick,
                       std::vector<std::pair<std::string, std::string>> extraComment);

}  // namespace lokra::cli
