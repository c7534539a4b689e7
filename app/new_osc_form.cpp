#include "app/new_osc_form.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/texts/numbers.h"

namespace lokra::app::new_osc_form {

namespace {

// The edit's text as a frequency, the way leaving the edit reads it: an empty
// edit shows "0" again. nullopt, with the conversion error among the steps
// when `report` is set, for a text that is no number.
std::optional<float> ReadEdit(const AppState& state, std::string_view text, bool report, NewOscFormSteps& steps) {
    if (text.empty()) {
        text = "0";
        steps.push_back(SetEditText{std::string(text)});
    }
    try {
        return static_cast<float>(ParseNumber(text, state.DecimalSeparator));
    } catch (const ConversionError& e) {
        if (report) steps.push_back(Error{e.what()});
        return std::nullopt;
    }
}

}  // namespace

AddResult AddToUserFile(float mhz, const UserOscillatorList& loaded) { return AddUserOscillator(mhz, loaded); }

NewOscFormSteps FormCreate(AppState&) { return {SetEditText{"0"}}; }

void FormShow(AppState& state) { state.ExitReportedText = false; }

NewOscFormSteps NewOscEditExit(AppState& state, std::string_view text, bool byPress) {
    NewOscFormSteps steps;
    const std::optional<float> value = ReadEdit(state, text, true, steps);
    if (value) state.PendingOscMHz = *value;
    state.ExitReportedText = !value && byPress;
    if (state.ExitReportedText) steps.push_back(ClickPressedButton{});
    return steps;
}

void PressClickedNothing(AppState& state) { state.ExitReportedText = false; }

NewOscFormSteps BitBtn1Click(AppState& state, std::string_view text, const AddOscillator& add) {
    NewOscFormSteps steps;
    const bool reported = std::exchange(state.ExitReportedText, false);
    const std::optional<float> value = ReadEdit(state, text, !reported, steps);
    if (!value) return steps;
    state.PendingOscMHz = *value;

    const AddResult result = add(state.PendingOscMHz, state.Catalogue.UserOscillators);
    steps.push_back(Note{result.ShownText(), false, false});
    steps.push_back(CloseNewOscForm{true, result.Outcome == AddOutcome::Added});
    return steps;
}

NewOscFormSteps BitBtn2Click(AppState& state) {
    state.ExitReportedText = false;
    return {CloseNewOscForm{false, true}};
}

}  // namespace lokra::app::new_osc_form
