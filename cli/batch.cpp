#include "cli/batch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>

#include "catalogue/messages.h"
#include "cli/build_output.h"
#include "cli/csv_input.h"
#include "cli/decode_report.h"
#include "cli/json.h"
#include "cli/nearest.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/pick.h"
#include "engine/decode.h"
#include "engine/find.h"
#include "engine/nearest_scan.h"
#include "engine/reach.h"

namespace lokra::cli {

std::shared_ptr<InputOption> AddInputOption(CLI::App& cmd, std::vector<CLI::Option*> replaced, const std::string& help,
                                            CLI::Option* defaulting) {
    auto input = std::make_shared<InputOption>();
    input->Replaced = std::move(replaced);
    input->Default = defaulting;
    // CLI11 runs an option's callback before it checks the required ones.
    input->Option = cmd.add_option("--input", input->Path, help)->type_name("FILE")->each([input](const std::string&) {
        for (CLI::Option* option : input->Replaced) option->required(false);
    });
    return input;
}

std::optional<McuFamily> DefaultFamily(const InputOption& input, const std::string& text) {
    if (!input.Default || input.Default->count() == 0) return std::nullopt;
    return ParseFamily(input.Default->get_name(), text);
}

void CheckInputAlone(const InputOption& input, const std::vector<const CLI::Option*>& others) {
    std::vector<const CLI::Option*> all(input.Replaced.begin(), input.Replaced.end());
    all.insert(all.end(), others.begin(), others.end());
    for (const CLI::Option* option : all)
        if (option != input.Default && option->count() > 0)
            throw UsageError("--input and " + option->get_name() + " cannot be given together");
}

namespace {

// One engine state for the whole run, holding the pick of the last row's
// family and oscillator: the next row with the same ones (a file sorted
// by them, or a board list with one crystal) is answered without a pick.
// The constraints are the run's for the family, the same for each pick.
class PickCache {
public:
    EngineState& Pick(McuFamily family, float oscMHz, const SettingConstraints& constraints, std::string_view where,
                      std::ostream& err) {
        if (!Holds(picked_, family, oscMHz)) {
            const OscillatorPick pick = Select(family, oscMHz);
            if (!Holds(noted_, family, oscMHz)) PrintNotes(err, pick.Notes(), where);
            RunOscillatorPick(*state_, pick, constraints);
            picked_.emplace(family, oscMHz);
            noted_ = picked_;
        }
        return *state_;
    }

    // The nearest setting to `busMHz` for a row, with the state to show it
    // from (its family and oscillator are the row's; its tables may hold
    // another pick). Where the last oscillator had a single row, a row of
    // another one is answered by a scan, which costs a fraction of a pick:
    // a file whose oscillator changes every row makes no pick at all. A
    // second row of the same oscillator makes the pick, which answers every
    // further row of it at once; after a longer run, the next oscillator
    // is picked at its first row, as a file sorted by oscillator wants.
    FindResult Find(McuFamily family, float oscMHz, const SettingConstraints& constraints, float busMHz,
                    FindPreference preference, std::string_view where, std::ostream& err) {
        const bool same = Holds(noted_, family, oscMHz);
        if (!same) {
            lastRun_ = run_;
            run_ = 0;
        }
        ++run_;
        if (Holds(picked_, family, oscMHz) || same || lastRun_ != 1)
            return FindNearestBus(Pick(family, oscMHz, constraints, where, err), busMHz, preference);
        const OscillatorPick pick = Select(family, oscMHz);
        PrintNotes(err, pick.Notes(), where);
        picked_.reset();  // the tables no longer belong to the state's oscillator
        noted_.emplace(family, oscMHz);
        FindResult found;
        ScanNearestBuses(state_->Selection, pick, constraints, std::span(&busMHz, 1), preference, std::span(&found, 1));
        return found;
    }

