#include "engine/family.h"

namespace lokra {

void LoadFamilyProfile(FamilySelection& selection, McuFamily family) {
    const FamilyProfile& from = family->Profile;
    FamilyProfile& to = selection.Profile;
    to.OscMin = from.OscMin;
    to.OscMax = from.OscMax;
    to.BusMin = from.BusMin;
    to.BusMax = from.BusMax;
    to.VcoMin = from.VcoMin;
    to.VcoMax = from.VcoMax;
    to.RefMin = from.RefMin;
    to.RefMax = from.RefMax;
    to.RefdvMax = from.RefdvMax;
    selection.Family = family;
}

std::string InternalReferenceText(McuFamily family) {
    return "the " + std::string(family->Name) + " internal 1 MHz reference";
}

}  // namespace lokra
