// The plain model that `lokracalc-cli settings` is timed against: the
// enumeration as its rules are written (tests/support/plain_enumeration.h,
// the one the tests hold the engine to), then each row built as a string
// and written through stdio. Same figures, same texts, same
// bytes as `settings --format csv` and `settings --all --format json`.
//
//   lokracalc-reference corvane|halden OSC [--all] csv|json

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/numeric/digits.h"
#include "tests/support/plain_enumeration.h"

namespace {

using namespace lokra;

// Escapes nothing, so the text must hold no quote, backslash or control character.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The fields must keep the order of the header that main prints. They are not quoted, so the
// decimal separator has to be '.'; without a flash warning the last field is empty.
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
    McuFamily family = kStartFamily;
    for (const McuFamily known : kFamilies)
        if (std::strcmp(argv[1], known->Id) == 0) family = known;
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

    plain::Tables tables;
    plain::Enumerate(tables, shown->Selection, pick.OscMHz, pick.InternalReferenceMode);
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
