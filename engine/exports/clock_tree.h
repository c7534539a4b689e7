#pragma once
// The clock tree of one setting as a picture: an SVG 1.1 document that shows
// the oscillator, the REFDV divider, REFCLK, the SYNR multiplier, the VCO,
// the POSTDIV divider and the bus, and below them FDIV and the flash clock,
// each clock with its frequency and window, each divider with its register
// byte. A part whose check fails is drawn in the warning colour, and the
// reason is written under the tree.
//
// Every text is one the window and lokracalc-cli show for the same setting
// (ShowSetting's figures, DecodeRegisters' checks), with the caller's
// decimal separator. The document is the same bytes on every platform: no
// clock, locale or font metric is read; every colour is written out (its own
// background, every text and fill), so it reads the same in light and dark
// viewers.
//
// Parts carry ids for whoever styles or tests the picture: the groups
// "oscillator", "refdv", "refclk", "synr", "vco", "postdiv", "bus", "fdiv",
// "flash"; the register bytes "refdv-byte", "synr-byte", "postdiv-byte",
// "fdiv-byte"; and one text "reason-<check>" per failing check (the names of
// DecodeCheck). A failing part or byte has the class "fail", a flash clock
// below 1 MHz bus (no NVM operations) the class "note".

#include <string>

#include "engine/constraints.h"
#include "engine/decode.h"

namespace lokra {

// What a question's constraints did, for a picture that answers one: each
// divider they fix says so in its box ("fixed by the question"), a VCO window
// they narrow stands in the VCO box beside the family's, and Note (the
// settings they leave out) is written under the tree, with the id
// "question-note". The default marks nothing, and the picture is the plain
// one, byte for byte.
struct ClockTreeMarks {
    SettingConstraints Constraints;
    std::string Note;
};

// The picture of `registers` for the oscillator `state` holds picked
// (RunOscillatorPick, as for DecodeRegisters, whose Selected* changes it
// makes). Any bytes are drawn, legal or not.
std::string ClockTreeSvg(EngineState& state, const DecodeRequest& registers, char decimalSeparator = '.',
                         const ClockTreeMarks& marks = {});

// The same from a decode already made; `decoded` must come from
// DecodeRegisters with this family, oscillator and separator.
std::string ClockTreeSvg(McuFamily family, float oscMHz, const Decoded& decoded, char decimalSeparator = '.',
                         const ClockTreeMarks& marks = {});

}  // namespace lokra
