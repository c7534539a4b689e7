#pragma once
// The application's own texts that both front ends show, word for word.

namespace lokra::app {

// The About box's nine lines.
inline constexpr const char* kAboutText =
    "        Corvane Lokra Calculator ver. 1.03\n"
    "\n"
    "Suitable also for Brisa,Tessel and Halden,Ormund MCU family\n"
    "The Lokra Calc developers, 2026\n"
    "\n"
    "This program is distributed 'AS IS' and without any warranty\n"
    "\n"
    "Questions or bug reports at:\n"
    "support@lokracalc.example";

// The bus list's tooltip, which names the keys that act on it.
inline constexpr const char* kBusListToolTip =
    "Bus frequencies the oscillator reaches. Ctrl+F: pick the one nearest to a frequency you type. "
    "Ctrl+C: copy the picked setting as C. Ctrl+T: its clock tree. Ctrl+P: its configuration report. "
    "Ctrl+L: the planner, for any bus frequency you type";

// Ctrl+C's notes; the first is followed by the picked entry's text and " MHz".
inline constexpr const char* kCopiedNotePrefix = "Copied as C: the setting for ";
inline constexpr const char* kNothingCopiedNote = "Nothing copied: pick a bus frequency first";

// The clock tree window's title, and what it shows while no setting is.
inline constexpr const char* kClockTreeTitle = "Clock tree";
inline constexpr const char* kNoClockTreeText = "No setting shown: pick a bus frequency to see its clock tree.";

// Ctrl+P's: the note while no setting is shown, how the report says the
// setting was chosen, and the start of the message of a report not written
// (the file's name and the reason follow).
inline constexpr const char* kNothingReportedNote = "No report: pick a bus frequency first";
inline constexpr const char* kReportChoice = "the entry picked from the bus list";
inline constexpr const char* kReportNotWrittenPrefix = "The report was not written to ";

// The planner's: the note of Ctrl+C and Ctrl+P while no setting is chosen,
// and how its report says the setting was chosen.
inline constexpr const char* kNothingPlannedNote = "Nothing chosen: ask for a bus frequency the oscillator reaches first";
inline constexpr const char* kNoPlannedTreeText =
    "No setting chosen: ask for a bus frequency the oscillator reaches to see its clock tree.";
inline constexpr const char* kNotPlannedPrefix = "No setting: ";
inline constexpr const char* kExactAnswerText = "Exactly the bus frequency asked for.";
inline constexpr const char* kPlannerTitle = "Planner";
inline constexpr const char* kPlannerChoice = "chosen in the planner among the settings that reach this bus frequency";

}  // namespace lokra::app
