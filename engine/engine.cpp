// The pick as a whole: what reading an oscillator entry decides, the state
// back to its start, and the bus list's texts. The enumeration itself, and
// a pick's run of it, are enumerate.cpp's.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "engine/engine.h"

namespace lokra {

NoteList OscillatorPick::Notes() const {
    NoteList notes;
    if (OneMHzNote) notes.Add(OneMHzNoteText);
    if (RangeNote) notes.Add(RangeNoteText);
    return notes;
}

OscillatorPick ClassifyOscillator(McuFamily family, float oscMHz) {
    OscillatorPick pick;
    pick.OscMHz = oscMHz;
    // The 1 MHz check does not look at the family; only a family with an
    // internal reference can use it, and the family's note says which.
    pick.OneMHzNote = pick.InternalReferenceMode = oscMHz == 1.0f;
    if (pick.OneMHzNote) pick.OneMHzNoteText = family->OneMHzNote;
    const OscillatorNote& note = family->RangeNote;
    pick.RangeNote = note.Text != nullptr && (oscMHz < note.Low || oscMHz > note.High);
    if (pick.RangeNote) pick.RangeNoteText = note.Text;
    return pick;
}

OscillatorPick ReadOscillatorEntry(McuFamily family, std::string_view entryText, char decimalSeparator) {
    return ClassifyOscillator(family, static_cast<float>(ParseNumber(entryText, decimalSeparator)));
}

void ResetEngineState(EngineState& s) {
    const auto written = [](std::int32_t n) { return sizeof(PllCandidate) * static_cast<std::size_t>(std::max(n, 0)); };
    std::memset(s.CandidateTable.data(), 0, written(s.CandidateCount + 1));
    std::memset(s.BusChoiceTable.data(), 0, written(std::max(s.BusChoiceDirty, s.BusChoiceCount)));
    s.Selection = FamilySelection{};
    s.SelectedOscMHz = 0.0f;
    s.CandidateCount = s.BusChoiceCount = s.BusChoiceDirty = 0;
    s.SelectedVcoMHz = s.SelectedRefclkMHz = 0.0f;
    s.SelectedFdiv = 0;
}

std::string BusEntryText(const EngineState& state, std::int32_t index, char decimalSeparator) {
    return BusFrequencyText(state.BusChoiceTable[static_cast<std::size_t>(index)].BusMHz, decimalSeparator);
}

std::string BusEntryTexts(const EngineState& state, std::int32_t count, char decimalSeparator) {
    // The frequencies go to the texts a part at a time, gathered from the
    // records: the texts know floats, not the tables.
    constexpr std::size_t kPart = 1024;
    const auto shown = static_cast<std::size_t>(std::clamp(count, 0, std::max(state.BusChoiceCount, 0)));
    std::string texts;
    texts.reserve(BusFrequencyLinesRoom(shown));
    std::array<float, kPart> part;
    for (std::size_t first = 0; first < shown; first += kPart) {
        const std::size_t n = std::min(kPart, shown - first);
        for (std::size_t k = 0; k < n; ++k) part[k] = state.BusChoiceTable[first + k].BusMHz;
        AppendBusFrequencyLines(texts, std::span<const float>(part.data(), n), decimalSeparator);
    }
    if (!texts.empty()) texts.pop_back();  // no line feed after the last
    return texts;
}

std::unique_ptr<EngineState> PickWithoutConstraints(McuFamily family, float oscMHz) {
    auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, family);
    RunOscillatorPick(*state, ClassifyOscillator(family, oscMHz));
    return state;
}

}  // namespace lokra
