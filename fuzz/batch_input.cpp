// find --input, decode --input and crystals --input in-process over any
// file: the first byte picks the command and the format, the rest is the
// file. The exit code must be 0, 1 or 2, and a batch must answer every record
// it read: its JSON has one row per record after the header (the JSON, as a
// row's start cannot appear inside one of its strings). The output must
// keep its form whatever the file holds: JSON all UTF-8, a table without a
// control character but its line ends, CSV records all as long as its
// header. A crash, an escaping exception, a hang, a lost row or an output
// out of its form is a finding. The target changes directory
// before libFuzzer reads its arguments: give it absolute corpus and
// artifact paths.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/messages.h"
#include "cli/csv_input.h"
#include "cli/run.h"
#include "temp_dir.h"

namespace {

std::filesystem::path g_dir;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The records of `bytes` as a batch reads them (after the header a line
// starting with '#' is a row), each as its number of cells.
std::vector<std::size_t> Records(const std::string& bytes) {
    std::size_t at = 0;
    lokra::cli::CsvReader reader([&](char* data, std::size_t size) {
        const std::size_t n = std::min(size, bytes.size() - at);
        bytes.copy(data, n, at);
        at += n;
        return n;
    });
    std::vector<std::size_t> cells;
    for (lokra::cli::CsvRecord r; reader.Next(r); reader.EndComments()) cells.push_back(r.Cells.size());
    return cells;
}

void Finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = lokra::fuzz::MakeTempDir("lokra-fuzz-batch");
    std::filesystem::current_path(g_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kFormats[] = {"table", "csv", "json"};
    const unsigned choice = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream("questions.csv", std::ios::binary) << bytes;
    const char* format = kFormats[choice % 3];
    std::vector<std::string> args;
    switch ((choice / 3) % 4) {
        case 0: args = {"find", "--input", "questions.csv", "--format", format}; break;
        case 1:
            args = {"find", "--input", "questions.csv", "--format", format, "--tolerance-ppm", "10", "--vco-max", "60"};
            break;
        case 2: args = {"decode", "--input", "questions.csv", "--format", format}; break;
        default:
            args = {"crystals", "--family", (choice & 0x80) ? "halden" : "corvane", "--input", "questions.csv", "--top", "2",
                    "--format", format};
    }
    args.insert(args.begin(), "lokracalc-cli");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    static NullBuffer null;
    std::ostringstream out;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(&null);
    const int code = lokra::cli::RunCli(static_cast<int>(args.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    std::cout.clear();
    std::cerr.clear();

    if (code != 0 && code != 1 && code != 2) {
        std::fprintf(stderr, "exit code %d\n", code);
        std::abort();
    }
    // A batch that got past its header answers every record.
    const std::string text = out.str();
    const std::string shape = format;
    if (args[1] != "crystals" && shape == "json" && !text.empty()) {
        const std::size_t records = Records(bytes).size();
        const std::size_t rows = Count(text, "\n {\"line\": ");
        if (records == 0 || rows != records - 1) {
            std::fprintf(stderr, "%zu records, %zu rows\n", records, rows);
            std::abort();
        }
    }
    if (shape == "json" && !lokra::IsUtf8(text)) Finding("JSON output that is no UTF-8");
    if (shape == "table" && std::any_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return (b < 0x20 && b != '\n') || b == 0x7F;
        }))
        Finding("a control character in a table");
    // (Unless the output starts as UTF-16 would, with NUL bytes a cell
    // brought, which the reader takes for UTF-16.)
    if (shape == "csv" && !text.empty() && text.substr(0, 4).find('\0') == std::string::npos) {
        const std::vector<std::size_t> cells = Records(text);
        if (std::any_of(cells.begin(), cells.end(), [&](std::size_t n) { return n != cells.front(); }))
            Finding("CSV records of another length than the header");
    }
    return 0;
}
