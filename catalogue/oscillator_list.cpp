#include <cstdint>

#include "catalogue/catalogue.h"
#include "engine/texts/numbers.h"

namespace lokra {

namespace {

// Both ends belong to the window. Written as two plain comparisons so that a
// value that is not a number never passes.
bool InWindow(float value, const FamilyProfile& profile) { return profile.OscMin <= value && value <= profile.OscMax; }

}  // namespace

std::vector<std::string> FillOscillatorList(const FamilySelection& family, bool integerOscOnly,
                                            const UserOscillatorList& user, char decimalSeparator) {
    const FamilyProfile& profile = family.Profile;
    std::vector<std::string> entries;
    auto append = [&](float mhz) { entries.push_back(ListEntryText(mhz, 4, decimalSeparator)); };

    // A family's internal 1 MHz reference comes first; the pick reads this
    // entry back as that mode.
    if (family.Family->InternalReference) append(1.0f);

    if (integerOscOnly) {
        // n against the float bound itself, so a whole OscMax is offered.
        for (auto n = static_cast<std::uint32_t>(profile.OscMin); static_cast<float>(n) <= profile.OscMax; ++n)
            append(static_cast<float>(n));
        return entries;
    }

    for (const float mhz : CrystalCatalogue)
        if (InWindow(mhz, profile)) append(mhz);
    // The user's values follow the table unsorted and unchecked against it;
    // the first one not above 0 (0, negative, NaN) marks the end of them.
    for (const float mhz : user) {
        if (!(mhz > 0.0f)) break;
        if (InWindow(mhz, profile)) append(mhz);
    }
    return entries;
}

}  // namespace lokra
