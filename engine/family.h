#pragma once
// The selected family and its active profile, as a session holds them.

#include <string>

#include "engine/families/families.h"

namespace lokra {

// The active profile and the family it belongs to.
struct FamilySelection {
    FamilyProfile Profile = kStartFamily->Profile;
    McuFamily Family = kStartFamily;
};

// Switches the whole profile to the family's. PostdivMax is 31 for both
// product families, so for them it stays as it was; a family with a limit
// of its own gets that one.
void LoadFamilyProfile(FamilySelection& selection, McuFamily family);

// "the <Name> internal 1 MHz reference", for a family that has one.
std::string InternalReferenceText(McuFamily family);

}  // namespace lokra
