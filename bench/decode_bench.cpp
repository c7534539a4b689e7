// decode: the checks alone on a picked oscillator, and with the pick that
// the command makes first (the window's enumeration, for window_choice).

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/decode.h"

namespace {

using namespace lokra;

// Corvane 50 MHz, bus 6.25 MHz by the highest of its 86 VCOs, a setting the
// window does not show: the most work a decode does (both find rules are
// tried on a group of settings).
constexpr DecodeRequest kOther{0xC1, 0xC1, 0x04, std::nullopt};

void BM_Decode(benchmark::State& st) {
    static auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, kCorvane);
    RunOscillatorPick(*state, ClassifyOscillator(kCorvane, 50.0f));
    for (auto _ : st) benchmark::DoNotOptimize(DecodeRegisters(*state, kOther, '.'));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_DecodeWithPick(benchmark::State& st) {
    static auto state = std::make_unique<EngineState>();
    LoadFamilyProfile(state->Selection, kCorvane);
    for (auto _ : st) {
        RunOscillatorPick(*state, ClassifyOscillator(kCorvane, 50.0f));
        benchmark::DoNotOptimize(DecodeRegisters(*state, kOther, '.'));
    }
}
BENCHMARK(BM_DecodeWithPick)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
