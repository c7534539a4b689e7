#include "cli/usage.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cli/options.h"

namespace lokra::cli {

std::string MeantOption(const CLI::App& app, const std::string& typed) {
    const std::size_t start = typed.find_first_not_of('-');
    if (start == std::string::npos) return {};  // dashes only: no name to go by
    std::string name = Lower(typed.substr(start));
    name = name.substr(0, name.find('='));
    std::string best;
    for (const CLI::Option* opt : app.get_options()) {
        for (const std::string& known : opt->get_lnames())
            if (name.rfind(known, 0) == 0 && known.size() > best.size()) best = known;
    }
    return best.empty() ? best : "--" + best;
}

namespace {

// "--" ends the options: CLI11 takes it, and everything after it, for
// arguments, which no command has. Such an argument is no mistyped option
// or command, whatever it looks like. Judged by the command line as typed:
// an unplaced text that also stands before the "--" is reported from there.
bool AfterEndOfOptions(const std::string& argument) {
    const std::vector<std::string>& typed = CommandArguments();
    const auto end = std::find(typed.begin(), typed.end(), "--");
    return argument == "--" || (end != typed.end() && std::find(typed.begin(), end, argument) == end);
}

// CLI11 checks the required options before it looks at the arguments it could
// not place, so a mistyped option is reported as the option it failed to fill
// ("--osc is required" for "-osc 16"), and an unknown command as a missing
// one. Name what was typed instead; nothing when every argument was placed.
std::optional<std::string> UnplacedArgument(const CLI::App& app) {
    // Options fall through to the top, so the leftovers of every level end up
    // there; a command's own leftovers are looked at too, for safety.
    std::vector<std::string> left = app.remaining(true);
    if (left.empty()) return std::nullopt;
    const std::string& first = left.front();
    const std::vector<CLI::App*> commands = app.get_subcommands();
    const CLI::App& command = commands.empty() ? app : *commands.front();
    const std::string where = commands.empty() ? std::string() : command.get_name() + ": ";
    if (first.size() > 1 && first[0] == '-' && !AfterEndOfOptions(first)) {
        std::string text = where + "unknown option '" + first + "'";
        const std::string meant = MeantOption(command, first);
        if (!meant.empty()) text += " (did you mean " + meant + "?)";
        return text;
    }
    if (commands.empty() && !AfterEndOfOptions(first)) return UnknownCommand(app, first);
    return where + "unexpected argument '" + first + "'";
}

std::string CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return ListText(names);
}

// Whether `opt` stands on the command line as typed, alone or with "=value".
bool Typed(const CLI::Option& opt) {
    for (const std::string& arg : CommandArguments())
        for (const std::string& name : opt.get_lnames())
            if (arg == "--" + name || arg.rfind("--" + name + "=", 0) == 0) return true;
    return false;
}

// The message for what CLI11 found wrong with the options of `command`, or
// nullopt when the situation is none of those known here.
std::optional<std::string> OptionProblem(const CLI::App& command, const CLI::ParseError& error) {
    const std::vector<const CLI::Option*> options = command.get_options();
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        std::vector<std::string> missing;
        for (const CLI::Option* opt : options)
            if (opt->get_required() && opt->count() == 0) missing.push_back(WithValue(*opt));
        if (!missing.empty()) return ListText(missing, "and") + (missing.size() == 1 ? " is required" : " are required");
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        for (const CLI::Option* opt : options)
            if (TakesValue(*opt) && opt->get_expected_max() == 1 && opt->count() > 1)
                return opt->get_name() + " is given " + std::to_string(opt->count()) + " times; give it once";
        for (const CLI::Option* opt : options)
            if (TakesValue(*opt) && opt->count() == 0 && Typed(*opt))
                return opt->get_name() + " needs a value (" + WithValue(*opt) + ")";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        for (const CLI::Option* opt : options)
            if (!TakesValue(*opt) && Typed(*opt)) return opt->get_name() + " takes no value";
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
        for (const CLI::Option* opt : options)
            for (const CLI::Option* other : opt->get_excludes())
                if (opt->count() > 0 && other->count() > 0)
                    return opt->get_name() + " and " + other->get_name() + " cannot be given together";
    }
    if (dynamic_cast<const CLI::RequiresError*>(&error)) {
        for (const CLI::Option* opt : options)
            for (const CLI::Option* needed : opt->get_needs())
                if (opt->count() > 0 && needed->count() == 0) return opt->get_name() + " is only for " + needed->get_name();
    }
    return std::nullopt;
}

}  // namespace

bool TakesValue(const CLI::Option& opt) { return opt.get_expected_max() != 0; }

std::string WithValue(const CLI::Option& opt) { return opt.get_name() + " " + opt.get_type_name(); }

std::string UnknownCommand(const CLI::App& app, const std::string& typed) {
    return "unknown command '" + typed + "' (expected " + CommandNames(app) + ")";
}

std::string ParseErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
    if (const auto unplaced = UnplacedArgument(app)) return *unplaced;
    const std::vector<CLI::App*> commands = app.get_subcommands();
    if (commands.empty()) {
        if (dynamic_cast<const CLI::RequiredError*>(&error)) return "no command given (expected " + CommandNames(app) + ")";
        return OptionProblem(app, error).value_or(error.what());
    }
    const CLI::App& command = *commands.front();
    // An option of the program (--version) falls through to it.
    const auto problem = OptionProblem(command, error);
    return command.get_name() + ": " + problem.value_or(OptionProblem(app, error).value_or(error.what()));
}

std::string HelpPointer(const CLI::App& app) {
    const std::vector<CLI::App*> commands = app.get_subcommands();
    const bool program = commands.empty() || commands.front()->get_name() == "help";
    return "Run '" + app.get_name() + (program ? "" : " " + commands.front()->get_name()) + " --help' for usage.";
}

}  // namespace lokra::cli
