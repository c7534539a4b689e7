#include "app/main_form.h"

#include <string>
#include <utility>

#include "app/texts.h"
#include "engine/exports/c_export.h"
#include "engine/exports/build_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/exports/report.h"
#include "engine/find.h"
#include "engine/texts/messages.h"

namespace lokra::app::main_form {

namespace {

constexpr Control kFields[] = {Control::SynEdit,  Control::RefEdit,      Control::PostEdit, Control::FvcoEdit,
                               Control::FrefEdit, Control::LockTimeEdit, Control::FdivEdit};

// The count and the picked index are cleared together: a PickedBus left behind would let the copy,
// the report and the clock tree go on using a setting that is no longer listed.
void EmptyBusList(AppState& state, MainFormSteps& steps) {
    state.BusEntriesShown = 0;
    state.PickedBus.reset();
    steps.push_back(FillBusList{0});
}

// The seven output fields, in their order.
void ClearFields(MainFormSteps& steps) {
    for (const Control field : kFields) steps.push_back(SetText{field, {}});
}

// Both lists and the seven fields emptied, FdivEdit white. Every caller
// fills the oscillator list again right after.
void ClearOutputs(AppState& state, MainFormSteps& steps) {
    EmptyBusList(state, steps);
    steps.push_back(FillOscillatorList{});
    ClearFields(steps);
    steps.push_back(PaintFdiv{false});
}

void FillOscillators(const AppState& state, MainFormSteps& steps) {
    // The lokra:: qualifier reaches the function; unqualified, the name would find the step type
    // of lokra::app that wraps the result here.
    steps.push_back(FillOscillatorList{lokra::FillOscillatorList(state.Engine.Selection, state.Catalogue.IntegerOscOnly,
                                                                 state.Catalogue.UserOscillators, state.DecimalSeparator)});
}

// A handler's steps that changed what the window shows, and the open clock
// tree window's picture of it last.
MainFormSteps WithClockTree(AppState& state, MainFormSteps steps) {
    // The picture is made from the state as it is at this moment, so a handler comes here only
    // after its last change to PickedBus.
    if (state.ClockTreeOpen) steps.push_back(ClockTreeOfShownSetting(state));
    return steps;
}

MainFormSteps SwitchFamily(AppState& state, McuFamily family) {
    MainFormSteps steps{ShowFamily{family}};
    // The profile has to be loaded before FillOscillators below, which builds the entries from
    // this selection.
    LoadFamilyProfile(state.Engine.Selection, family);
    ClearOutputs(state, steps);
    FillOscillators(state, steps);
    return WithClockTree(state, std::move(steps));
}

// The pick's notes in the engine's order (the one the command line prints
// them in), each keeping the oscillator list from another pick while open.
void OscillatorNotes(const OscillatorPick& pick, MainFormSteps& steps) {
    for (const char* note : pick.Notes()) steps.push_back(Note{note, true, false});
}

// After the six figures. The flash warning is read while the field still
// shows the earlier divider, white; red and the new divider follow once it is
// closed. Below 1 MHz the field shows "N/A" at once (its colour stays), and
// the NVM note keeps both lists from a pick.
void DividerSteps(const BusPick& shown, MainFormSteps& steps) {
    if (!shown.FdivApplies) {
        steps.push_back(SetText{Control::FdivEdit, shown.FdivText});
        steps.push_back(Note{kNvmNote, true, true});
        return;
    }
    // A previous pick may have left the field red, and nothing else in a bus pick would turn it
    // white again.
    steps.push_back(PaintFdiv{false});
    if (shown.FlashWarning) {
        steps.push_back(Note{shown.FlashWarningText, false, false});
        steps.push_back(PaintFdiv{true});
    }
    steps.push_back(SetText{Control::FdivEdit, shown.FdivText});
}

}  // namespace

MainFormSteps FormCreate(AppState& state, const std::optional<std::filesystem::path>& userFile) {
    MainFormSteps steps{ShowFamily{state.Engine.Selection.Family}, CheckIntegerOscOnly{state.Catalogue.IntegerOscOnly},
                        SetToolTip{Control::CBoxBus, kBusListToolTip}};
    // Loaded before FillOscillators reads the list, or the user's frequencies would be missing
    // from the first filling.
    if (userFile) LoadUserOscillators(state.Catalogue.UserOscillators, *userFile);
    ClearOutputs(state, steps);
    FillOscillators(state, steps);
    return steps;
}

MainFormSteps CBoxCrystalsChange(AppState& state, std::string_view entryText) {
    // Outputs first: whatever the entry turns out to be, nothing of the last
    // oscillator stays on screen.
    MainFormSteps steps;
    EmptyBusList(state, steps);
    steps.push_back(PaintFdiv{false});
    ClearFields(steps);

    OscillatorPick pick;
    try {
        pick = ReadOscillatorEntry(state.Engine.Selection.Family, entryText, state.DecimalSeparator);
    } catch (const ConversionError& e) {
        // EmptyBusList has already run, so the count stays 0, and an open clock tree window gets
        // the text for no setting instead of the last picture.
        steps.push_back(Error{e.what()});
        return WithClockTree(state, std::move(steps));
    }
    OscillatorNotes(pick, steps);
    // The engine runs now, while the steps are still being collected. The notes are only queued
    // ahead of the list, so the user closes them before the new entries appear.
    state.BusEntriesShown = RunOscillatorPick(state.Engine, pick);
    steps.push_back(FillBusList{state.BusEntriesShown});
    return WithClockTree(state, std::move(steps));
}

MainFormSteps CBoxBusChange(AppState& state, std::int32_t index) {
    // With 3 entries shown, 0 to 2 pass; -1 and 3 give no steps and leave the earlier pick as it
    // was. An emptied list has the count 0 and so refuses every index.
    if (index < 0 || index >= state.BusEntriesShown) return {};
    const std::optional<BusPick> shown = PickBus(state.Engine, index, state.DecimalSeparator);
    if (!shown) return {};
    // Set only once PickBus has given a setting, and before WithClockTree, which draws the entry
    // named here.
    state.PickedBus = index;
    MainFormSteps steps{SetText{Control::SynEdit, shown->SynText},     SetText{Control::RefEdit, shown->RefText},
                        SetText{Control::PostEdit, shown->PostText},   SetText{Control::FvcoEdit, shown->VcoText},
                        SetText{Control::FrefEdit, shown->RefclkText}, SetText{Control::LockTimeEdit, shown->LockTimeText}};
    DividerSteps(*shown, steps);
    return WithClockTree(state, std::move(steps));
}

MainFormSteps RadioButtonCorvaneClick(AppState& state) { return SwitchFamily(state, kCorvane); }

MainFormSteps RadioButtonHaldenClick(AppState& state) { return SwitchFamily(state, kHalden); }

MainFormSteps IntegerCheckBoxClick(AppState& state, bool checked) {
    MainFormSteps steps;
    ClearOutputs(state, steps);
    // Must be stored before FillOscillators, which reads it to choose between the two lists.
    state.Catalogue.IntegerOscOnly = checked;
    FillOscillators(state, steps);
    return WithClockTree(state, std::move(steps));
}

MainFormSteps NewOscButtonClick(AppState&) { return {OpenNewOscForm{}}; }

MainFormSteps BitBtn1Click(AppState&) { return {Note{kAboutText, false, false}}; }

MainFormSteps CopySettingAsC(AppState& state, std::string_view edition) {
    const std::string text = state.PickedBus ? CopiedSettingAsC(state.Engine, *state.PickedBus, edition) : std::string();
    if (text.empty()) return {ShowCopyNote{kNothingCopiedNote}};
    return {CopyToClipboard{text}, ShowCopyNote{kCopiedNotePrefix + BusEntryText(state, *state.PickedBus) + " MHz"}};
}

MainFormSteps FindBusEntry(AppState& state) {
    if (state.BusEntriesShown == 0) return {};
    return {OpenFindBox{}};
}

MainFormSteps ClockTree(AppState& state) {
    // From here on WithClockTree adds a picture to the steps of the handlers that use it, until
    // CloseClockTree clears the flag.
    state.ClockTreeOpen = true;
    return {ClockTreeOfShownSetting(state), OpenClockTreeWindow{}};
}

MainFormSteps CloseClockTree(AppState& state) {
    if (!state.ClockTreeOpen) return {};
    state.ClockTreeOpen = false;
    return {CloseClockTreeWindow{}};
}

MainFormSteps ConfigurationReport(AppState& state, std::string_view edition) {
    if (!state.PickedBus || *state.PickedBus >= state.Engine.BusChoiceCount) return {ShowCopyNote{kNothingReportedNote}};
    const EngineState& engine = state.Engine;
    ReportSubject subject;
    subject.Setting = engine.BusChoiceTable[static_cast<std::size_t>(*state.PickedBus)];
    subject.Choice = kReportChoice;
    subject.Program = "Lokra Calc " + std::string(edition) + " " + ProgramVersion();
    const McuFamily family = engine.Selection.Family;
    const float osc = engine.SelectedOscMHz, bus = subject.Setting.BusMHz;
    subject.CommandLine = ShellCommandLine(EquivalentReportCommand(family, osc, bus));
    std::string name = std::string("lokracalc-report-") + family->Id + "-" + ShortestText(osc) + "-" + ShortestText(bus) +
                       ".html";
    return {SaveReport{std::move(name), ConfigurationReportHtml(state.Engine, subject, state.DecimalSeparator)}};
}

ShowClockTree ClockTreeOfShownSetting(AppState& state) {
    // Only the index is kept in the state, so the setting is worked out again by PickBus for each
    // picture.
    const std::optional<BusPick> shown = state.PickedBus ? PickBus(state.Engine, *state.PickedBus, state.DecimalSeparator)
                                                         : std::nullopt;
    // The members are Svg, then Text: the one that does not apply is left empty.
    if (!shown) return {{}, kNoClockTreeText};
    return {ClockTreeSvg(state.Engine, ShownRegisters(*shown), state.DecimalSeparator), {}};
}

}  // namespace lokra::app::main_form

