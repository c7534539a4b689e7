#pragma once
// --question FILE of find and report: the planner's question file
// (catalogue/question_file.h) read in place of the options that ask it.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/constraint_options.h"
#include "cli/nearest.h"

namespace lokra::cli {

struct QuestionOption {
    std::string Path;
    CLI::Option* Option = nullptr;
    std::vector<CLI::Option*> Replaced;  // the options the file's columns stand for
};

// Registers --question on `cmd`; once given, the `replaced` options are no
// longer required.
std::shared_ptr<QuestionOption> AddQuestionOption(CLI::App& cmd, std::vector<CLI::Option*> replaced);

// `asked` (family, osc, bus, tolerance, prefer) and the constraints' five:
// the options a question file stands for.
std::vector<CLI::Option*> QuestionOptions(std::vector<CLI::Option*> asked, const ConstraintOptions& constraints);

// The help's sentence on the file.
extern const char* const kQuestionHelp;

// With --question given: the file read into `options` and `constraints` as
// if each cell were typed as its option; `toleranceGiven` becomes whether
// its tolerance_ppm cell is filled. UsageError for an option given beside
// it that it stands for, a file that cannot be read or holds no question.
// Without it nothing changes.
void ApplyQuestion(const QuestionOption& question, NearestOptions& options, ConstraintOptions& constraints,
                   bool& toleranceGiven);

}  // namespace lokra::cli
