// The configuration report read back as HTML: self-contained (nothing to
// fetch, nothing to run), and each section holds the engine's own texts for
// the setting: the picture, the registers with their range bits, the exact
// figures, decode's checks, the settings at the same bus, the C fragment and
// the command line, every text escaped.

#include <gtest/gtest.h>

#include <string>

#include "engine/constraints.h"
#include "engine/exports/c_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/find.h"
#include "engine/exports/report.h"
#include "engine/texts/messages.h"
#include "tests/support/engine_states.h"
#include "tests/support/xml_document.h"

namespace lokra {
namespace {

using test::PickedState;
using test::XmlDocument;

struct Report {
    std::string Html;
    std::string Svg;       // the picture of the same setting
    std::string Fragment;  // the C fragment of the same setting
    FindResult Found;
};

Report MakeReport(McuFamily family, float osc, float bus, const std::string& commandLine = "lokracalc-cli report",
                  const std::string& choice = "window", FindPreference preference = FindPreference::WindowChoice) {
    const auto state = PickedState(family, osc);
    Report r;
    r.Found = FindNearestBus(*state, bus, preference);
    ReportSubject subject{r.Found.Setting, bus, choice, "", "lokracalc-cli 9.9", commandLine, ""};
    r.Html = ConfigurationReportHtml(*state, subject);
    const BusPick shown = ShowSetting(*state, r.Found.Setting, '.');
    r.Svg = ClockTreeSvg(*state, ShownRegisters(shown));
    ExportOptions options{kDefaultMacroPrefix, "lokracalc-cli 9.9", commandLine, {{"Choice", choice}}};
    r.Fragment = CHeaderFragment(family, osc, bus, shown, options);
    return r;
}

// The cells of the table row whose first cell is `first`, joined by '|'.
std::string Row(const XmlDocument& doc, const std::string& first) {
    std::string cells;
    for (int i = 1; i <= 7; ++i) {
        const std::string cell = doc.String("//tr[td[1]='" + first + "']/td[" + std::to_string(i) + "]");
        if (i > 1 && cell.empty() && doc.Count("//tr[td[1]='" + first + "']/td[" + std::to_string(i) + "]") == 0) break;
        cells += (i > 1 ? "|" : "") + cell;
    }
    return cells;
}

TEST(Report, SelfContainedWithEverySection) {
    const Report r = MakeReport(kCorvane, 16.0f, 40.0f, "lokracalc-cli report --family corvane --osc 16 --bus 40");
    const XmlDocument doc = XmlDocument::Html(r.Html);
    ASSERT_TRUE(doc.Parsed());
    EXPECT_EQ(r.Html.rfind("<!DOCTYPE html>\n", 0), 0u);

    // Nothing to fetch and nothing to run.
    EXPECT_EQ(doc.Count("//script | //link | //img | //iframe | //object | //embed | //@src | //@href"), 0);
    EXPECT_EQ(r.Html.find("url("), std::string::npos);
    EXPECT_EQ(r.Html.find("@import"), std::string::npos);
    // Print rules for one A4 page, and colours of its own.
    EXPECT_NE(r.Html.find("@page { size: A4 portrait;"), std::string::npos);
    EXPECT_NE(r.Html.find("<meta name=\"color-scheme\" content=\"light\">"), std::string::npos);

    // The picture is the engine's picture, inline.
    EXPECT_NE(r.Html.find(r.Svg.substr(r.Svg.find("<svg"))), std::string::npos);

    EXPECT_EQ(doc.String("//h1"), "Corvane PLL configuration: 16.0000 MHz oscillator, 40.00000 MHz bus");
    EXPECT_EQ(Row(doc, "SYNR"), "SYNR|0x44|0x40: VCO above 48 up to 80 MHz|4|VCO = REFCLK × 2(SYNR+1) = × 10");
    EXPECT_EQ(Row(doc, "REFDV"), "REFDV|0x81|0x80: REFCLK above 6 up to 12 MHz|1|REFCLK = oscillator ÷ (REFDV+1) = ÷ 2");
    EXPECT_EQ(Row(doc, "POSTDIV"), "POSTDIV|0x00||0|bus = VCO ÷ 2 at POSTDIV 0 = ÷ 2");
    EXPECT_EQ(Row(doc, "FDIV"), "FDIV|0x0F||15|flash clock = oscillator ÷ (FDIV+1) = ÷ 16");
    EXPECT_EQ(Row(doc, "VCO"), "VCO|80.00 MHz|80 MHz|80000000 Hz");
    EXPECT_EQ(Row(doc, "Flash clock"), "Flash clock|1.00 MHz|1 MHz|1000000 Hz");
    EXPECT_EQ(Row(doc, "Lock time"), "Lock time|182.00 µs|182 µs|");
    EXPECT_EQ(Row(doc, "Error"), "Error|0.000 ppm||");

    // decode's ten checks, every one passed.
    EXPECT_EQ(doc.Count("//tr[td[2]='pass']"), 10);
    EXPECT_EQ(doc.Count("//tr[@class='fail']"), 0);
    EXPECT_EQ(Row(doc, "vco_window"), "vco_window|pass|VCO 80.00 MHz within 32 to 120 MHz");

    // The eight settings at 40 MHz, this one first and marked.
    EXPECT_EQ(doc.String("//h2[starts-with(., '8 settings')]"), "8 settings reach this bus frequency");
    EXPECT_EQ(doc.Count("//tr[td[2]='0x44' and td[3]='0x81']"), 1);
    EXPECT_EQ(doc.String("//tr[@class='this'][1]/td[8]"), "window, low VCO, high VCO");
    EXPECT_EQ(doc.String("//tr[td[2]='0x67']/td[6]"), "1.00");
    // The bus list either side, with the error against the request.
    EXPECT_EQ(Row(doc, "39.46667 MHz"), "39.46667 MHz|-13333.321");

    EXPECT_EQ(doc.String("//pre"), r.Fragment);
    EXPECT_EQ(doc.String("//code"), "lokracalc-cli report --family corvane --osc 16 --bus 40");
    EXPECT_NE(doc.String("//p[last()]").find("lokracalc-cli 9.9"), std::string::npos);
}

TEST(Report, FlashWarningFailsItsCheck) {
    const Report r = MakeReport(kCorvane, 2.2f, 20.0f);
    const XmlDocument doc = XmlDocument::Html(r.Html);
    EXPECT_EQ(Row(doc, "Flash clock"), "Flash clock|0.73 MHz|0.7333333492279053 MHz|733333.3492279052734375 Hz");
    EXPECT_EQ(doc.String("//tr[@class='fail']/td[1]"), "flash_clock");
    EXPECT_EQ(doc.Count("//tr[@class='fail']"), 1);
    EXPECT_EQ(Row(doc, "Bus"), "Bus|19.80000 MHz|19.80000114440918 MHz|19800001.1444091796875 Hz");
    EXPECT_EQ(Row(doc, "Requested bus"), "Requested bus|20 MHz|20 MHz|20000000 Hz");
    EXPECT_EQ(Row(doc, "Error"), "Error|" + PpmText(r.Found.ErrorPpm) + " ppm||");
}

TEST(Report, InternalReferenceAndHaldensDivider) {
    const XmlDocument doc = XmlDocument::Html(MakeReport(kHalden, 1.0f, 20.0f).Html);
    EXPECT_EQ(Row(doc, "Oscillator (internal reference)"), "Oscillator (internal reference)|1.0000 MHz|1 MHz|1000000 Hz");
    EXPECT_EQ(Row(doc, "FDIV"), "FDIV|0x13||19|from the bus clock, by its table");
    EXPECT_EQ(Row(doc, "refclk_window"), "refclk_window|n/a|no REFCLK window with the internal reference");
    EXPECT_EQ(doc.Count("//tr[td[1]='Flash clock']"), 0);
    EXPECT_EQ(doc.String("//h2[contains(., 'setting')][1]"), "The one setting that reaches this bus frequency");
}

TEST(Report, BelowOneMHzHasNoDivider) {
    const XmlDocument doc = XmlDocument::Html(MakeReport(kCorvane, 16.0f, 0.5f).Html);
    EXPECT_EQ(Row(doc, "FDIV"), std::string("FDIV|N/A|||") + kNvmNote);
    EXPECT_NE(doc.String("//pre").find("FDIV: not defined, bus clock below 1 MHz."), std::string::npos);
}

// A page holds ten of them; the rest are counted.
TEST(Report, ManySettingsAtOneBusAreCut) {
    const XmlDocument doc = XmlDocument::Html(MakeReport(kCorvane, 50.0f, 25.0f).Html);
    EXPECT_EQ(doc.String("//h2[starts-with(., '74 settings')]"), "74 settings reach this bus frequency");
    EXPECT_EQ(doc.Count("//table[preceding-sibling::h2[1][starts-with(., '74 settings')]]/tr[td]"), 10);
    EXPECT_EQ(doc.String("//p[starts-with(., 'and ')]"), "and 64 more (#: the place in table order)");
}

// Wherever they stand in table order, the shown setting and each rule's pick
// are listed, marked, with their places; the page still holds ten rows.
TEST(Report, ShownSettingAndEveryRulesPickAreListed) {
    const XmlDocument doc = XmlDocument::Html(MakeReport(kCorvane, 2.0f, 0.5f, "r", "high-vco", FindPreference::HighVco).Html);
    const std::string table = "//table[preceding-sibling::h2[1][starts-with(., '24 settings')]]";
    EXPECT_EQ(doc.Count(table + "/tr[td]"), 10);
    EXPECT_EQ(doc.String(table + "/tr[td[1]='1']/td[8]"), "window, low VCO");
    EXPECT_EQ(doc.String(table + "/tr[@class='this']/td[1]"), "24");
    EXPECT_EQ(doc.String(table + "/tr[@class='this']/td[8]"), "high VCO");
    EXPECT_EQ(doc.String(table + "/tr[td[1]='9']/td[2]"), "0x0F");  // the first nine, then the 24th
    EXPECT_EQ(doc.String("//p[starts-with(., 'and ')]"), "and 14 more (#: the place in table order)");
}

// Under constraints the rules choose among the settings they allow: the
// window's rule is named by its order, the setting the window shows only
// where the constraints allow it, and said where they do not.
TEST(Report, UnderConstraintsTheWindowsSettingIsToldApart) {
    SettingConstraints refdv1;
    refdv1.Refdv = 1;
    auto state = test::PickedState(kCorvane, 16.0f, refdv1);
    const FindResult found = FindNearestBus(*state, 24.0f, FindPreference::WindowChoice);
    ReportSubject subject{found.Setting, 24.0f, "", ConstraintsText(state->Selection.Profile, refdv1), "p", "c", ""};
    const XmlDocument doc = XmlDocument::Html(ConfigurationReportHtml(*state, subject));
    const std::string table = "//table[preceding-sibling::h2[1][contains(., 'the constraints allow')]]";
    EXPECT_EQ(doc.String("//h2[contains(., 'the constraints allow')]"),
              "2 settings the constraints allow reach this bus frequency");
    EXPECT_EQ(doc.String(table + "/tr[td[1]='1']/td[8]"), "smallest SYNR, low VCO");
    EXPECT_EQ(doc.String(table + "/tr[td[1]='2']/td[8]"), "high VCO");
    EXPECT_EQ(doc.String("//p[starts-with(., 'Not among them')]"),
              "Not among them: the window shows SYNR 0xC2, REFDV 0xC0, POSTDIV 0x01 for the 24.00000 MHz entry, which "
              "the constraints exclude");
    // decode's verdict on the window's own list, not on the constrained one.
    EXPECT_EQ(Row(doc, "window_choice"),
              "window_choice|other|the window shows SYNR 0xC2, REFDV 0xC0, POSTDIV 0x01 for the 24.00000 MHz entry; "
              "find --prefer low-vco picks this one");
}

// A check that does not apply is no failure: neither its row nor the
// picture marks it, and the headline still says every check passes.
TEST(Report, CheckThatDoesNotApplyFailsNothing) {
    const struct {
        McuFamily family;
        float osc, bus;
        int notApplicable;
    } cases[] = {{kHalden, 1.0f, 20.0f, 1}, {kCorvane, 16.0f, 0.5f, 1}, {kHalden, 1.0f, 0.5f, 2}};
    for (const auto& c : cases) {
        const XmlDocument doc = XmlDocument::Html(MakeReport(c.family, c.osc, c.bus).Html);
        SCOPED_TRACE(std::string(c.family->Name) + " " + std::to_string(c.osc) + " " + std::to_string(c.bus));
        EXPECT_EQ(doc.Count("//tr[td[2]='n/a']"), c.notApplicable);
        EXPECT_EQ(doc.Count("//tr[td[2]='fail']"), 0);
        EXPECT_EQ(doc.Count("//*[contains(concat(' ', @class, ' '), ' fail ')]"), 0);
        EXPECT_NE(doc.String("//p[@class='meta'][1]").find("Every check passes."), std::string::npos);
    }
}

// What a caller passes reaches the page as text, never as markup.
TEST(Report, TextsAreEscaped) {
    const std::string line = "lokracalc-cli report --osc '<b>16</b>' && echo \"done\"";
    const Report r = MakeReport(kCorvane, 16.0f, 40.0f, line, "a <choice> & more");
    const XmlDocument doc = XmlDocument::Html(r.Html);
    EXPECT_EQ(doc.String("//code"), line);
    EXPECT_EQ(doc.Count("//b"), 0);
    EXPECT_NE(doc.String("//p[@class='meta'][1]").find("Choice: a <choice> & more."), std::string::npos);
    EXPECT_EQ(doc.String("//pre"), r.Fragment);
}

}  // namespace
}  // namespace lokra
