#pragma once
// A shown setting as input to a firmware build: the values as named
// constants, and the same constants for a C header, a CMake script or a
// Makefile. The C header itself is CHeaderFragment (c_export.h); everything
// here is shared by the three so that they can never disagree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace lokra {

// The version of the program that writes a file, for its comment block.
const char* ProgramVersion();

inline constexpr const char* kDefaultMacroPrefix = "LOKRA_";

// A C99 compiler need only tell apart the first 63 characters of a macro
// name; the longest suffix is 20 characters.
inline constexpr std::size_t kMaxMacroPrefix = 43;

// Why `prefix` cannot start the macro names, or nullopt when it can: it must
// be a C identifier start (letters, digits, '_', no leading digit), make no
// name reserved to the implementation (a leading "__" or '_' and an
// upper-case letter; every suffix begins with one, so "_" alone is refused)
// and have at most kMaxMacroPrefix characters.
std::optional<std::string> MacroPrefixProblem(std::string_view prefix);

// Every file written for a build says who wrote it and how to write it again.
struct ExportOptions {
    std::string Prefix = kDefaultMacroPrefix;
    std::string Program;                                            // "lokracalc-cli 1.0.3"; the line is left out when empty
    std::string CommandLine;                                        // already quoted (ShellCommandLine); left out when empty
    std::vector<std::pair<std::string, std::string>> ExtraComment;  // (label, text) after the figures
};

// One line of a comment of any of the three files, whatever `text` holds:
// nothing in it can end the comment, start a nested one or reach the
// preprocessor or make. A byte below 0x20 or 0x7F (a line break, a carriage
// return, a tab) is written \xNN, so is a backslash that would end the line
// (C and make would join the next line to it); "*/", "/*" and "??" (a
// trigraph, "??/" is a backslash) get a blank between their characters.
std::string CommentText(std::string_view text);

// One (label, text) item of a comment block, each line started by `lead`
// (" *" in C, "#" for CMake and make): "<lead> Label:      text", a text with
// line breaks going on under its first line; all of it through CommentText.
std::string CommentItem(std::string_view lead, const std::string& label, const std::string& text);

// One argument as a POSIX shell reads it back unchanged; never contains "*/"
// (CommentText still breaks what else a comment must not hold).
std::string ShellQuote(std::string_view argument);
std::string ShellCommandLine(const std::vector<std::string>& arguments);

// The lokracalc-cli command that gives the same values as the window's copy
// of a shown setting (the window has no command line of its own): the
// oscillator and the achieved bus frequency, each in the shortest text that
// reads back as the same float, so find hits the setting exactly.
std::vector<std::string> EquivalentFindCommand(McuFamily family, float oscMHz, float busMHz);
// The same for the window's configuration report: `lokracalc-cli report`
// with those options writes the report of that setting.
std::vector<std::string> EquivalentReportCommand(McuFamily family, float oscMHz, float busMHz);

// The exact decimal value of a float frequency in Hz ("39600002.288818359375")
// and that value rounded to the nearest whole Hz (a half goes up). A float
// is a whole number times a power of two, so the expansion ends. For finite
// frequencies of 0 up to 1.8e13 MHz (the rounded value fits 64 bits).
std::string ExactHzText(float mhz);
std::uint64_t RoundedHz(float mhz);

// Whether firmware may erase and write the flash with this setting: a divider
// applies (bus of 1 MHz or more) and it brings the flash clock into range.
inline bool FlashClockInRange(const BusPick& pick) { return pick.FdivApplies && !pick.FlashWarning; }

// One named value. The C header writes `Value` with `CSuffix`; CMake and make
// write it bare.
struct FirmwareMacro {
    std::string Suffix;   // "SYNR": the name after the prefix
    std::string Value;    // "0x44", "16000000"
    const char* CSuffix;  // "U" or "UL"
    std::string Comment;  // may be empty
};

// In the order they are written. LOKRA_FDIV is missing below 1 MHz bus.
std::vector<FirmwareMacro> FirmwareMacros(McuFamily family, float oscMHz, const BusPick& pick);

// The (label, text) items of the comment block, every format alike: the
// request, the bus frequency achieved and the error, or with a
// `requestedBusMHz` of 0 (nothing asked for) the bus list's entry picked.
std::vector<std::pair<std::string, std::string>> ExportComment(McuFamily family, float oscMHz, float requestedBusMHz,
                                                               const BusPick& pick, const ExportOptions& options);

// include() it, or read it with cmake -P: set(LOKRA_SYNR 0x44) for every
// value and LOKRA_COMPILE_DEFINITIONS for target_compile_definitions.
std::string CMakeFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                          const ExportOptions& options = {});

// include it in a Makefile: LOKRA_SYNR := 0x44 for every value.
std::string MakeFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                         const ExportOptions& options = {});

}  // namespace lokra
