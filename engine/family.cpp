#include "engine/family.h"

namespace lokra {

void LoadFamilyProfile(FamilySelection& selection, McuFamily family) {
    const FamilyProfile& from = family == McuFamily::Halden ? kHaldenProfile : kCorvaneProfile;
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

const char* FamilyName(McuFamily family) { return family == McuFamily::Halden ? "Halden" : "Corvane"; }

}  // namespace lokra
