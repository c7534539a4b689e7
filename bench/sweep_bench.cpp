// Every oscillator entry the lists offer, both families, both list modes, no
// user file: the engine side of picking each one (read the entry, enumerate,
// make every bus entry text), as a user stepping through the whole list would.

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/engine.h"

namespace {

using namespace lokra;

struct Entry {
    McuFamily family;
    std::string text;
};

// An entry text offered in both modes (or twice, like "29.8210") is one pick.
std::vector<Entry> DistinctEntries() {
    std::vector<Entry> entries;
    const UserOscillatorList noUserFile{};
    for (const McuFamily family : kFamilies) {
        FamilySelection selection;
        LoadFamilyProfile(selection, family);
        std::set<std::string> seen;
        for (const bool integerOnly : {true, false})
            for (std::string& text : FillOscillatorList(selection, integerOnly, noUserFile, '.'))
                if (seen.insert(text).second) entries.push_back({family, std::move(text)});
    }
    return entries;
}

void BM_Sweep(benchmark::State& st) {
    const std::vector<Entry> entries = DistinctEntries();
    if (entries.size() != 472) {
        st.SkipWithError("the lists no longer offer 472 distinct entries");
        return;
    }
    auto state = std::make_unique<EngineState>();  // one set of tables for the whole sweep
    std::size_t busEntries = 0;
    for (auto _ : st) {
        busEntries = 0;
        for (const Entry& entry : entries) {
            if (state->Selection.Family != entry.family) LoadFamilyProfile(state->Selection, entry.family);
            const OscillatorPick pick = ReadOscillatorEntry(entry.family, entry.text, '.');
            const std::int32_t count = RunOscillatorPick(*state, pick);
            for (std::int32_t i = 0; i < count; ++i) {
                std::string text = BusEntryText(*state, i, '.');
                benchmark::DoNotOptimize(text);
            }
            busEntries += static_cast<std::size_t>(count);
        }
    }
    st.counters["oscillators"] = static_cast<double>(entries.size());
    st.counters["bus_entries"] = static_cast<double>(busEntries);
}
BENCHMARK(BM_Sweep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
