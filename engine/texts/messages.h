#pragma once
// The calculator's own messages, word for word (spelling included: users
// and their documentation quote them).

namespace lokra {

inline constexpr const char* kOneMHzNote =
    "1MHz valid for Halden Internal Reference (PEI mode) only!\n Use 4-16MHz crystal osc. in PEE mode.";

inline constexpr const char* kOscRangeNote =
    "NOTE:\nPlease keep the following frequency ranges:\n\nLCP-Pierce: 4 - 16MHz\n"
    "FS-Pierce:  2 - 40MHz\nExt. clock:  2 - 50MHz(Corvane), 40MHz(Tessel)";

inline constexpr const char* kNvmNote = "NOTE: NVM Erase/Write operations not possible for fbus < 1Mhz";

// Around the flash clock window of the family's rule ("0.8 - 1.05").
inline constexpr const char* kFlashWarningBefore =
    "Warning:\nCannot calculate proper FDIV value to fit into the allowed flash clock range for the "
    "selected Fosc\nSpecified: (";
inline constexpr const char* kFlashWarningAfter = ")MHz\nCalculated: ";

}  // namespace lokra
