#include "cli/help.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/usage.h"

namespace lokra::cli {

namespace {

// Where an option's or a command's description starts; a longer name puts
// it on the next line.
constexpr std::size_t kDescriptionColumn = 30;

// `text` in lines of at most kHelpWidth columns, the first started by
// `first`, the others by `rest`; a line break in `text` starts a new line.
// A word longer than a line stands alone on one. An empty text is `first`
// alone.
std::string Wrap(std::string_view text, const std::string& first, const std::string& rest) {
    std::string out;
    std::string line = first;
    bool empty = true;  // no word on `line` yet
    auto flush = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
        line = rest;
        empty = true;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (!word.empty()) {
            if (!empty && line.size() + 1 + word.size() > kHelpWidth) flush();
            line += (empty ? "" : " ") + std::string(word);
            empty = false;
        }
        if (end < text.size() && text[end] == '\n') flush();
        start = end + 1;
    }
    if (!empty || out.empty()) flush();
    return out;
}

// "lokracalc-cli" or "lokracalc-cli settings".
std::string CommandPath(const CLI::App& app) {
    return app.get_parent() ? CommandPath(*app.get_parent()) + " " + app.get_name() : app.get_name();
}

bool Repeats(const CLI::Option& opt) { return opt.get_expected_max() > 1; }

// A name column and its description: on one line when the name leaves room.
std::string Row(const std::string& name, const std::string& description) {
    const std::string indent(kDescriptionColumn, ' ');
    std::string column = "  " + name;
    if (column.size() + 2 > kDescriptionColumn) return column + "\n" + Wrap(description, indent, indent);
    column.resize(kDescriptionColumn, ' ');
    return Wrap(description, column, indent);
}

// "--osc MHZ REQUIRED", "--bus MHZ ... REQUIRED", "--prefix NAME Needs: --export".
std::string OptionColumn(const CLI::Option& opt) {
    std::string column = opt.get_name(false, true);
    if (TakesValue(opt)) column += " " + opt.get_type_name();
    if (Repeats(opt)) column += " ...";
    if (opt.get_required()) column += " REQUIRED";
    for (const CLI::Option* needed : opt.get_needs()) column += " Needs: " + needed->get_name();
    for (const CLI::Option* excluded : opt.get_excludes()) column += " Excludes: " + excluded->get_name();
    return column;
}

// The usage line: the required options with their values, then what is
// optional. Each "--opt VALUE" stays together when it is wrapped.
std::string Usage(const CLI::App& app) {
    const std::string lead = "Usage: " + CommandPath(app);
    std::vector<std::string> parts;
    bool optional = false;
    if (!app.get_subcommands([](const CLI::App*) { return true; }).empty()) {
        parts = {"COMMAND", "[OPTIONS]"};
    } else {
        for (const CLI::Option* opt : app.get_options()) {
            if (opt == app.get_help_ptr()) continue;
            if (opt->get_positional()) {
                const std::string name = opt->get_type_name();
                parts.push_back(opt->get_required() ? name : "[" + name + "]");
            } else if (opt->get_required()) {
                const std::string one = WithValue(*opt);
                parts.push_back(one);
                if (Repeats(*opt)) parts.push_back("[" + one + " ...]");
            } else {
                optional = true;
            }
        }
        if (optional) parts.push_back("[OPTIONS]");
    }
    std::string out = lead, line = lead;
    const std::string indent(lead.size() + 1, ' ');
    for (const std::string& part : parts) {
        if (line.size() + 1 + part.size() > kHelpWidth && line != lead) {
            out += "\n" + indent + part;
            line = indent + part;
        } else {
            out += " " + part;
            line += " " + part;
        }
    }
    return out + "\n";
}

class Formatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override { return HelpText(*app); }
};

}  // namespace

std::string HelpText(const CLI::App& app) {
    std::string out;
    if (!app.get_description().empty()) out += Wrap(app.get_description(), "", "") + "\n";
    out += Usage(app);
    const std::vector<const CLI::Option*> options =
        app.get_options([](const CLI::Option* opt) { return opt->nonpositional(); });
    if (!options.empty()) {
        out += "\nOptions:\n";
        for (const CLI::Option* opt : options) out += Row(OptionColumn(*opt), opt->get_description());
    }
    const std::vector<const CLI::App*> commands = app.get_subcommands([](const CLI::App*) { return true; });
    if (!commands.empty()) {
        out += "\nCommands:\n";
        for (const CLI::App* command : commands) out += Row(command->get_name(), command->get_description());
    }
    if (!app.get_footer().empty()) {
        const std::string footer = app.get_footer();
        // Each paragraph wrapped on its own, a blank line between them.
        for (std::size_t start = 0; start <= footer.size();) {
            const std::size_t end = std::min(footer.find('\n', start), footer.size());
            out += "\n" + Wrap(std::string_view(footer).substr(start, end - start), "", "");
            start = end + 1;
        }
    }
    return out;
}

std::shared_ptr<CLI::FormatterBase> HelpFormatter() { return std::make_shared<Formatter>(); }

void AddHelpCommand(CLI::App& app, int& exitCode) {
    auto topic = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand(
        "help", "This help, or with a command's name that command's: the same text as --help and COMMAND --help");
    cmd->add_option("command", *topic, "the command to show the help of")->type_name("COMMAND");
    cmd->callback([&app, topic, &exitCode] {
        if (topic->empty()) {
            std::cout << HelpText(app);
        } else {
            const CLI::App* command = nullptr;
            for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
                if (c->get_name() == *topic) command = c;
            if (!command) throw UsageError("help: " + UnknownCommand(app, *topic));
            std::cout << HelpText(*command);
        }
        exitCode = 0;
    });
}

}  // namespace lokra::cli
