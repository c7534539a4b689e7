// The whole oscillator ranking of `lokracalc-cli crystals`: every entry of
// both lists of a family (no user file) picked and searched for three wanted
// bus frequencies, with and without a narrowed VCO window.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/crystals.h"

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
