#include "engine/family.h"

namespace lokra {

void LoadFamilyProfile(FamilySelection& selection, McuFamily family) {
    selection.Profile = family->Profile;
    selection.Family = family;
}

std::string InternalReferenceText(McuFamily family) {
    return "the " + std::string(family->Name) + " internal 1 MHz reference";
}

}  // namespace lokra
