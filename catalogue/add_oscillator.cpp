#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"

namespace lokra {

AddResult AddUserOscillator(float mhz, const UserOscillatorList& loaded, const std::filesystem::path& file) {
    // Fixed bounds, whatever the family; both included. Written so that a
    // value that is not a number is out of range too.
    if (!(mhz >= 2.0f && mhz <= 50.0f)) return {AddOutcome::OutOfRange, kOscOutOfRangeMessage};
    // Exact float equality: 14.3182 is not the table's 14.31818.
    if (std::find(CrystalCatalogue.begin(), CrystalCatalogue.end(), mhz) != CrystalCatalogue.end())
        return {AddOutcome::InCatalogue, kOscInCatalogueMessage};
    if (std::find(loaded.begin(), loaded.end(), mhz) != loaded.end()) return {AddOutcome::AlreadyDefined, kOscAlreadyDefinedMessage};

    // The list offers the file's first 100 values only; never report a value
    // as added that it would not offer after the restart.
    const AppendResult append = AppendUserOscillatorBelow(mhz, kUserOscillatorSlots, file);
    if (append.Full) return {AddOutcome::FileFull, kOscFileFullMessage};
    if (append.ListEnded) return {AddOutcome::ListEnded, kOscListEndedMessage};
    if (!append.Ok) return {AddOutcome::WriteFailed, append.Error};
    return {AddOutcome::Added, kOscAddedMessage};
}

}  // namespace lokra
