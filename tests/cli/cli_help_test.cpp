// The help as a terminal shows it: 80 columns, the values by name, a usage
// line with what is required, and `help [COMMAND]` as git users type it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_cli.h"

namespace {

// The commands as the program lists them: the entries under "Commands:" of
// its help, so that a command added is checked without a word here.
std::vector<std::string> Commands() {
    std::vector<std::string> names;
    bool listed = false;
    for (const std::string& line : Lines(RunCli({"--help"}).out)) {
        if (line == "Commands:") {
            listed = true;
        } else if (listed && line.empty()) {
            break;
        } else if (listed && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

// The program's help first, then each command's.
std::vector<std::vector<std::string>> EveryHelp() {
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    for (const std::string& command : Commands()) helps.push_back({command, "--help"});
    return helps;
}

TEST(CliHelp, FitsEightyColumnsAndNamesEveryValue) {
    ASSERT_FALSE(Commands().empty()) << RunCli({"--help"}).out;
    for (const std::vector<std::string>& args : EveryHelp()) {
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << args.front();
        EXPECT_EQ(r.err, "");
        for (const std::string& line : Lines(r.out)) EXPECT_LE(line.size(), 80u) << args.front() << ": " << line;
        // CLI11's placeholder for a value of any kind.
        EXPECT_EQ(r.out.find("TEXT"), std::string::npos) << r.out;
    }
    const std::string find = RunCli({"find", "--help"}).out;
    for (const char* shown : {"\n  --osc MHZ REQUIRED ", "\n  --tolerance-ppm PPM ", "\n  --synr BYTE ",
                              "\n  --prefix NAME ", "\n  --format {table,csv,json} ", "\n  --export {c,cmake,make,svg} "})
        EXPECT_NE(find.find(shown), std::string::npos) << shown << " in\n" << find;
    const std::string crystals = RunCli({"crystals", "--help"}).out;
    for (const char* shown : {"\n  --top N ", "\n  --bus MHZ ... REQUIRED ", "\n  --user-file PATH "})
        EXPECT_NE(crystals.find(shown), std::string::npos) << shown << " in\n" << crystals;
}

// Required options are spelled out and the rest is summed up as [OPTIONS]. The crystals line is
// wrapped because it would be 81 columns long in one piece; the continuation is indented to the
// first option.
TEST(CliHelp, UsageLineNamesTheRequiredOptions) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "Usage: lokracalc-cli COMMAND [OPTIONS]\n"},
        {{"settings", "--help"}, "Usage: lokracalc-cli settings --family FAMILY --osc MHZ [OPTIONS]\n"},
        {{"add", "--help"}, "Usage: lokracalc-cli add --osc MHZ [OPTIONS]\n"},
        {{"crystals", "--help"},
         "Usage: lokracalc-cli crystals --family FAMILY --bus MHZ [--bus MHZ ...]\n"
         "                              [OPTIONS]\n"},
        {{"decode", "--help"},
         "Usage: lokracalc-cli decode --family FAMILY --osc MHZ --synr BYTE --refdv BYTE\n"
         "                            --postdiv BYTE [OPTIONS]\n"},
        {{"help", "--help"}, "Usage: lokracalc-cli help [COMMAND]\n"},
    };
    // The two newlines in front demand a blank line before the usage, and the newline that ends
    // each text rules out anything extra after it.
    for (const auto& [args, usage] : cases) EXPECT_NE(RunCli(args).out.find("\n\n" + usage), std::string::npos) << usage;
}

TEST(CliHelp, HelpCommandGivesTheSameTexts) {
    const CliResult top = RunCli({"help"});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_EQ(top.err, "");
    EXPECT_EQ(top.out, RunCli({"--help"}).out);
    for (const std::string& command : Commands()) {
        const CliResult r = RunCli({"help", command});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_EQ(r.err, "") << command;
        EXPECT_EQ(r.out, RunCli({command, "--help"}).out) << command;
    }
}

}  // namespace
