#pragma once
// What the add-oscillator dialog says, word for word (spelling included:
// users quote these texts), and the notes of the two refusals the file itself
// can cause.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lokra {

struct ForeignValue;

inline constexpr const char* kOscOutOfRangeMessage = "Frequency out of range (2..50MHz)";
inline constexpr const char* kOscInCatalogueMessage = "Frequency allready exists in the list";
inline constexpr const char* kOscAlreadyDefinedMessage = "Frequency allready defined";
inline constexpr const char* kOscAddedMessage =
    "New crystal freq. has been added to the end of list.\nRestart the application, please!";

// The list offers the first 100 values of the file; a value beyond them would
// never show, so the file takes no more.
inline constexpr const char* kOscFileFullMessage =
    "Frequency not added: the user oscillator file already holds 100 frequencies, the most the "
    "oscillator list can offer.";

// "Cannot add the frequency to <file>: <reason>", the reason as the system
// words it, or as this program does ("it is in use by another program").
std::string OscWriteFailedMessage(std::string_view file, std::string_view reason);

// The refusal for a file whose `length` is not a multiple of 4, naming the
// file and its stray bytes. Such a file is never cut back: its stray bytes may
// be all that is left of a value, or it may be another file given by mistake.
std::string OscMisalignedMessage(std::string_view file, std::uintmax_t length);

// The refusal for a file holding a value this program never writes, naming
// the file, the value's place, its bytes and what they read as.
std::string OscForeignValueMessage(std::string_view file, const ForeignValue& value);

// A name as a message may show it: control characters (C0, DEL, C1), the
// controls that turn or isolate the direction of text, line and paragraph
// separators and the invisible format characters (U+200B, U+FEFF, ...)
// written as \n, \t, \r, \xHH, \uHHHH or \UHHHHHHHH, and a byte that is no
// part of UTF-8 as \xHH, so that a name can neither end a line nor send a
// terminal an escape sequence, nor hide a character. Everything else,
// backslashes included, stays.
std::string EscapedName(std::string_view name);

// Whether `text` is all well-formed UTF-8 (no stray, overlong or surrogate
// sequence), as a JSON string must be.
bool IsUtf8(std::string_view text);

// A user file as every message names it: its absolute path, UTF-8 on every
// system, escaped by EscapedName.
std::string UserFileName(const std::filesystem::path& file);

}  // namespace lokra