    EngineState& State() { return *state_; }

private:
    using Oscillator = std::optional<std::pair<McuFamily, float>>;
    static bool Holds(const Oscillator& o, McuFamily family, float oscMHz) {
        return o && o->first == family && o->second == oscMHz;
    }
    // The state's family and oscillator, as a pick sets them.
    OscillatorPick Select(McuFamily family, float oscMHz) {
        LoadFamilyProfile(state_->Selection, family);
        state_->SelectedOscMHz = oscMHz;
        return ClassifyOscillator(family, oscMHz);
    }

    std::unique_ptr<EngineState> state_ = std::make_unique<EngineState>();
    Oscillator picked_;        // the family and oscillator state_'s tables hold
    Oscillator noted_;         // those of the last row, whose notes are printed
    std::size_t run_ = 0;      // rows of noted_'s oscillator so far
    std::size_t lastRun_ = 0;  // rows of the oscillator before it
};

// What a row does to the exit code: Failed raises it to 1, Unreadable to 2, and Unreadable wins
// when a file has both.
enum class Status { Passed, Failed, Unreadable };

// One row's answer: the command's cells (none for a row without an answer,
// which the row then leaves empty), its JSON object ("" for null), and
// the result column's word with its detail.
struct Answer {
    Status Outcome = Status::Passed;
    bool Noted = false;  // passed, but not quite what was asked (BatchCommand::NotedText)
    std::string Result;
    std::string Detail;
    std::vector<std::string> Cells;
    std::string Json;
};

// One record's cells of the command's columns, read as the file writes
// them: its numbers with its decimal separator, and the family of --family
// where the row gives none. Each reader throws UsageError, naming the
// column, for a cell it cannot read.
class RowCells {
public:
    // `at`: where the command's columns stand in `cells` (CsvHeader::At).
    RowCells(const std::vector<std::string>& cells, const std::vector<std::optional<std::size_t>>& at,
             const NumberSource& numbers, std::optional<McuFamily> family)
        : cells_(cells), at_(at), numbers_(numbers), family_(family) {}

