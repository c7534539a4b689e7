#include "cli/options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "catalogue/messages.h"
#include "cli/rows.h"
#include "engine/exports/build_export.h"

namespace lokra::cli {

std::string Lower(std::string_view text) {
    std::string s(text);
    // The lambda takes unsigned char because std::tolower is undefined for a negative char, which
    // a byte of a UTF-8 name can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string ListText(const std::vector<std::string>& names, std::string_view last) {
    const std::string lastSeparator = " " + std::string(last) + " ";
    std::string out;
    // The separator goes before each name, and the first name is tested first, so a single name
    // gets none although it is also the last.
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? lastSeparator : std::string(", ")) + names[i];
    return out;
}

CLI::Option* AddChoiceOption(CLI::App& cmd, const std::string& name, std::string& value,
                             const std::vector<std::string>& choices, const std::string& help) {
    std::string shown;
    for (const std::string& choice : choices) shown += (shown.empty() ? "{" : ",") + choice;
    // A transform, not a check: what it stores is what the commands read.
    // Its own error, not CLI11's, so that the message is the program's.
    const CLI::Validator choice(
        [name, choices](std::string& text) {
            // This runs during the parse, after AddChoiceOption has returned, so the lambda holds
            // copies of the name and the choices.
            const std::string lower = Lower(text);
            for (const std::string& c : choices)
                if (lower == Lower(c)) {
                    // The listed spelling replaces the typed one, so later code can compare
                    // exactly. The empty string returned next tells CLI11 that the value is
                    // accepted.
                    text = c;
                    return std::string();
                }
            throw UsageError(name + ": unknown choice '" + text + "' (expected " + ListText(choices) + ")");
        },
        "");
    return cmd.add_option(name, value, help)->type_name(shown + "}")->transform(choice);
}

namespace {

std::string FamilyNamesText() {
    std::vector<std::string> names;
    for (const McuFamily family : kFamilies) names.emplace_back(family->Id);
    return ListText(names);
}

}  // namespace

McuFamily ParseFamily(std::string_view option, std::string_view text) {
    const std::string name = Lower(text);
    for (const McuFamily family : kFamilies)
        if (name == family->Id) return family;
    throw UsageError(std::string(option) + ": unknown family '" + std::string(text) + "' (expected " + FamilyNamesText() +
                     ")");
}

CLI::Option* AddFamilyOption(CLI::App& cmd, std::string& family) {
    return cmd.add_option("--family", family, FamilyNamesText())->type_name("FAMILY")->required();
}

CLI::Option* AddOscOption(CLI::App& cmd, std::string& osc, const std::string& help) {
    return cmd.add_option("--osc", osc, help)->type_name("MHZ")->required();
}

CLI::Option* AddUserFileOption(CLI::App& cmd, std::string& file) {
    return cmd
        .add_option("--user-file", file, "file of the user's frequencies (default: myosc.cfg in the working directory)")
        ->type_name("PATH");
}

CLI::Option* AddFormatOption(CLI::App& cmd, std::string& format) {
    return AddChoiceOption(cmd, "--format", format, kFormatNames, "table, csv or json");
}

