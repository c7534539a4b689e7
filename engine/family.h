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

// Switches every field but PostdivMax, which the families share and which
// no switch ever changes.
void LoadFamilyProfile(FamilySelection& selection, McuFamily family);

// "the <Name> internal 1 MHz reference", for a family that has one.
std::string InternalReferenceText(McuFamily family);

}  // namespace lokra
