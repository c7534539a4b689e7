#include "engine/exports/report.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/exports/build_export.h"
#include "engine/exports/c_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/decode.h"
#include "engine/numeric/digits.h"
#include "engine/find.h"
#include "engine/exports/markup.h"
#include "engine/texts/messages.h"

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

class Page {
public:
    std::string Out;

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
            const char* cls = r < rowClasses.size() ? rowClasses[r] : nullptr;
            Out += cls && *cls ? std::string("<tr class=\"") + cls + "\">" : std::string("<tr>");
            for (const std::string& cell : rows[r]) {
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

std::string Num(const std::string& text) { return "#" + text; }

// A frequency's three faces: as shown, the float's value, the exact Hz.
std::vector<std::string> Frequency(const std::string& name, const std::string& shown, float mhz) {
    return {name, Num(shown + " MHz"), Num(ExactFloatText(mhz) + " MHz"), Num(ExactHzText(mhz) + " Hz")};
}

std::string RangeBitsText(const char* clock, std::uint8_t bits, const RangeBand* band, char sep) {
    return HexByte(bits) + ": " + clock + " " + RangeBandText(band, sep);
}

// The settings that reach the shown one's bus frequency, as the report's
// table lists them: the first ones in table order and, whatever their place,
// the shown one, each --prefer rule's pick and the one the window shows,
// marked, at most kMostAlternatives rows in all.
struct Alternatives {
    std::vector<std::vector<std::string>> Rows;
    std::vector<const char*> Classes;
    std::size_t AtBus = 0;       // how many reach the bus frequency
    bool WindowsListed = false;  // the window's own setting is among them
};

constexpr std::size_t kMostAlternatives = 10;  // what one page holds

// `state` holds the pick the setting was chosen from (under constraints,
// when `constrained`); `window` is the setting the window shows for the entry.
Alternatives ListAlternatives(EngineState& state, const PllCandidate& shown, const PllCandidate& window, bool constrained,
                              char sep) {
    const std::span<const PllCandidate> group = SettingsAt(state, shown.BusMHz);

    // Each row's marks; the window's rule among a subset of the settings is
    // no longer the window's choice, so it is named by its order there.
    struct Rule {
        FindPreference Preference;
        const char* Name;
    };
    const Rule rules[] = {{FindPreference::WindowChoice, constrained ? "smallest SYNR" : "window"},
                          {FindPreference::LowVco, "low VCO"},
                          {FindPreference::HighVco, "high VCO"}};
    const std::size_t count = group.size();
    std::vector<std::string> marks(count);
    std::vector<bool> listed(count);  // whatever its place
    auto mark = [&](const PllCandidate& setting, std::string_view name) {
        for (std::size_t i = 0; i < count; ++i) {
            if (group[i] != setting) continue;
            listed[i] = true;
            std::string& m = marks[i];
            if (!name.empty()) m += (m.empty() ? "" : ", ") + std::string(name);
        }
    };
    Alternatives a;
    a.AtBus = count;
    if (constrained) mark(window, "window");
    for (const Rule& rule : rules) {
        const FindResult r = FindNearestBus(state, shown.BusMHz, rule.Preference);
        if (r.Found && r.Setting.BusMHz == shown.BusMHz) mark(r.Setting, rule.Name);
    }
    mark(shown, "");  // bold, and marked by the rule that took it

    // The first rows, as many as leave room for the marked ones after them.
    std::size_t firstRows = std::min(count, kMostAlternatives);
    auto listedFrom = [&](std::size_t from) {
        return static_cast<std::size_t>(std::count(listed.begin() + static_cast<std::ptrdiff_t>(from), listed.end(), true));
    };
    while (firstRows > 0 && firstRows + listedFrom(firstRows) > kMostAlternatives) --firstRows;
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= firstRows && !listed[i]) continue;
        const BusPick p = ShowSetting(state, group[i], sep);
        a.Rows.push_back({Num(std::to_string(i + 1)), Num(p.SynText), Num(p.RefText), Num(p.PostText), Num(p.VcoText),
                          Num(p.RefclkText), Num(p.LockTimeText), marks[i]});
        a.Classes.push_back(group[i] == shown ? "this" : "");
        a.WindowsListed = a.WindowsListed || group[i] == window;
    }
    return a;
}

}  // namespace