    // The cell of column `i`, "" for an optional one the file lacks.
    const std::string& Text(std::size_t i) const {
        static const std::string kNone;
        return at_[i] ? cells_[*at_[i]] : kNone;
    }
    McuFamily Family(std::size_t i) const {
        const std::string& text = Text(i);
        if (text.empty() && family_) return *family_;
        return ParseFamily("family", text);
    }
    float Frequency(std::string_view name, std::size_t i) const { return ParseFrequency(name, Text(i), numbers_); }
    double Tolerance(std::string_view name, std::size_t i) const { return ParseTolerance(Text(i), name, numbers_); }
    std::uint8_t Byte(const std::string& name, std::size_t i) const { return ParseByte(name, Text(i)); }

private:
    const std::vector<std::string>& cells_;
    const std::vector<std::optional<std::size_t>>& at_;
    NumberSource numbers_;
    std::optional<McuFamily> family_;
};

// Answers one record; `where` ("line 5: ") leads the notes of its pick.
// Throws UsageError for a value that cannot be read, which makes the row
// unreadable.
using Answerer = std::function<void(const RowCells& row, std::string_view where, Answer& answer)>;

struct BatchCommand {
    const char* Name;
    CsvColumns Input;
    std::optional<McuFamily> Family;  // --family: the family column may be missing or empty
    std::vector<Column> Answer;       // the command's columns, before result and detail
    const char* FailedText;           // "failed a check"
    const char* NotedText = "";       // what a Noted row is, for the count on standard error
};

const std::vector<Column> kOutcomeColumns = {Column{.Name = "result"}, Column{.Name = "detail"}};

// The output puts these columns behind the file's own, so their names go to MatchHeader as
// reserved along with the wanted ones. `input` is a copy, and the command's own column list stays
// as it was.
CsvColumns WithReserved(CsvColumns input, const std::vector<Column>& answer) {
    for (const Column& col : answer) input.Reserved.push_back(Lower(col.Name));
    for (const Column& col : kOutcomeColumns) input.Reserved.push_back(col.Name);
    return input;
}

// Walks the names and indexes the cells with the same i, so `cells` must be at least as long as
// `names`; RunBatch resizes them first. An empty cell becomes null, not an empty string.
std::string InputObject(const std::vector<std::string>& names, const std::vector<std::string>& cells) {
    JsonMembers members;
    for (std::size_t i = 0; i < names.size(); ++i)
        members.emplace_back(names[i], cells[i].empty() ? "null" : JsonString(cells[i]));
    return JsonObject(members);
}

// The first cell of `cells` that is no UTF-8, named by its column: JSON can
// carry no other text.
std::optional<std::string> NotUtf8(const std::vector<std::string>& cells, const std::vector<std::string>& names) {
    // Without a name for a cell its place counted from 1 stands in: the header check passes no
    // names, so a bad third column name is reported as column '3'.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!IsUtf8(cells[i]))
            return "the cell of column '" + EscapedName(i < names.size() ? names[i] : std::to_string(i + 1)) +
                   "' is no UTF-8 text, which JSON needs (save the file as UTF-8)";
    return std::nullopt;
}

std::string Rows(std::size_t n) { return n == 1 ? "1 row" : std::to_string(n) + " rows"; }

// The header of the file, matched against the command's columns (and, for
// JSON, UTF-8 throughout); nullopt, with `problem` saying why, when it
// cannot serve.
std::optional<CsvHeader> ReadHeader(const CsvRecord& record, const BatchCommand& command, bool json, std::string& problem) {
    std::optional<CsvHeader> header = MatchHeader(record, WithReserved(command.Input, command.Answer), problem);
    if (header && json) {
        if (const auto notUtf8 = NotUtf8(header->Names, {})) {
            header.reset();
            problem = "the header: " + *notUtf8;
        }
    }
    return header;
}

// The output's columns: the file's own, the command's and the outcome's; in
// JSON the line, the input, the outcome and the command's object.
std::vector<Column> OutputColumns(const BatchCommand& command, const CsvHeader& header, Format format) {
    if (format == Format::Json)
        return {Column{.Name = "line", .JsonRaw = true}, Column{.Name = "input", .JsonRaw = true}, Column{.Name = "result"},
                Column{.Name = "detail"}, Column{.Name = command.Name, .JsonRaw = true}};
    std::vector<Column> columns;
    for (const std::string& name : header.Names) columns.push_back(Column{.Name = name});
    columns.insert(columns.end(), command.Answer.begin(), command.Answer.end());
    columns.insert(columns.end(), kOutcomeColumns.begin(), kOutcomeColumns.end());
    return columns;
}

// One record's answer: unreadable as the file has it (a broken record, a
// count of cells other than the header's, for JSON no UTF-8), or as the
// command answers it; an unreadable one says whether it looks like a
// comment, and holds no answer.
Answer AnswerRecord(const CsvRecord& record, const CsvHeader& header, const NumberSource& numbers,
                    const BatchCommand& command, bool json, const Answerer& answerer) {
    Answer answer;
    const std::size_t inputCount = header.Names.size();
    if (!record.Problem.empty()) {
        answer.Outcome = Status::Unreadable;
        answer.Detail = record.Problem;
    } else if (record.Cells.size() != inputCount) {
        answer.Outcome = Status::Unreadable;
        const std::size_t n = record.Cells.size();
        answer.Detail = std::to_string(n) + (n == 1 ? " cell" : " cells") + " where the header has " +
                        std::to_string(inputCount);
    } else if (const auto notUtf8 = json ? NotUtf8(record.Cells, header.Names) : std::nullopt) {
        answer.Outcome = Status::Unreadable;
        answer.Detail = *notUtf8;
    } else {
        try {
            answerer(RowCells(record.Cells, header.At, numbers, command.Family),
                     "line " + std::to_string(record.Line) + ": ", answer);
        } catch (const UsageError& e) {
            answer = Answer{};
            answer.Outcome = Status::Unreadable;
            answer.Detail = e.Message();
        }
    }
    if (answer.Outcome == Status::Unreadable) {
        // A comment, perhaps, whatever made it unreadable.
        if (!record.Cells.empty() && record.Cells[0].rfind('#', 0) == 0)
            answer.Detail += " (after the header a line starting with # is a row, not a comment)";
        answer.Result = "error";
        answer.Cells.clear();
        answer.Json.clear();
    }
    return answer;
}

// The output row of a record and its answer, whose texts it takes.
void MakeOutputRow(Row& row, const CsvRecord& record, const CsvHeader& header, Answer& answer, std::size_t answerCount) {
    std::vector<std::string> cells = record.Cells;
    cells.resize(header.Names.size());
    row.Cells.clear();
    row.Members.clear();
    if (row.Json) {
        // Bytes that are no UTF-8 (in any row that could not be read) are
        // shown escaped: no JSON string can hold them.
        for (std::string& cell : cells)
            if (!IsUtf8(cell)) cell = EscapedName(cell);
        if (!IsUtf8(answer.Detail)) answer.Detail = EscapedName(answer.Detail);
        row.Add(std::to_string(record.Line));
        row.Add(InputObject(header.Names, cells));
        row.Add(answer.Result);
        row.Add(answer.Detail);
        row.Add(answer.Json.empty() ? "null" : answer.Json);
        return;
    }
    row.Cells = std::move(cells);
    answer.Cells.resize(answerCount);
    for (std::string& cell : answer.Cells) row.Add(std::move(cell));
    row.Add(answer.Result);
    row.Add(answer.Detail);
}

// The rows of a run by their outcome, said at its end, and its exit code.
struct Tally {
    std::size_t Rows = 0, Failed = 0, Unreadable = 0, Noted = 0;

