#pragma once
// What the window shows after a pick, step by step, with the lists that must
// not take a pick while a note is open: the desktop window and the web page
// both follow these steps, so the order of the notes, when the FDIV field
// turns red and which lists are disabled live in one place.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace lokra {

struct PickStep {
    enum class Kind : std::uint8_t {
        Note,  // a modal note with Text; the lists below disabled around it
        PaintFdivWhite,
        PaintFdivRed,
        SetFdivText,  // the pick's FdivText ("0x0F" or "N/A")
    };
    Kind What = Kind::Note;
    std::string Text;  // the note's text (Note only)
    bool DisableOscillatorList = false;
    bool DisableBusList = false;

    bool operator==(const PickStep&) const = default;
};

// After the oscillator entry is read and before the bus list is filled: its
// notes in the engine's order, the oscillator list disabled around each.
std::vector<PickStep> OscillatorPickSteps(const OscillatorPick& pick);

// After the other fields show the bus pick's figures. The flash warning is
// read while the field still shows the earlier divider; red and the new
// divider follow once it is closed. Below 1 MHz the field shows "N/A" (its
// colour stays) and the NVM note keeps both lists from a pick.
std::vector<PickStep> BusPickSteps(const BusPick& pick);

}  // namespace lokra
