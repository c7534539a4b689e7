#pragma once
// The oscillator frequencies on offer: the built-in crystal table, the whole
// MHz mode, and the user's own frequencies from myosc.cfg. Qt-free.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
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
// unreadable file, or one that is not a regular file, gives an empty list; a
// read error part way keeps the values read until then. Returns "" when the
// file was read (an empty one included), else why it gave no values, as the
// system words it or "it is ..., not a regular file". The window starts
// silently either way; a path the user typed deserves the reason.
std::string LoadUserOscillators(UserOscillatorList& list, const std::filesystem::path& file = kUserOscillatorFile);

// How long an append waits for the lock of another program before it gives
// up (a calculator holds it for one write; anything longer is a stopped
// process or another program, and the window must not freeze on it).
inline constexpr std::chrono::milliseconds kUserFileLockWait{2000};

// How an append ended; every outcome but Appended leaves the file as it was.
enum class AppendOutcome {
    Appended,
    Failed,          // Error names the file and the system's reason
    Misaligned,      // 1 to 3 stray bytes end the file
    AlreadyDefined,  // AppendNewUserOscillator: the file holds the value already
    Full,            // AppendNewUserOscillator: the file holds its most values
    ListEnded,       // AppendNewUserOscillator: a stored value ends the list early
};
struct AppendResult {
    AppendOutcome Outcome = AppendOutcome::Failed;
    std::string Error;    // unless Appended: the file and the reason, or the refusal's message
    std::string Warning;  // when Appended: closing the file reported an error after the value was synced
    bool Ok() const { return Outcome == AppendOutcome::Appended; }
};
// Appends the 4 bytes in one write to the file (created 0644 less the umask),
// opened without blocking and only if it is a regular file, under its lock,
// waited for at most kUserFileLockWait ("it is in use by another program"
// then). Refuses a file whose length is not a multiple of 4 (Misaligned) and
// never shortens one. Appended only once the bytes are synced to disk; on any
// failure the file is left as it was, and a file this call created is removed
// again.
AppendResult AppendUserOscillator(float mhz, const std::filesystem::path& file = kUserOscillatorFile);
// The same, but refuses, writing nothing, with AlreadyDefined while the file's first
// 100 values hold `mhz` already, with Full while the file holds `maxValues`
// whole values or more, and with ListEnded while one of its values is not
// above 0 (the list stops there, so nothing behind it would show). All are
// judged under the same lock as the write, so two appenders cannot both pass.
AppendResult AppendNewUserOscillator(float mhz, std::size_t maxValues,
                                     const std::filesystem::path& file = kUserOscillatorFile);

// The add-oscillator dialog's OK checks, shared by the window and the CLI, in
// order: 2 to 50 MHz (a NaN is out of range too), not a table slot, not a
// loaded slot (exact float equality), then the append with the checks of
// AppendNewUserOscillator: a misaligned file is refused as Misaligned, a value
// the file holds already (added since the start, by this or another process)
// as AlreadyDefined, a file of 100 values (the list would not offer a 101st)
// as FileFull, a stored 0, negative or NaN value that ends the list as
// ListEnded. The Message is one of catalogue/messages.h, or for WriteFailed
// the file and the system's reason; the file is unchanged unless the Outcome
// is Added.
enum class AddOutcome { OutOfRange, InCatalogue, AlreadyDefined, Misaligned, FileFull, ListEnded, WriteFailed, Added };
struct AddResult {
    AddOutcome Outcome = AddOutcome::WriteFailed;
    std::string Message;  // the dialog's text for the outcome
    std::string Warning;  // when Added: the close error of AppendResult::Warning

    // What the dialog shows: the message, then the warning if there is one.
    std::string ShownText() const { return Warning.empty() ? Message : Message + "\n\n" + Warning; }
};
AddResult AddUserOscillator(float mhz, const UserOscillatorList& loaded,
                            const std::filesystem::path& file = kUserOscillatorFile);

// What the dialog's edit types for a typed character: digits and backspace
// as they are, ',' and '.' both as the user's decimal separator; nothing
// (nullopt) for any other character.
constexpr std::optional<char> TypedOscCharacter(char typed, char decimalSeparator) {
    if ((typed >= '0' && typed <= '9') || typed == '\b') return typed;
    if (typed == ',' || typed == '.') return decimalSeparator;
    return std::nullopt;
}

}  // namespace lokra
