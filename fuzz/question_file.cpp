// ReadQuestionFile on arbitrary text: it never fails but by saying why, and
// whatever question it reads, the file written for it reads back as the
// same question.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/question_file.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<lokra::QuestionCells> cells = lokra::ReadQuestionFile(text, problem);
    if (!cells) {
        if (problem.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (cells->Family.empty() || cells->Osc.empty() || cells->Bus.empty()) std::abort();
    std::string again;
    const std::optional<lokra::QuestionCells> read = lokra::ReadQuestionFile(lokra::QuestionFileText(*cells), again);
    if (!read || !(*read == *cells)) std::abort();
    return 0;
}
