#include "cli/completion.h"

#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/usage.h"

namespace lokra::cli {

namespace {

// What the completion offers for an option's value.
enum class ValueKind {
    None,     // a flag: no value
    Typed,    // a number or a name: nothing to offer
    File,     // a file's name
    Choices,  // one of Choices
};

// An option (or a command's one argument) as the completions see it.
struct OptionShape {
    std::vector<std::string> Shorts, Longs;  // without their dashes
    std::string Description;
    std::string ValueName;  // "MHZ", "FILE"; "" for a flag
    ValueKind Value = ValueKind::None;
    std::vector<std::string> Choices;
    bool Repeats = false;
};

struct CommandShape {
    std::string Name, Description;
    std::vector<OptionShape> Options;
    std::vector<OptionShape> Arguments;  // positional, in order
};

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

// "{a,b,c}" as AddChoiceOption names a value: its choices.
std::vector<std::string> ListedChoices(const std::string& typeName) {
    std::vector<std::string> choices;
    if (typeName.size() < 2 || typeName.front() != '{' || typeName.back() != '}') return choices;
    const std::string_view inner = std::string_view(typeName).substr(1, typeName.size() - 2);
    for (std::size_t start = 0; start <= inner.size();) {
        const std::size_t end = std::min(inner.find(',', start), inner.size());
        choices.emplace_back(inner.substr(start, end - start));
        start = end + 1;
    }
    return choices;
}

OptionShape ShapeOf(const CLI::App& program, const CLI::Option& opt) {
    OptionShape shape;
    shape.Shorts = opt.get_snames();
    shape.Longs = opt.get_lnames();
    shape.Description = opt.get_description();
    shape.Repeats = opt.get_expected_max() > 1;
    if (!TakesValue(opt)) return shape;
    shape.ValueName = opt.get_type_name();
    shape.Choices = ListedChoices(shape.ValueName);
    if (shape.ValueName == "FAMILY")
        for (const McuFamily family : kFamilies) shape.Choices.emplace_back(family->Id);
    if (shape.ValueName == "COMMAND") shape.Choices = CommandNames(program);
    shape.Value = !shape.Choices.empty()                                   ? ValueKind::Choices
                  : shape.ValueName == "FILE" || shape.ValueName == "PATH" ? ValueKind::File
                                                                           : ValueKind::Typed;
    return shape;
}

std::vector<OptionShape> OptionsOf(const CLI::App& program, const CLI::App& app, bool positional) {
    std::vector<OptionShape> shapes;
    for (const CLI::Option* opt : app.get_options())
        if (opt->get_positional() == positional) shapes.push_back(ShapeOf(program, *opt));
    return shapes;
}

std::vector<CommandShape> CommandsOf(const CLI::App& app) {
    std::vector<CommandShape> commands;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        commands.push_back({command->get_name(), command->get_description(), OptionsOf(app, *command, false),
                            OptionsOf(app, *command, true)});
    return commands;
}

// Line breaks as spaces: every description is one line in a completion.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

// `text` between single quotes for bash and zsh (ZshQuoted), where only the
// quote itself is special, and for fish (FishQuoted), where the backslash is
// too.
std::string ZshQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string FishQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// A description inside an _arguments entry's brackets, or a name of
// _describe: brackets, colons and backslashes escaped.
std::string ZshDescription(const std::string& text) {
    std::string out;
    for (const char c : OneLine(text)) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// "-o", "--output": the option's names as typed.
std::vector<std::string> DashedNames(const OptionShape& shape) {
    std::vector<std::string> names;
    for (const std::string& s : shape.Shorts) names.push_back("-" + s);
    for (const std::string& l : shape.Longs) names.push_back("--" + l);
    return names;
}

std::string DashedNames(const std::vector<OptionShape>& options) {
    std::vector<std::string> names;
    for (const OptionShape& shape : options)
        for (std::string& name : DashedNames(shape)) names.push_back(std::move(name));
    return Joined(names);
}

// The action of a value: its choices, files, or nothing.
std::string ZshAction(const OptionShape& shape) {
    switch (shape.Value) {
        case ValueKind::Choices: return "(" + Joined(shape.Choices) + ")";
        case ValueKind::File: return "_files";
        case ValueKind::None:
        case ValueKind::Typed: break;
    }
    return "";
}

// The _arguments entries of one option, one per name: "--osc=[...]:MHZ:",
// "-o+[...]:FILE:_files". A value follows its option as the next word or
// after '=' (a short one: glued to it). A flag or option given once excludes
// its other names; a repeated one is '*'.
std::vector<std::string> ZshOptionShapes(const OptionShape& shape) {
    const std::vector<std::string> names = DashedNames(shape);
    std::string exclusion;
    if (shape.Longs == std::vector<std::string>{"help"} || shape.Longs == std::vector<std::string>{"version"})
        exclusion = "(- *)";  // nothing goes with them
    else if (!shape.Repeats) exclusion = "(" + Joined(names) + ")";
    std::vector<std::string> shapes;
    for (const std::string& name : names) {
        const bool isLong = name.rfind("--", 0) == 0;
        std::string text = exclusion + (shape.Repeats ? "*" : "") + name;
        if (shape.Value != ValueKind::None) text += isLong ? "=" : "+";
        text += "[" + ZshDescription(shape.Description) + "]";
        if (shape.Value != ValueKind::None) text += ":" + ZshDescription(shape.ValueName) + ":" + ZshAction(shape);
        shapes.push_back(ZshQuoted(text));
    }
    return shapes;
}

std::string ZshArgumentEntry(std::size_t position, const OptionShape& shape) {
    return ZshQuoted(std::to_string(position) + ":" + ZshDescription(shape.ValueName) + ":" + ZshAction(shape));
}

constexpr const char* kMadeBy = "made by 'lokracalc-cli completion %s' from the program's own options";

std::string Header(const char* comment, const char* shell) {
    std::string made(kMadeBy);
    made.replace(made.find("%s"), 2, shell);
    return std::string(comment) + " The " + shell + " completion of lokracalc-cli, " + made + ".\n";
}

// What the bash completion does with the tables BashCompletion writes: the
// command is the first word that is no option (the program's own options
// take no values); the word right after a command with a listed argument is
// one of its choices; a value is offered by its option's kind; otherwise an
// empty word or one that starts with '-' gets the command's options.
constexpr const char* kBashFunction = R"(
_lokracalc_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} sub="" opt="" value="" i w
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    [[ $w == -* || $w == "=" ]] && continue
    sub=$w
    break
  done
  if [[ -z $sub ]]; then
    if [[ $cur == -* ]]; then value=$_lokracalc_cli_program_options; else value=$_lokracalc_cli_commands; fi
    mapfile -t COMPREPLY < <(compgen -W "$value" -- "$cur")
    return 0
  fi
  if [[ $cur != -* ]] && ((i == COMP_CWORD - 1)) && [[ -n ${_lokracalc_cli_arguments[$sub]-} ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_lokracalc_cli_arguments[$sub]}" -- "$cur")
    return 0
  fi
  # The option whose value is being typed: "--opt value" or "--opt=value"
  # (bash splits the second at '=').
  if [[ $cur == "=" ]]; then
    opt=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == "=" ]]; then
    opt=${COMP_WORDS[COMP_CWORD - 2]}
  else
    opt=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  value=${_lokracalc_cli_values["$sub $opt"]-}
  case $value in
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    "choices "*)
      mapfile -t COMPREPLY < <(compgen -W "${value#choices }" -- "$cur")
      return 0
      ;;
    typed) return 0 ;; # a frequency, a byte or a count: nothing to offer
  esac
  [[ $cur == -* || -z $cur ]] &&
    mapfile -t COMPREPLY < <(compgen -W "${_lokracalc_cli_options[$sub]-}" -- "$cur")
  return 0
}

