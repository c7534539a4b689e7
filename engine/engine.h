#pragma once
// The calculation engine: given the family and an oscillator entry, every
// register setting the PLL allows, one chosen setting per bus frequency, and
// the register bytes and clock figures of a chosen one. It shows nothing; it
// returns what the window (or the command line) is to show, in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/family.h"
#include "engine/fdiv.h"
#include "engine/texts/numbers.h"
#include "engine/pll.h"

namespace lokra {

inline constexpr std::size_t kTableSlots = 524288;

// One table: kTableSlots records, each empty until written. The memory comes
// from the system as zeroed pages that nothing has touched yet, so a state
// costs no time until an enumeration writes into it, and a run touches only
// the pages its settings fill (the memory is 4 MiB, its use a few pages for
// most oscillators). Not copyable: a copy would touch all of it.
class CandidateArray {
public:
    CandidateArray();
    ~CandidateArray();
    CandidateArray(const CandidateArray&) = delete;
    CandidateArray& operator=(const CandidateArray&) = delete;

    static constexpr std::size_t size() { return kTableSlots; }
    PllCandidate* data() { return slots_; }
    const PllCandidate* data() const { return slots_; }
    PllCandidate& operator[](std::size_t i) { return slots_[i]; }
    const PllCandidate& operator[](std::size_t i) const { return slots_[i]; }
    PllCandidate* begin() { return slots_; }
    PllCandidate* end() { return slots_ + kTableSlots; }
    const PllCandidate* begin() const { return slots_; }
    const PllCandidate* end() const { return slots_ + kTableSlots; }

private:
    PllCandidate* slots_;
};

// Everything the calculation keeps between two user actions. The tables take
// 8 MiB of address space, which no page is given for until it is used.
struct EngineState {
    FamilySelection Selection;
    float SelectedOscMHz = 0.0f;

    // Position 0 is an empty sentinel; positions 1..CandidateCount hold the
    // settings ordered by bus frequency, SYNR, REFDV; the rest is empty.
    CandidateArray CandidateTable;
    // Slot i is entry i of the bus list; the rest is empty.
    CandidateArray BusChoiceTable;
    std::int32_t CandidateCount = 0;
    std::int32_t BusChoiceCount = 0;

    // Where a run orders the settings it finds on their way into
    // CandidateTable; nothing reads it after the run.
    CandidateArray Workspace;

    float SelectedVcoMHz = 0.0f;
    float SelectedRefclkMHz = 0.0f;
    std::uint8_t SelectedFdiv = 0;

    // Highest BusChoiceTable slot written (plus one) by the last run, so the
    // next run clears only what could hold stale data.
    std::int32_t BusChoiceDirty = 0;
};

// Back to how a state starts: the start family, no oscillator, nothing
// shown, both tables empty. Clears only what picks wrote; the rest was never touched.
void ResetEngineState(EngineState& state);

// The notes that one oscillator pick shows, in order.
struct NoteList {
    std::array<const char*, 2> Items{};
    int Count = 0;
    void Add(const char* text) { Items[static_cast<std::size_t>(Count++)] = text; }
    const char* const* begin() const { return Items.data(); }
    const char* const* end() const { return Items.data() + Count; }
};

// What reading one oscillator entry decides before anything is computed.
struct OscillatorPick {
    float OscMHz = 0.0f;
    bool InternalReferenceMode = false;
    bool OneMHzNote = false;
    const char* OneMHzNoteText = nullptr;  // the family's note, when OneMHzNote
    bool RangeNote = false;                // outside the family's RangeNote window
    const char* RangeNoteText = nullptr;   // the family's note, when RangeNote
    NoteList Notes() const;
};

// Reads the entry text (throws ConversionError) and decides the notes.
OscillatorPick ReadOscillatorEntry(McuFamily family, std::string_view entryText, char decimalSeparator);
OscillatorPick ClassifyOscillator(McuFamily family, float oscMHz);

// Whether the settings of this pick come from the family's internal 1 MHz
// reference (a family without one finds nothing at all at 1 MHz).
inline bool UsesInternalReference(McuFamily family, float oscMHz) {
    return family->InternalReference && ClassifyOscillator(family, oscMHz).InternalReferenceMode;
}

// Rewrites both tables for state.SelectedOscMHz and returns BusChoiceCount.
std::int32_t EnumerateSettings(EngineState& state, bool internalReferenceMode);

// Stores the oscillator and enumerates: the engine side of one pick.
std::int32_t RunOscillatorPick(EngineState& state, const OscillatorPick& pick);

// A state of its own holding the pick of `oscMHz` for `family` without
// constraints: the window's pick, beside one made under constraints.
std::unique_ptr<EngineState> PickWithoutConstraints(McuFamily family, float oscMHz);

// Text of bus list entry i ("0.00000").
std::string BusEntryText(const EngineState& state, std::int32_t index, char decimalSeparator);
// The texts of the first `count` entries of the bus list (at most all of
// them) in one buffer, in order, each but the last followed by a line feed:
// a whole list made at once.
std::string BusEntryTexts(const EngineState& state, std::int32_t count, char decimalSeparator);

// Everything picking bus entry i shows.
struct BusPick {
    PllCandidate Setting{};
    std::uint8_t SynrShown = 0;   // with the VCO range bits
    std::uint8_t RefdvShown = 0;  // with the REFCLK range bits
    float VcoMHz = 0.0f;
    float RefclkMHz = 0.0f;
    double LockTimeUs = 0.0;

    std::string SynText, RefText, PostText, VcoText, RefclkText, LockTimeText;

    bool FdivApplies = false;   // bus >= 1 MHz; otherwise "N/A" and the NVM note
    std::uint8_t Fdiv = 0;      // valid when FdivApplies
    bool FlashWarning = false;  // the divider's input in a warning band of its rule
    float FlashClockMHz = 0.0f;
    std::string FlashClockText;    // "0.73"; empty without warning
    std::string FlashWarningText;  // the message; empty without warning
    std::string FdivText;          // "0x0F" or "N/A"
};

// The figures of any setting found for state.SelectedOscMHz; updates the
// Selected* values like a pick does.
BusPick ShowSetting(EngineState& state, const PllCandidate& setting, char decimalSeparator);

// Updates SelectedVcoMHz, SelectedRefclkMHz and (from 1 MHz up) SelectedFdiv.
// An index outside the bus list reads nothing and yields nullopt.
std::optional<BusPick> PickBus(EngineState& state, std::int32_t index, char decimalSeparator);

}  // namespace lokra
