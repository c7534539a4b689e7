#include "engine/exports/c_export.h"

#include <algorithm>
#include <optional>

namespace lokra {

std::string CHeaderFragment(McuFamily family, float oscMHz, float requestedBusMHz, const BusPick& pick,
                            const ExportOptions& options) {
    const std::string& prefix = options.Prefix;
    const std::string guard = prefix + "PLL_SETTINGS_H";
    std::string out = "/* Lokra Calc: PLL register values, a fragment for a C header.\n *\n";
    for (const auto& [label, text] : ExportComment(family, oscMHz, requestedBusMHz, pick, options))
        out += CommentItem(" *", label, text);
    out += " */\n#ifndef " + guard + "\n#define " + guard + "\n\n";
    const std::vector<FirmwareMacro> macros = FirmwareMacros(family, oscMHz, pick);
    std::size_t width = 0;
    for (const FirmwareMacro& m : macros) width = std::max(width, prefix.size() + m.Suffix.size() + 1);
    for (const FirmwareMacro& m : macros) {
        std::string line = "#define " + prefix + m.Suffix;
        line.resize(8 + width, ' ');
        line += m.Value + m.CSuffix;
        if (!m.Comment.empty()) line += " /* " + CommentText(m.Comment) + " */";
        out += line + "\n";
        if (m.Suffix == "POSTDIV" && !pick.FdivApplies)
            out += "/* " + prefix + "FDIV: not defined, bus clock below 1 MHz. */\n";
    }
    out += "\n#endif /* " + guard + " */\n";
    return out;
}

std::string CopiedSettingAsC(EngineState& state, std::int32_t index, std::string_view edition) {
    // The fragment itself always uses '.', whatever separator the fields show.
    const std::optional<BusPick> shown = PickBus(state, index, '.');
    if (!shown) return {};
    const McuFamily family = state.Selection.Family;
    const float osc = state.SelectedOscMHz;
    ExportOptions options;
    options.Program = "Lokra Calc " + std::string(edition) + " " + ProgramVersion() + ", Ctrl+C";
    options.CommandLine = ShellCommandLine(EquivalentFindCommand(family, osc, shown->Setting.BusMHz));
    return CHeaderFragment(family, osc, 0.0f, *shown, options);  // picked, not requested
}

}  // namespace lokra
