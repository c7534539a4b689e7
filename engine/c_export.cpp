/*
 * Builds one string from top to bottom: a comment block with the setting's figures, then an
 * include guard around the register macros. Item and More write the comment lines and Define the
 * macros, all appending to the same string, so the order of calls is the order of the output.
 * Figures are formatted from the pick's numbers with kSep, and its ready-made texts are left
 * alone.
 */
#include "engine/c_export.h"

#include <algorithm>

#include "engine/find.h"

namespace lokra {

namespace {

constexpr char kSep = '.';

// A comment line must not end the comment early.
std::string CommentSafe(std::string line) {
    for (std::size_t at = line.find("*/"); at != std::string::npos; at = line.find("*/", at)) line.insert(at + 1, " ");
    return line;
}

void Item(std::string& out, const std::string& label, const std::string& value) {
    std::string padded = CommentSafe(label) + ":";
    // Values start in one column: "Family:" is filled up to 13 characters. A longer label still
    // gets one space, but its value then no longer lines up with the lines from More.
    padded.resize(std::max<std::size_t>(padded.size() + 1, 13), ' ');
    out += " * " + padded + CommentSafe(value) + "\n";
}

// The value is written as it is, without CommentSafe, so pass only text that cannot hold a comment
// end.
void More(std::string& out, const std::string& value) { out += " *              " + value + "\n"; }

void Define(std::string& out, const char* name, std::uint8_t value, const char* comment = nullptr) {
    std::string line = std::string("#define ") + name;
    // resize also cuts: "#define " takes 8 of the 22 characters, so a name may have at most 13 to
    // keep a space before its value.
    line.resize(22, ' ');
    line += HexByte(value);
    if (comment) line += std::string(" /* ") + comment + " */";
    out += line + "\n";
}

}  // namespace

std::string CHeaderFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                            const std::vector<std::pair<std::string, std::string>>& extraComment) {
    const float bus = pick.Setting.BusMHz;
    const bool internalReference = family == McuFamily::Halden && ClassifyOscillator(family, oscMHz).InternalReferenceMode;

    std::string out = "/* Lokra Calc: PLL register values, a fragment for a C header.\n *\n";
    Item(out, "Family", FamilyName(family));
    Item(out, "Oscillator", ShortestFloatText(oscMHz) + " MHz" + (internalReference ? " (internal reference)" : ""));
    Item(out, "Requested", ShortestFloatText(requestedBusMHz) + " MHz bus clock");
    Item(out, "Achieved", ListEntryText(bus, 5, kSep) + " MHz (exactly " + ExactFloatText(bus) + ")");
    Item(out, "Error", PpmText(BusErrorPpm(bus, requestedBusMHz)) + " ppm");
    Item(out, "VCO", FieldText(pick.VcoMHz, kSep) + " MHz");
    Item(out, "REFCLK", FieldText(pick.RefclkMHz, kSep) + " MHz");
    Item(out, "Lock time", FieldText(pick.LockTimeUs, kSep) + " us at most");
    if (!pick.FdivApplies) {
        Item(out, "FDIV", "none: NVM erase/write is not possible with a bus clock");
        More(out, "below 1 MHz, so LOKRA_FDIV is left undefined on purpose.");
    } else if (pick.FlashWarning) {
        Item(out, "FDIV", HexByte(pick.Fdiv) + ", but the flash clock is then " + FieldText(pick.FlashClockMHz, kSep) +
                              " MHz,");
        More(out, "outside the allowed 0.8 - 1.05 MHz.");
    } else {
        Item(out, "FDIV", HexByte(pick.Fdiv));
    }
    // Label and value both pass through CommentSafe in Item, so a caller's text cannot close the
    // block.
    for (const auto& [label, value] : extraComment) Item(out, label, value);
    out += " */\n#ifndef LOKRA_PLL_SETTINGS_H\n#define LOKRA_PLL_SETTINGS_H\n\n";
    Define(out, "LOKRA_SYNR", pick.SynrShown, "VCO range bits included");
    Define(out, "LOKRA_REFDV", pick.RefdvShown, "REFCLK range bits included");
    Define(out, "LOKRA_POSTDIV", pick.Setting.Postdiv);
    // Uses the same condition as the FDIV item above, so comment and macro agree. A flash warning
    // does not hold the macro back; only the comment tells of it.
    if (pick.FdivApplies) Define(out, "LOKRA_FDIV", pick.Fdiv);
    else out += "/* LOKRA_FDIV: not defined, bus clock below 1 MHz. */\n";
    out += "\n#endif /* LOKRA_PLL_SETTINGS_H */\n";
    return out;
}

}  // namespace lokra
