// The plain model that `lokracalc-cli settings` is timed against: the
// enumeration as its rules are written (both tables cleared whole, the
// loops, the quicksort and its two tie-break passes of up to 1000 sweeps,
// each pass ending at the first sweep that exchanges nothing), then each
// row built as a string and written through stdio. Same figures, same texts, same
// bytes as `settings --format csv` and `settings --all --format json`.
//
//   lokracalc-reference corvane|halden OSC [--all] csv|json

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/numeric/digits.h"
#include "engine/engine.h"

namespace {

using namespace lokra;

struct Tables {
    std::vector<PllCandidate> Candidates;
    std::vector<PllCandidate> Choices;
    std::int32_t Count = 0;
    std::int32_t ChoiceCount = 0;
};

void QuickSort(PllCandidate* t, std::int32_t left, std::int32_t right) {
    const float pivot = t[(left + right) / 2].BusMHz;
    std::int32_t i = left, j = right;
    do {
        while (t[i].BusMHz < pivot) ++i;
        while (t[j].BusMHz > pivot) --j;
        if (i <= j) std::swap(t[i++], t[j--]);
    } while (i <= j);
    if (left < j) QuickSort(t, left, j);
    if (i < right) QuickSort(t, i, right);
}

void Enumerate(Tables& r, const FamilySelection& sel, float osc, bool internalReference) {
    r.Candidates.assign(kTableSlots, PllCandidate{});
    r.Choices.assign(kTableSlots, PllCandidate{});
    r.Count = r.ChoiceCount = 0;
    const FamilyProfile& p = sel.Profile;
    auto append = [&](unsigned s, unsigned d, unsigned post, float bus) {
        r.Candidates[static_cast<std::size_t>(r.Count++)] = PllCandidate{
            static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(post), bus};
    };
    if (internalReference && sel.Family == kHalden) {
        for (unsigned s = 0; s <= 127; ++s)
            for (int post = p.PostdivMax; post >= 0; --post) {
                const float vco = InternalReferenceVcoMHz(s, osc);
                if (!Inside(vco, p.VcoMin, p.VcoMax)) break;
                const float bus = BusMHz(sel.Family, vco, static_cast<unsigned>(post));
                if (Inside(bus, p.BusMin, p.BusMax)) append(s, 0, static_cast<unsigned>(post), bus);
            }
    } else if (!internalReference) {
        for (unsigned s = 0; s <= 127; ++s)
            for (unsigned d = 0; d <= p.RefdvMax; ++d)
                for (int post = p.PostdivMax; post >= 0; --post) {
                    const float vco = VcoMHz(s, d, osc);
                    if (!Inside(vco, p.VcoMin, p.VcoMax)) break;
                    if (!Inside(RefclkMHz(d, osc), p.RefMin, p.RefMax)) break;
                    const float bus = BusMHz(sel.Family, vco, static_cast<unsigned>(post));
                    if (Inside(bus, p.BusMin, p.BusMax)) append(s, d, static_cast<unsigned>(post), bus);
                }
    }
    PllCandidate* t = r.Candidates.data();
    QuickSort(t, 0, r.Count);
    // Up to 1000 sweeps a pass; a sweep that exchanges nothing ends the pass,
    // as every later one would change nothing either.
    for (int sweep = 0, swapped = 1; sweep < 1000 && swapped; ++sweep) {
        swapped = 0;
        for (std::int32_t k = 0; k <= r.Count; ++k)
            if (t[k].BusMHz == t[k + 1].BusMHz && t[k + 1].Synr < t[k].Synr) std::swap(t[k], t[k + 1]), swapped = 1;
    }
    for (int sweep = 0, swapped = 1; sweep < 1000 && swapped; ++sweep) {
        swapped = 0;
        for (std::int32_t k = 0; k <= r.Count; ++k)
            if (t[k].BusMHz == t[k + 1].BusMHz && t[k + 1].Synr == t[k].Synr && t[k + 1].Refdv < t[k].Refdv)
                std::swap(t[k], t[k + 1]), swapped = 1;
    }
    for (std::int32_t k = 0; k < r.Count; ++k)
        if (t[k + 1].BusMHz != t[k].BusMHz) r.Choices[static_cast<std::size_t>(r.ChoiceCount++)] = t[k + 1];
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string CsvLine(std::int32_t index, const BusPick& pick) {
    return std::to_string(index) + "," + BusFrequencyText(pick.Setting.BusMHz, '.') + "," + pick.SynText + "," +
           pick.RefText + "," + pick.PostText + "," + pick.VcoText + "," + pick.RefclkText + "," + pick.LockTimeText + "," +
           pick.FdivText + "," + (pick.FlashWarning ? pick.FlashClockText : "") + "\n";
}

std::string JsonLine(std::int32_t index, const BusPick& pick) {
    const PllCandidate& c = pick.Setting;
    return "{\"index\": " + std::to_string(index) + ", \"bus\": " + Quoted(BusFrequencyText(c.BusMHz, '.')) +
           ", \"synr_hex\": " + Quoted(pick.SynText) + ", \"refdv_hex\": " + Quoted(pick.RefText) +
           ", \"postdiv_hex\": " + Quoted(pick.PostText) + ", \"vco\": " + Quoted(pick.VcoText) +
           ", \"refclk\": " + Quoted(pick.RefclkText) + ", \"lock_time\": " + Quoted(pick.LockTimeText) +
           ", \"fdiv\": " + Quoted(pick.FdivText) +
           ", \"fdiv_warning\": " + (pick.FlashWarning ? Quoted(pick.FlashClockText) : "null") +
           ", \"bus_mhz\": " + ShortestText(static_cast<double>(c.BusMHz)) + ", \"synr\": " + std::to_string(c.Synr) +
           ", \"refdv\": " + std::to_string(c.Refdv) + ", \"postdiv\": " + std::to_string(c.Postdiv) +
           ", \"vco_mhz\": " + ShortestText(static_cast<double>(pick.VcoMHz)) +
           ", \"refclk_mhz\": " + ShortestText(static_cast<double>(pick.RefclkMHz)) +
           ", \"lock_time_us\": " + ShortestText(pick.LockTimeUs) +
           ", \"fdiv_value\": " + (pick.FdivApplies ? std::to_string(pick.Fdiv) : "null") +
           ", \"flash_clock_mhz\": " + (pick.FlashWarning ? ShortestText(static_cast<double>(pick.FlashClockMHz)) : "null") +
           "}";
}

}  // namespace

int main(int argc, char** argv) {
    const bool all = argc == 5 && std::strcmp(argv[3], "--all") == 0;
    if (argc != (all ? 5 : 4)) {
        std::fprintf(stderr, "usage: lokracalc-reference corvane|halden OSC [--all] csv|json\n");
        return 2;
    }
    const McuFamily family = std::strcmp(argv[1], "halden") == 0 ? kHalden : kCorvane;
    const bool json = std::strcmp(argv[argc - 1], "json") == 0;

    // The figures of a row come from the engine's register display, given
    // the oscillator; its tables stay unused.
    auto shown = std::make_unique<EngineState>();
    LoadFamilyProfile(shown->Selection, family);
    const OscillatorPick pick = ClassifyOscillator(family, static_cast<float>(ParseNumber(argv[2], '.')));
    for (const char* note : pick.Notes()) {
        std::string line(note);
        for (char& c : line)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "note: %s\n", line.c_str());
    }
    shown->SelectedOscMHz = pick.OscMHz;

    Tables tables;
    Enumerate(tables, shown->Selection, pick.OscMHz, pick.InternalReferenceMode);
    const std::int32_t rows = all ? tables.Count : tables.ChoiceCount;
    const PllCandidate* from = all ? tables.Candidates.data() + 1 : tables.Choices.data();

    std::fputs(json ? "[" : "index,bus,synr,refdv,postdiv,vco,refclk,lock_time,fdiv,fdiv_warning\n", stdout);
    for (std::int32_t i = 0; i < rows; ++i) {
        const BusPick row = ShowSetting(*shown, from[i], '.');
        const std::string line = json ? (i ? ",\n " : "\n ") + JsonLine(i, row) : CsvLine(i, row);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (json) std::fputs(rows > 0 ? "\n]\n" : "]\n", stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}
