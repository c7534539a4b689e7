#pragma once
// A configuration report for a design review: one self-contained HTML page
// (no other file, no script) with the clock-tree picture, the register
// bytes with their range bits explained, every figure with its exact value,
// decode's checks, the other settings that reach the same bus frequency and
// the bus frequencies either side, the C fragment, the command line that
// writes the report again and the program's version. Its print style fits
// it on one A4 page.
//
// The command line makes it (lokracalc-cli report); the window and the page
// can make the same one for their shown setting.

#include <string>

#include "engine/engine.h"

namespace lokra {

struct ReportSubject {
    PllCandidate Setting{};        // the shown setting, plain register values (a CandidateTable record)
    float RequestedBusMHz = 0.0f;  // above 0: what was asked for; 0: the setting was picked from the bus list
    std::string Choice;            // how the setting was chosen among those at its bus; may be empty
    std::string Constraints;       // the constraints of the search (ConstraintsText); may be empty
    std::string Program;           // "lokracalc-cli 1.0.3"
    std::string CommandLine;       // already quoted (ShellCommandLine): what writes this report again
    std::string Reach;             // why the request is out of range, when it was answered anyway; may be empty
};

// `state` holds the pick of the oscillator the setting belongs to
// (RunOscillatorPick; under constraints, when subject.Constraints is not
// empty). The settings at the bus and their --prefer picks come from that
// pick; what the window shows, and decode's checks, from the pick without
// constraints (made apart). Its Selected* values end as after showing the
// setting. Figures with `decimalSeparator`; the C fragment
// always with '.'.
std::string ConfigurationReportHtml(EngineState& state, const ReportSubject& subject, char decimalSeparator = '.');

}  // namespace lokra
