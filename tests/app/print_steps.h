#pragma once
// Steps as GoogleTest prints them in a failure: "SetText(FdivEdit, \"0x0F\")".

#include <ostream>
#include <string>
#include <variant>

#include "app/steps.h"

namespace lokra::app {

// The enumerator's number is the index, so the names must stand in the order of Control and cover
// all of it: 0 gives CBoxCrystals, 8 gives FdivEdit. An enumerator put in the middle shifts the
// names behind it.
inline const char* ControlName(Control control) {
    constexpr const char* names[] = {"CBoxCrystals", "CBoxBus",  "SynEdit",      "RefEdit", "PostEdit",
                                     "FvcoEdit",     "FrefEdit", "LockTimeEdit", "FdivEdit"};
    return names[static_cast<int>(control)];
}

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

inline std::string StepText(const MainFormStep& step) {
    return std::visit(
        Overloaded{
            [](const SetText& s) { return "SetText(" + std::string(ControlName(s.Field)) + ", " + Quoted(s.Text) + ")"; },
            [](const PaintFdiv& s) { return std::string(s.Red ? "PaintFdiv(red)" : "PaintFdiv(white)"); },
            [](const FillOscillatorList& s) { return "FillOscillatorList(" + std::to_string(s.Entries.size()) + " entries)"; },
            [](const FillBusList& s) { return "FillBusList(" + std::to_string(s.Count) + ")"; },
            [](const ShowFamily& s) {
                return std::string(s.Family == kHalden ? "ShowFamily(Halden)" : "ShowFamily(Corvane)");
            },
            [](const CheckIntegerOscOnly& s) { return "CheckIntegerOscOnly(" + std::to_string(s.Checked) + ")"; },
            [](const SetToolTip& s) {
                return "SetToolTip(" + std::string(ControlName(s.Target)) + ", " + Quoted(s.Text) + ")";
            },
            [](const Note& s) {
                return "Note(" + Quoted(s.Text) + (s.DisableOscillatorList ? ", CBoxCrystals off" : "") +
                       (s.DisableBusList ? ", CBoxBus off" : "") + ")";
            },
            [](const Error& s) { return "Error(" + Quoted(s.Text) + ")"; },
            [](const OpenNewOscForm&) { return std::string("OpenNewOscForm"); },
            [](const OpenFindBox&) { return std::string("OpenFindBox"); },
            [](const CloseFindBox&) { return std::string("CloseFindBox"); },
            [](const SelectBusEntry& s) { return "SelectBusEntry(" + std::to_string(s.Index) + ")"; },
            [](const CopyToClipboard& s) { return "CopyToClipboard(" + std::to_string(s.Text.size()) + " characters)"; },
            [](const ShowCopyNote& s) { return "ShowCopyNote(" + Quoted(s.Text) + ")"; },
            [](const OpenClockTreeWindow&) { return std::string("OpenClockTreeWindow"); },
            [](const ShowClockTree& s) {
                return s.Svg.empty() ? "ShowClockTree(" + Quoted(s.Text) + ")"
                                     : "ShowClockTree(" + std::to_string(s.Svg.size()) + " bytes of SVG)";
            },
            [](const CloseClockTreeWindow&) { return std::string("CloseClockTreeWindow"); },
            [](const SaveReport& s) {
                return "SaveReport(" + Quoted(s.FileName) + ", " + std::to_string(s.Html.size()) + " bytes)";
            },
        },
        step);
}

inline std::string StepText(const NewOscFormStep& step) {
    return std::visit(Overloaded{
                          [](const SetEditText& s) { return "SetEditText(" + Quoted(s.Text) + ")"; },
                          [](const Note& s) { return "Note(" + Quoted(s.Text) + ")"; },
                          [](const Error& s) { return "Error(" + Quoted(s.Text) + ")"; },
                          [](const CloseNewOscForm& s) {
                              // Accepted with Disable unset gives "CloseNewOscForm(OK)"; a cancel
                              // that disables gives "CloseNewOscForm(Cancel, disabled)".
                              return std::string("CloseNewOscForm(") + (s.Accepted ? "OK" : "Cancel") +
                                     (s.Disable ? ", disabled)" : ")");
                          },
                          [](const ClickPressedButton&) { return std::string("ClickPressedButton"); },
                      },
                      step);
}

// GoogleTest looks for PrintTo by argument-dependent lookup, so these overloads belong in the
// namespace of the step types.
inline void PrintTo(const MainFormStep& step, std::ostream* out) { *out << StepText(step); }
inline void PrintTo(const NewOscFormStep& step, std::ostream* out) { *out << StepText(step); }

}  // namespace lokra::app
