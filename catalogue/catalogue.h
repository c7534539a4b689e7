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

// Fills all 100 slots (0 where the file has no value) from the file's first
// 100 values; a longer file's further values are not read. A missing or
// unreadable file gives an empty list, silently; a read error part way keeps
// the values read until then.
void LoadUserOscillators(UserOscillatorList& list,
                         const std::filesystem::path& file = kUserOscillatorFile);

struct AppendResult {
    bool Ok = false;
    std::string Error;  // names the file and the system's reason when !Ok
    bool Full = false;       // refused by AppendUserOscillatorBelow; nothing written
    bool ListEnded = false;  // refused likewise: a stored value ends the list early
};
// Appends the 4 bytes in one write to the file opened for appending (created
// 0644 less the umask), after dropping an incomplete last value of 1 to 3
// bytes so the new one is read whole. Ok only once the bytes are synced to
// disk; on any failure the file is left as it was.
AppendResult AppendUserOscillator(float mhz, const std::filesystem::path& file = kUserOscillatorFile);
// The same, but refuses with Full, writing nothing, while the file already
// holds `maxValues` whole values or more, and with ListEnded while one of its
// values is not above 0 (the list stops there, so nothing behind it would
// show). Both are judged under the same lock as the write, so two appenders
// cannot both pass.
AppendResult AppendUserOscillatorBelow(float mhz, std::size_t maxValues,
                                       const std::filesystem::path& file = kUserOscillatorFile);

// The add-oscillator dialog's OK checks, shared by the window and the CLI, in
// order: 2 to 50 MHz (a NaN is out of range too), not a table slot, not a
// loaded slot (exact float equality), then the append, refused as FileFull
// once the file holds 100 values (the list would not offer a 101st) and as
// ListEnded while a stored 0, negative or NaN value ends the list. The
// Message is one of catalogue/messages.h, or for WriteFailed the file and the
// system's reason; the file is unchanged unless the Outcome is Added.
enum class AddOutcome { OutOfRange, InCatalogue, AlreadyDefined, FileFull, ListEnded, WriteFailed, Added };
struct AddResult {
    AddOutcome Outcome;
    std::string Message;  // the text the dialog shows
};
AddResult AddUserOscillator(float mhz, const UserOscillatorList& loaded,
                            const std::filesystem::path& file = kUserOscillatorFile);

}  // namespace lokra
