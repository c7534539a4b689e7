#pragma once
// The pick: what choosing the oscillator in the window runs, for a command.

#include <iosfwd>
#include <memory>

#include "engine/engine.h"

namespace lokra::cli {

// One line per note on standard error, line breaks shown as spaces.
void PrintNotes(std::ostream& err, const NoteList& notes);

// A fresh state (8 MiB, on the heap) for the family, the pick's notes on
// `err`, the enumeration.
std::unique_ptr<EngineState> PickOscillator(McuFamily family, float oscMHz, std::ostream& err);

}  // namespace lokra::cli