std::string ConfigurationReportHtml(EngineState& state, const ReportSubject& subject, char sep) {
    const McuFamily family = state.Selection.Family;
    const float osc = state.SelectedOscMHz;
    const PllCandidate& s = subject.Setting;
    // A setting picked from the bus list answers no request.
    const bool requestedBus = subject.RequestedBusMHz > 0.0f;
    const float requested = requestedBus ? subject.RequestedBusMHz : s.BusMHz;
    const bool constrained = !subject.Constraints.empty();

    // decode's checks, and what the window shows for the entry, from the
    // window's own pick, as decode gives them; the report's tables and
    // choices from the pick the setting was chosen from.
    const Decoded d = DecodeFoundSetting(state, s, constrained, sep);
    const Alternatives alternatives = ListAlternatives(state, s, d.WindowOffersBus ? d.WindowSetting : s, constrained, sep);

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

    ShowSetting(state, s, sep);
    const BusPick& p = d.Shown;
    std::string svg = ClockTreeSvg(family, osc, d, sep);
    svg.erase(0, svg.find("<svg"));  // inline: no XML declaration

    ExportOptions options;
    options.Program = subject.Program;
    options.CommandLine = subject.CommandLine;
    if (!subject.Choice.empty()) options.ExtraComment.emplace_back("Choice", subject.Choice);
    if (!subject.Constraints.empty()) options.ExtraComment.emplace_back("Constraints", subject.Constraints);
    if (!subject.Reach.empty()) options.ExtraComment.emplace_back("Reach", subject.Reach);
    const std::string fragment = CHeaderFragment(family, osc, requestedBus ? requested : 0.0f, p, options);

    const std::string title = std::string(family->Name) + " PLL configuration: " + ListEntryText(osc, 4, sep) +
                              " MHz oscillator, " + BusFrequencyText(s.BusMHz, sep) + " MHz bus";
    Page page;
    page.Out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"color-scheme\" content=\"light\">\n<title>";
    AppendEscaped(page.Out, title);
    page.Out += std::string("</title>\n<style>") + kStyle + "</style>\n</head>\n<body>\n";
    page.Open("h1", title);
    std::string meta = requestedBus ? "Requested " + ShortestFloatText(requested, sep) + " MHz, reached " +
                                          BusFrequencyText(s.BusMHz, sep) + " MHz (" +
                                          PpmText(BusErrorPpm(s.BusMHz, requested)) + " ppm). "
                                    : "The " + BusFrequencyText(s.BusMHz, sep) + " MHz entry picked from the bus list. ";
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
        {"SYNR", Num(p.SynText), RangeBitsText("VCO", synrBits, VcoRangeBand(family, p.VcoMHz), sep),
         Num(std::to_string(s.Synr)), "VCO = REFCLK × 2(SYNR+1) = × " + std::to_string(2 * (s.Synr + 1))},
        {"REFDV", Num(p.RefText), RangeBitsText("REFCLK", refdvBits, RefclkRangeBand(family, p.RefclkMHz), sep),
         Num(std::to_string(s.Refdv)), "REFCLK = oscillator ÷ (REFDV+1) = ÷ " + std::to_string(s.Refdv + 1)},
        {"POSTDIV", Num(p.PostText), "", Num(std::to_string(s.Postdiv)),
         "bus = VCO " + PostdivRuleText(family, s.Postdiv) + " = ÷ " + std::to_string(BusDivisor(family, s.Postdiv))},
    };
    const FdivRule& fdivRule = family->Fdiv;
    const char* fdivInput = fdivRule.Input == FdivInput::Bus ? "bus" : "oscillator";
    if (!p.FdivApplies) registers.push_back({"FDIV", Num(p.FdivText), "", "", kNvmNote});
    else if (!fdivRule.DividesInput)
        registers.push_back(
            {"FDIV", Num(p.FdivText), "", Num(std::to_string(p.Fdiv)),
             "from the " + std::string(fdivInput) + (fdivRule.Input == FdivInput::Bus ? " clock" : "") + ", by its table"});
    else
        registers.push_back({"FDIV", Num(p.FdivText), "", Num(std::to_string(p.Fdiv)),
                             "flash clock = " + std::string(fdivInput) + " ÷ (FDIV+1) = ÷ " + std::to_string(p.Fdiv + 1)});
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
    };
    if (requestedBus) {
        figures.push_back(Frequency("Requested bus", ShortestFloatText(requested, sep), requested));
        figures.push_back({"Error", Num(PpmText(BusErrorPpm(s.BusMHz, requested)) + " ppm"), "", ""});
    }
    if (d.HasFlashClock) figures.push_back(Frequency("Flash clock", FieldText(d.FlashClockMHz, sep), d.FlashClockMHz));
    figures.push_back({"Lock time", Num(p.LockTimeText + " µs"), Num(ShortestText(p.LockTimeUs) + " µs"), ""});
    page.Table({"Figure", "Shown", "As held", "Exact"}, figures);
    page.Out += "<div class=\"columns code\">\n<div>\n";
    const std::size_t atBus = alternatives.AtBus;
    const std::string allowed = constrained ? " the constraints allow" : "";
    page.Open("h2", atBus == 1 ? "The one setting" + allowed + " that reaches this bus frequency"
                               : std::to_string(atBus) + " settings" + allowed + " reach this bus frequency");
    page.Table({"#", "SYNR", "REFDV", "POSTDIV", "VCO", "REFCLK", "Lock µs", "Taken by"}, alternatives.Rows,
               alternatives.Classes);
    if (atBus > alternatives.Rows.size())
        page.Open("p", "and " + std::to_string(atBus - alternatives.Rows.size()) + " more (#: the place in table order)");
    if (constrained && !alternatives.WindowsListed && !d.WindowShows.empty())
        page.Open("p", "Not among them: " + d.WindowShows + ", which the constraints exclude");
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
