#pragma once
// The add-oscillator dialog's handlers: its edit's focus loss, OK and Cancel.
// OK checks the frequency against the built-in table and the user's loaded
// frequencies and appends it to the user oscillator file; the running lists
// stay as they are until the next start. Each handler returns what the
// dialog is to show, in order (app/steps.h).

#include <functional>
#include <string_view>

#include "app/app_state.h"
#include "app/steps.h"
#include "catalogue/catalogue.h"

namespace lokra::app::new_osc_form {

// How OK stores a frequency: the catalogue's checks and append, on some file.
using AddOscillator = std::function<AddResult(float mhz, const UserOscillatorList& loaded)>;
// The desktop's: AddUserOscillator on myosc.cfg in the working directory.
AddResult AddToUserFile(float mhz, const UserOscillatorList& loaded);

// The dialog as it is made: its edit shows "0".
NewOscFormSteps FormCreate(AppState& state);

// Every showing is a new attempt, whatever the last one ended with.
void FormShow(AppState& state);

// The edit lost the focus to another control of the dialog, holding `text`.
// An empty text shows "0" again; the text's number becomes PendingOscMHz; a
// text that is no number gets the conversion error and PendingOscMHz stays.
// `byPress`: the focus went to a button the user is pressing. When such a
// text was reported, the steps end with ClickPressedButton: the press's own
// click would come after the box, or never (the box took the release), so
// the front end clicks the button at once instead, and that click's OK does
// not report the text again. One click, one box; and Cancel still cancels.
NewOscFormSteps NewOscEditExit(AppState& state, std::string_view text, bool byPress);

// The press that an exit by press was told of clicks nothing after all (it
// was not the first mouse button): no click follows, so the next OK reports
// the text again.
void PressClickedNothing(AppState& state);

// OK, with the edit's text. Enter in the edit reaches OK without a focus
// loss, so the text is read afresh, as leaving the edit reads it; a text
// that is no number is reported (unless the exit for this click just did)
// and the dialog stays open with it, for the user to correct. Otherwise the
// number is checked and stored by `add`, its message shown, and the dialog
// closes: after an append also disabled, until the main window opens it.
NewOscFormSteps BitBtn1Click(AppState& state, std::string_view text, const AddOscillator& add = AddToUserFile);

// Cancel (Escape too): nothing checked or written; the dialog closes, disabled.
NewOscFormSteps BitBtn2Click(AppState& state);

}  // namespace lokra::app::new_osc_form
