/*
 * Holds one constant text, laid out by its own spaces and newlines.
 */
#pragma once
// The About box's nine lines.

namespace lokra::ui {

// The literals join into one string; the last has no newline, so no tenth line follows.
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

}  // namespace lokra::ui