    void Count(const Answer& answer) {
        ++Rows;
        if (answer.Outcome == Status::Unreadable) ++Unreadable;
        else if (answer.Outcome == Status::Failed) ++Failed;
        else if (answer.Noted) ++Noted;
    }
    void Report(std::ostream& err, const std::string& lead, const BatchCommand& command) const {
        if (Failed > 0) err << lead << cli::Rows(Failed) << " of " << Rows << ' ' << command.FailedText << '\n';
        if (Noted > 0)
            err << "note: " << command.Name << ": " << cli::Rows(Noted) << " of " << Rows << ' ' << command.NotedText << '\n';
        if (Unreadable > 0) err << lead << cli::Rows(Unreadable) << " of " << Rows << " could not be read\n";
    }
    // `code`: 2 where the run could not read or write all of it.
    int ExitCode(int code) const { return code != 0 || Unreadable > 0 ? 2 : Failed > 0 ? 1 : 0; }
};

// The rows of the file after its header, each answered and written as it
// comes, until the file ends or the output fails. Returns 2 where the
// output could not be kept or the file not read to its end, else 0.
int AnswerRows(CsvReader& reader, const CsvHeader& header, const BatchCommand& command, Format format,
               const Answerer& answerer, OutputText& out, const std::string& lead,
               const std::function<std::string(std::size_t)>& where, Tally& tally) {
    int code = 0;
    const NumberSource numbers{reader.DecimalSeparator(), reader.Separator()};
    const bool json = format == Format::Json;
    const std::vector<Column> columns = OutputColumns(command, header, format);  // the stream keeps a reference
    RowStream stream(out, columns, format);
    Row row;
    row.Json = json;
    CsvRecord record;
    // A read that fails ends the rows; those answered are still written.
    std::string readFailure;
    auto next = [&] {
        try {
            return reader.Next(record);
        } catch (const InputError& e) {
            readFailure = e.what();
            return false;
        }
    };
    while (!out.Failed() && !stream.Failed() && next()) {
        Answer answer = AnswerRecord(record, header, numbers, command, json, answerer);
        tally.Count(answer);
        if (answer.Outcome == Status::Unreadable)
            std::cerr << lead << where(record.Line) << ": " << EscapedName(answer.Detail) << '\n';
        MakeOutputRow(row, record, header, answer, command.Answer.size());
        stream.Add(row);
    }
    const std::string spoolFailure = stream.Finish();
    if (!spoolFailure.empty()) {
        std::cerr << lead << "cannot keep the table's rows in a temporary file: " << spoolFailure
                  << " (--format csv and json need none)\n";
        code = 2;
    }
    out.Send();
    if (!readFailure.empty()) {
        std::cerr << lead << "--input: " << EscapedName(readFailure) << '\n';
        code = 2;
    }
    if (!reader.Stopped().empty()) {
        std::cerr << lead << where(reader.StoppedLine()) << ": " << reader.Stopped() << '\n';
        code = 2;
    }
    return code;
}

// The whole run: the file opened, its header read, its rows answered and
// counted.
int RunBatch(const InputOption& input, BatchCommand command, Format format, const Answerer& answerer) {
    const std::string lead = std::string("lokracalc-cli: ") + command.Name + ": ";
    if (command.Family) command.Input.Defaulted.push_back("family");
    std::optional<InputFile> file;
    try {
        file.emplace(input.Path);
    } catch (const InputError& e) {
        std::cerr << lead << "--input: " << EscapedName(e.what()) << '\n';
        return 2;
    }
    CsvReader reader([&file](char* data, std::size_t size) { return file->Read(data, size); });
    // Messages name the file and show the cells with their control
    // characters escaped: a cell must not send the terminal an escape.
    const std::string fileName = EscapedName(file->Name());
    const std::function<std::string(std::size_t)> where = [&](std::size_t line) {
        return fileName + " line " + std::to_string(line);
    };
    // Said once the lines are read, or where the run ends before.
    auto skipped = [&] {
        if (const std::string text = SkippedLinesText(reader); !text.empty())
            std::cerr << lead << fileName << ": " << text << '\n';
    };
    Tally tally;
    int code = 0;
    OutputText out(std::cout);
    try {
        CsvRecord record;
        if (!reader.Next(record)) {
            std::cerr << lead << fileName << " has no header line (expected " << ColumnsText(command.Input) << ")\n";
            skipped();
            return 2;
        }
        std::string problem;
        const std::optional<CsvHeader> header = ReadHeader(record, command, format == Format::Json, problem);
        if (!header) {
            std::cerr << lead << where(record.Line) << ": " << EscapedName(problem) << '\n';
            skipped();
            return 2;
        }
        // After the header a line is a row, whatever it starts with.
        reader.EndComments();
        code = AnswerRows(reader, *header, command, format, answerer, out, lead, where, tally);
    } catch (const InputError& e) {
        out.Send();
        std::cerr << lead << "--input: " << EscapedName(e.what()) << '\n';
        return 2;
    }
    skipped();
    tally.Report(std::cerr, lead, command);
    return tally.ExitCode(code);
}

// Each family's constraints, read once: the options are checked against the
// family's registers, so a row of the other family may be refused alone.
class FamilyConstraints {
public:
    explicit FamilyConstraints(const ConstraintOptions& options) : options_(options) {}
    struct Entry {
        SettingConstraints Constraints;
        ConstraintsColumn Column;
        std::string Problem;
    };
    const Entry& For(McuFamily family) {
        auto known = std::find_if(entries_.begin(), entries_.end(), [family](const auto& e) { return e.first == family; });
        if (known == entries_.end()) known = entries_.insert(entries_.end(), {family, Read(family)});
        if (!known->second.Problem.empty()) throw UsageError(known->second.Problem);
        return known->second;
    }

private:
    Entry Read(McuFamily family) const {
        Entry entry;
        try {
            entry.Constraints = ReadConstraints(options_, family);
            FamilySelection selection;
            LoadFamilyProfile(selection, family);
            entry.Column = MakeConstraintsColumn(selection.Profile, entry.Constraints);
        } catch (const UsageError& e) {
            entry.Problem = e.Message();
        }
        return entry;
    }

