#include "engine/exports/build_export.h"

#include <algorithm>
#include <cmath>

#include "engine/numeric/digits.h"
#include "engine/texts/numbers.h"
#include "engine/find.h"

#ifndef LOKRA_VERSION
#define LOKRA_VERSION "unknown"
#endif

namespace lokra {

const char* ProgramVersion() { return LOKRA_VERSION; }

namespace {

constexpr char kSep = '.';

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string HzComment(float mhz) {
    const std::string exact = ExactHzText(mhz);
    return exact.find('.') == std::string::npos ? "exactly " + exact + " Hz" : exact + " Hz, to the nearest whole Hz";
}

// Comment lines for '#' languages.
std::string HashComment(const std::vector<std::pair<std::string, std::string>>& items, const std::string& title) {
    std::string out = "# " + title + "\n#\n";
    for (const auto& [label, text] : items) out += CommentItem("#", label, text);
    return out + "#\n";
}

}  // namespace

std::string CommentText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto escaped = [](unsigned char c) { return std::string("\\x") + kHex[c >> 4] + kHex[c & 15]; };
    const std::size_t lastNonBlank = text.find_last_not_of(' ');
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || (c == '\\' && i == lastNonBlank)) {
            // gcc joins lines at a backslash even with blanks before the end.
            out += escaped(c);
            continue;
        }
        const char previous = out.empty() ? '\0' : out.back();
        if ((previous == '*' && c == '/') || (previous == '/' && c == '*') || (previous == '?' && c == '?')) out += ' ';
        out += static_cast<char>(c);
    }
    return out;
}

std::string CommentItem(std::string_view lead, const std::string& label, const std::string& text) {
    std::string padded = CommentText(label) + ":";
    padded.resize(std::max<std::size_t>(padded.size() + 1, 13), ' ');
    const std::string continued = std::string(lead) + std::string(padded.size() + 1, ' ');
    std::string out;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = text.find('\n', start);
        out += (first ? std::string(lead) + " " + padded : continued) + CommentText(text.substr(start, end - start)) + "\n";
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

std::optional<std::string> MacroPrefixProblem(std::string_view prefix) {
    const std::string quoted = "'" + std::string(prefix) + "'";
    if (prefix.empty()) return std::string("the prefix is empty; the macro names need one (default LOKRA_)");
    if (!IsLetter(prefix[0]) && prefix[0] != '_')
        return quoted + " cannot start a C identifier (it must begin with a letter or '_')";
    for (char c : prefix)
        if (!IsLetter(c) && !IsDigit(c) && c != '_')
            return quoted + " is not part of a C identifier (letters, digits and '_' only)";
    // Reserved or not are the names: the prefix and a suffix, which always
    // begins with a capital letter, so that "_" alone makes _SYNR.
    const std::string name = std::string(prefix) + "SYNR";
    if (name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z')))
        return quoted + " makes names reserved to the C implementation, such as " + name + " ('__' or '_' and a capital)";
    if (prefix.size() > kMaxMacroPrefix)
        return quoted + " is longer than " + std::to_string(kMaxMacroPrefix) +
               " characters; C compilers need tell apart only the first 63 of a macro name";
    return std::nullopt;
}

std::string ShellQuote(std::string_view arg) {
    bool plain = !arg.empty();
    for (char c : arg)
        if (!IsLetter(c) && !IsDigit(c) && std::string_view("_@%+=:,./-").find(c) == std::string_view::npos) plain = false;
    if (plain) return std::string(arg);
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'') out += "'\\''";
        // Close the quote around the slash: the shell reads "*'/'" as "*/",
        // a C comment does not end there.
        else if (c == '/' && out.back() == '*') out += "'/'";
        else out += c;
    }
    return out + "'";
}

std::string ShellCommandLine(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& a : arguments) out += (out.empty() ? "" : " ") + ShellQuote(a);
    return out;
}

