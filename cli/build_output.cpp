#include "cli/build_output.h"

#include <algorithm>
#include <ostream>

#include "cli/options.h"
#include "engine/exports/c_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/families/families.h"
#include "engine/fdiv.h"

namespace lokra::cli {

void AddExportOptions(CLI::App* cmd, ExportChoice& choice, CLI::Option* format) {
    CLI::Option* exportAs = AddChoiceOption(*cmd, "--export", choice.Format, {"c", "cmake", "make", "svg"},
                                            "print a file for a firmware build instead: c (#define lines), cmake "
                                            "(set() lines and a compile definitions list) or make (:= lines); or "
                                            "svg, the clock tree as a picture")
                                ->excludes(format);
    cmd->add_option("--prefix", choice.Prefix,
                    "start of every name and of the include guard (default LOKRA_); a C identifier")
        ->type_name("NAME")
        ->needs(exportAs);
    cmd->add_flag("--strict", choice.Strict,
                  "exit 1, and with --export print nothing, when the flash clock cannot be brought into " +
                      StrictWindowText(kFamilies));
}

std::string StrictWindowText(std::span<const McuFamily> families) {
    std::vector<std::pair<std::string, McuFamily>> windows;
    for (const McuFamily family : families)
        if (family->Fdiv.DividesInput) windows.emplace_back(FlashClockRangeText(family->Fdiv) + " MHz", family);
    const bool oneWindow = std::all_of(windows.begin(), windows.end(),
                                       [&](const auto& w) { return w.first == windows[0].first; });
    if (!windows.empty() && oneWindow) return windows[0].first;
    std::string text = "the family's window";
    for (std::size_t i = 0; i < windows.size(); ++i)
        text += (i == 0 ? " (" : ", ") + windows[i].first + " for " + windows[i].second->Name;
    return windows.empty() ? text : text + ")";
}

std::string StrictFooter() {
    return "With --strict, exit 1 too when no flash divider brings the flash clock into " + StrictWindowText(kFamilies) +
           " (a flash warning, or a bus clock below 1 MHz); --export then prints nothing.";
}

void CheckExportOptions(const ExportChoice& choice) {
    if (const auto problem = MacroPrefixProblem(choice.Prefix)) throw UsageError("--prefix: " + *problem);
}

std::string StrictFailureReason(McuFamily family, const BusPick& pick) {
    if (!pick.FdivApplies)
        return "--strict: the bus clock " + BusFrequencyText(pick.Setting.BusMHz, '.') +
               " MHz is below 1 MHz: no flash divider, NVM erase/write not possible";
    return "--strict: FDIV " + pick.FdivText + " gives a flash clock of " + FieldText(pick.FlashClockMHz, '.') +
           " MHz, outside " + FlashClockRangeText(family->Fdiv) + " MHz, and no divider does better for this oscillator";
}

void ReportStrictFailure(std::ostream& err, const char* command, McuFamily family, const BusPick& pick) {
    err << "lokracalc-cli: " << command << ": " << StrictFailureReason(family, pick) << '\n';
}

std::string ExportText(const ExportChoice& choice, EngineState& state, float requested, const BusPick& pick,
                       std::vector<std::pair<std::string, std::string>> extraComment) {
    // The picture takes neither the prefix nor the extra comment nor the requested frequency; the
    // text formats below take all three.
    if (choice.Format == "svg") return ClockTreeSvg(state, ShownRegisters(pick), '.');
    const McuFamily family = state.Selection.Family;
    const float osc = state.SelectedOscMHz;
    const ExportOptions options{choice.Prefix, std::string("lokracalc-cli ") + ProgramVersion(), TypedCommandLine(),
                                std::move(extraComment)};
    if (choice.Format == "cmake") return CMakeFragment(family, osc, requested, pick, options);
    if (choice.Format == "make") return MakeFragment(family, osc, requested, pick, options);
    // What is left is c, but an empty Format would end here too, so Exporting has to be asked
    // first.
    return CHeaderFragment(family, osc, requested, pick, options);
}

}  // namespace lokra::cli
