#pragma once
// The oscillator frequencies on offer: the built-in crystal table, the whole
// MHz mode, and the user's own frequencies from myosc.cfg. Qt-free.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/family.h"

namespace lokra {

inline constexpr std::size_t kCatalogueSlots = 363;
// Slot order as shipped (three places out of ascending order; slot 362 is 0).
extern const std::array<float, kCatalogueSlots> CrystalCatalogue;

inline constexpr std::size_t kUserOscillatorSlots = 100;
using UserOscillatorList = std::array<float, kUserOscillatorSlots>;

// The catalogue's part of the process-wide state.
struct CatalogueState {
    bool IntegerOscOnly = true;
    UserOscillatorList UserOscillators{};
};

// The entry texts of the oscillator list, in the order the list shows them.
std::vector<std::string> FillOscillatorList(const FamilySelection& family, bool integerOscOnly,
                                            const UserOscillatorList& user, char decimalSeparator);

// Resolved against the working directory each time it is opened.
inline constexpr const char* kUserOscillatorFile = "myosc.cfg";

// Fills all 100 slots (0 where the file has no value). A missing or unreadable
// file gives an empty list, silently.
void LoadUserOscillators(UserOscillatorList& list,
                         const std::filesystem::path& file = kUserOscillatorFile);

struct AppendResult {
    bool Ok = false;
    std::string Error;  // names the file and the system's reason when !Ok
};
AppendResult AppendUserOscillator(float mhz, const std::filesystem::path& file = kUserOscillatorFile);

// The add-oscillator dialog's OK checks, shared by the window and the CLI.
enum class AddOutcome { OutOfRange, InCatalogue, AlreadyDefined, FileFull, WriteFailed, Added };
struct AddResult {
    AddOutcome Outcome;
    std::string Message;  // the text the dialog shows
};
AddResult AddUserOscillator(float mhz, const UserOscillatorList& loaded,
                            const std::filesystem::path& file = kUserOscillatorFile);

}  // namespace lokra
