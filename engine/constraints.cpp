/*
 * Tests constraints against a family's limits, resolves the VCO window they leave and puts them
 * into words. CheckConstraints reports only the first problem it meets, so the order of its tests
 * decides the answer. VcoLow and VcoHigh supply the family's bound for a side not given, for the
 * check and the text alike.
 */
#include "engine/constraints.h"

namespace lokra {

namespace {

// Bits 7 and 6 of SYNR and REFDV carry the range bits when shown.
constexpr std::uint8_t kPlainRegisterMax = 0x3F;

}  // namespace

ConstraintProblem CheckConstraints(const FamilyProfile& p, const SettingConstraints& c) {
    if (c.Synr && *c.Synr > kPlainRegisterMax) return ConstraintProblem::SynrRangeBits;
    // Comes before the family's maximum: on Halden 0x41 is reported for its range bits, while 0x10
    // passes here and fails the next test.
    if (c.Refdv && *c.Refdv > kPlainRegisterMax) return ConstraintProblem::RefdvRangeBits;
    if (c.Refdv && *c.Refdv > p.RefdvMax) return ConstraintProblem::RefdvAboveMax;
    if (c.Postdiv && *c.Postdiv > p.PostdivMax) return ConstraintProblem::PostdivAboveMax;
    // Written so that a NaN fails every test.
    if (c.VcoMinMHz && !(*c.VcoMinMHz >= p.VcoMin)) return ConstraintProblem::VcoMinBelow;
    // Without this test such a minimum would end up as VcoEmpty, which would not tell that it lies
    // outside the family's window.
    if (c.VcoMinMHz && !(*c.VcoMinMHz <= p.VcoMax)) return ConstraintProblem::VcoMinOutside;
    if (c.VcoMaxMHz && !(*c.VcoMaxMHz <= p.VcoMax)) return ConstraintProblem::VcoMaxAbove;
    if (c.VcoMaxMHz && !(*c.VcoMaxMHz >= p.VcoMin)) return ConstraintProblem::VcoMaxOutside;
    // Each given side is within the family's window by now, so this fails only for two given sides
    // in the wrong order, such as 80 and 60. Equal bounds pass.
    if (!(VcoLow(p, c) <= VcoHigh(p, c))) return ConstraintProblem::VcoEmpty;
    return ConstraintProblem::None;
}

float VcoLow(const FamilyProfile& p, const SettingConstraints& c) { return c.VcoMinMHz.value_or(p.VcoMin); }
float VcoHigh(const FamilyProfile& p, const SettingConstraints& c) { return c.VcoMaxMHz.value_or(p.VcoMax); }

std::string ConstraintsText(const FamilyProfile& p, const SettingConstraints& c) {
    std::string text;
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : "; ") + item; };
    if (c.Synr) add("SYNR " + HexByte(*c.Synr));
    if (c.Refdv) add("REFDV " + HexByte(*c.Refdv));
    if (c.Postdiv) add("POSTDIV " + HexByte(*c.Postdiv));
    if (c.VcoMinMHz || c.VcoMaxMHz) add("VCO " + ShortestText(VcoLow(p, c)) + " to " + ShortestText(VcoHigh(p, c)) + " MHz");
    return text;
}

}  // namespace lokra
