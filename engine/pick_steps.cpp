/*
 * Turns the results already held in a pick into an ordered list of display steps, without
 * computing any figure or touching a window.
 */
#include "engine/pick_steps.h"

#include "engine/texts.h"

namespace lokra {

std::vector<PickStep> OscillatorPickSteps(const OscillatorPick& pick) {
    std::vector<PickStep> steps;
    for (const char* note : pick.Notes()) steps.push_back({PickStep::Kind::Note, note, true, false});
    return steps;
}

std::vector<PickStep> BusPickSteps(const BusPick& pick) {
    using Kind = PickStep::Kind;
    if (!pick.FdivApplies) return {{Kind::SetFdivText, {}, false, false}, {Kind::Note, kNvmNote, true, true}};
    // White comes first, so red left by an earlier pick is cleared even when this one has no
    // warning.
    std::vector<PickStep> steps{{Kind::PaintFdivWhite, {}, false, false}};
    if (pick.FlashWarning) {
        steps.push_back({Kind::Note, pick.FlashWarningText, false, false});
        steps.push_back({Kind::PaintFdivRed, {}, false, false});
    }
    steps.push_back({Kind::SetFdivText, {}, false, false});
    return steps;
}

}  // namespace lokra
