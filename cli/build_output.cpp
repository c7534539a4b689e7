#include "cli/build_output.h"

#include <ostream>

#include "cli/options.h"
#include "engine/exports/c_export.h"
#include "engine/exports/clock_tree.h"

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
                  "exit 1, and with --export print nothing, when the flash clock cannot be brought into "
                  "0.8 - 1.05 MHz");
}

void CheckExportOptions(const ExportChoice& choice) {
    if (const auto problem = MacroPrefixProblem(choice.Prefix)) throw UsageError("--prefix: " + *problem);
}

std::string StrictFailureReason(const BusPick& pick) {
    if (!pick.FdivApplies)
        return "--strict: the bus clock " + BusFrequencyText(pick.Setting.BusMHz, '.') +
               " MHz is below 1 MHz: no flash divider, NVM erase/write not possible";
    return "--strict: FDIV " + pick.FdivText + " gives a flash clock of " + FieldText(pick.FlashClockMHz, '.') +
           " MHz, outside 0.8 - 1.05 MHz, and no divider does better for this oscillator";
}

void ReportStrictFailure(std::ostream& err, const char* command, const BusPick& pick) {
    err << "lokracalc-cli: " << command << ": " << StrictFailureReason(pick) << '\n';
}

std::string ExportText(const ExportChoice& choice, EngineState& state, float requested, const BusPick& pick,
                       std::vector<std::pair<std::string, std::string>> extraComment) {
    if (choice.Format == "svg") return ClockTreeSvg(state, ShownRegisters(pick), '.');
    const McuFamily family = state.Selection.Family;
    const float osc = state.SelectedOscMHz;
    const ExportOptions options{choice.Prefix, std::string("lokracalc-cli ") + ProgramVersion(), TypedCommandLine(),
                                std::move(extraComment)};
    if (choice.Format == "cmake") return CMakeFragment(family, osc, requested, pick, options);
    if (choice.Format == "make") return MakeFragment(family, osc, requested, pick, options);
    return CHeaderFragment(family, osc, requested, pick, options);
}

}  // namespace lokra::cli