complete -F _lokracalc_cli lokracalc-cli
)";

std::string BashValue(const OptionShape& shape) {
    switch (shape.Value) {
        case ValueKind::None: break;
        case ValueKind::Typed: return "typed";
        case ValueKind::File: return "file";
        case ValueKind::Choices: return "choices " + Joined(shape.Choices);
    }
    return "";
}

}  // namespace

std::string BashCompletion(const CLI::App& app) {
    const std::vector<CommandShape> commands = CommandsOf(app);
    std::vector<std::string> names;
    for (const CommandShape& c : commands) names.push_back(c.Name);
    // Global even when bash-completion sources the file inside a function.
    std::string out = Header("#", "bash") + "\ndeclare -g _lokracalc_cli_commands=" + ZshQuoted(Joined(names)) + "\n";
    out += "declare -g _lokracalc_cli_program_options=" + ZshQuoted(DashedNames(OptionsOf(app, app, false))) + "\n";
    out += "# Each command's options.\ndeclare -gA _lokracalc_cli_options=(\n";
    for (const CommandShape& c : commands) out += "  [" + c.Name + "]=" + ZshQuoted(DashedNames(c.Options)) + "\n";
    out += ")\n# What each option's value takes: \"typed\", \"file\" or \"choices A B...\".\n";
    out += "declare -gA _lokracalc_cli_values=(\n";
    for (const CommandShape& c : commands)
        for (const OptionShape& shape : c.Options)
            if (shape.Value != ValueKind::None)
                for (const std::string& name : DashedNames(shape))
                    out += "  [" + ZshQuoted(c.Name + " " + name) + "]=" + ZshQuoted(BashValue(shape)) + "\n";
    out += ")\n# The choices of a command's one argument.\ndeclare -gA _lokracalc_cli_arguments=(\n";
    for (const CommandShape& c : commands)
        if (!c.Arguments.empty() && c.Arguments.front().Value == ValueKind::Choices)
            out += "  [" + c.Name + "]=" + ZshQuoted(Joined(c.Arguments.front().Choices)) + "\n";
    return out + ")\n" + kBashFunction;
}