namespace {

std::vector<std::string> EquivalentCommand(const char* command, McuFamily family, float oscMHz, float busMHz) {
    return {"lokracalc-cli", command, "--family", family->Id, "--osc", ShortestText(oscMHz), "--bus", ShortestText(busMHz)};
}

}  // namespace

std::vector<std::string> EquivalentFindCommand(McuFamily family, float oscMHz, float busMHz) {
    std::vector<std::string> line = EquivalentCommand("find", family, oscMHz, busMHz);
    line.insert(line.end(), {"--export", "c"});
    return line;
}

std::vector<std::string> EquivalentReportCommand(McuFamily family, float oscMHz, float busMHz) {
    return EquivalentCommand("report", family, oscMHz, busMHz);
}

std::string ExactHzText(float mhz) {
    // Only finite frequencies from a found setting come here; anything else
    // reads as 0 rather than as undefined behaviour.
    if (!std::isfinite(mhz) || mhz < 0) return "0";
    return ExactScaledText(mhz, 6);
}

std::uint64_t RoundedHz(float mhz) {
    const std::string exact = ExactHzText(mhz);
    const std::size_t point = std::min(exact.find('.'), exact.size());
    std::uint64_t whole = 0;
    for (std::size_t i = 0; i < point; ++i) whole = whole * 10 + static_cast<std::uint64_t>(exact[i] - '0');
    if (point < exact.size() && exact[point + 1] >= '5') ++whole;
    return whole;
}

std::vector<FirmwareMacro> FirmwareMacros(McuFamily family, float oscMHz, const BusPick& pick) {
    const bool internalReference = UsesInternalReference(family, oscMHz);
    // A timeout must not end before the PLL can have locked.
    const double lockTime = LockTimeUs(family, pick.RefclkMHz);
    auto hz = [](const char* suffix, float mhz) {
        return FirmwareMacro{suffix, std::to_string(RoundedHz(mhz)), "UL", HzComment(mhz)};
    };
    std::vector<FirmwareMacro> m = {
        {"SYNR", HexByte(pick.SynrShown), "U", "VCO range bits included"},
        {"REFDV", HexByte(pick.RefdvShown), "U", "REFCLK range bits included"},
        {"POSTDIV", HexByte(pick.Setting.Postdiv), "U", ""},
    };
    if (pick.FdivApplies) m.push_back({"FDIV", HexByte(pick.Fdiv), "U", ""});
    m.push_back(hz("OSC_HZ", oscMHz));
    m.push_back(hz("BUS_HZ", pick.Setting.BusMHz));
    m.push_back(hz("VCO_HZ", pick.VcoMHz));
    m.push_back(hz("REFCLK_HZ", pick.RefclkMHz));
    m.push_back({"LOCK_TIME_US", std::to_string(static_cast<std::uint64_t>(std::ceil(lockTime))), "U",
                 std::ceil(lockTime) == lockTime ? "exactly " + ShortestText(lockTime) + " us"
                                                 : ShortestText(lockTime) + " us, rounded up"});
    m.push_back({"INTERNAL_REFERENCE", internalReference ? "1" : "0", "U",
                 internalReference ? InternalReferenceText(family) : "an external oscillator"});
    m.push_back({"FLASH_CLOCK_IN_RANGE", FlashClockInRange(pick) ? "1" : "0", "U",
                 !pick.FdivApplies   ? "no divider: NVM erase/write not possible below 1 MHz bus"
                 : pick.FlashWarning ? "FDIV leaves the flash clock outside " + FlashClockRangeText(family->Fdiv) + " MHz"
                                     : "FDIV brings the flash clock into its allowed range"});
    return m;
}

