// The planner's question file: what is written reads back, and what a
// hand or a spreadsheet may make of it reads or says why not.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/question_file.h"

namespace lokra {
namespace {

TEST(QuestionFile, ReadsBackWhatItWrites) {
    QuestionCells cells{"halden", "12.5", "24.25", "100", "low-vco", "", "3", "0x01", "", "60.5"};
    const std::string text = QuestionFileText(cells);
    EXPECT_EQ(text,
              "family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\n"
              "halden,12.5,24.25,100,low-vco,,3,0x01,,60.5\n");
    std::string problem;
    EXPECT_EQ(ReadQuestionFile(text, problem), cells) << problem;
}

TEST(QuestionFile, TakesAnyOrderCrlfABomAndMissingOptionalColumns) {
    struct Case {
        const char* Text;
        QuestionCells Cells;
    };
    const Case cases[] = {
        {"bus,osc,family\r\n40,16,corvane\r\n", {"corvane", "16", "40", "", "", "", "", "", "", ""}},
        {"\xEF\xBB\xBF"
         "family,osc,bus,postdiv\n\ncorvane,16,24,1\n\n",
         {"corvane", "16", "24", "", "", "", "", "1", "", ""}},
        {"family,osc,bus\ncorvane,16,40", {"corvane", "16", "40", "", "", "", "", "", "", ""}},
        // A spreadsheet told to quote every text cell.
        {"\"family\",\"osc\",\"bus\",\"synr\"\r\n\"halden\",12,\"24\",\"\"\r\n",
         {"halden", "12", "24", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string problem;
        EXPECT_EQ(ReadQuestionFile(c.Text, problem), c.Cells) << problem;
    }
}

TEST(QuestionFile, SaysWhyAFileHoldsNoQuestion) {
    struct Case {
        std::string Text;
        const char* Problem;
    };
    using namespace std::string_literals;
    const std::string question = "family,osc,bus\ncorvane,16,40\n";
    const Case cases[] = {
        {"", "the file is empty: it needs a header line and one row under it"},
        {"family,osc,bus\n", "the file holds 0 rows under its header; a question is one row"},
        {"family,osc,bus\ncorvane,16,40\ncorvane,16,41\n", "the file holds 2 rows under its header; a question is one row"},
        {"family,osc,bus\ncorvane,16\n", "the row has 2 cells and the header 3 columns"},
        {"family,osc,bus,board\ncorvane,16,40,A1\n",
         "unknown column 'board' (expected family, osc, bus, tolerance_ppm, prefer, synr, refdv, postdiv, vco_min, "
         "vco_max)"},
        {"family,osc,osc\ncorvane,16,40\n", "the column 'osc' comes twice"},
        {"family,osc,bus\ncorvane,\"1\"\"6\",40\n", "the osc cell holds a quote or a control character"},
        {"family,osc,bus\ncorvane,16\",40\n", "the osc cell holds a quote or a control character"},
        {"family,osc,bus\ncorvane,16,4\x00"
         "0\n"s,
         "the bus cell holds a quote or a control character"},
        // Names from the file are escaped: no escape sequence reaches a
        // terminal, no NUL cuts the message.
        {"family,osc,\x1B]2;owned\x07\ncorvane,16,40\n",
         "unknown column '\\x1B]2;owned\\x07' (expected family, osc, bus, tolerance_ppm, prefer, synr, refdv, postdiv, "
         "vco_min, vco_max)"},
        {"family,osc,bus,b\x00us\ncorvane,16,40,1\n"s,
         "unknown column 'b\\x00us' (expected family, osc, bus, tolerance_ppm, prefer, synr, refdv, postdiv, vco_min, "
         "vco_max)"},
        {"family,\xC2\x9B"
         "31m,osc\ncorvane,16,40\n",
         "unknown column '\\u009B31m' (expected family, osc, bus, tolerance_ppm, prefer, synr, refdv, postdiv, vco_min, "
         "vco_max)"},
        // Saved as UTF-16 (with or without its mark) or with ';' between cells.
        {"\xFF\xFE"
         "f\0a\0m\0"s,
         "the file is UTF-16 text; save it as UTF-8 or plain text"},
        {"\0f\0a\0m"s, "the file is UTF-16 text; save it as UTF-8 or plain text"},
        {"family;osc;bus\r\ncorvane;16;39,5\r\n",
         "the cells are separated by ';'; a question file separates them by ',' and writes numbers with '.'"},
        // Only the first 64 KiB of a large file are read: a question there
        // is no question, as its rest is unknown.
        {question + std::string(kMaxQuestionFileBytes - question.size() + 1, '\n'),
         "the file is over 64 KiB; a question is one short row"},
        {"family,osc,bus\ncorvane,16,\n", "the question has no bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string problem;
        EXPECT_EQ(ReadQuestionFile(c.Text, problem), std::nullopt);
        EXPECT_EQ(problem, c.Problem);
    }
}

}  // namespace
}  // namespace lokra
