#pragma once
// What a handler of app/ asks its front end to do, step by step, in order.
// The desktop window (ui/) carries each step out with its Qt widgets, the
// page (web/binding.cpp, web/app.js) with its elements; neither decides
// anything a step says. A step that shows a modal box is done once the user
// has closed it: the next step waits.
//
// A handler of the main window (or of Ctrl+F's box, which acts on the main
// window) returns MainFormSteps, one of the add-oscillator dialog
// NewOscFormSteps; each front end handles every kind of its list.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/family.h"

namespace lokra::app {

// The controls a step names, by the names the users' documentation gives them.
enum class Control : std::uint8_t {
    CBoxCrystals,
    CBoxBus,
    SynEdit,
    RefEdit,
    PostEdit,
    FvcoEdit,
    FrefEdit,
    LockTimeEdit,
    FdivEdit,
};

// An output field (SynEdit to FdivEdit) shows Text.
struct SetText {
    Control Field = Control::SynEdit;
    std::string Text;
    bool operator==(const SetText&) const = default;
};

// FdivEdit's background: white, or red while the flash clock is out of range.
struct PaintFdiv {
    bool Red = false;
    bool operator==(const PaintFdiv&) const = default;
};

// The oscillator list holds these entries (none: emptied), none picked.
struct FillOscillatorList {
    std::vector<std::string> Entries;
    bool operator==(const FillOscillatorList&) const = default;
};

// The bus list holds Count entries (0: emptied), none picked. Entry i reads
// BusEntryText(state, i) (app_state.h): up to 11607 of them, so the step
// carries no texts and a front end makes them as it likes.
struct FillBusList {
    std::int32_t Count = 0;
    bool operator==(const FillBusList&) const = default;
};

// The family's button is checked and its picture shown, the other's hidden.
// Setting the button runs no handler.
struct ShowFamily {
    McuFamily Family = kStartFamily;
    bool operator==(const ShowFamily&) const = default;
};

// The whole-MHz check box shows Checked; setting it runs no handler.
struct CheckIntegerOscOnly {
    bool Checked = true;
    bool operator==(const CheckIntegerOscOnly&) const = default;
};

// A control's tooltip (the desktop's) or title (the page's).
struct SetToolTip {
    Control Target = Control::CBoxBus;
    std::string Text;
    bool operator==(const SetToolTip&) const = default;
};

// A modal note (no icon, one OK button, the application's title as its
// caption). The lists named are disabled while it is open, so that no pick
// happens behind it, and enabled again once it is closed.
struct Note {
    std::string Text;
    bool DisableOscillatorList = false;
    bool DisableBusList = false;
    bool operator==(const Note&) const = default;
};

// The standard exception display: a modal error box with Text. Nothing of
// the handler that raised it follows.
struct Error {
    std::string Text;
    bool operator==(const Error&) const = default;
};

// The add-oscillator dialog opens, modal; its own handlers take over.
struct OpenNewOscForm {
    bool operator==(const OpenNewOscForm&) const = default;
};

// Ctrl+F's box opens with an empty edit, modal to the main window.
struct OpenFindBox {
    bool operator==(const OpenFindBox&) const = default;
};

// Ctrl+F's box closes (its OK took the frequency).
struct CloseFindBox {
    bool operator==(const CloseFindBox&) const = default;
};

// The bus list shows entry Index as picked and takes the focus, as the
// user's own pick leaves it; its change handler does not run.
struct SelectBusEntry {
    std::int32_t Index = 0;
    bool operator==(const SelectBusEntry&) const = default;
};

// Text goes onto the clipboard.
struct CopyToClipboard {
    std::string Text;
    bool operator==(const CopyToClipboard&) const = default;
};

// How long Ctrl+C's note stays.
inline constexpr int kCopyNoteMs = 2500;

// Ctrl+C's note: Text just below the bus list, for kCopyNoteMs, in a window
// of its own like a tooltip (it moves no control, takes no focus and waits
// for nobody). A second one replaces the first and starts the time again.
struct ShowCopyNote {
    std::string Text;
    bool operator==(const ShowCopyNote&) const = default;
};

// The clock tree window (Ctrl+T) opens beside the main window, or comes to
// the front where it is open already. It is no dialog: it takes no input of
// the main window's and leaves the focus where it was.
struct OpenClockTreeWindow {
    bool operator==(const OpenClockTreeWindow&) const = default;
};

// The clock tree window shows Svg, the picture of the shown setting (an SVG
// document, ClockTreeSvg's), or, while no setting is shown, Text in its
// place. Comes before OpenClockTreeWindow, and after every change of what the
// main window shows while the window is open.
struct ShowClockTree {
    std::string Svg;
    std::string Text;
    bool operator==(const ShowClockTree&) const = default;
};

// The clock tree window closes (Escape, or its frame's close button).
struct CloseClockTreeWindow {
    bool operator==(const CloseClockTreeWindow&) const = default;
};

// Ctrl+P: Html, the configuration report of the shown setting, kept as a
// file the user chooses (FileName suggested): the desktop asks with a save
// dialog and says so where the write fails; the page downloads it.
struct SaveReport {
    std::string FileName;
    std::string Html;
    bool operator==(const SaveReport&) const = default;
};

using MainFormStep =
    std::variant<SetText, PaintFdiv, FillOscillatorList, FillBusList, ShowFamily, CheckIntegerOscOnly, SetToolTip, Note,
                 Error, OpenNewOscForm, OpenFindBox, CloseFindBox, SelectBusEntry, CopyToClipboard, ShowCopyNote,
                 OpenClockTreeWindow, ShowClockTree, CloseClockTreeWindow, SaveReport>;
using MainFormSteps = std::vector<MainFormStep>;

// The dialog's edit (NewOscEdit) shows Text.
struct SetEditText {
    std::string Text;
    bool operator==(const SetEditText&) const = default;
};

// The dialog closes: with its OK's result (Accepted) or its Cancel's. With
// Disable it is also disabled, and the main window enabled, until the main
// window's button enables and shows it again.
struct CloseNewOscForm {
    bool Accepted = false;
    bool Disable = false;
    bool operator==(const CloseNewOscForm&) const = default;
};

// The dialog's button that the user is pressing, whose press took the focus
// from the edit, is clicked now, and that press's own click is not delivered
// (it would come after the box the edit's exit showed, or be lost to it).
struct ClickPressedButton {
    bool operator==(const ClickPressedButton&) const = default;
};

using NewOscFormStep = std::variant<SetEditText, Note, Error, CloseNewOscForm, ClickPressedButton>;
using NewOscFormSteps = std::vector<NewOscFormStep>;

// One callable made of one lambda per kind of step, for std::visit: a front
// end that leaves a kind out does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // for compilers without deduction for aggregates (clang 14)

}  // namespace lokra::app