std::vector<std::pair<std::string, std::string>> ExportComment(McuFamily family, float oscMHz, float requestedBusMHz,
                                                               const BusPick& pick, const ExportOptions& options) {
    const float bus = pick.Setting.BusMHz;
    const bool internalReference = UsesInternalReference(family, oscMHz);
    std::vector<std::pair<std::string, std::string>> items = {
        {"Family", family->Name},
        {"Oscillator", ShortestText(oscMHz) + " MHz" + (internalReference ? " (internal reference)" : "")},
    };
    if (requestedBusMHz > 0.0f) {
        items.emplace_back("Requested", ShortestText(requestedBusMHz) + " MHz bus clock");
        items.emplace_back("Achieved", BusFrequencyExactText(bus));
        items.emplace_back("Error", PpmText(BusErrorPpm(bus, requestedBusMHz)) + " ppm");
    } else {
        // Nothing was asked for: the float behind the entry is no request.
        items.emplace_back("Picked", "the " + BusFrequencyText(bus, kSep) + " MHz entry of the bus list");
        items.emplace_back("Achieved", BusFrequencyExactText(bus));
    }
    items.insert(items.end(), {{"VCO", FieldText(pick.VcoMHz, kSep) + " MHz"},
                               {"REFCLK", FieldText(pick.RefclkMHz, kSep) + " MHz"},
                               {"Lock time", FieldText(pick.LockTimeUs, kSep) + " us at most"}});
    if (!pick.FdivApplies)
        items.emplace_back("FDIV", "none: NVM erase/write is not possible with a bus clock\nbelow 1 MHz, so " +
                                       options.Prefix + "FDIV is left undefined on purpose.");
    else if (pick.FlashWarning)
        items.emplace_back("FDIV", HexByte(pick.Fdiv) + ", but the flash clock is then " +
                                       FieldText(pick.FlashClockMHz, kSep) + " MHz,\noutside the allowed " +
                                       FlashClockRangeText(family->Fdiv) + " MHz.");
    else items.emplace_back("FDIV", HexByte(pick.Fdiv));
    items.insert(items.end(), options.ExtraComment.begin(), options.ExtraComment.end());
    if (!options.Program.empty()) items.emplace_back("Made by", options.Program);
    if (!options.CommandLine.empty()) items.emplace_back("Regenerate", options.CommandLine);
    items.emplace_back("Units", "*_HZ: the float frequency rounded to the nearest whole Hz;\n*_LOCK_TIME_US: rounded up.");
    return items;
}

std::string CMakeFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                          const ExportOptions& options) {
    std::string out = HashComment(ExportComment(family, oscMHz, requestedBusMHz, pick, options),
                                  "Lokra Calc: PLL register values for CMake (include() this file).");
    std::string definitions;
    for (const FirmwareMacro& m : FirmwareMacros(family, oscMHz, pick)) {
        const std::string name = options.Prefix + m.Suffix;
        out += "set(" + name + " " + m.Value + ")" + (m.Comment.empty() ? "" : " # " + m.Comment) + "\n";
        definitions += (definitions.empty() ? "" : ";") + name + "=" + m.Value + m.CSuffix;
    }
    if (!pick.FdivApplies) out += "# " + options.Prefix + "FDIV: not set, bus clock below 1 MHz.\n";
    // The same values, suffixes and all, as the C header defines them.
    out += "set(" + options.Prefix + "COMPILE_DEFINITIONS \"" + definitions + "\")\n";
    return out;
}

std::string MakeFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                         const ExportOptions& options) {
    std::string out = HashComment(ExportComment(family, oscMHz, requestedBusMHz, pick, options),
                                  "Lokra Calc: PLL register values for make (include this file).");
    // A comment after a value would leave a blank in the value: comments go
    // on their own lines.
    for (const FirmwareMacro& m : FirmwareMacros(family, oscMHz, pick)) {
        if (!m.Comment.empty()) out += "# " + m.Comment + "\n";
        out += options.Prefix + m.Suffix + " := " + m.Value + "\n";
    }
    if (!pick.FdivApplies) out += "# " + options.Prefix + "FDIV: not set, bus clock below 1 MHz.\n";
    return out;
}

}  // namespace lokra
