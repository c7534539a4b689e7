#pragma once
// What the add-oscillator dialog says, word for word (spelling included:
// users quote these texts), and the notes of the two refusals the file itself
// can cause.

#include <cstdint>
#include <string>
#include <string_view>

namespace lokra {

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

// The list stops at the first stored value that is not above 0 (written by
// other means than this program), so a value added behind it would never show.
inline constexpr const char* kOscListEndedMessage =
    "Frequency not added: the user oscillator file holds a value that is not above 0, and the "
    "oscillator list stops there, so a frequency added behind it would never be offered.";

// "Cannot add the frequency to <file>: <reason>", the reason as the system
// words it, or as this program does ("it is in use by another program").
std::string OscWriteFailedMessage(std::string_view file, std::string_view reason);

// The refusal for a file whose `length` is not a multiple of 4, naming the
// file and its stray bytes. Such a file is never cut back: its stray bytes may
// be all that is left of a value, or it may be another file given by mistake.
std::string OscMisalignedMessage(std::string_view file, std::uintmax_t length);

}  // namespace lokra
