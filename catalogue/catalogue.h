#pragma once
// The oscillator frequencies on offer: the built-in crystal table, the whole
// MHz mode, and the user's own frequencies from myosc.cfg. Qt-free.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A file name the user typed, as UTF-8 text (what the command line's
// arguments are on every system), as the path of exactly that name: on
// Windows never through the ANSI code page, which would name another file.
std::filesystem::path UserFilePath(std::string_view utf8);

// The only frequencies this program stores: 2 to 50 MHz, both included. A
// value that is not a number, or is infinite, is none of them.
constexpr bool IsStorableFrequency(float mhz) { return mhz >= 2.0f && mhz <= 50.0f; }

// A stored value this program never writes (not IsStorableFrequency): found
// in a file, it shows that the file is another one, or was changed by other
// means.
struct ForeignValue {
    std::size_t Index = 0;                 // counted from 0, the value's bytes start at 4 * Index
    std::array<unsigned char, 4> Bytes{};  // as the file holds them
    float Value = 0.0f;
};
// The first of the whole values in a user file's `bytes` (a stray tail of 1
// to 3 bytes is no value) that this program would never have written;
// nothing when every one is a frequency it stores. The check every append
// makes before it writes, for the window, the command line and the page.
std::optional<ForeignValue> FirstForeignValue(std::span<const unsigned char> bytes);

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
    Foreign,         // AppendNewUserOscillator: the file holds a value this program never writes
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
// again. The path is followed only when every symbolic link on the way (the
// file's own name, the links it leads to, the folders' links among them) is
// the caller's own or root's, or its owner owns what it leads to (Failed
// otherwise), judged before the opening and again under the lock, and the
// file is opened (or made) in the folder the judged way reached, never by
// the path again: another user's link planted in a shared folder, reached
// through the caller's own link or renamed into place meanwhile, must not
// make this process grow or create a file of its own that the link's owner
// could not write.
AppendResult AppendUserOscillator(float mhz, const std::filesystem::path& file = kUserOscillatorFile);
// The same, but refuses, writing nothing, with Foreign while one of the file's
// first 100 values is no frequency this program writes (FirstForeignValue:
// a text or another file given by mistake, whose bytes may read as numbers),
// with AlreadyDefined while they hold `mhz` already, and with Full while the
// file holds `maxValues` whole values or more, in this order. All are judged
// under the same lock as the write, so two appenders cannot both pass.
AppendResult AppendNewUserOscillator(float mhz, std::size_t maxValues,
                                     const std::filesystem::path& file = kUserOscillatorFile);

// The add-oscillator dialog's OK checks, shared by the window and the CLI, in
// order: 2 to 50 MHz (IsStorableFrequency), not a table slot, not a loaded
// slot (exact float equality), then the append with the checks of
// AppendNewUserOscillator: a misaligned file is refused as Misaligned, a file
// holding a value this program never writes (0, negative, NaN, beyond 2 to
// 50 MHz, or the bytes of a text) as Foreign, a value the file holds already
// (added since the start, by this or another process) as AlreadyDefined, a
// file of 100 values (the list would not offer a 101st) as FileFull. The
// Message is one of catalogue/messages.h, or for WriteFailed the file and the
// system's reason; the file is unchanged unless the Outcome is Added.
enum class AddOutcome { OutOfRange, InCatalogue, AlreadyDefined, Misaligned, FileFull, Foreign, WriteFailed, Added };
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
