// The whole oscillator ranking of `lokracalc-cli crystals`: every entry of
// both lists of a family (no user file) picked and searched for three wanted
// bus frequencies, with and without a narrowed VCO window.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/crystals.h"
#include "engine/nearest_scan.h"

namespace {

using namespace lokra;

void Ranking(benchmark::State& st, McuFamily family, const SettingConstraints& constraints) {
    FamilySelection selection;
    LoadFamilyProfile(selection, family);
    const UserOscillatorList noUserFile{};
    std::vector<std::string> texts = FillOscillatorList(selection, true, noUserFile, '.');
    for (std::string& e : FillOscillatorList(selection, false, noUserFile, '.')) texts.push_back(std::move(e));
    const std::vector<OscillatorCandidate> entries = EntryCandidates(family, texts, '.');
    const std::vector<float> wanted = {24.0f, 40.0f, 33.333f};

    auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, family);
    std::size_t ranked = 0;
    for (auto _ : st) {
        const OscillatorRanking r = RankOscillators(*state, entries, wanted, FindPreference::WindowChoice, constraints);
        ranked = r.Ranked.size();
        benchmark::DoNotOptimize(r.Ranked.data());
    }
    st.counters["oscillators"] = static_cast<double>(ranked);
}

void BM_Crystals_Corvane(benchmark::State& st) { Ranking(st, kCorvane, {}); }
void BM_Crystals_Halden(benchmark::State& st) { Ranking(st, kHalden, {}); }
void BM_Crystals_Corvane_VcoMax80(benchmark::State& st) {
    SettingConstraints c;
    c.VcoMaxMHz = 80.0f;
    Ranking(st, kCorvane, c);
}
BENCHMARK(BM_Crystals_Corvane)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Crystals_Halden)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Crystals_Corvane_VcoMax80)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

namespace {

// The nearest-bus question for range(0) wanted frequencies over ten Corvane
// oscillators (those of the find batches), answered by a scan and by a pick
// with its searches: where the two cross is how many wanted frequencies a
// ranking scans for (kScanWantedMost).
const float kBatchOscillators[] = {4.0f, 8.0f, 10.0f, 12.0f, 16.0f, 20.0f, 25.0f, 2.2f, 14.31818f, 50.0f};

std::vector<float> Wanted(std::size_t count) {
    std::vector<float> wanted;
    for (std::size_t w = 0; w < count; ++w) wanted.push_back(1.0f + static_cast<float>(w * 37 % 490) / 10.0f);
    return wanted;
}

void BM_NearestScan(benchmark::State& st) {
    FamilySelection selection;
    LoadFamilyProfile(selection, kCorvane);
    const std::vector<float> wanted = Wanted(static_cast<std::size_t>(st.range(0)));
    std::vector<FindResult> found(wanted.size());
    for (auto _ : st) {
        for (const float osc : kBatchOscillators)
            ScanNearestBuses(selection, ClassifyOscillator(kCorvane, osc), {}, wanted, FindPreference::WindowChoice, found);
        benchmark::DoNotOptimize(found.data());
    }
}

void BM_NearestPick(benchmark::State& st) {
    auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, kCorvane);
    const std::vector<float> wanted = Wanted(static_cast<std::size_t>(st.range(0)));
    std::vector<FindResult> found(wanted.size());
    for (auto _ : st) {
        for (const float osc : kBatchOscillators) {
            RunOscillatorPick(*state, ClassifyOscillator(kCorvane, osc));
            for (std::size_t w = 0; w < wanted.size(); ++w)
                found[w] = FindNearestBus(*state, wanted[w], FindPreference::WindowChoice);
        }
        benchmark::DoNotOptimize(found.data());
    }
}

BENCHMARK(BM_NearestScan)->Arg(1)->Arg(3)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestPick)->Arg(1)->Arg(3)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
