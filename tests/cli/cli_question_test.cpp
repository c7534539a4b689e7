// find --question and report --question: the planner's question file read
// in place of the options, so every output is made again from it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

using lokra::test::TempDir;

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

const std::string kHeader = "family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\n";

// The same bytes, code and notes as the options typed, in every output.
TEST(CliQuestion, TheFileAsksWhatItsOptionsAsk) {
    struct Case {
        std::string Row;
        std::vector<std::string> Options;
    };
    const Case cases[] = {
        {"corvane,16,40,,window,,,,,", {"--family", "corvane", "--osc", "16", "--bus", "40"}},
        {"corvane,16,24,,low-vco,,,1,,",
         {"--family", "corvane", "--osc", "16", "--bus", "24", "--prefer", "low-vco", "--postdiv", "1"}},
        {"halden,8,25,100,high-vco,,,,40,60",
         {"--family", "halden", "--osc", "8", "--bus", "25", "--tolerance-ppm", "100", "--prefer", "high-vco", "--vco-min",
          "40", "--vco-max", "60"}},
        {"corvane,16,24.1,5,,0x02,,,,",
         {"--family", "corvane", "--osc", "16", "--bus", "24.1", "--tolerance-ppm", "5", "--synr", "0x02"}},
        {"halden,12,48,,,,,,,", {"--family", "halden", "--osc", "12", "--bus", "48"}},
    };
    const std::vector<std::vector<std::string>> outputs = {
        {"find"}, {"find", "--format", "csv"}, {"find", "--export", "c"}, {"find", "--export", "svg"}, {"report"}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        Write(dir / "plan.csv", kHeader + c.Row + "\r\n");
        for (const std::vector<std::string>& output : outputs) {
            SCOPED_TRACE(output.back());
            std::vector<std::string> typed = output, filed = output;
            typed.insert(typed.end(), c.Options.begin(), c.Options.end());
            // Named from the folder it is in: a whole path would be quoted
            // for the shell where it holds a backslash (Windows), and that
            // quoting is not what this compares.
            filed.insert(filed.end(), {"--question", "plan.csv"});
            const CliResult expected = RunCli(typed, dir.path()), got = RunCli(filed, dir.path());
            EXPECT_EQ(got.exitCode, expected.exitCode);
            EXPECT_EQ(got.err, expected.err);
            // The header and the report name the command that makes them
            // again: with the file, the file.
            std::string options;
            for (const std::string& option : c.Options) options += " " + option;
            std::string out = expected.out;
            for (std::size_t at; (at = out.find(options)) != std::string::npos;)
                out.replace(at, options.size(), " --question plan.csv");
            EXPECT_EQ(got.out, out);
        }
    }
}

TEST(CliQuestion, AFileThatHoldsNoQuestionIsAUsageError) {
    struct Case {
        std::string Text;     // the file's; empty: no file
        std::string Extra;    // one more option
        std::string Message;  // what standard error starts with
    };
    const Case cases[] = {
        {"", "", "lokracalc-cli: --question: cannot read '"},
        {"family,osc\nhalden,12\n", "", "lokracalc-cli: --question: '"},
        {kHeader + "corvane,16,40,,,,,,,\ncorvane,16,41,,,,,,,\n", "", "lokracalc-cli: --question: '"},
        {kHeader + "corvane,16,40,,,,,,,\n", "--osc", "lokracalc-cli: --question and --osc cannot be given together"},
        {kHeader + "corvane,16,40,,fast,,,,,\n", "", "lokracalc-cli: --prefer: unknown choice 'fast'"},
        {kHeader + "corvane,16,40,,,0x44,,,,\n", "", "lokracalc-cli: --synr: 0x44 sets bit 7 or 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text + c.Extra);
        TempDir dir;
        if (!c.Text.empty()) Write(dir / "plan.csv", c.Text);
        std::vector<std::string> args{"find", "--question", (dir / "plan.csv").string()};
        if (!c.Extra.empty()) args.insert(args.end(), {c.Extra, "16"});
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.Message, 0), 0u) << r.err;
    }
}

}  // namespace
