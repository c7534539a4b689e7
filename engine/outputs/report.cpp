#include "engine/outputs/report.h"

#include <algorithm>
#include <vector>

#include "engine/outputs/build_export.h"
#include "engine/outputs/c_export.h"
#include "engine/outputs/clock_tree.h"
#include "engine/decode.h"
#include "engine/numeric/digits.h"
#include "engine/find.h"
#include "engine/outputs/markup.h"
#include "engine/outputs/texts.h"

namespace lokra {

namespace {

// Explicit colours throughout: a browser's dark theme must not turn the page
// into light text on the white picture. Sizes fit one A4 page in print.
constexpr const char* kStyle = R"(
:root { color-scheme: light; }
html, body { background: #ffffff; color: #16191d; }
body { font: 9pt/1.3 "DejaVu Sans", "Liberation Sans", Arial, sans-serif; margin: 0 auto; max-width: 200mm;
  padding: 6mm; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
h1 { font-size: 13pt; margin: 0 0 1mm; color: #16191d; }
h2 { font-size: 9pt; margin: 2mm 0 0.8mm; color: #1d3b5c; }
p { margin: 0.5mm 0; }
.tree svg { width: 100%; height: auto; display: block; }
.columns { display: grid; grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); column-gap: 4mm; }
.columns.code { grid-template-columns: minmax(0, 5fr) minmax(0, 7fr); }
table { border-collapse: collapse; width: 100%; font-size: 6.6pt; }
th, td { border: 0.25mm solid #c3c8ce; padding: 0.3mm 0.8mm; text-align: left; vertical-align: top; color: #16191d; }
th { background: #e9eef3; }
td.n { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; white-space: nowrap; }
tr.fail td { background: #fde4e1; color: #8c1d18; }
tr.this td { background: #e8f0f8; font-weight: bold; }
pre, code { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; color: #16191d; }
pre { font-size: 5.6pt; line-height: 1.15; background: #f5f6f7; border: 0.25mm solid #c3c8ce; padding: 1mm;
  margin: 0; white-space: pre-wrap; overflow-wrap: anywhere; }
code { font-size: 7pt; overflow-wrap: anywhere; }
.meta { color: #3f4750; }
@page { size: A4 portrait; margin: 7mm; }
@media print { body { padding: 0; max-width: none; } }
)";

// Collects the page in Out. Open and Table write complete elements, while containers that span
// several of them are appended to Out by the caller, who must also close them in order.
class Page {
public:
    std::string Out;

    // Writes a whole element, closing tag included. The text is escaped but the tag is not, and it
    // is repeated in the closing tag, so it must be a bare name without attributes.
    void Open(const char* tag, const std::string& text) {
        Out += std::string("<") + tag + ">";
        AppendEscaped(Out, text);
        Out += std::string("</") + tag + ">\n";
    }
    // One table; a cell that starts with '#' is a number (monospaced), the
    // mark itself not shown.
    void Table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows,
               const std::vector<const char*>& rowClasses = {}) {
        Out += "<table><tr>";
        for (const std::string& h : head) {
            Out += "<th>";
            AppendEscaped(Out, h);
            Out += "</th>";
        }
        Out += "</tr>\n";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The class list may be shorter than the rows. A missing, null or empty class gives a
            // plain row.
            const char* cls = r < rowClasses.size() ? rowClasses[r] : nullptr;
            Out += cls && *cls ? std::string("<tr class=\"") + cls + "\">" : std::string("<tr>");
            for (const std::string& cell : rows[r]) {
                // The first character decides the style, so "#0x41" becomes a monospaced 0x41.
                // Ordinary text must not begin with '#', or that character is dropped.
                const bool number = !cell.empty() && cell[0] == '#';
                Out += number ? "<td class=\"n\">" : "<td>";
                AppendEscaped(Out, number ? std::string_view(cell).substr(1) : std::string_view(cell));
                Out += "</td>";
            }
            Out += "</tr>\n";
        }
        Out += "</table>\n";
    }
};

// Marks a cell as a number for Page::Table. It belongs only in table cells, since Open would print
// the mark.
std::string Num(const std::string& text) { return "#" + text; }

// A frequency's three faces: as shown, the float's value, the exact Hz.
std::vector<std::string> Frequency(const std::string& name, const std::string& shown, float mhz) {
    // Four cells, to match the head of the Figures table. Only the shown text follows the caller's
    // decimal separator; the two exact texts are made without it.
    return {name, Num(shown + " MHz"), Num(ExactFloatText(mhz) + " MHz"), Num(ExactHzText(mhz) + " Hz")};
}

std::string RangeBitsText(const char* clock, std::uint8_t bits, const RangeBand* band, char sep) {
    // A VCO of 64 MHz lies in the band with bits 0x40 and reads "0x40: VCO above 48 up to 80 MHz".
    // A null band still gives a text, "in no band".
    return HexByte(bits) + ": " + clock + " " + RangeBandText(band, sep);
}

}  // namespace

std::string ConfigurationReportHtml(EngineState& state, const ReportSubject& subject, char sep) {
    const McuFamily family = state.Selection.Family;
    const float osc = state.SelectedOscMHz;
    const PllCandidate& s = subject.Setting;
    const float requested = subject.RequestedBusMHz > 0.0f ? subject.RequestedBusMHz : s.BusMHz;

    // The settings that reach the same bus frequency, and which rule of find
    // takes which; shown first, since showing moves the Selected* values.
    const PllCandidate* first = state.CandidateTable.data() + 1;
    const PllCandidate* last = first + std::max(state.CandidateCount, 0);
    const auto byBus = [](const PllCandidate& c, float f) { return c.BusMHz < f; };
    const PllCandidate* group = std::lower_bound(first, last, s.BusMHz, byBus);
    struct Rule {
        FindPreference Preference;
        const char* Name;
    };
    static constexpr Rule kRules[] = {
        {FindPreference::WindowChoice, "window"}, {FindPreference::LowVco, "low VCO"}, {FindPreference::HighVco, "high VCO"}};
    std::vector<std::pair<FindPreference, PllCandidate>> picks;
    for (const Rule& rule : kRules) {
        const FindResult r = FindNearestBus(state, s.BusMHz, rule.Preference);
        if (r.Found && r.Setting.BusMHz == s.BusMHz) picks.emplace_back(rule.Preference, r.Setting);
    }
    constexpr std::size_t kMostAlternatives = 10;  // what one page holds
    std::vector<std::vector<std::string>> alternatives;
    std::vector<const char*> alternativeClasses;
    std::size_t atBus = 0;
    for (const PllCandidate* c = group; c != last && c->BusMHz == s.BusMHz; ++c, ++atBus) {
        if (alternatives.size() == kMostAlternatives) continue;
        const BusPick p = ShowSetting(state, *c, sep);
        std::string pickedBy;
        for (const Rule& rule : kRules)
            for (const auto& [preference, setting] : picks)
                if (preference == rule.Preference && setting == *c)
                    pickedBy += (pickedBy.empty() ? "" : ", ") + std::string(rule.Name);
        alternatives.push_back({Num(p.SynText), Num(p.RefText), Num(p.PostText), Num(p.VcoText), Num(p.RefclkText),
                                Num(p.LockTimeText), pickedBy});
        alternativeClasses.push_back(*c == s ? "this" : "");
    }

    // The bus frequencies either side of the one reached.
    std::vector<std::vector<std::string>> neighbours;
    std::vector<const char*> neighbourClasses;
    if (const std::optional<std::int32_t> at = NearestBusEntry(state, s.BusMHz)) {
        for (std::int32_t i = std::max(*at - 2, 0); i <= std::min(*at + 2, state.BusChoiceCount - 1); ++i) {
            const float bus = state.BusChoiceTable[static_cast<std::size_t>(i)].BusMHz;
            neighbours.push_back({Num(BusFrequencyText(bus, sep) + " MHz"), Num(PpmText(BusErrorPpm(bus, requested)))});
            neighbourClasses.push_back(bus == s.BusMHz ? "this" : "");
        }
    }

    const BusPick shown = ShowSetting(state, s, sep);
    const Decoded d = DecodeRegisters(state, ShownRegisters(shown), sep);
    const BusPick& p = d.Shown;
    std::string svg = ClockTreeSvg(family, osc, d, sep);
    svg.erase(0, svg.find("<svg"));  // inline: no XML declaration

    ExportOptions options;
    options.Program = subject.Program;
    options.CommandLine = subject.CommandLine;
    if (!subject.Choice.empty()) options.ExtraComment.emplace_back("Choice", subject.Choice);
    if (!subject.Constraints.empty()) options.ExtraComment.emplace_back("Constraints", subject.Constraints);
    if (!subject.Reach.empty()) options.ExtraComment.emplace_back("Reach", subject.Reach);
    const std::string fragment = CHeaderFragment(family, osc, requested, p, options);

    const std::string title = std::string(FamilyName(family)) + " PLL configuration: " + ListEntryText(osc, 4, sep) +
                              " MHz oscillator, " + BusFrequencyText(s.BusMHz, sep) + " MHz bus";
    Page page;
    page.Out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"color-scheme\" content=\"light\">\n<title>";
    AppendEscaped(page.Out, title);
    page.Out += std::string("</title>\n<style>") + kStyle + "</style>\n</head>\n<body>\n";
    page.Open("h1", title);
    std::string meta = "Requested " + ShortestFloatText(requested, sep) + " MHz, reached " +
                       BusFrequencyText(s.BusMHz, sep) + " MHz (" + PpmText(BusErrorPpm(s.BusMHz, requested)) + " ppm). ";
    if (!subject.Reach.empty()) meta += "Out of range: " + subject.Reach + ". ";
    meta += d.Passed() ? "Every check passes." : "Some checks fail: see below.";
    if (!subject.Choice.empty()) meta += " Choice: " + subject.Choice + ".";
    if (!subject.Constraints.empty()) meta += " Constraints: " + subject.Constraints + ".";
    page.Out += "<p class=\"meta\">";
    AppendEscaped(page.Out, meta);
    page.Out += "</p>\n<div class=\"tree\">\n" + svg + "</div>\n<div class=\"columns\">\n<div>\n";

    page.Open("h2", "Registers");
    const std::uint8_t synrBits = p.SynrShown & 0xC0, refdvBits = p.RefdvShown & 0xC0;
    std::vector<std::vector<std::string>> registers = {
        {"SYNR", Num(p.SynText), RangeBitsText("VCO", synrBits, VcoRangeBand(p.VcoMHz), sep), Num(std::to_string(s.Synr)),
         "VCO = REFCLK × 2(SYNR+1) = × " + std::to_string(2 * (s.Synr + 1))},
        {"REFDV", Num(p.RefText), RangeBitsText("REFCLK", refdvBits, RefclkRangeBand(p.RefclkMHz), sep),
         Num(std::to_string(s.Refdv)), "REFCLK = oscillator ÷ (REFDV+1) = ÷ " + std::to_string(s.Refdv + 1)},
        {"POSTDIV", Num(p.PostText), "", Num(std::to_string(s.Postdiv)),
         "bus = VCO " + PostdivRuleText(family, s.Postdiv) + " = ÷ " + std::to_string(BusDivisor(family, s.Postdiv))},
    };
    if (!p.FdivApplies) registers.push_back({"FDIV", Num(p.FdivText), "", "", kNvmNote});
    else if (family == McuFamily::Halden)
        registers.push_back({"FDIV", Num(p.FdivText), "", Num(std::to_string(p.Fdiv)), "from the bus clock, by its table"});
    else
        registers.push_back({"FDIV", Num(p.FdivText), "", Num(std::to_string(p.Fdiv)),
                             "flash clock = oscillator ÷ (FDIV+1) = ÷ " + std::to_string(p.Fdiv + 1)});
    page.Table({"Register", "Byte", "Bits 7-6", "Bits 5-0", "Effect"}, registers);

    page.Out += "</div>\n<div>\n";
    page.Open("h2", "Checks");
    std::vector<std::vector<std::string>> checks;
    std::vector<const char*> checkClasses;
    for (const DecodeCheck& c : d.Checks) {
        checks.push_back({Num(c.Name), CheckOutcomeName(c.Outcome), c.Detail});
        checkClasses.push_back(c.Outcome == CheckOutcome::Fail ? "fail" : "");
    }
    page.Table({"Check", "Result", "Detail"}, checks, checkClasses);

    page.Out += "</div>\n</div>\n";
    page.Open("h2", "Figures");
    std::vector<std::vector<std::string>> figures = {
        Frequency(d.InternalReference ? "Oscillator (internal reference)" : "Oscillator", ListEntryText(osc, 4, sep), osc),
        Frequency("REFCLK", p.RefclkText, p.RefclkMHz),
        Frequency("VCO", p.VcoText, p.VcoMHz),
        Frequency("Bus", BusFrequencyText(s.BusMHz, sep), s.BusMHz),
        Frequency("Requested bus", ShortestFloatText(requested, sep), requested),
        {"Error", Num(PpmText(BusErrorPpm(s.BusMHz, requested)) + " ppm"), "", ""},
    };
    if (d.HasFlashClock) figures.push_back(Frequency("Flash clock", FieldText(d.FlashClockMHz, sep), d.FlashClockMHz));
    figures.push_back({"Lock time", Num(p.LockTimeText + " µs"), Num(ShortestText(p.LockTimeUs) + " µs"), ""});
    page.Table({"Figure", "Shown", "As held", "Exact"}, figures);
    page.Out += "<div class=\"columns code\">\n<div>\n";
    page.Open("h2", atBus == 1 ? std::string("The one setting that reaches this bus frequency")
                               : std::to_string(atBus) + " settings reach this bus frequency");
    page.Table({"SYNR", "REFDV", "POSTDIV", "VCO", "REFCLK", "Lock µs", "Taken by"}, alternatives, alternativeClasses);
    if (atBus > alternatives.size())
        page.Open("p", "and " + std::to_string(atBus - alternatives.size()) + " more, in the same order");
    if (!neighbours.empty()) {
        page.Open("h2", "Nearby bus frequencies");
        page.Table({"Bus", "Error (ppm)"}, neighbours, neighbourClasses);
    }
    page.Out += "</div>\n<div>\n";
    page.Open("h2", "C fragment");
    page.Open("pre", fragment);
    page.Out += "</div>\n</div>\n";

    page.Open("h2", "Write this report again");
    page.Out += "<p><code>";
    AppendEscaped(page.Out, subject.CommandLine);
    page.Out += "</code></p>\n<p class=\"meta\">";
    if (!subject.Program.empty()) AppendEscaped(page.Out, "Written by " + subject.Program + ".");
    page.Out += "</p>\n</body>\n</html>\n";
    return page.Out;
}

}  // namespace lokra
