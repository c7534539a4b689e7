#include "catalogue/question_file.h"

#include <vector>

#include "catalogue/messages.h"

namespace lokra {

namespace {

std::string* CellOf(QuestionCells& cells, std::string_view name) {
    std::string* fields[] = {&cells.Family, &cells.Osc,   &cells.Bus,     &cells.TolerancePpm, &cells.Prefer,
                             &cells.Synr,   &cells.Refdv, &cells.Postdiv, &cells.VcoMin,       &cells.VcoMax};
    for (std::size_t i = 0; i < kQuestionColumns.size(); ++i)
        if (name == kQuestionColumns[i]) return fields[i];
    return nullptr;
}

// A spreadsheet told to quote its text cells writes "corvane": such a cell
// reads as its inside. A quote anywhere else stays and is refused.
std::string_view Unquoted(std::string_view cell) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"' &&
        cell.substr(1, cell.size() - 2).find('"') == std::string_view::npos)
        return cell.substr(1, cell.size() - 2);
    return cell;
}

std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(
            Unquoted(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}

// Why a text that is no question file of ours is not, where its start tells:
// UTF-16 (a spreadsheet's "Unicode text"), or cells split by ';' (a comma
// locale's CSV).
std::string ForeignFormatProblem(std::string_view text) {
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
        (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0')))
        return "the file is UTF-16 text; save it as UTF-8 or plain text";
    const std::string_view first = text.substr(0, text.find('\n'));
    if (first.find(',') == std::string_view::npos && first.find(';') != std::string_view::npos)
        return "the cells are separated by ';'; a question file separates them by ',' and writes numbers with '.'";
    return "";
}

// The non-blank lines, without their CR.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::string QuestionFileText(const QuestionCells& cells) {
    QuestionCells copy = cells;
    std::string header, row;
    for (const char* name : kQuestionColumns) {
        header += (header.empty() ? "" : ",") + std::string(name);
        row += (name == kQuestionColumns[0] ? "" : ",") + *CellOf(copy, name);
    }
    return header + "\n" + row + "\n";
}

std::optional<QuestionCells> ReadQuestionFile(std::string_view text, std::string& problem) {
    if (text.size() > kMaxQuestionFileBytes) {
        problem = "the file is over 64 KiB; a question is one short row";
        return std::nullopt;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (problem = ForeignFormatProblem(text); !problem.empty()) return std::nullopt;
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() != 2) {
        problem = lines.empty() ? "the file is empty: it needs a header line and one row under it"
                                : "the file holds " + std::to_string(lines.size() - 1) +
                                      " rows under its header; a question is one row";
        return std::nullopt;
    }
    const std::vector<std::string_view> names = Split(lines[0]), values = Split(lines[1]);
    if (names.size() != values.size()) {
        problem = "the row has " + std::to_string(values.size()) + " cells and the header " + std::to_string(names.size()) +
                  " columns";
        return std::nullopt;
    }
    QuestionCells cells;
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string* cell = CellOf(cells, names[i]);
        if (!cell) {
            problem = "unknown column '" + EscapedName(names[i]) +
                      "' (expected family, osc, bus, tolerance_ppm, prefer, synr, refdv, postdiv, vco_min, vco_max)";
            return std::nullopt;
        }
        for (std::string_view earlier : seen)
            if (earlier == names[i]) {
                problem = "the column '" + std::string(names[i]) + "' comes twice";
                return std::nullopt;
            }
        seen.push_back(names[i]);
        for (const char c : values[i])
            if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
                problem = "the " + std::string(names[i]) + " cell holds a quote or a control character";
                return std::nullopt;
            }
        *cell = values[i];
    }
    for (const char* required : {"family", "osc", "bus"}) {
        if (CellOf(cells, required)->empty()) {
            problem = "the question has no " + std::string(required);
            return std::nullopt;
        }
    }
    return cells;
}

}  // namespace lokra