    const ConstraintOptions& options_;
    std::vector<std::pair<McuFamily, Entry>> entries_;
};

}  // namespace

int RunFindBatch(const InputOption& input, const FindBatch& batch) {
    const bool anyConstraint = batch.Constraints.SynrOption->count() + batch.Constraints.RefdvOption->count() +
                                   batch.Constraints.PostdivOption->count() + batch.Constraints.VcoMinOption->count() +
                                   batch.Constraints.VcoMaxOption->count() >
                               0;
    // The columns of a single find's row, the constraints where it puts them.
    const std::size_t at = FindColumns(batch.Prefer).size();
    std::vector<Column> findColumns = FindRowColumns(batch.Prefer, anyConstraint);
    if (anyConstraint) InsertConstraintsColumn(findColumns, ConstraintsColumn{.Shown = true}, at);
    const BatchCommand command{"find",
                               {.Required = {"family", "osc", "bus"}, .Optional = {"tolerance_ppm"}},
                               batch.Family,
                               findColumns,
                               "found no bus frequency, asked for one out of range, or missed the tolerance (or --strict)",
                               "got the nearest setting, not the bus frequency asked for (result nearest or out-of-range)"};
    PickCache cache;
    FamilyConstraints constraintsOf(batch.Constraints);
    Row single;
    return RunBatch(input, command, batch.OutputFormat, [&](const RowCells& cells, std::string_view line, Answer& answer) {
        const McuFamily family = cells.Family(0);
        const float osc = cells.Frequency("osc", 1);
        const float bus = cells.Frequency("bus", 2);
        const std::optional<double> tolerance = cells.Text(3).empty() ? batch.TolerancePpm
                                                                      : cells.Tolerance("tolerance_ppm", 3);
        const FamilyConstraints::Entry& constraints = constraintsOf.For(family);

        const FindResult found = cache.Find(family, osc, constraints.Constraints, bus, batch.Prefer.Preference, line,
                                            std::cerr);
        EngineState& state = cache.State();
        if (!found.Found) {
            answer.Outcome = Status::Failed;
            answer.Result = "none";
            answer.Detail = NothingFoundReason(family, osc, constraints.Constraints);
            return;
        }
        const bool outOfRange = OutOfRange(found.Reach);
        if (outOfRange && !batch.AllowOutOfRange) {
            answer.Outcome = Status::Failed;
            answer.Result = ReachResult(found.Reach);
            answer.Detail = OutOfRangeReason(family, osc, found, constraints.Column.Text);
            return;
        }
        const BusPick shown = ShowSetting(state, found.Setting, '.');
        for (const bool json : {false, true}) {
            if (json != (batch.OutputFormat == Format::Json)) continue;
            single.Json = json;
            single.Cells.clear();
            single.Members.clear();
            MakeFindRow(single, found, shown, batch.Prefer);
            AddConstraintsCells(single, constraints.Column, at);
            if (json) answer.Json = RowObject(findColumns, single);
            else answer.Cells = std::move(single.Cells);
        }
        // Both reasons where both apply, as the single find gives them.
        const bool missed = tolerance && MissesTolerance(found.ErrorPpm, *tolerance);
        const bool strictFails = batch.Strict && !FlashClockInRange(shown);
        answer.Outcome = missed || strictFails ? Status::Failed : Status::Passed;
        answer.Result = missed ? "missed" : strictFails ? "strict" : ReachResult(found.Reach);
        if (missed) answer.Detail = ToleranceMissedReason(found, bus, *tolerance);
        if (strictFails) answer.Detail += (missed ? "; " : "") + StrictFailureReason(family, shown);
        // A failing row's detail says why it fails; any other, what it
        // is instead of the request, as the single find's note does.
        if (!missed && !strictFails) answer.Detail = ReachNote(family, osc, found, constraints.Column.Text);
        answer.Noted = !answer.Detail.empty();
    });
}

int RunDecodeBatch(const InputOption& input, Format format, std::optional<McuFamily> family) {
    const auto right = [](const char* name) { return Column{.Name = name, .RightAlign = true}; };
    const BatchCommand command{
        "decode",
        {.Required = {"family", "osc", "synr", "refdv", "postdiv"}, .Optional = {"fdiv"}},
        family,
        {Column{.Name = "synr_hex"}, Column{.Name = "refdv_hex"}, Column{.Name = "postdiv_hex"}, right("bus"), right("vco"),
         right("refclk"), right("lock_time"), Column{.Name = "fdiv_used"}, right("flash_clock"), Column{.Name = "failed"}},
        "failed a check"};
    // The report's figures that the row shows, in the row's order.
    static constexpr std::array<const char*, 6> kFigures = {"bus", "vco", "refclk", "lock_time", "fdiv", "flash_clock"};
    PickCache cache;
    return RunBatch(input, command, format, [&](const RowCells& cells, std::string_view line, Answer& answer) {
        const McuFamily family = cells.Family(0);
        const float osc = cells.Frequency("osc", 1);
        DecodeRequest request;
        request.Synr = cells.Byte("synr", 2);
        request.Refdv = cells.Byte("refdv", 3);
        request.Postdiv = cells.Byte("postdiv", 4);
        if (!cells.Text(5).empty()) request.Fdiv = cells.Byte("fdiv", 5);

        EngineState& state = cache.Pick(family, osc, {}, line, std::cerr);
        const Decoded decoded = DecodeRegisters(state, request, '.');
        answer.Outcome = decoded.Passed() ? Status::Passed : Status::Failed;
        answer.Result = decoded.Passed() ? "pass" : "fail";
        if (format == Format::Json) answer.Json = ReportJson(family, osc, request, decoded);
        // The bytes as read, first: a cell without 0x is decimal, as the
        // single command reads it ("58" is 0x3A), and the row shows it.
        answer.Cells = {HexByte(request.Synr), HexByte(request.Refdv), HexByte(request.Postdiv)};
        // The report's lines: a figure has no result, a check has one.
        const std::size_t first = answer.Cells.size();
        answer.Cells.resize(first + kFigures.size() + 1);
        std::string failedNames;
        for (const std::vector<std::string>& l : ReportLines(family, osc, request, decoded)) {
            if (l[2].empty()) {
                for (std::size_t f = 0; f < kFigures.size(); ++f)
                    if (l[0] == kFigures[f]) answer.Cells[first + f] = l[1];
            } else if (l[2] == CheckOutcomeName(CheckOutcome::Fail)) {
                failedNames += (failedNames.empty() ? "" : " ") + l[0];
                answer.Detail += (answer.Detail.empty() ? "" : "; ") + l[0] + ": " + l[3];
            }
        }
        answer.Cells.back() = failedNames;
    });
}

namespace {

// Where each wanted frequency comes from, for the one that is given twice:
// the --bus values first, then the file's lines. Held as the places where
// the line does not follow from the one before (the first line, and after
// blank lines, comments or cells over several lines), not a line a value.
class WantedPlaces {
public:
    WantedPlaces(std::size_t options, std::string file) : options_(options), file_(std::move(file)) {}
    void Add(std::size_t index, std::size_t line) {
        if (jumps_.empty() || jumps_.back().second + (index - jumps_.back().first) != line) jumps_.emplace_back(index, line);
    }
    std::string Of(std::size_t index) const {
        if (index < options_) return "--bus";
        const auto jump = std::prev(std::upper_bound(jumps_.begin(), jumps_.end(), std::make_pair(index, SIZE_MAX)));
        return "--input " + file_ + " line " + std::to_string(jump->second + (index - jump->first));
    }

private:
    std::size_t options_;
    std::string file_;
    std::vector<std::pair<std::size_t, std::size_t>> jumps_;  // (index, line)
};

// The first frequency (in the order given) that an earlier one equals:
// twice the same would count its error twice in the sum. Found from a
// sorted copy, so that a million values take a moment, not hours.
std::optional<std::size_t> FirstRepeated(const std::vector<float>& wanted) {
    std::vector<float> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    std::vector<float> repeated;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1] && (repeated.empty() || repeated.back() != sorted[i])) repeated.push_back(sorted[i]);
    if (repeated.empty()) return std::nullopt;
    std::vector<bool> seen(repeated.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto it = std::lower_bound(repeated.begin(), repeated.end(), wanted[i]);
        if (it == repeated.end() || *it != wanted[i]) continue;
        const auto k = static_cast<std::size_t>(it - repeated.begin());
        if (seen[k]) return i;
        seen[k] = true;
    }
    return std::nullopt;
}

}  // namespace

