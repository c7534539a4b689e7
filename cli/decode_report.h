#pragma once
// What `decode` shows of one register triple, for its single report and for
// the rows of a batch (batch.h), which must say the same.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/decode.h"

namespace lokra::cli {

// A register byte as --synr and the others take it: "0xC2", "0XC2" or "194"
// (decimal digits never mean octal); UsageError naming `option` otherwise.
std::uint8_t ParseByte(const std::string& option, const std::string& text);

// The divider the decode used ("0x0F", "N/A" below 1 MHz bus) and its
// flash clock ("0.73"; "" where the family's rule does not divide), as the
// report and a batch row show them.
std::string FdivUsedText(const Decoded& d);
std::string FlashClockCell(const Decoded& d);

// The report's lines (item, value, result, detail): the figures first, then
// one line per check.
std::vector<std::vector<std::string>> ReportLines(McuFamily family, float osc, const DecodeRequest& request,
                                                  const Decoded& d);

// The report as one JSON object: the plain numbers, and the checks as an
// array.
std::string ReportJson(McuFamily family, float osc, const DecodeRequest& request, const Decoded& d);

}  // namespace lokra::cli
