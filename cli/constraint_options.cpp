#include "cli/constraint_options.h"

#include <algorithm>
#include <vector>

#include "engine/find.h"

namespace lokra::cli {

namespace {

// Whether a constraint is asked: its option typed, or its cell filled.
bool Given(const CLI::Option* option, const std::string& text, bool fromQuestion) {
    return fromQuestion ? !text.empty() : option->count() > 0;
}

// "4", "0x04", "0X3f": a register byte as a datasheet writes it.
std::optional<std::uint8_t> ReadDivider(const CLI::Option* option, const std::string& text, bool fromQuestion) {
    static constexpr NumberRule kDivider{.Syntax = NumberSyntax::RegisterByte,
                                         .Min = 0,
                                         .Max = 0xFF,
                                         .OutOfRange = "is more than a register byte",
                                         .NotWritten = "is not a register value (decimal, or hex after 0x)"};
    if (!Given(option, text, fromQuestion)) return std::nullopt;
    return static_cast<std::uint8_t>(ReadNumberOption(option->get_name(), text, kDivider));
}

std::optional<float> ReadBound(const CLI::Option* option, const std::string& text, bool fromQuestion) {
    if (!Given(option, text, fromQuestion)) return std::nullopt;
    return ParseFrequency(option->get_name(), text);
}

std::string Mhz(float value) { return ShortestText(value) + " MHz"; }

std::string Window(McuFamily family, const FamilyProfile& p) {
    return std::string(family->Name) + "'s VCO window of " + ShortestText(p.VcoMin) + " to " + Mhz(p.VcoMax);
}

std::string Problem(ConstraintProblem problem, McuFamily family, const FamilyProfile& p, const SettingConstraints& c) {
    const std::string narrowOnly = "; --vco-min and --vco-max can only narrow it";
    switch (problem) {
        case ConstraintProblem::SynrRangeBits:
            return "--synr: " + HexByte(*c.Synr) +
                   " sets bit 7 or 6, which hold the VCO range bits; give SYNR "
                   "without them (0x00 to 0x3F), here " +
                   HexByte(*c.Synr & 0x3F);
        case ConstraintProblem::RefdvRangeBits:
            return "--refdv: " + HexByte(*c.Refdv) +
                   " sets bit 7 or 6, which hold the REFCLK range bits; give "
                   "REFDV without them, here " +
                   HexByte(*c.Refdv & 0x3F);
        case ConstraintProblem::RefdvAboveMax:
            return "--refdv: " + HexByte(*c.Refdv) + " is beyond " + family->Name + "'s REFDV, 0x00 to " +
                   HexByte(p.RefdvMax) + " (" + std::to_string(p.RefdvMax) + ")";
        case ConstraintProblem::PostdivAboveMax:
            return "--postdiv: " + HexByte(*c.Postdiv) + " is beyond POSTDIV, 0x00 to " + HexByte(p.PostdivMax) + " (" +
                   std::to_string(p.PostdivMax) + ")";
        case ConstraintProblem::VcoMinBelow:
            return "--vco-min: " + Mhz(*c.VcoMinMHz) + " would widen " + Window(family, p) + narrowOnly;
        case ConstraintProblem::VcoMaxAbove:
            return "--vco-max: " + Mhz(*c.VcoMaxMHz) + " would widen " + Window(family, p) + narrowOnly;
        case ConstraintProblem::VcoMinOutside: return "--vco-min: " + Mhz(*c.VcoMinMHz) + " lies above " + Window(family, p);
        case ConstraintProblem::VcoMaxOutside: return "--vco-max: " + Mhz(*c.VcoMaxMHz) + " lies below " + Window(family, p);
        case ConstraintProblem::VcoEmpty:
            return "--vco-min " + Mhz(*c.VcoMinMHz) + " lies above --vco-max " + Mhz(*c.VcoMaxMHz) +
                   ": no VCO frequency is left";
        case ConstraintProblem::None: break;
    }
    return {};
}

// A given 0 stays "0"; only a free divider is null. The byte is promoted to int, so to_string
// writes digits, not a character.
std::string JsonByte(const std::optional<std::uint8_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

}  // namespace

std::shared_ptr<ConstraintOptions> AddConstraintOptions(CLI::App& cmd) {
    // CLI11 keeps references to these strings and writes into them during the parse, so the object
    // must live until then. The Option pointers belong to `cmd`, which must still exist when
    // ReadConstraints asks for their counts.
    auto o = std::make_shared<ConstraintOptions>();
    o->SynrOption = cmd.add_option("--synr", o->Synr,
                                   "keep only settings with this SYNR (decimal or 0x hex, "
                                   "without range bits)");
    o->RefdvOption = cmd.add_option("--refdv", o->Refdv,
                                    "keep only settings with this REFDV (decimal or 0x hex, "
                                    "without range bits)");
    o->PostdivOption = cmd.add_option("--postdiv", o->Postdiv, "keep only settings with this POSTDIV (decimal or 0x hex)");
    o->VcoMinOption = cmd.add_option("--vco-min", o->VcoMin,
                                     "keep only settings with a VCO of at least this many MHz (narrows the "
                                     "family's window, never widens it)");
    o->VcoMaxOption = cmd.add_option("--vco-max", o->VcoMax,
                                     "keep only settings with a VCO of at most this many MHz (narrows the "
                                     "family's window, never widens it)");
    for (CLI::Option* divider : {o->SynrOption, o->RefdvOption, o->PostdivOption}) divider->type_name("BYTE");
    for (CLI::Option* bound : {o->VcoMinOption, o->VcoMaxOption}) bound->type_name("MHZ");
    return o;
}

SettingConstraints ReadConstraints(const ConstraintOptions& o, McuFamily family) {
    SettingConstraints c;
    c.Synr = ReadDivider(o.SynrOption, o.Synr, o.FromQuestion);
    c.Refdv = ReadDivider(o.RefdvOption, o.Refdv, o.FromQuestion);
    c.Postdiv = ReadDivider(o.PostdivOption, o.Postdiv, o.FromQuestion);
    c.VcoMinMHz = ReadBound(o.VcoMinOption, o.VcoMin, o.FromQuestion);
    c.VcoMaxMHz = ReadBound(o.VcoMaxOption, o.VcoMax, o.FromQuestion);
    FamilySelection selection;
    LoadFamilyProfile(selection, family);
    const ConstraintProblem problem = CheckConstraints(selection.Profile, c);
    if (problem != ConstraintProblem::None) throw UsageError(Problem(problem, family, selection.Profile, c));
    return c;
}

ConstraintsColumn MakeConstraintsColumn(const FamilyProfile& p, const SettingConstraints& c) {
    ConstraintsColumn column;
    column.Shown = c.Any();
    // Unshown, the column has no text or members. The two functions below test Shown and then do
    // nothing, so callers need no test of their own.
    if (!column.Shown) return column;
    column.Text = ConstraintsText(p, c);
    column.Members = {{"fixed_synr", JsonByte(c.Synr)},
                      {"fixed_refdv", JsonByte(c.Refdv)},
                      {"fixed_postdiv", JsonByte(c.Postdiv)},
                      {"vco_min_mhz", JsonNumber(VcoLow(p, c))},
                      {"vco_max_mhz", JsonNumber(VcoHigh(p, c))}};
    return column;
}

// `at` may be at most columns.size(), and must equal the position given to AddConstraintsCells, or
// the cells stand under the wrong headings.
void InsertConstraintsColumn(std::vector<Column>& columns, const ConstraintsColumn& column, std::size_t at) {
    if (column.Shown) columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), Column{.Name = "constraints"});
}

void AddConstraintsCells(Row& row, const ConstraintsColumn& column, std::size_t at) {
    if (!column.Shown) return;
    // The row must already hold at least `at` cells. The text is copied, so the same column can
    // serve further rows.
    row.Cells.insert(row.Cells.begin() + static_cast<std::ptrdiff_t>(at), column.Text);
    if (row.Json) row.AddMembers(column.Members);
}

}  // namespace lokra::cli
