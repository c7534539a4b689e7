#include "engine/engine.h"

namespace lokra {

BusPick ShowSetting(EngineState& s, const PllCandidate& setting, char sep) {
    BusPick r;
    r.Setting = setting;
    const PllCandidate& c = r.Setting;
    const McuFamily family = s.Selection.Family;

    s.SelectedVcoMHz = VcoMHz(c.Synr, c.Refdv, s.SelectedOscMHz);
    s.SelectedRefclkMHz = RefclkMHz(c.Refdv, s.SelectedOscMHz);
    r.VcoMHz = s.SelectedVcoMHz;
    r.RefclkMHz = s.SelectedRefclkMHz;
    // Range bits go into copies; the table keeps the plain register values.
    r.SynrShown = static_cast<std::uint8_t>(c.Synr | VcoRangeBits(family, r.VcoMHz));
    r.RefdvShown = static_cast<std::uint8_t>(c.Refdv | RefclkRangeBits(family, r.RefclkMHz));
    r.LockTimeUs = LockTimeUs(family, r.RefclkMHz);

    r.SynText = HexByte(r.SynrShown);
    r.RefText = HexByte(r.RefdvShown);
    r.PostText = HexByte(c.Postdiv);
    r.VcoText = FieldText(r.VcoMHz, sep);
    r.RefclkText = FieldText(r.RefclkMHz, sep);
    r.LockTimeText = FieldText(r.LockTimeUs, sep);

    // The stored float decides, not the rounded text of the entry.
    r.FdivApplies = c.BusMHz >= 1.0f;
    if (!r.FdivApplies) {
        r.FdivText = "N/A";
        return r;
    }
    const FdivRule& rule = family->Fdiv;
    const FdivChoice f = ChooseFdiv(rule, s.SelectedOscMHz, c.BusMHz);
    r.Fdiv = f.Fdiv;
    r.FlashWarning = f.Warning;
    if (f.Warning) {
        r.FlashClockMHz = f.FlashClockMHz;
        r.FlashClockText = FieldText(f.FlashClockMHz, sep);
        r.FlashWarningText = FlashWarningText(rule, f.FlashClockMHz, sep);
    }
    s.SelectedFdiv = r.Fdiv;
    r.FdivText = HexByte(r.Fdiv);
    return r;
}

std::optional<BusPick> PickBus(EngineState& s, std::int32_t index, char sep) {
    // An index outside the list changes nothing in the state.
    if (index < 0 || index >= s.BusChoiceCount) return std::nullopt;
    return ShowSetting(s, s.BusChoiceTable[static_cast<std::size_t>(index)], sep);
}

}  // namespace lokra
