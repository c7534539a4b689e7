#pragma once
// The main window's handlers, and those of its keys Ctrl+F and Ctrl+C and of
// Ctrl+F's box. Each changes the state and returns what the window is to
// show, in the order the user sees it (app/steps.h); the desktop window and
// the page both carry them out, so both behave as one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/app_state.h"
#include "app/steps.h"

namespace lokra::app::main_form {

// The window as it is made: the start state's family and whole-MHz switch,
// the bus list's tooltip, the user oscillator file loaded from `userFile`
// (none: no user frequencies, as with a file that cannot be read), every
// output emptied and the oscillator list filled, nothing picked.
MainFormSteps FormCreate(AppState& state, const std::optional<std::filesystem::path>& userFile);

// The user picked the oscillator entry reading `entryText`. The outputs are
// emptied first; a text that is no number gives the conversion error and
// ends the pick there; otherwise the pick's notes (the oscillator list
// disabled behind each), then the bus list of the settings found.
MainFormSteps CBoxCrystalsChange(AppState& state, std::string_view entryText);

// The user picked bus entry `index`: the six figures, then the divider's
// colour, warning and text, or below 1 MHz "N/A" and the NVM note with both
// lists disabled. An index the list does not hold changes nothing.
MainFormSteps CBoxBusChange(AppState& state, std::int32_t index);

// A family button became checked (a click on the checked one is no change
// and calls nothing): its picture, the family's profile, every output
// emptied and the oscillator list refilled.
MainFormSteps RadioButtonCorvaneClick(AppState& state);
MainFormSteps RadioButtonHaldenClick(AppState& state);

// The user set the whole-MHz check box to `checked`: as a family switch,
// with the list of the new mode.
MainFormSteps IntegerCheckBoxClick(AppState& state, bool checked);

// "Add New Osc": the dialog, every time.
MainFormSteps NewOscButtonClick(AppState& state);

// About: the nine lines of kAboutText.
MainFormSteps BitBtn1Click(AppState& state);

// Ctrl+C: the picked entry's setting as C lines on the clipboard, signed by
// `edition` (CopiedSettingAsC), and a note that says so; with no entry
// picked, nothing copied and a note that says that.
MainFormSteps CopySettingAsC(AppState& state, std::string_view edition);

// Ctrl+F: the box that asks for a bus frequency; nothing while the bus list
// is empty.
MainFormSteps FindBusEntry(AppState& state);

// Ctrl+T: the clock tree window with the picture of the shown setting (or
// the text that says none is shown), opened or brought to the front. While it
// is open every handler that changes what the window shows ends with the
// picture anew.
MainFormSteps ClockTree(AppState& state);

// Escape, or the clock tree window closed by its frame: it closes, and no
// picture follows the picks any more. Nothing while it is not open.
MainFormSteps CloseClockTree(AppState& state);

// Ctrl+P: the configuration report of the shown setting (ConfigurationReportHtml,
// in the state's separator), written by `edition` with the lokracalc-cli
// command that writes it again, to be saved; with no entry picked, nothing
// but a note (as Ctrl+C's) that says so.
MainFormSteps ConfigurationReport(AppState& state, std::string_view edition);

// What the clock tree window shows for the state as it stands: the picture
// of the picked bus entry's setting in the state's decimal separator, or
// kNoClockTreeText.
ShowClockTree ClockTreeOfShownSetting(AppState& state);

}  // namespace lokra::app::main_form

namespace lokra::app::find_bus_box {

// Ctrl+F's OK with the edit's text: a text that is no number, or no
// frequency (0 or below: the command line's rule), gets its error and the box
// stays open; otherwise the box closes and the bus entry nearest to it (of
// two equally near, the lower) is picked as the user's own pick of it would
// be, its notes and all.
MainFormSteps BitBtn1Click(AppState& state, std::string_view text);

}  // namespace lokra::app::find_bus_box
