#pragma once
// The way back: register bytes read off a board (range bits included) to the
// clocks they give, with every rule a setting must satisfy checked by name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/find.h"

namespace lokra {

struct DecodeRequest {
    std::uint8_t Synr = 0;   // as in the register: bits 7-6 are the VCO range bits
    std::uint8_t Refdv = 0;  // bits 7-6 are the REFCLK range bits
    std::uint8_t Postdiv = 0;
    std::optional<std::uint8_t> Fdiv;  // none: the one the engine would choose
};

// Other: a legal setting, but not the one the window shows (only
// window_choice has it; it fails nothing).
enum class CheckOutcome : std::uint8_t { Pass, Fail, NotApplicable, Other };
const char* CheckOutcomeName(CheckOutcome outcome);  // "pass", "fail", "n/a", "other"

struct DecodeCheck {
    const char* Name;  // "vco_window"
    CheckOutcome Outcome;
    std::string Detail;
};

struct Decoded {
    bool InternalReference = false;
    std::uint8_t SynrRangeBits = 0;   // as given
    std::uint8_t RefdvRangeBits = 0;  // as given
    // The engine's figures and texts for the plain register values, as a pick
    // of this setting shows them (its SynrShown/RefdvShown carry the range
    // bits the engine would set, its Fdiv the divider it would choose).
    BusPick Shown;
    bool FdivGiven = false;
    std::uint8_t Fdiv = 0;       // given, or the engine's; valid when Shown.FdivApplies
    bool HasFlashClock = false;  // a divider of a rule that divides its input
    float FlashClockMHz = 0.0f;  // that input / (Fdiv + 1)
    std::vector<DecodeCheck> Checks;
    // The window's entry for this bus frequency, if it has one.
    bool WindowOffersBus = false;
    PllCandidate WindowSetting{};
    std::uint8_t WindowSynrShown = 0, WindowRefdvShown = 0;
    // When the window shows another setting: find's rule that takes this one.
    std::optional<FindPreference> PickedBy;
    // "the window shows this setting for the 24.00000 MHz entry", or which
    // it shows; empty when it offers no entry for the bus frequency.
    std::string WindowShows;

    bool Passed() const;  // no check failed
};

// Which words a decode writes. A batch row shows only what failed: with
// Failures, a check that does not fail has an empty Detail, and WindowShows
// and PickedBy (the words of a setting the window shows, or of one it does
// not show that fails nothing) are left unset; outcomes and figures are the
// same either way.
enum class DecodeTexts : std::uint8_t { All, Failures };

// `state` holds the pick of the oscillator (RunOscillatorPick); its
// Selected* values change as after a pick of the decoded setting.
Decoded DecodeRegisters(EngineState& state, const DecodeRequest& request, char decimalSeparator,
                        DecodeTexts texts = DecodeTexts::All);

// The bytes a board holds for a shown setting: SYNR and REFDV with their
// range bits, FDIV the engine's choice.
DecodeRequest ShownRegisters(const BusPick& pick);

// A setting found in `state`'s pick, decoded as the window judges it: the
// checks and what the window shows for its bus frequency (WindowShows,
// WindowSetting) come from the pick without constraints, the window's own.
// With `constrained` (`state` was picked under constraints) that pick is
// made apart and `state` is left alone; otherwise the decode runs on `state`,
// whose Selected* values change as DecodeRegisters changes them. The one
// place that says which setting the window shows for a found one: the
// report and find's Choice line both ask it.
Decoded DecodeFoundSetting(EngineState& state, const PllCandidate& setting, bool constrained, char decimalSeparator);

}  // namespace lokra
