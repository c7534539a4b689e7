#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/messages.h"

namespace lokra {

namespace {

AddResult Result(AddOutcome outcome, std::string message, std::string warning = {}) {
    AddResult r;
    r.Outcome = outcome;
    r.Message = std::move(message);
    r.Warning = std::move(warning);
    return r;
}

}  // namespace

AddResult AddUserOscillator(float mhz, const UserOscillatorList& loaded, const std::filesystem::path& file) {
    // Fixed bounds, whatever the family; both included; a value that is not
    // a number is out of range too.
    if (!IsStorableFrequency(mhz)) return Result(AddOutcome::OutOfRange, kOscOutOfRangeMessage);
    // Exact float equality: 14.3182 is not the table's 14.31818.
    if (std::find(CrystalCatalogue.begin(), CrystalCatalogue.end(), mhz) != CrystalCatalogue.end())
        return Result(AddOutcome::InCatalogue, kOscInCatalogueMessage);
    if (std::find(loaded.begin(), loaded.end(), mhz) != loaded.end())
        return Result(AddOutcome::AlreadyDefined, kOscAlreadyDefinedMessage);

    // The list offers the file's first 100 values only; never report a value
    // as added that it would not offer after the restart.
    const AppendResult append = AppendNewUserOscillator(mhz, kUserOscillatorSlots, file);
    switch (append.Outcome) {
        case AppendOutcome::Misaligned: return Result(AddOutcome::Misaligned, append.Error);
        // Added since the start, by this window or another calculator: found
        // under the lock, so two adds of one value store it once.
        case AppendOutcome::AlreadyDefined: return Result(AddOutcome::AlreadyDefined, kOscAlreadyDefinedMessage);
        case AppendOutcome::Full: return Result(AddOutcome::FileFull, kOscFileFullMessage);
        case AppendOutcome::Foreign: return Result(AddOutcome::Foreign, append.Error);
        case AppendOutcome::Failed: return Result(AddOutcome::WriteFailed, append.Error);
        case AppendOutcome::Appended: break;
    }
    return Result(AddOutcome::Added, kOscAddedMessage, append.Warning);
}

}  // namespace lokra