std::string ZshCompletion(const CLI::App& app) {
    const std::vector<CommandShape> commands = CommandsOf(app);
    std::string out = "#compdef lokracalc-cli\n" + Header("#", "zsh") + "\n_lokracalc_cli() {\n";
    out += "  local curcontext=$curcontext state state_descr line ret=1\n  typeset -A opt_args\n";
    out += "  _arguments -C -S \\\n";
    for (const OptionShape& shape : OptionsOf(app, app, false))
        for (const std::string& s : ZshOptionShapes(shape)) out += "    " + s + " \\\n";
    out += "    '1: :->command' \\\n    '*:: :->argument' && ret=0\n";
    out += "  case $state in\n    command)\n      local -a commands=(\n";
    for (const CommandShape& c : commands)
        out += "        " + ZshQuoted(ZshDescription(c.Name) + ":" + OneLine(c.Description)) + "\n";
    out += "      )\n      _describe -t commands command commands && ret=0\n      ;;\n";
    out += "    argument)\n      curcontext=${curcontext%:*:*}:lokracalc-cli-$words[1]:\n      case $words[1] in\n";
    for (const CommandShape& c : commands) {
        out += "        " + c.Name + ")\n          _arguments -S";
        for (const OptionShape& shape : c.Options)
            for (const std::string& s : ZshOptionShapes(shape)) out += " \\\n            " + s;
        for (std::size_t a = 0; a < c.Arguments.size(); ++a)
            out += " \\\n            " + ZshArgumentEntry(a + 1, c.Arguments[a]);
        out += " && ret=0\n          ;;\n";
    }
    out += "      esac\n      ;;\n  esac\n  return ret\n}\n\n_lokracalc_cli \"$@\"\n";
    return out;
}

std::string FishCompletion(const CLI::App& app) {
    std::string out = Header("#", "fish");
    // The command is the first word that is no option: before it stand only
    // the program's own flags, which take no value.
    out +=
        "\nfunction __lokracalc_cli_using --argument-names command\n"
        "    set -l words (commandline -opc)\n"
        "    set -e words[1]\n"
        "    for word in $words\n"
        "        string match -q -- '-*' $word; and continue\n"
        "        test \"$word\" = \"$command\"\n"
        "        return\n"
        "    end\n"
        "    test -z \"$command\"\n"
        "end\n\n"
        "complete -c lokracalc-cli -f\n";
    // The condition of a line: the command named is on the line (with none,
    // no command is).
    auto when = [](const std::string& command) {
        return "complete -c lokracalc-cli -n " + FishQuoted("__lokracalc_cli_using" + (command.empty() ? "" : " " + command));
    };
    auto option = [&](const std::string& command, const OptionShape& shape) {
        std::string line = when(command);
        for (const std::string& s : shape.Shorts) line += " -s " + s;
        for (const std::string& l : shape.Longs) line += " -l " + l;
        switch (shape.Value) {
            case ValueKind::None: break;
            case ValueKind::Typed: line += " -x"; break;
            case ValueKind::File: line += " -r -F"; break;
            case ValueKind::Choices: line += " -x -a " + FishQuoted(Joined(shape.Choices)); break;
        }
        return line + " -d " + FishQuoted(OneLine(shape.Description)) + "\n";
    };
    for (const OptionShape& shape : OptionsOf(app, app, false)) out += option("", shape);
    for (const CommandShape& c : CommandsOf(app))
        out += when("") + " -a " + c.Name + " -d " + FishQuoted(OneLine(c.Description)) + "\n";
    for (const CommandShape& c : CommandsOf(app)) {
        out += "\n";
        for (const OptionShape& shape : c.Options) out += option(c.Name, shape);
        for (const OptionShape& argument : c.Arguments)
            if (argument.Value == ValueKind::Choices)
                out += when(c.Name) + " -a " + FishQuoted(Joined(argument.Choices)) + "\n";
    }
    return out;
}

}  // namespace lokra::cli