void ReadFrequencyFile(const std::string& path, const std::string& option, std::string_view header, std::string_view what,
                       std::ostream& err,
                       const std::function<void(float mhz, std::size_t line, const std::string& fileName)>& value) {
    try {
        InputFile file(path);
        CsvReader reader([&file](char* data, std::size_t size) { return file.Read(data, size); });
        auto where = [&](std::size_t line) { return option + " " + file.Name() + " line " + std::to_string(line); };
        CsvRecord record;
        bool first = true;
        while (reader.Next(record)) {
            if (!record.Problem.empty()) throw UsageError(where(record.Line) + ": " + record.Problem);
            if (record.Cells.size() != 1) {
                std::string text = where(record.Line) + ": " + std::to_string(record.Cells.size()) + " cells; give one " +
                                   std::string(what) + " a line";
                // One number with a decimal comma, as a spreadsheet in such
                // a locale writes a column of them.
                if (record.Cells.size() == 2) {
                    try {
                        ParseFrequency("", record.Cells[0] + "." + record.Cells[1]);
                        text += " (if " + record.Cells[0] + "," + record.Cells[1] + " is one number, write " +
                                record.Cells[0] + "." + record.Cells[1] + ")";
                    } catch (const UsageError&) {}
                }
                throw UsageError(text);
            }
            if (first && Lower(record.Cells[0]) == header) {
                first = false;
                continue;
            }
            first = false;
            value(ParseFrequency(where(record.Line), record.Cells[0], {reader.DecimalSeparator(), reader.Separator()}),
                  record.Line, file.Name());
        }
        if (!reader.Stopped().empty()) throw UsageError(where(reader.StoppedLine()) + ": " + reader.Stopped());
        if (const std::string text = SkippedLinesText(reader); !text.empty())
            err << "lokracalc-cli: crystals: " << option << ' ' << EscapedName(file.Name()) << ": " << text << '\n';
    } catch (const InputError& e) {
        throw UsageError(option + ": " + e.what());
    }
}

std::vector<float> ReadWantedFrequencies(const std::vector<std::string>& buses, const InputOption& input, std::ostream& err) {
    std::vector<float> wanted;
    for (const std::string& text : buses) wanted.push_back(ParseFrequency("--bus", text));
    std::optional<WantedPlaces> places;
    if (Given(input))
        ReadFrequencyFile(input.Path, "--input", "bus", "wanted frequency", err,
                          [&](float mhz, std::size_t line, const std::string& fileName) {
                              if (!places) places.emplace(buses.size(), fileName);
                              wanted.push_back(mhz);
                              places->Add(wanted.size() - 1, line);
                          });
    if (wanted.empty()) throw UsageError("--input: the file gives no wanted bus frequency, and no --bus is given");
    if (const auto twice = FirstRepeated(wanted)) {
        const std::string where = places ? places->Of(*twice) : std::string("--bus");
        throw UsageError(where + ": " + ShortestText(wanted[*twice]) + " MHz is given twice");
    }
    return wanted;
}

}  // namespace lokra::cli
