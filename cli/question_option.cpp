#include "cli/question_option.h"

#include <cerrno>
#include <fstream>
#include <iostream>

#include "catalogue/file_io.h"
#include "catalogue/messages.h"
#include "catalogue/question_file.h"
#include "cli/options.h"

namespace lokra::cli {

namespace {

std::string ReadQuestionText(const std::string& path) {
    std::ifstream file;
    if (path != "-") file.open(file_io::PathFromText(path), std::ios::binary);
    std::istream& in = path == "-" ? std::cin : file;
    if (!in) {
        const int error = errno;
        throw UsageError("--question: cannot read '" + EscapedName(path) + "': " + file_io::SystemErrorText(error));
    }
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxQuestionFileBytes) break;  // ReadQuestionFile refuses it
    }
    if (in.bad()) throw UsageError("--question: cannot read '" + EscapedName(path) + "'");
    return text;
}

}  // namespace

const char* const kQuestionHelp =
    "the question as the window's planner saves it: a CSV header and one row with the columns family, osc, bus, "
    "tolerance_ppm, prefer, synr, refdv, postdiv, vco_min and vco_max (an empty cell: not asked), in place of "
    "those options";

std::vector<CLI::Option*> QuestionOptions(std::vector<CLI::Option*> asked, const ConstraintOptions& c) {
    asked.insert(asked.end(), {c.SynrOption, c.RefdvOption, c.PostdivOption, c.VcoMinOption, c.VcoMaxOption});
    return asked;
}

std::shared_ptr<QuestionOption> AddQuestionOption(CLI::App& cmd, std::vector<CLI::Option*> replaced) {
    auto question = std::make_shared<QuestionOption>();
    question->Replaced = std::move(replaced);
    // CLI11 runs an option's callback before it checks the required ones.
    question->Option =
        cmd.add_option("--question", question->Path, kQuestionHelp)->type_name("FILE")->each([question](const std::string&) {
            for (CLI::Option* option : question->Replaced) option->required(false);
        });
    return question;
}

void ApplyQuestion(const QuestionOption& question, NearestOptions& options, ConstraintOptions& constraints,
                   bool& toleranceGiven) {
    if (question.Option->count() == 0) return;
    for (const CLI::Option* option : question.Replaced)
        if (option->count() > 0) throw UsageError("--question and " + option->get_name() + " cannot be given together");
    std::string problem;
    const std::optional<QuestionCells> cells = ReadQuestionFile(ReadQuestionText(question.Path), problem);
    if (!cells) throw UsageError("--question: '" + EscapedName(question.Path) + "': " + problem);
    options.Family = cells->Family;
    options.Osc = cells->Osc;
    options.Bus = cells->Bus;
    options.Tolerance = cells->TolerancePpm;
    toleranceGiven = !cells->TolerancePpm.empty();
    if (!cells->Prefer.empty()) options.Prefer = cells->Prefer;
    constraints.Synr = cells->Synr;
    constraints.Refdv = cells->Refdv;
    constraints.Postdiv = cells->Postdiv;
    constraints.VcoMin = cells->VcoMin;
    constraints.VcoMax = cells->VcoMax;
    constraints.FromQuestion = true;
}

}  // namespace lokra::cli