namespace lokra::app::find_bus_box {

// Both catches return before CloseFindBox is queued, which is what keeps the box open on a bad
// text.
MainFormSteps BitBtn1Click(AppState& state, std::string_view text) {
    float busMHz = 0.0f;
    try {
        busMHz = ParseFrequencyText(text, state.DecimalSeparator);
    } catch (const ConversionError& e) {
        return {Error{e.what()}};
    } catch (const FrequencyError& e) {
        return {Error{e.what()}};
    }
    // Closed first, so that the notes of the pick come after it.
    MainFormSteps steps{CloseFindBox{}};
    // The count is tested first because the engine's tables can outlast the list: after a family
    // switch, say, the search could still find an entry that is not shown.
    const std::optional<std::int32_t> index = state.BusEntriesShown ? NearestBusEntry(state.Engine, busMHz) : std::nullopt;
    if (!index) return steps;
    steps.push_back(SelectBusEntry{*index});
    // SelectBusEntry runs no change handler in the front end, so the pick is made here and its
    // steps are appended behind the selection.
    MainFormSteps pick = main_form::CBoxBusChange(state, *index);
    steps.insert(steps.end(), std::make_move_iterator(pick.begin()), std::make_move_iterator(pick.end()));
    return steps;
}

}  // namespace lokra::app::find_bus_box
