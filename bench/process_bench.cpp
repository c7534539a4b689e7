// Whole processes, as a user times them: lokracalc-cli's commands from start
// to exit with their output sent to /dev/null, and the plain model of
// `settings` (lokracalc-reference) in the same run, under the same load.
// Each benchmark reports the wall time of one run and the peak resident
// memory of the process (peak_rss_mb, by lokracalc-peak-rss). LOKRA_BENCH_CLI names another lokracalc-cli to time, an older
// build say; scripts/bench-against alternates two.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Finished {
    int Status = -1;
    std::string Out;  // when captured
};

// Runs `args` with standard output and error to /dev/null, or standard
// output into `Finished::Out`.
Finished Run(const std::vector<std::string>& args, bool capture = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (capture && ::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Finished f;
    if (capture) {
        ::close(pipeFds[1]);
        char buf[1 << 16];
        for (ssize_t n; spawned == 0 && (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
            f.Out.append(buf, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    if (spawned == 0) ::waitpid(pid, &f.Status, 0);
    return f;
}

// The peak resident memory of one run in MiB, as lokracalc-peak-rss reports
// it; a negative value where it could not tell.
double PeakRssMb(const std::vector<std::string>& args) {
    std::vector<std::string> measured = {LOKRA_BENCH_PEAK_RSS_PATH};
    measured.insert(measured.end(), args.begin(), args.end());
    const Finished f = Run(measured, true);
    long kib = -1;
    int status = -1;
    if (!WIFEXITED(f.Status) || std::sscanf(f.Out.c_str(), "%ld %d", &kib, &status) != 2) return -1;
    return static_cast<double>(kib) / 1024.0;
}

std::string Cli() {
    const char* other = std::getenv("LOKRA_BENCH_CLI");
    return other != nullptr && *other != '\0' ? other : LOKRA_BENCH_CLI_PATH;
}

// What the runs of one command (by what TimeProcess was told it is) gave in
// this process: how the first exited, whether a call has timed it to the
// end, and the first failure with how many runs failed.
struct Runs {
    int FirstExit = -1;
    bool Timed = false;
    std::string Failure;
    int Failed = 0;
};
Runs& RunsOf(const std::string& what) {
    static std::map<std::string, Runs> runs;
    return runs[what];
}

// Times the command `args`, `what` naming it across repetitions (its
// arguments when empty). A command answers with exit 0, or 1 when it found
// nothing or a check failed (decode of a batch with failing rows), and
// always the same way: the exit code is a counter (exit_code), so that two
// builds that answer differently are told apart. A run that ends otherwise
// (by a signal, with 2 for a usage error as an older build without an
// option gives, or another code than before) is no time of the command.
// Before any call has timed it to the end, that ends the benchmark in an
// error, and every later repetition of it too. After that, an error would
// leave good repetitions beside failed ones, which the benchmark library
// cannot aggregate (it aborts): the command is run no more, and the
// failed_runs counter (0 while all went well) says how many runs failed.
void TimeProcess(benchmark::State& st, const std::vector<std::string>& args, std::string what = {}) {
    if (what.empty()) {
        for (const std::string& a : args) what += a + ' ';
    }
    Runs& runs = RunsOf(what);
    if (!runs.Failure.empty() && !runs.Timed) return st.SkipWithError(runs.Failure.c_str());
    for (auto _ : st) {
        if (!runs.Failure.empty()) continue;
        const int status = Run(args).Status;
        std::string failure = "the process did not run to its end";
        if (WIFEXITED(status)) {
            const int code = WEXITSTATUS(status);
            if (runs.FirstExit < 0) runs.FirstExit = code;
            failure.clear();
            if (code > 1) failure = "the process exited with " + std::to_string(code);
            else if (code != runs.FirstExit)
                failure = "the process exited with " + std::to_string(code) + ", first with " +
                          std::to_string(runs.FirstExit);
        }
        if (failure.empty()) continue;
        runs.Failure = failure;
        ++runs.Failed;
        if (!runs.Timed) return st.SkipWithError(failure.c_str());
    }
    runs.Timed = true;
    st.counters["exit_code"] = runs.FirstExit;
    st.counters["failed_runs"] = runs.Failed;
    st.counters["peak_rss_mb"] = PeakRssMb(args);
}

std::vector<std::string> Command(std::vector<std::string> args) {
    args.insert(args.begin(), Cli());
    return args;
}

const std::vector<std::string> kSettingsCsv = {"settings", "--family", "corvane", "--osc", "50", "--format", "csv"};
const std::vector<std::string> kSettingsAllJson = {"settings", "--family", "corvane",  "--osc",
                                                   "50",       "--all",    "--format", "json"};

// The model is a fair yardstick only while it prints what the command prints.
bool SameOutput(const std::vector<std::string>& settings, const std::vector<std::string>& reference) {
    return Run(Command(settings), true).Out == Run(reference, true).Out;
}

void BM_Process_SettingsCsv(benchmark::State& st) { TimeProcess(st, Command(kSettingsCsv)); }
void BM_Process_SettingsCsvReference(benchmark::State& st) {
    const std::vector<std::string> args = {LOKRA_BENCH_REFERENCE_PATH, "corvane", "50", "csv"};
    static const bool same = SameOutput(kSettingsCsv, args);
    if (!same) return st.SkipWithError("lokracalc-reference does not print what lokracalc-cli prints");
    TimeProcess(st, args);
}
void BM_Process_SettingsAllJson(benchmark::State& st) { TimeProcess(st, Command(kSettingsAllJson)); }
void BM_Process_SettingsAllJsonReference(benchmark::State& st) {
    const std::vector<std::string> args = {LOKRA_BENCH_REFERENCE_PATH, "corvane", "50", "--all", "json"};
    static const bool same = SameOutput(kSettingsAllJson, args);
    if (!same) return st.SkipWithError("lokracalc-reference does not print what lokracalc-cli prints");
    TimeProcess(st, args);
}
// The start alone, which every single command pays: the program's loading
// and what it does before a command's own work, against the floor of any
// process on the machine (a program that does nothing; the same in both
// halves of a round of scripts/bench-against, it shows how the load moved).
void BM_Process_Version(benchmark::State& st) { TimeProcess(st, Command({"--version"})); }
void BM_Process_FindVersion(benchmark::State& st) { TimeProcess(st, Command({"find", "--version"})); }
void BM_Process_NothingDone(benchmark::State& st) { TimeProcess(st, {"/bin/true"}); }
void BM_Process_Find(benchmark::State& st) {
    TimeProcess(st, Command({"find", "--family", "corvane", "--osc", "50", "--bus", "24"}));
}
// The most work a decode does: a setting the window does not show.
void BM_Process_Decode(benchmark::State& st) {
    TimeProcess(
        st, Command({"decode", "--family", "corvane", "--osc", "50", "--synr", "0xC1", "--refdv", "0xC1", "--postdiv", "4"}));
}
const std::vector<std::string> kCrystals = {"crystals", "--family", "corvane", "--bus", "24",
                                            "--bus",    "40",       "--bus",   "33.333"};
void BM_Process_Crystals(benchmark::State& st) { TimeProcess(st, Command(kCrystals)); }
void BM_Process_CrystalsVcoMax80(benchmark::State& st) {
    std::vector<std::string> args = kCrystals;
    args.insert(args.end(), {"--vco-max", "80"});
    TimeProcess(st, Command(args));
}
// 3000 wanted frequencies, 10.00 to 39.99 MHz, the 40 best oscillators in
// JSON: 70 MB of output, which must not have to fit in memory.
void BM_Process_CrystalsManyBuses(benchmark::State& st) {
    std::vector<std::string> args = {"crystals", "--family", "corvane", "--top", "40", "--format", "json"};
    for (int i = 0; i < 3000; ++i) {
        args.emplace_back("--bus");
        args.push_back(std::to_string(10 + i / 100) + "." + (i % 100 < 10 ? "0" : "") + std::to_string(i % 100));
    }
    TimeProcess(st, Command(args));
}

// A batch file of `rows` questions, made once per run of the benchmarks and
// removed at its end: runs of 50 rows with one oscillator, as a list of
// boards sorted by crystal has them (or `run` rows), ten oscillators, and
// buses (find) or register bytes (decode) that change every row.
class BatchFile {
public:
    BatchFile(std::size_t rows, bool decode, std::size_t run = 50)
        : BatchFile(decode ? "family,osc,synr,refdv,postdiv\n" : "family,osc,bus\n", rows, [&](std::size_t r) {
              static const char* const kOsc[] = {"4", "8", "10", "12", "16", "20", "25", "2.2", "14.31818", "50"};
              std::string line = std::string("corvane,") + kOsc[(r / run) % 10];
              if (decode)
                  return line + ",0x" + Hex(0x40 + r % 8) + ",0x" + Hex(0x80 + r % 4) + "," + std::to_string(r % 32) + "\n";
              return line + "," + std::to_string(1 + r % 49) + "." + std::to_string(r % 1000) + "\n";
          }) {}
    // `header`, then `row(r)` for each of the rows.
    template <typename Row>
    BatchFile(const std::string& header, std::size_t rows, Row row) {
        char name[] = "/tmp/lokracalc-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        path_ = name;
        std::string text = header;
        for (std::size_t r = 0; r < rows; ++r) {
            text += row(r);
            if (text.size() > (1u << 20) || r + 1 == rows) {
                if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) path_.clear();
                text.clear();
            }
        }
        ::close(fd);
    }
    ~BatchFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    static std::string Hex(std::size_t v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02zX", v);
        return buf;
    }
    std::string path_;
};

// find --input and decode --input over range(0) rows: the time of the whole
// run, rows_per_s, and the peak memory, which must not grow with the rows
// (compare the 100000 and the 1000000 rows).
void BatchProcess(benchmark::State& st, bool decode, const char* format, std::size_t run = 50) {
    const auto rows = static_cast<std::size_t>(st.range(0));
    const BatchFile file(rows, decode, run);
    if (file.Path().empty()) return st.SkipWithError("the batch file could not be written");
    const std::vector<std::string> args = Command({decode ? "decode" : "find", "--input", file.Path(), "--format", format});
    // Each repetition writes a file of its own: the command is named by what
    // it holds.
    TimeProcess(
        st, args,
        std::string(decode ? "decode" : "find") + " " + format + " " + std::to_string(rows) + "/" + std::to_string(run));
    st.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(st.iterations()),
                                                   benchmark::Counter::kIsRate);
}
// decode --input of registers as boards hold them, rows about the size of
// find's above (CSV, 216 bytes against 210 a row): the window's own
// settings of the same ten oscillators in runs of 50, each with its VCO
// range bits wrong, every other one its REFCLK range bits too, so that a
// row fails one or two checks and says why.
void BM_Process_DecodeBatchBoardsCsv(benchmark::State& st) {
    static const char* const kOsc[] = {"4", "8", "10", "12", "16", "20", "25", "2.2", "14.31818", "50"};
    // Each oscillator's settings, from the bus list (the register cells of
    // `settings --format csv`).
    std::vector<std::vector<std::string>> registers;
    for (const char* osc : kOsc) {
        const std::string list = Run(Command({"settings", "--family", "corvane", "--osc", osc, "--format", "csv"}), true).Out;
        registers.emplace_back();
        std::size_t line = list.find('\n');  // after the header
        while (line != std::string::npos && line + 1 < list.size()) {
            const std::size_t next = list.find('\n', line + 1);
            std::vector<std::string> cells;
            std::size_t at = line + 1;
            for (int c = 0; c < 5; ++c) {
                const std::size_t comma = list.find(',', at);
                cells.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
            registers.back().push_back(cells[2] + "," + cells[3] + "," + cells[4]);
            line = next;
        }
        if (registers.back().empty()) return st.SkipWithError("settings listed nothing to decode");
    }
    const auto rows = static_cast<std::size_t>(st.range(0));
    const BatchFile file("family,osc,synr,refdv,postdiv\n", rows, [&](std::size_t r) {
        const std::size_t osc = (r / 50) % 10;
        const std::string& shown = registers[osc][(r * 37) % registers[osc].size()];
        auto flipped = [&](std::size_t at) {  // the byte at `at` (0x..), bit 6 flipped
            const unsigned value = static_cast<unsigned>(std::stoul(shown.substr(at + 2, 2), nullptr, 16)) ^ 0x40u;
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", value);
            return std::string(hex);
        };
        return std::string("corvane,") + kOsc[osc] + "," + flipped(0) + "," + (r % 2 ? flipped(5) : shown.substr(5, 4)) +
               "," + shown.substr(10) + "\n";
    });
    if (file.Path().empty()) return st.SkipWithError("the batch file could not be written");
    TimeProcess(st, Command({"decode", "--input", file.Path(), "--format", "csv"}),
                "decode boards csv " + std::to_string(rows));
    st.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(st.iterations()),
                                                   benchmark::Counter::kIsRate);
}
void BM_Process_FindBatchCsv(benchmark::State& st) { BatchProcess(st, false, "csv"); }
void BM_Process_FindBatchTable(benchmark::State& st) { BatchProcess(st, false, "table"); }
void BM_Process_FindBatchJson(benchmark::State& st) { BatchProcess(st, false, "json"); }
void BM_Process_DecodeBatchCsv(benchmark::State& st) { BatchProcess(st, true, "csv"); }
// Another oscillator every row: a scan for each (no pick), the worst order
// of a file.
void BM_Process_FindBatchOscillatorEveryRow(benchmark::State& st) { BatchProcess(st, false, "csv", 1); }

// crystals --input over range(0) wanted frequencies, one a line, the last
// the same as the first: the run ends once the file is read, so peak_rss_mb
// is what reading it holds, which must grow by the values only (4 bytes
// each; compare the 100000 and the 1000000 lines).
void BM_Process_CrystalsInputRead(benchmark::State& st) {
    const auto lines = static_cast<std::size_t>(st.range(0));
    const BatchFile file("bus\n", lines, [&](std::size_t r) {
        return std::to_string(1 + (r + 1 == lines ? 0 : r) / 1000) + "." + std::to_string(1000 + r % 1000).substr(1) + "\n";
    });
    if (file.Path().empty()) return st.SkipWithError("the file could not be written");
    TimeProcess(st, Command({"crystals", "--family", "corvane", "--input", file.Path()}));
}

// The whole crystals --input run over range(0) wanted frequencies, 1 to
// 31 MHz, the best oscillator as CSV (a line of two cells per wanted
// frequency): peak_rss_mb must grow by the values only, as when reading.
void BM_Process_CrystalsInputWhole(benchmark::State& st) {
    const auto lines = static_cast<std::size_t>(st.range(0));
    const BatchFile file("bus\n", lines, [&](std::size_t r) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f\n", 1 + 30.0 * static_cast<double>(r) / static_cast<double>(lines));
        return std::string(text);
    });
    if (file.Path().empty()) return st.SkipWithError("the file could not be written");
    TimeProcess(st, Command({"crystals", "--family", "corvane", "--input", file.Path(), "--top", "1", "--format", "csv"}));
}

// The console shows the aggregates only; a file written by --benchmark_out
// holds each repetition too, failed ones included (scripts/bench-against).
#define LOKRA_PROCESS_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly(true)
LOKRA_PROCESS_BENCHMARK(BM_Process_SettingsCsv);
LOKRA_PROCESS_BENCHMARK(BM_Process_SettingsCsvReference);
LOKRA_PROCESS_BENCHMARK(BM_Process_SettingsAllJson);
LOKRA_PROCESS_BENCHMARK(BM_Process_SettingsAllJsonReference);
LOKRA_PROCESS_BENCHMARK(BM_Process_Version);
LOKRA_PROCESS_BENCHMARK(BM_Process_FindVersion);
LOKRA_PROCESS_BENCHMARK(BM_Process_NothingDone);
LOKRA_PROCESS_BENCHMARK(BM_Process_Find);
LOKRA_PROCESS_BENCHMARK(BM_Process_Decode);
LOKRA_PROCESS_BENCHMARK(BM_Process_Crystals);
LOKRA_PROCESS_BENCHMARK(BM_Process_CrystalsVcoMax80);
#define LOKRA_BATCH_BENCHMARK(name) \
    BENCHMARK(name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
LOKRA_BATCH_BENCHMARK(BM_Process_FindBatchCsv);
LOKRA_BATCH_BENCHMARK(BM_Process_FindBatchTable);
LOKRA_BATCH_BENCHMARK(BM_Process_FindBatchJson);
LOKRA_BATCH_BENCHMARK(BM_Process_DecodeBatchCsv);
LOKRA_BATCH_BENCHMARK(BM_Process_DecodeBatchBoardsCsv);
BENCHMARK(BM_Process_FindBatchOscillatorEveryRow)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Process_CrystalsInputRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Process_CrystalsInputWhole)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Process_CrystalsManyBuses)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

}  // namespace
