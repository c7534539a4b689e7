#pragma once
// The pick: what choosing the oscillator in the window runs, for a command,
// and the user's frequencies the window's lists offer.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "engine/constraints.h"
#include "engine/engine.h"

namespace lokra::cli {

// One line per note on standard error, line breaks shown as spaces, each
// after "note: " and `where` (a batch's "line 5: ").
void PrintNotes(std::ostream& err, const NoteList& notes, std::string_view where = {});

// A fresh state for the family, the pick's notes on `err`, the enumeration;
// with constraints, of the settings they admit only.
std::unique_ptr<EngineState> PickOscillator(McuFamily family, float oscMHz, std::ostream& err,
                                            const SettingConstraints& constraints = {});

// The user's frequencies, loaded as at the window's start: a missing or
// unreadable file is no user frequencies. Without a word for the default
// file, as in the window; a path typed out (`pathGiven`) that gives nothing
// gets a note on `err`, as it is more likely a typing error.
UserOscillatorList LoadUserFile(const std::string& path, bool pathGiven, std::ostream& err);

}  // namespace lokra::cli
