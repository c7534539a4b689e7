#pragma once
// Reading the options the way the window reads its entries: the family, the
// number options under their range rules, and the command line as typed.

#include <CLI/CLI.hpp>

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace lokra::cli {

// Bad usage: printed on standard error, exit code 2, with its control
// characters escaped there (RunCli), so a message may hold the arguments,
// file names and cells as they are.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(std::string message) : std::runtime_error(message), message_(std::move(message)) {}
    // The whole message; what() ends at a NUL byte that a file's cell brought.
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

std::string Lower(std::string_view text);

// "a", "a or b", "a, b or c" (or with "and").
std::string ListText(const std::vector<std::string>& names, std::string_view last = "or");

// An option whose value is one of `choices`, in any case ("CSV" is csv): the
// parse stores the choice as listed, and --help shows them as {a,b,c}. Any
// other value is a UsageError naming the option and the choices.
CLI::Option* AddChoiceOption(CLI::App& cmd, const std::string& name, std::string& value,
                             const std::vector<std::string>& choices, const std::string& help);

// The family whose Id (kFamilies, engine/families/families.h) is `text`, in
// any case; any other text is a UsageError naming `option` and the ids.
// ParseFamily, --family's help and the completions read the one list.
McuFamily ParseFamily(std::string_view option, std::string_view text);

// The options that several commands take, each with its one help text and
// the name --help gives its value. --family and --osc are required.
CLI::Option* AddFamilyOption(CLI::App& cmd, std::string& family);
inline constexpr const char* kOscHelp = "oscillator frequency in MHz, read like a list entry";
CLI::Option* AddOscOption(CLI::App& cmd, std::string& osc, const std::string& help = kOscHelp);
CLI::Option* AddUserFileOption(CLI::App& cmd, std::string& file);
// table, csv or json (rows.h)
CLI::Option* AddFormatOption(CLI::App& cmd, std::string& format);

// How a number option is written.
enum class NumberSyntax {
    Decimal,       // ParseNumber with '.', and a digit; a decimal comma earns a hint
    Whole,         // decimal digits, nothing else
    RegisterByte,  // decimal digits (never octal), or hex digits after 0x or 0X
};

// What a number option takes. The value must be finite (as a float when
// `Float`, which rounds it first) and within [Min, Max], or above Min when
// `AboveMin`; the bounds are compared with the value as read, in extended
// precision (-1e-4000 is below 0 although it rounds to -0 as a double). A
// Whole or RegisterByte value beyond 2^53 reads as 2^53: beyond every range,
// and more rows than any list has.
struct NumberRule {
    NumberSyntax Syntax = NumberSyntax::Decimal;
    bool Float = false;
    double Min = -std::numeric_limits<double>::infinity();
    double Max = std::numeric_limits<double>::infinity();
    bool AboveMin = false;
    // A Decimal text without a digit ("." or "-.e5") is no number on the
    // command line, although the window's fields read a lone separator as 0;
    // true keeps the window's reading (add, as the dialog reads it).
    bool LoneSeparatorIsZero = false;
    // The usage errors, after "<option>: '<text>' ". `NotWritten` is for a
    // text of another syntax (a Decimal one has the reader's own message);
    // empty, `OutOfRange` serves for both.
    std::string_view OutOfRange;
    std::string_view NotWritten = {};
};

// Where a number text comes from: the command line, which takes '.' as the
// decimal separator, or a cell of a batch file, whose separator between
// cells decides it (csv_input.h). The message for a number written with
// the other one says which applies.
struct NumberSource {
    char Decimal = '.';
    char CellSeparator = 0;  // the file's; 0 for the command line
};

// The value of `text` under `rule`, else UsageError naming `option`.
double ReadNumberOption(std::string_view option, std::string_view text, const NumberRule& rule,
                        const NumberSource& source = {});

// A frequency in MHz, rounded to float: finite and above 0.
float ParseFrequency(std::string_view option, std::string_view text, const NumberSource& source = {});

// --tolerance-ppm: like a frequency, but 0 is a tolerance too (an exact hit).
// `option` names it in the message (a batch's column).
double ParseTolerance(std::string_view text, std::string_view option = "--tolerance-ppm", const NumberSource& source = {});

// The arguments after the program name of the running command line, kept by
// RunCli, so that a written file can say how to write it again.
void RememberCommandArguments(int argc, char** argv);
const std::vector<std::string>& CommandArguments();
// "lokracalc-cli" and those, quoted for a POSIX shell: what runs it again.
std::string TypedCommandLine();

}  // namespace lokra::cli
