// Engine side of an oscillator pick: read the entry, enumerate, and make
// every bus entry text into one buffer, as the page does before it fills its
// list.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/alloc_counter.h"
#include "engine/engine.h"

namespace {

using namespace lokra;

void PickWithTexts(benchmark::State& st, McuFamily family, const char* entry) {
    static auto state = std::make_unique<EngineState>();  // the process-wide tables
    LoadFamilyProfile(state->Selection, family);
    std::size_t chars = 0;
    const std::size_t allocsBefore = bench::Allocations();
    for (auto _ : st) {
        const OscillatorPick pick = ReadOscillatorEntry(family, entry, '.');
        RunOscillatorPick(*state, pick);
        const std::string texts = BusEntryTexts(*state, state->BusChoiceCount, '.');
        chars += texts.size();
        benchmark::DoNotOptimize(texts.data());
    }
    // Heap allocations per pick: the tables are fixed, so this stays at one,
    // the buffer of the texts.
    st.counters["allocs_per_pick"] = static_cast<double>(bench::Allocations() - allocsBefore) /
                                     static_cast<double>(st.iterations());
    st.counters["settings"] = state->CandidateCount;
    st.counters["entries"] = state->BusChoiceCount;
    benchmark::DoNotOptimize(chars);
}

// Corvane 50 MHz: the largest pick the lists offer.
void BM_WorstPick(benchmark::State& st) { PickWithTexts(st, kCorvane, "50.0000"); }
BENCHMARK(BM_WorstPick)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
