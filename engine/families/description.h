#pragma once
// What tells one microcontroller family from another, as data: its windows
// and register limits, how POSTDIV divides the VCO, its range-bit bands,
// its lock time, its flash divider, its internal reference and its note on
// the oscillator, its names. The rules (pll, fdiv, the pick, decode, the
// exports) read a description; none of them asks which family it is.
// families.h holds the families the program offers.

#include <cstdint>
#include <span>

namespace lokra {

// The windows and register limits of the enumeration.
struct FamilyProfile {
    float OscMin;
    float OscMax;
    float BusMin;
    float BusMax;
    float VcoMin;
    float VcoMax;
    float RefMin;
    float RefMax;
    std::uint8_t RefdvMax;
    std::uint8_t PostdivMax;

    bool operator==(const FamilyProfile&) const = default;
};

// How POSTDIV divides the VCO frequency for the bus: by Step * (POSTDIV +
// Offset), or by AtZero where POSTDIV is 0 and AtZero is not 0. Every
// divisor up to PostdivMax must be a whole number from 1 to 128 (the
// rounding argument of DivideByWhole, pll.h, holds no further). The texts
// say the same for the picture and the report.
struct BusDivision {
    unsigned Step;
    unsigned Offset;
    unsigned AtZero;         // 0: POSTDIV 0 follows the rule too
    const char* Text;        // "÷ 4·POSTDIV"
    const char* AtZeroText;  // "÷ 2 at POSTDIV 0"; read where AtZero is not 0
};

// One row of a range-bits table: the frequencies above Low (from Low when
// LowIncluded) up to and including High get Bits. The tables decide the bits
// and explain them, so the two cannot disagree.
struct RangeBand {
    std::uint8_t Bits;
    float Low;
    float High;  // infinity: no upper bound
    bool LowIncluded;
};

// The maximal lock time: Numerator / REFCLK + Offset microseconds.
struct LockTimeRule {
    unsigned Numerator;
    unsigned Offset;
};

// What the flash divider is chosen from.
enum class FdivInput : std::uint8_t { Oscillator, Bus };

// A band of the divider's input, open below and closed above, its bounds the
// doubles nearest their decimal values (the float input is widened exactly).
struct FdivBand {
    double Above;
    double UpTo;
};

// How FDIV is chosen: FDIV First + i for an input in (Bounds[i], Bounds[i +
// 1]], 0 for one in no band. Where the flash clock is the input divided by
// FDIV + 1 (DividesInput), it must lie in FlashLow to FlashHigh (both
// included, as doubles); in the WarningBands the table's divider misses that
// window, and the warning says so: WarningBefore, the window ("0.8 -
// 1.05"), WarningAfter, then the flash clock.
// Otherwise the divider is right when it is the table's.
struct FdivRule {
    FdivInput Input;
    std::span<const double> Bounds;
    std::uint8_t First;
    bool DividesInput;
    double FlashLow;
    double FlashHigh;
    std::span<const FdivBand> WarningBands;
    const char* WarningBefore;  // both read where WarningBands is not empty
    const char* WarningAfter;
};

// A note a pick of an oscillator outside Low to High (both included) shows.
struct OscillatorNote {
    float Low;
    float High;
    const char* Text;
};

// A family is the one object of its description: the rules tell families
// apart by address, so a copy would be a family of its own. Holding one of
// these makes a description impossible to copy.
struct NotCopied {
    constexpr NotCopied() = default;
    NotCopied(const NotCopied&) = delete;
    NotCopied& operator=(const NotCopied&) = delete;
};

struct FamilyDescription {
    const char* Id;    // "corvane": the command line's --family, file names
    const char* Name;  // "Corvane": every text that names the family
    FamilyProfile Profile;
    BusDivision Bus;
    std::span<const RangeBand> VcoBands;     // merged into SYNR
    std::span<const RangeBand> RefclkBands;  // merged into REFDV
    LockTimeRule LockTime;
    FdivRule Fdiv;
    // The internal 1 MHz reference: the oscillator list offers it first,
    // and a pick of 1 MHz enumerates from it (REFDV 0, no REFCLK window).
    bool InternalReference;
    // The note a pick of 1 MHz shows, whether or not this family has an
    // internal reference: it says which family's reference 1 MHz is.
    const char* OneMHzNote;
    // The note of an oscillator outside a range; none where Text is null.
    OscillatorNote RangeNote;
    NotCopied Identity = {};
};

// Which family is selected: a handle on its description, compared by the
// description it names.
class McuFamily {
public:
    // Implicit: a family is its description.
    constexpr McuFamily(const FamilyDescription& description) : description_(&description) {}
    McuFamily(const FamilyDescription&&) = delete;  // a temporary would be gone

    constexpr const FamilyDescription& operator*() const { return *description_; }
    constexpr const FamilyDescription* operator->() const { return description_; }
    friend constexpr bool operator==(McuFamily a, McuFamily b) { return a.description_ == b.description_; }

private:
    const FamilyDescription* description_;
};

}  // namespace lokra
