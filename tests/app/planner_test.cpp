// The planner's handlers: what it shows for a question, held against what
// lokracalc-cli find prints for the same options, and its question file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/planner.h"
#include "app/texts.h"
#include "engine/exports/build_export.h"
#include "engine/exports/clock_tree.h"
#include "tests/support/run_cli.h"

namespace lokra::app::planner {
namespace {

ShowPlan PlanOf(PlannerState& state, const Question& q) {
    const PlannerSteps steps = Ask(state, q);
    EXPECT_EQ(steps.size(), 2u);
    return std::get<ShowPlan>(steps.at(0));
}

Question Make(std::string family, std::string osc, std::string bus) {
    Question q;
    q.Family = std::move(family);
    q.Osc = std::move(osc);
    q.Bus = std::move(bus);
    return q;
}

// find's options for a question.
std::vector<std::string> FindArguments(const Question& q, const std::string& prefer) {
    std::vector<std::string> args{"find", "--family", q.Family, "--osc",    q.Osc, "--bus",
                                  q.Bus,  "--format", "csv",    "--prefer", prefer};
    const std::pair<const char*, const std::string*> options[] = {{"--tolerance-ppm", &q.TolerancePpm},
                                                                  {"--synr", &q.Synr},
                                                                  {"--refdv", &q.Refdv},
                                                                  {"--postdiv", &q.Postdiv},
                                                                  {"--vco-min", &q.VcoMin},
                                                                  {"--vco-max", &q.VcoMax}};
    for (const auto& [option, value] : options)
        if (!value->empty()) args.insert(args.end(), {option, *value});
    return args;
}

std::string Without(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

// Both families, exact and nearest answers, ties, constraints, a missed
// tolerance, requests out of range, a flash warning and nothing left.
TEST(Planner, ShowsWhatFindPrintsForTheSameQuestion) {
    std::vector<Question> questions;
    auto add = [&](std::string f, std::string o, std::string b, auto&& more) {
        Question q = Make(f, o, b);
        more(q);
        questions.push_back(q);
    };
    auto none = [](Question&) {};
    add("corvane", "16", "40", none);
    add("corvane", "16", "39.5", none);
    add("corvane", "2.2", "2.2", none);
    add("halden", "12", "48", none);
    add("halden", "8", "25", [](Question& q) { q.TolerancePpm = "100"; });
    add("corvane", "16", "24.1", [](Question& q) { q.TolerancePpm = "5"; });
    add("halden", "1", "10", none);  // the internal reference
    add("corvane", "16", "0.01", none);
    add("corvane", "16", "24", [](Question& q) { q.Postdiv = "1"; });
    add("corvane", "16", "24", [](Question& q) {
        q.Synr = "2";
        q.Refdv = "0";
        q.Postdiv = "3";
    });
    add("corvane", "16", "40", [](Question& q) { q.VcoMin = "100"; });
    add("halden", "8", "20", [](Question& q) { q.VcoMax = "50"; });
    add("corvane", "16", "24", [](Question& q) { q.Synr = "0x3F", q.Refdv = "0", q.Postdiv = "0"; });
    add("corvane", "10", "33.333333", none);
    add("halden", "4", "16.5", none);  // between two entries: a tie goes to the lower
    add("halden", "1", "1", none);
    add("corvane", "13.5", "27.3", [](Question& q) { q.TolerancePpm = "0.5"; });  // in no list
    add("halden", "3.6864", "1000", none);

    for (const Question& q : questions) {
        SCOPED_TRACE(q.Family + " " + q.Osc + " -> " + q.Bus + " " + q.Synr + "/" + q.Refdv + "/" + q.Postdiv + " vco " +
                     q.VcoMin + ".." + q.VcoMax + " tol " + q.TolerancePpm);
        for (const char* prefer : {"window", "low-vco", "high-vco"}) {
            SCOPED_TRACE(prefer);
            Question asked = q;
            asked.Prefer = prefer;
            PlannerState state;
            const ShowPlan plan = PlanOf(state, asked);
            const CliResult cli = RunCli(FindArguments(asked, prefer));
            const std::vector<std::string> err = Lines(cli.err);
            if (!plan.Problem.empty()) {
                // Refused: find's one line of reason, and no row.
                EXPECT_EQ(cli.exitCode, 1);
                ASSERT_FALSE(err.empty());
                EXPECT_EQ("lokracalc-cli: find: " + plan.Problem, err.back());
                EXPECT_EQ(err.size(), plan.OscillatorNotes.size() + 1);
                EXPECT_TRUE(plan.Rows.empty());
                continue;
            }
            const std::vector<std::string> out = Lines(cli.out);
            ASSERT_EQ(out.size(), 2u) << cli.err;
            const std::vector<std::string> names = Cells(out[0]), row = Cells(out[1]);
            // The row by its column names: constraints add one before the figures.
            auto cell = [&](const std::string& name) {
                const auto at = std::find(names.begin(), names.end(), name);
                return at == names.end() ? std::string("?") : row[static_cast<std::size_t>(at - names.begin())];
            };
            EXPECT_EQ(plan.Achieved, cell("achieved") + " MHz");
            EXPECT_EQ(plan.ErrorPpm, cell("error_ppm") + " ppm");
            EXPECT_EQ(plan.TiedWith, cell("tie"));
            EXPECT_EQ(std::to_string(plan.Rows.size()), cell("settings_at_bus"));
            EXPECT_EQ(plan.Constraints, names.size() > 15 ? cell("constraints") : "");
            ASSERT_GE(plan.Chosen, 0);
            const SettingRow& chosen = plan.Rows[static_cast<std::size_t>(plan.Chosen)];
            EXPECT_EQ((std::vector<std::string>{chosen.Synr, chosen.Refdv, chosen.Postdiv, chosen.Vco, chosen.Refclk,
                                                chosen.LockTime, chosen.Fdiv}),
                      (std::vector<std::string>{cell("synr"), cell("refdv"), cell("postdiv"), cell("vco"), cell("refclk"),
                                                cell("lock_time"), cell("fdiv")}));
            EXPECT_EQ(chosen.FdivRed, !cell("fdiv_warning").empty());
            EXPECT_NE(chosen.PickedBy.find(prefer), std::string::npos) << chosen.PickedBy;
            // The oscillator's notes first, then the note of a nearest
            // answer or the reason of a missed tolerance.
            std::vector<std::string> notes;
            for (const std::string& line : err) notes.push_back(Without(Without(line, "note: "), "lokracalc-cli: find: "));
            std::string note;
            if (notes.size() > plan.OscillatorNotes.size()) {
                note = notes.back();
                notes.pop_back();
            }
            EXPECT_EQ(notes, plan.OscillatorNotes);
            EXPECT_EQ(plan.ToleranceMissed, cli.exitCode == 1);
            EXPECT_EQ(note, plan.ToleranceMissed ? plan.Tolerance : plan.ReachNote);
        }
    }
}

// Each rule picks exactly one row, the main window's row is the rule
// "window" without constraints, and under constraints that exclude it no
// row is marked.
TEST(Planner, MarksWhichRulePicksEachSettingAndTheMainWindowsOne) {
    PlannerState state;
    Question q = Make("corvane", "16", "40");
    const ShowPlan plain = PlanOf(state, q);
    ASSERT_EQ(plain.Rows.size(), 8u);
    int window = 0, low = 0, high = 0;
    for (const SettingRow& row : plain.Rows) {
        window += row.Window;
        low += row.PickedBy.find("low-vco") != std::string::npos;
        high += row.PickedBy.find("high-vco") != std::string::npos;
        EXPECT_EQ(row.Window, row.PickedBy.rfind("window", 0) == 0);
    }
    EXPECT_EQ(window + low * 10 + high * 100, 111);
    EXPECT_EQ(plain.Rows[0].Synr, "0x44");
    EXPECT_EQ(plain.Rows[0].Refdv, "0x81");

    q.Refdv = "3";  // REFCLK 4 MHz: the window's setting (REFDV 1) is excluded
    const ShowPlan constrained = PlanOf(state, q);
    ASSERT_FALSE(constrained.Rows.empty());
    for (const SettingRow& row : constrained.Rows) EXPECT_FALSE(row.Window);
    EXPECT_EQ(constrained.Constraints, "REFDV 0x03");
}

TEST(Planner, ReadsFieldsInTheLocalesSeparatorAndNamesTheFieldThatReadsNoNumber) {
    struct Case {
        const char* Osc;
        const char* Bus;
        const char* Tolerance;
        const char* Synr;
        const char* Problem;  // empty: planned
    };
    const Case cases[] = {
        {"16", "39,5", "", "", ""},
        {"16", "39.5", "", "", "bus: "},
        {"", "40", "", "", "oscillator: "},
        {"16", "0", "", "", "bus: "},
        {"16", "40", "-1", "", "tolerance: '-1' is not a tolerance"},
        {"16", "40", "", "0x100", "SYNR: '0x100' is not a register byte"},
        {"16", "40", "", "4a", "SYNR: '4a' is not a register value"},
        {"16", "40", "", "0x44", "SYNR: bits 7 and 6 hold the VCO range bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Osc) + " " + c.Bus + " " + c.Tolerance + " " + c.Synr);
        PlannerState state;
        state.DecimalSeparator = ',';
        Question q = Make("corvane", c.Osc, c.Bus);
        q.TolerancePpm = c.Tolerance;
        q.Synr = c.Synr;
        const ShowPlan plan = PlanOf(state, q);
        if (*c.Problem == 0) {
            EXPECT_EQ(plan.Problem, "");
            EXPECT_EQ(plan.Achieved, "39,46667 MHz");
            EXPECT_EQ(plan.ErrorHz, "-33332,82 Hz");
            EXPECT_EQ(plan.ErrorPpm, "-843,869 ppm");
            EXPECT_EQ(plan.ReachNote,
                      "39,5 MHz is not reached exactly: the nearest bus frequency is 39,46667 MHz, -843,869 ppm off");
        } else {
            EXPECT_EQ(plan.Problem.rfind(c.Problem, 0), 0u) << plan.Problem;
            EXPECT_TRUE(plan.Rows.empty());
        }
    }
}

TEST(Planner, ChoosingARowDrawsItAndCopiesAndReportsIt) {
    PlannerState state;
    EXPECT_EQ(CopyChosen(state, "desktop"), PlannerSteps{ShowCopyNote{kNothingPlannedNote}});
    EXPECT_EQ(ReportChosen(state, "desktop"), PlannerSteps{ShowCopyNote{kNothingPlannedNote}});
    const ShowPlan plan = PlanOf(state, Make("corvane", "16", "40"));
    ASSERT_EQ(plan.Chosen, 0);
    EXPECT_TRUE(Choose(state, 8).empty());
    const PlannerSteps chose = Choose(state, 7);
    ASSERT_EQ(chose.size(), 2u);
    EXPECT_EQ(std::get<ChooseRow>(chose[0]).Row, 7);
    const std::string svg = std::get<ShowClockTree>(chose[1]).Svg;
    EXPECT_NE(svg.find(plan.Rows[7].Synr), std::string::npos);

    const PlannerSteps copied = CopyChosen(state, "desktop");
    ASSERT_EQ(copied.size(), 2u);
    const std::string c = std::get<CopyToClipboard>(copied[0]).Text;
    EXPECT_NE(c.find("#define LOKRA_SYNR                 " + plan.Rows[7].Synr + "U"), std::string::npos) << c;
    EXPECT_NE(c.find("Requested:   40 MHz"), std::string::npos) << c;
    const PlannerSteps report = ReportChosen(state, "desktop");
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NE(std::get<SaveReport>(report[0]).Html.find(kPlannerChoice), std::string::npos);

    // A question with no answer leaves nothing chosen to copy.
    PlanOf(state, Make("halden", "12", "48"));
    EXPECT_EQ(CopyChosen(state, "desktop"), PlannerSteps{ShowCopyNote{kNothingPlannedNote}});
}

// The command the copy and the report name gives the very setting chosen:
// the question's, or another row's with its dividers fixed.
TEST(Planner, TheCommandNamedGivesTheChosenSetting) {
    struct Case {
        Question Q;
        std::int32_t Row;  // -1: the preference's pick
    };
    Question constrained = Make("corvane", "16", "24");
    constrained.Postdiv = "1";
    constrained.VcoMax = "100";
    constrained.Prefer = "high-vco";
    const Case cases[] = {{Make("corvane", "16", "40"), -1},
                          {Make("corvane", "16", "40"), 5},
                          {Make("halden", "8", "25.1"), -1},
                          {constrained, -1},
                          {constrained, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Q.Family + " " + c.Q.Osc + " -> " + c.Q.Bus + " row " + std::to_string(c.Row));
        PlannerState state;
        PlanOf(state, c.Q);
        if (c.Row >= 0) {
            ASSERT_EQ(Choose(state, c.Row).size(), 2u);
        }
        const std::string copied = std::get<CopyToClipboard>(CopyChosen(state, "desktop").at(0)).Text;
        std::vector<std::string> find = ChosenCommand(state, "find");
        find.erase(find.begin());
        find.insert(find.end(), {"--export", "c"});
        const CliResult cli = RunCli(find);
        ASSERT_EQ(cli.exitCode, 0) << cli.err;
        // The same #define lines; the comment differs only in who made it.
        auto defines = [](const std::string& text) {
            std::string lines;
            for (const std::string& line : Lines(text))
                if (line.rfind("#define", 0) == 0) lines += line + "\n";
            return lines;
        };
        EXPECT_EQ(defines(copied), defines(cli.out));
        EXPECT_NE(copied.find("Regenerate:  " + ShellCommandLine(ChosenCommand(state, "find"))), std::string::npos);

        // The report is the one that command writes, but for who wrote it
        // and how the setting was chosen.
        std::string html = std::get<SaveReport>(ReportChosen(state, "desktop").at(0)).Html;
        std::vector<std::string> report = ChosenCommand(state, "report");
        report.erase(report.begin());
        const CliResult written = RunCli(report);
        ASSERT_EQ(written.exitCode, 0) << written.err;
        const std::vector<std::string> ours = Lines(html), theirs = Lines(written.out);
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] == theirs[i]) continue;
            const bool expected = ours[i].find(kPlannerChoice) != std::string::npos ||
                                  ours[i].find("Lokra Calc desktop") != std::string::npos;
            EXPECT_TRUE(expected) << ours[i] << "\n" << theirs[i];
        }
    }
}

TEST(Planner, SavesTheQuestionAsAFileThatOpensAsTheSameQuestion) {
    PlannerState state;
    state.DecimalSeparator = ',';
    Question q = Make("halden", "12,5", "24,25");
    q.TolerancePpm = "100";
    q.Prefer = "low-vco";
    q.Postdiv = "0x01";
    q.VcoMax = "60,5";
    Ask(state, q);
    const PlannerSteps saved = Save(state);
    ASSERT_EQ(saved.size(), 1u);
    const SaveQuestion& file = std::get<SaveQuestion>(saved[0]);
    EXPECT_EQ(file.Text,
              "family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\n"
              "halden,12.5,24.25,100,low-vco,,,0x01,,60.5\n");
    EXPECT_EQ(file.FileName, "lokracalc-plan-halden-12.5-24.25.csv");

    PlannerState other;
    other.DecimalSeparator = ',';
    const PlannerSteps opened = Open(other, file.Text);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(std::get<ShowQuestion>(opened[0]).Fields, q);
    EXPECT_EQ(std::get<ShowPlan>(opened[1]), PlanOf(state, q));

    const PlannerSteps bad = Open(other, "family,osc\nhalden,12\n");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(std::get<Error>(bad[0]).Text, "No question in this file: the question has no bus");
    EXPECT_EQ(other.Asked, q);  // the last question stays
}

// A file find reads opens as find reads it, or not at all: the family and
// preference lists cannot show another value, and one shown as their first
// entry would be planned as that on the next Enter.
TEST(Planner, OpensTheFamilyAndPreferenceAsFindReadsThem) {
    const std::string header = "family,osc,bus,prefer\n";
    PlannerState lower;
    Question q = Make("halden", "8", "20");
    q.Prefer = "low-vco";
    const ShowPlan expected = PlanOf(lower, q);
    ASSERT_TRUE(expected.Problem.empty());

    PlannerState state;
    const PlannerSteps opened = Open(state, header + "Halden,8,20,Low-VCO\n");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(std::get<ShowQuestion>(opened[0]).Fields, q);
    EXPECT_EQ(std::get<ShowPlan>(opened[1]), expected);

    struct Case {
        std::string Row;
        const char* Problem;
    };
    const Case cases[] = {
        {"tessel,8,20,", "family: unknown family 'tessel' (expected corvane or halden)"},
        {"halden,8,20,\xE2\x80\xAE"
         "fast",
         "prefer: unknown choice '\\u202Efast' (expected window, low-vco or high-vco)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        const PlannerSteps refused = Open(state, header + c.Row + "\n");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(std::get<Error>(refused[0]).Text, std::string("No question in this file: ") + c.Problem);
        EXPECT_EQ(state.Asked, q);  // the last question stays
    }

    // What the fields cannot read is quoted escaped: no control turns the
    // message's text around.
    const std::pair<std::string, std::string> fields[] = {
        {"family,osc,bus,synr\nhalden,8,20,\xE2\x80\xAE"
         "1\n",
         "SYNR: '\\u202E1' is not a register value"},
        {"family,osc,bus,tolerance_ppm\nhalden,8,20,-\xE2\x80\xAE"
         "1\n",
         "tolerance: "},
        {"family,osc,bus\nhalden,\xE2\x80\xAE"
         "8,20\n",
         "oscillator: "},
    };
    for (const auto& [text, start] : fields) {
        SCOPED_TRACE(text);
        const PlannerSteps opened = Open(state, text);
        ASSERT_EQ(opened.size(), 3u);
        const std::string shown = std::get<ShowPlan>(opened[1]).Problem;
        EXPECT_EQ(shown.rfind(start, 0), 0u) << shown;
        EXPECT_EQ(shown.find("\xE2\x80\xAE"), std::string::npos) << shown;
    }
}

// Ctrl+S never writes a file that opens as another question or none: the
// constraint fields take any text.
TEST(Planner, RefusesToSaveWhatTheFileCannotHold) {
    struct Case {
        const char* Synr;
        const char* Bus;
        const char* Problem;
    };
    const Case cases[] = {
        {"1,2", "40", "a field holds a comma or a quote"},
        {"\"5\"", "40", "a field holds a comma or a quote"},
        {"5\"", "40", "the synr cell holds a quote or a control character"},
        {"", "", "the question has no bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Synr);
        PlannerState state;
        Question q = Make("corvane", "16", c.Bus);
        q.Synr = c.Synr;
        Ask(state, q);
        const PlannerSteps saved = Save(state);
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<Error>(saved[0]));
        EXPECT_EQ(std::get<Error>(saved[0]).Text, std::string("This question cannot be saved: ") + c.Problem);
    }
}

// What the answer says, line by line, for the worked examples.
TEST(Planner, AnswerLinesSayTheNearestItsErrorTheToleranceTheFlashAndTheNotes) {
    struct Case {
        Question Q;
        std::vector<std::string> Lines;
    };
    Question tolerance = Make("corvane", "16", "24.1");
    tolerance.TolerancePpm = "5";
    Question constrained = Make("corvane", "16", "24");
    constrained.Postdiv = "1";
    const Case cases[] = {
        {Make("corvane", "16", "40"),
         {"Nearest: 40.00000 MHz, error 0.000 ppm (0.00 Hz)", kExactAnswerText, "8 settings reach this bus frequency"}},
        {Make("corvane", "2.2", "2.2"),
         {"Nearest: 2.20000 MHz, error 0.000 ppm (0.00 Hz)", kExactAnswerText, "20 settings reach this bus frequency",
          "Chosen: Warning: Cannot calculate proper FDIV value to fit into the allowed flash clock range for the "
          "selected Fosc Specified: (0.8 - 1.05)MHz Calculated: 0.73MHz",
          "Note: NOTE: Please keep the following frequency ranges:  LCP-Pierce: 4 - 16MHz FS-Pierce:  2 - 40MHz Ext. "
          "clock:  2 - 50MHz(Corvane), 40MHz(Tessel)"}},
        {tolerance,
         // The error from the floats, as find's ppm: the request 24.1 is
         // the float 24.10000038...
         {"Nearest: 24.00000 MHz, error -4149.393 ppm (-100000.38 Hz)",
          "24.1 MHz is not reached exactly: the nearest bus frequency is 24.00000 MHz, -4149.393 ppm off",
          "Missed: the nearest bus frequency, 24.00000 MHz (exactly 24), misses the requested 24.1 MHz by -4149.393 ppm, "
          "more than the tolerance of 5 ppm",
          "24 settings reach this bus frequency"}},
        {constrained,
         {"Nearest: 24.00000 MHz, error 0.000 ppm (0.00 Hz)", kExactAnswerText, "Under the constraints POSTDIV 0x01",
          "16 settings reach this bus frequency under them"}},
        {Make("halden", "4", "16.5"),
         {"Nearest: 16.00000 MHz, error -30303.030 ppm (-500000.00 Hz)",
          "16.5 MHz is not reached exactly: the nearest bus frequency is 16.00000 MHz, -30303.030 ppm off",
          "Tie: 17.00000 MHz lies as near; the lower was taken", "8 settings reach this bus frequency"}},
        {Make("halden", "12", "48"),
         {std::string(kNotPlannedPrefix) +
          "48 MHz is above the highest bus frequency a 12 MHz Halden oscillator reaches, 32.00000 MHz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Q.Osc + " -> " + c.Q.Bus);
        PlannerState state;
        const ShowPlan plan = PlanOf(state, c.Q);
        EXPECT_EQ(AnswerLines(plan, plan.Chosen), c.Lines);
    }
}

// The group of the picture with id `id`, or empty.
std::string Part(const std::string& svg, const std::string& id) {
    const std::size_t from = svg.find("<g id=\"" + id + "\"");
    return from == std::string::npos ? "" : svg.substr(from, svg.find("</g>", from) - from);
}

// The picture of a constrained question marks each constraint in its part
// and says what the constraints leave out; without constraints it is the
// main window's picture of the same setting, byte for byte.
TEST(Planner, ThePictureMarksWhatTheConstraintsFixAndLeaveOut) {
    struct Case {
        const char* Name;
        Question Q;
        char Separator;
        bool Synr, Refdv, Postdiv;  // marked fixed
        std::string VcoMark;        // the VCO box's question line, empty for none
        std::string Note;           // under the tree; none without constraints
    };
    auto with = [](Question q, std::string Question::*field, std::string value) {
        q.*field = std::move(value);
        return q;
    };
    const Question q40 = Make("corvane", "16", "40");
    const Question q30 = Make("corvane", "16", "30");
    const std::string leaves = "The question leaves out ";
    const Case cases[] = {
        {"none", q40, '.', false, false, false, "", ""},
        {"none, halden, comma", Make("halden", "12", "24"), ',', false, false, false, "", ""},
        {"synr keeps the window's", with(q40, &Question::Synr, "0x04"), '.', true, false, false, "",
         leaves + "7 of the 8 settings at this bus frequency"},
        {"refdv", with(q40, &Question::Refdv, "0x03"), '.', false, true, false, "",
         leaves + "7 of the 8 settings at this bus frequency, the main window's among them"},
        {"postdiv leaves none out", with(q40, &Question::Postdiv, "0x00"), '.', false, false, true, "",
         leaves + "0 of the 8 settings at this bus frequency"},
        {"vco min", with(q30, &Question::VcoMin, "100"), '.', false, false, false, "question: 100 to 120 MHz",
         leaves + "2 of the 6 settings at this bus frequency"},
        {"vco window, comma", with(with(q30, &Question::VcoMin, "90,5"), &Question::VcoMax, "110"), ',', false, false, false,
         "question: 90,5 to 110 MHz", leaves + "0 of the 1 setting at this bus frequency"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlannerState state;
        state.DecimalSeparator = c.Separator;
        const PlannerSteps steps = Ask(state, c.Q);
        ASSERT_EQ(steps.size(), 2u);
        ASSERT_GE(std::get<ShowPlan>(steps[0]).Chosen, 0);
        const std::string svg = std::get<ShowClockTree>(steps[1]).Svg;
        const std::pair<const char*, bool> dividers[] = {{"synr", c.Synr}, {"refdv", c.Refdv}, {"postdiv", c.Postdiv}};
        for (const auto& [id, fixed] : dividers)
            EXPECT_EQ(Part(svg, id).find(">fixed by the question<") != std::string::npos, fixed) << id;
        const std::string vco = Part(svg, "vco");
        ASSERT_FALSE(vco.empty());
        if (c.VcoMark.empty()) EXPECT_EQ(vco.find("question:"), std::string::npos);
        else EXPECT_NE(vco.find(">" + c.VcoMark + "<"), std::string::npos) << vco;

        // The main window's picture of the chosen setting.
        const PllCandidate& chosen = state.Settings.at(static_cast<std::size_t>(state.Chosen));
        const std::string plain = ClockTreeSvg(*state.Engine,
                                               ShownRegisters(ShowSetting(*state.Engine, chosen, c.Separator)), c.Separator);
        const bool constrained = !c.Q.Synr.empty() || !c.Q.Refdv.empty() || !c.Q.Postdiv.empty() || !c.Q.VcoMin.empty() ||
                                 !c.Q.VcoMax.empty();
        if (!constrained) {
            EXPECT_EQ(svg, plain);
            continue;
        }
        EXPECT_NE(svg, plain);
        const std::size_t note = svg.find("id=\"question-note\"");
        ASSERT_NE(note, std::string::npos);
        EXPECT_NE(svg.find(">" + c.Note + "</text>", note), std::string::npos) << svg.substr(note);
    }
}

}  // namespace
}  // namespace lokra::app::planner
