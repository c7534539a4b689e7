#include "engine/constraints.h"

#include "engine/find.h"

namespace lokra {

namespace {

// Bits 7 and 6 of SYNR and REFDV carry the range bits when shown.
constexpr std::uint8_t kPlainRegisterMax = 0x3F;

}  // namespace

ConstraintProblem CheckConstraints(const FamilyProfile& p, const SettingConstraints& c) {
    if (c.Synr && *c.Synr > kPlainRegisterMax) return ConstraintProblem::SynrRangeBits;
    if (c.Refdv && *c.Refdv > kPlainRegisterMax) return ConstraintProblem::RefdvRangeBits;
    if (c.Refdv && *c.Refdv > p.RefdvMax) return ConstraintProblem::RefdvAboveMax;
    if (c.Postdiv && *c.Postdiv > p.PostdivMax) return ConstraintProblem::PostdivAboveMax;
    // Written so that a NaN fails every test.
    if (c.VcoMinMHz && !(*c.VcoMinMHz >= p.VcoMin)) return ConstraintProblem::VcoMinBelow;
    if (c.VcoMinMHz && !(*c.VcoMinMHz <= p.VcoMax)) return ConstraintProblem::VcoMinOutside;
    if (c.VcoMaxMHz && !(*c.VcoMaxMHz <= p.VcoMax)) return ConstraintProblem::VcoMaxAbove;
    if (c.VcoMaxMHz && !(*c.VcoMaxMHz >= p.VcoMin)) return ConstraintProblem::VcoMaxOutside;
    if (!(VcoLow(p, c) <= VcoHigh(p, c))) return ConstraintProblem::VcoEmpty;
    return ConstraintProblem::None;
}

float VcoLow(const FamilyProfile& p, const SettingConstraints& c) { return c.VcoMinMHz.value_or(p.VcoMin); }
float VcoHigh(const FamilyProfile& p, const SettingConstraints& c) { return c.VcoMaxMHz.value_or(p.VcoMax); }

bool Admits(const SettingConstraints& c, const FamilyProfile& p, const PllCandidate& s, float oscMHz) {
    if (c.Synr && s.Synr != *c.Synr) return false;
    if (c.Refdv && s.Refdv != *c.Refdv) return false;
    if (c.Postdiv && s.Postdiv != *c.Postdiv) return false;
    if (!c.VcoMinMHz && !c.VcoMaxMHz) return true;
    // For the internal reference (REFDV 0, oscillator 1.0) this equals the
    // product that admitted the setting, exactly.
    return Inside(VcoMHz(s.Synr, s.Refdv, oscMHz), VcoLow(p, c), VcoHigh(p, c));
}

std::span<const PllCandidate> AdmittedSettings(const EngineState& s, const SettingConstraints& c,
                                               std::vector<PllCandidate>& scratch) {
    const std::size_t count = s.CandidateCount > 0 ? static_cast<std::size_t>(s.CandidateCount) : 0;
    const std::span<const PllCandidate> all(s.CandidateTable.data() + 1, count);
    if (!c.Any()) return all;
    scratch.clear();
    for (const PllCandidate& setting : all)
        if (Admits(c, s.Selection.Profile, setting, s.SelectedOscMHz)) scratch.push_back(setting);
    return scratch;
}

std::string ConstraintsText(const FamilyProfile& p, const SettingConstraints& c) {
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : "; ") + item; };
    if (c.Synr) add("SYNR " + HexByte(*c.Synr));
    if (c.Refdv) add("REFDV " + HexByte(*c.Refdv));
    if (c.Postdiv) add("POSTDIV " + HexByte(*c.Postdiv));
    if (c.VcoMinMHz || c.VcoMaxMHz)
        add("VCO " + ShortestFloatText(VcoLow(p, c)) + " to " + ShortestFloatText(VcoHigh(p, c)) + " MHz");
    return text;
}

}  // namespace lokra