namespace {

// The engine's message for `text`. Its exceptions hold a C string, which a
// NUL byte of a file's cell would end: the text goes in escaped (as the
// usage error is shown in the end).
template <typename EngineError>
std::string EngineMessage(std::string_view text) {
    return EngineError(EscapedName(text)).what();
}

// The usage error for a text that is not a number, with a hint where the
// text is a number written with the other decimal separator.
UsageError NotANumber(std::string_view option, std::string_view text, const NumberSource& source) {
    std::string message = std::string(option) + ": " + EngineMessage<ConversionError>(text);
    const char other = source.Decimal == '.' ? ',' : '.';
    if (text.find(other) == std::string_view::npos) return UsageError(message);
    try {
        ParseNumber(text, other);
    } catch (const ConversionError&) {
        return UsageError(message);
    }
    // A decimal comma is what a desktop set to such a locale teaches; the
    // window takes it, the command line does not. A file separated by ';'
    // comes from such a desktop, where a point may group thousands
    // ("1.000"): there the rule is said, no number guessed.
    std::string written(text);
    std::replace(written.begin(), written.end(), other, source.Decimal);
    if (source.CellSeparator == 0) message += " (the command line takes '.' as the decimal separator: " + written + ")";
    else if (source.Decimal == ',') message += " (in a file separated by ';' the decimal separator is ',')";
    else
        message += std::string(" (a file separated by ") + (source.CellSeparator == '\t' ? "tabs" : "commas") +
                   " takes '.' as the decimal separator: " + written + "; in one separated by ';' it is ',')";
    return UsageError(message);
}

// Returns -1 for a character that is no digit in the base, on which ReadDigits refuses the whole
// text; signs and spaces fall under this.
int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digits of a Whole or RegisterByte text; nullopt for another syntax.
// A value stops growing at 2^53, exact as a double and beyond every range.
std::optional<double> ReadDigits(std::string_view text, NumberSyntax syntax) {
    // The size test leaves a bare "0x" to the decimal reading, which refuses it at the 'x'.
    const bool hex = syntax == NumberSyntax::RegisterByte && text.size() > 2 && text[0] == '0' &&
                     (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hex ? text.substr(2) : text;
    if (digits.empty()) return std::nullopt;
    constexpr std::uint64_t kCap = std::uint64_t{1} << 53;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int d = DigitValue(c, hex);
        if (d < 0) return std::nullopt;
        // Capping at every step keeps the product far below 64 bits, so a long text cannot wrap
        // round to a small value. "0x1F" gives 1, then 1 * 16 + 15 = 31.
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d), kCap);
    }
    return static_cast<double>(value);
}

// Whether a number text has a digit before its exponent, if any.
bool HasMantissaDigit(std::string_view text) {
    // Without an exponent the whole text is searched. In "-.e5" only "-." is, so the 5 does not
    // count as a digit of the number.
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    return std::any_of(mantissa.begin(), mantissa.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

double ReadNumberOption(std::string_view option, std::string_view text, const NumberRule& rule, const NumberSource& source) {
    auto problem = [&](std::string_view what) {
        return UsageError(std::string(option) + ": '" + std::string(text) + "' " + std::string(what));
    };
    Extended value{};
    if (rule.Syntax == NumberSyntax::Decimal) {
        try {
            value = ParseNumber(text, source.Decimal);
        } catch (const ConversionError&) {
            throw NotANumber(option, text, source);
        }
        if (!rule.LoneSeparatorIsZero && !HasMantissaDigit(text)) throw problem(rule.OutOfRange);
    } else if (const auto digits = ReadDigits(text, rule.Syntax)) {
        value = Extended(*digits);
    } else {
        throw problem(rule.NotWritten.empty() ? rule.OutOfRange : rule.NotWritten);
    }
    if (rule.Float) value = Extended(static_cast<float>(value));
    const bool finite = rule.Float ? std::isfinite(static_cast<float>(value)) : std::isfinite(static_cast<double>(value));
    const Extended min(rule.Min), max(rule.Max);
    const bool aboveMin = rule.AboveMin ? value > min : value >= min;
    if (!finite || !aboveMin || !(value <= max)) throw problem(rule.OutOfRange);
    return static_cast<double>(value);
}

float ParseFrequency(std::string_view option, std::string_view text, const NumberSource& source) {
    try {
        return ParseFrequencyText(text, source.Decimal);
    } catch (const FrequencyError&) {
        throw UsageError(std::string(option) + ": " + EngineMessage<FrequencyError>(text));
    } catch (const ConversionError&) {
        throw NotANumber(option, text, source);
    }
}

double ParseTolerance(std::string_view text, std::string_view option, const NumberSource& source) {
    static constexpr NumberRule kTolerance{.Min = 0, .OutOfRange = "is not a tolerance (a finite number of ppm, 0 or more)"};
    return ReadNumberOption(option, text, kTolerance, source);
}

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

}  // namespace

// Copies the arguments and replaces an earlier list. An argc of 3 keeps two; an argc of 0 gives an
// empty range, where starting at argv + 1 would begin past its end.
void RememberCommandArguments(int argc, char** argv) { Arguments().assign(argv + (argc > 0 ? 1 : 0), argv + argc); }

const std::vector<std::string>& CommandArguments() { return Arguments(); }

std::string TypedCommandLine() {
    // A fixed name stands in for argv[0], so the line does not depend on how the program was
    // started.
    std::vector<std::string> line{"lokracalc-cli"};
    line.insert(line.end(), CommandArguments().begin(), CommandArguments().end());
    return ShellCommandLine(line);
}

}  // namespace lokra::cli
