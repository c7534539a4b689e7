// The main window's handlers as both front ends call them: what each
// returns, step by step, for the worked examples, and what the state keeps
// between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_form.h"
#include "app/texts.h"
#include "engine/exports/c_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/fdiv.h"
#include "engine/texts/messages.h"
#include "engine/exports/build_export.h"
#include "tests/app/print_steps.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace lokra::app {
namespace {

using namespace main_form;

// A session as the window starts it (no user file), then switched to the
// family and mode asked for.
std::unique_ptr<AppState> Started(McuFamily family = kCorvane, bool integerOnly = true, char separator = '.') {
    auto state = MakeAppState(separator);
    FormCreate(*state, std::nullopt);
    if (family == kHalden) RadioButtonHaldenClick(*state);
    if (!integerOnly) IntegerCheckBoxClick(*state, false);
    return state;
}

MainFormSteps Joined(MainFormSteps steps, const MainFormSteps& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

MainFormSteps EmptyFields() {
    MainFormSteps steps;
    for (const Control field : {Control::SynEdit, Control::RefEdit, Control::PostEdit, Control::FvcoEdit, Control::FrefEdit,
                                Control::LockTimeEdit, Control::FdivEdit})
        steps.push_back(SetText{field, {}});
    return steps;
}

// What an oscillator pick shows before anything else: nothing of the last one.
MainFormSteps PickOpening() { return Joined({FillBusList{0}, PaintFdiv{false}}, EmptyFields()); }

// What a switch of family or mode shows before the new oscillator list.
MainFormSteps SwitchOpening() {
    return Joined(Joined({FillBusList{0}, FillOscillatorList{}}, EmptyFields()), {PaintFdiv{false}});
}

FillOscillatorList ListFor(McuFamily family, bool integerOnly, const UserOscillatorList& user = {}, char separator = '.') {
    FamilySelection selection;
    LoadFamilyProfile(selection, family);
    return {lokra::FillOscillatorList(selection, integerOnly, user, separator)};
}

// The bus list entry that reads `text`, or -1.
std::int32_t EntryOf(const AppState& state, std::string_view text) {
    for (std::int32_t i = 0; i < state.BusEntriesShown; ++i)
        if (BusEntryText(state.Engine, i, state.DecimalSeparator) == text) return i;
    return -1;
}

const std::string kFlashWarning = FlashWarningPrefix(kCorvane.Fdiv) + "0.73MHz";

TEST(MainFormCreate, StartsAsCorvaneWithWholeMHzEverythingEmptyAndNamesTheKeys) {
    auto state = MakeAppState('.');
    const MainFormSteps expected = Joined(
        Joined({ShowFamily{kCorvane}, CheckIntegerOscOnly{true}, SetToolTip{Control::CBoxBus, kBusListToolTip}},
               SwitchOpening()),
        {ListFor(kCorvane, true)});
    EXPECT_EQ(FormCreate(*state, std::nullopt), expected);
    EXPECT_NE(std::string(kBusListToolTip).find("Ctrl+F"), std::string::npos);
    EXPECT_NE(std::string(kBusListToolTip).find("Ctrl+C"), std::string::npos);
    EXPECT_NE(std::string(kBusListToolTip).find("Ctrl+T"), std::string::npos);
    EXPECT_EQ(state->BusEntriesShown, 0);
    EXPECT_FALSE(state->PickedBus);
}

// The page's start puts its one state back in place: what a session did
// before, its picks and switches, is gone, and the start shows what a fresh
// session shows.
TEST(ResetAppState, StartsAgainAsAFreshSession) {
    auto state = Started(kHalden, false, ',');
    CBoxCrystalsChange(*state, "8,0000");
    CBoxBusChange(*state, 3);
    ResetAppState(*state, '.');
    auto fresh = MakeAppState('.');
    EXPECT_EQ(FormCreate(*state, std::nullopt), FormCreate(*fresh, std::nullopt));
    EXPECT_EQ(state->DecimalSeparator, '.');
    EXPECT_EQ(state->Engine.CandidateCount, 0);
    EXPECT_TRUE(std::all_of(state->Engine.BusChoiceTable.begin(), state->Engine.BusChoiceTable.end(),
                            [](const PllCandidate& c) { return c == PllCandidate{}; }));
    EXPECT_EQ(CBoxBusChange(*state, 0), CBoxBusChange(*fresh, 0));  // nothing to pick in either
}

TEST(MainFormCreate, LoadsTheUserFileWhoseValuesTheCatalogueModeOffersLast) {
    const test::UserFileFolder folder;
    test::WriteBytes(folder.file, test::ValueBytes({3.0f, 14.3182f}));
    auto state = MakeAppState('.');
    FormCreate(*state, folder.file);
    EXPECT_EQ(state->Catalogue.UserOscillators[0], 3.0f);
    EXPECT_EQ(state->Catalogue.UserOscillators[1], 14.3182f);
    EXPECT_EQ(state->Catalogue.UserOscillators[2], 0.0f);
    const MainFormSteps steps = IntegerCheckBoxClick(*state, false);
    const auto& entries = std::get<FillOscillatorList>(steps.back()).Entries;
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()), (std::vector<std::string>{"3.0000", "14.3182"}));
}

struct OscillatorCase {
    const char* Name;
    McuFamily Family;
    const char* Entry;
    std::vector<Note> Notes;
    std::int32_t Entries;  // -1: some, whatever the engine finds
};

void PrintTo(const OscillatorCase& c, std::ostream* out) { *out << c.Name; }

class OscillatorPickTest : public testing::TestWithParam<OscillatorCase> {};

TEST_P(OscillatorPickTest, EmptiesTheOutputsThenShowsTheNotesInOrderThenTheBusList) {
    const OscillatorCase& c = GetParam();
    auto state = Started(c.Family);
    MainFormSteps expected = PickOpening();
    for (const Note& note : c.Notes) expected.push_back(note);
    const MainFormSteps steps = CBoxCrystalsChange(*state, c.Entry);
    expected.push_back(FillBusList{state->BusEntriesShown});
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(state->BusEntriesShown, state->Engine.BusChoiceCount);
    if (c.Entries >= 0) EXPECT_EQ(state->BusEntriesShown, c.Entries);
    else EXPECT_GT(state->BusEntriesShown, 0);
}

const Note kRangeNote{kOscRangeNote, true, false};
const Note kOneMHz{kOneMHzNote, true, false};

INSTANTIATE_TEST_SUITE_P(Entries, OscillatorPickTest,
                         testing::Values(OscillatorCase{"Corvane_16MHz", kCorvane, "16.0000", {}, -1},
                                         OscillatorCase{"Corvane_4MHz", kCorvane, "4.0000", {}, -1},
                                         OscillatorCase{"Corvane_33MHz_range", kCorvane, "33.0000", {kRangeNote}, -1},
                                         // The 1 MHz note first, then the range note; nothing is found.
                                         OscillatorCase{
                                             "Corvane_1MHz_both_notes", kCorvane, "1.0000", {kOneMHz, kRangeNote}, 0},
                                         OscillatorCase{"Halden_1MHz_internal_reference", kHalden, "1.0000", {kOneMHz}, 449},
                                         OscillatorCase{"Halden_33MHz", kHalden, "33.0000", {}, -1}),
                         [](const testing::TestParamInfo<OscillatorCase>& info) { return std::string(info.param.Name); });

TEST(OscillatorPick, AnEntryThatIsNoNumberEmptiesTheOutputsAndEndsWithTheConversionError) {
    auto state = Started();
    CBoxCrystalsChange(*state, "16.0000");
    CBoxBusChange(*state, 0);
    MainFormSteps expected = PickOpening();
    expected.push_back(Error{"'1..6' is not a valid floating point value"});
    EXPECT_EQ(CBoxCrystalsChange(*state, "1..6"), expected);
    // The engine keeps the last oscillator; the window shows none of it.
    EXPECT_EQ(state->Engine.SelectedOscMHz, 16.0f);
    EXPECT_EQ(state->BusEntriesShown, 0);
    EXPECT_FALSE(state->PickedBus);
}

struct BusCase {
    const char* Name;
    McuFamily Family;
    bool IntegerOnly;
    char Separator;
    const char* Oscillator;
    const char* Bus;
    const char* Figures;    // the six fields' texts, blank between
    MainFormSteps Divider;  // what follows them
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.Name; }

MainFormSteps Figures(std::string_view texts) {
    const Control fields[] = {Control::SynEdit,  Control::RefEdit,  Control::PostEdit,
                              Control::FvcoEdit, Control::FrefEdit, Control::LockTimeEdit};
    MainFormSteps steps;
    for (const Control field : fields) {
        const std::size_t end = std::min(texts.find(' '), texts.size());
        steps.push_back(SetText{field, std::string(texts.substr(0, end))});
        texts.remove_prefix(std::min(end + 1, texts.size()));
    }
    return steps;
}

class BusPickTest : public testing::TestWithParam<BusCase> {};

TEST_P(BusPickTest, TheSixFiguresThenTheDividerItsColourAndItsNotes) {
    const BusCase& c = GetParam();
    auto state = Started(c.Family, c.IntegerOnly, c.Separator);
    CBoxCrystalsChange(*state, c.Oscillator);
    const std::int32_t entry = EntryOf(*state, c.Bus);
    ASSERT_GE(entry, 0) << c.Bus;
    EXPECT_EQ(CBoxBusChange(*state, entry), Joined(Figures(c.Figures), c.Divider));
    EXPECT_EQ(state->PickedBus, entry);
}

const MainFormSteps kWhiteThen0F{PaintFdiv{false}, SetText{Control::FdivEdit, "0x0F"}};
const MainFormSteps kWhiteThen00{PaintFdiv{false}, SetText{Control::FdivEdit, "0x00"}};
// Below 1 MHz: "N/A" at once, the colour left as it was, the NVM note with
// both lists held.
const MainFormSteps kNotApplicable{SetText{Control::FdivEdit, "N/A"}, Note{kNvmNote, true, true}};
// The warning is read while the field shows the earlier divider, white; red
// and the new divider follow.
const MainFormSteps kWarnedThen02{PaintFdiv{false}, Note{kFlashWarning, false, false}, PaintFdiv{true},
                                  SetText{Control::FdivEdit, "0x02"}};

const BusCase kBusCases[] = {
    {"Corvane_16MHz_bus40", kCorvane, true, '.', "16.0000", "40.00000", "0x44 0x81 0x00 80.00 8.00 182.00", kWhiteThen0F},
    {"Corvane_16MHz_bus40_decimal_comma", kCorvane, true, ',', "16,0000", "40,00000", "0x44 0x81 0x00 80,00 8,00 182,00",
     kWhiteThen0F},
    {"Corvane_33MHz_bus0_51563", kCorvane, true, '.', "33.0000", "0.51563", "0x00 0xC1 0x10 33.00 16.50 165.52",
     kNotApplicable},
    {"Corvane_2_2MHz_bus2_2_flash_warning", kCorvane, false, '.', "2.2000", "2.20000", "0x07 0x40 0x04 35.20 2.20 266.36",
     kWarnedThen02},
    {"Halden_1MHz_bus1", kHalden, true, '.', "1.0000", "1.00000", "0x0F 0x00 0x0F 32.00 1.00 406.00", kWhiteThen00},
};

INSTANTIATE_TEST_SUITE_P(WorkedExamples, BusPickTest, testing::ValuesIn(kBusCases),
                         [](const testing::TestParamInfo<BusCase>& info) { return std::string(info.param.Name); });

// The register bytes a case's figures begin with ("0x44 0x81 0x00 ...").
DecodeRequest RegistersOf(std::string_view figures) {
    auto byte = [&figures] {
        const auto value = static_cast<std::uint8_t>(std::stoul(std::string(figures.substr(0, 4)), nullptr, 16));
        figures.remove_prefix(5);
        return value;
    };
    const std::uint8_t synr = byte(), refdv = byte(), postdiv = byte();
    return DecodeRequest{synr, refdv, postdiv, std::nullopt};
}

// With the clock tree window open, a pick shows the same, and then the
// picture of the bytes the fields show, in the window's separator.
TEST_P(BusPickTest, WithTheClockTreeOpenTheSameStepsThenThePictureOfTheShownBytes) {
    const BusCase& c = GetParam();
    auto state = Started(c.Family, c.IntegerOnly, c.Separator);
    EXPECT_EQ(ClockTree(*state), (MainFormSteps{ShowClockTree{{}, kNoClockTreeText}, OpenClockTreeWindow{}}));
    CBoxCrystalsChange(*state, c.Oscillator);
    const std::int32_t entry = EntryOf(*state, c.Bus);
    ASSERT_GE(entry, 0) << c.Bus;
    auto drawn = Started(c.Family, c.IntegerOnly, c.Separator);
    CBoxCrystalsChange(*drawn, c.Oscillator);
    const std::string svg = ClockTreeSvg(drawn->Engine, RegistersOf(c.Figures), c.Separator);
    EXPECT_EQ(CBoxBusChange(*state, entry), Joined(Joined(Figures(c.Figures), c.Divider), {ShowClockTree{svg, {}}}));
    const std::string oscText = std::string(c.Oscillator) + " MHz", busText = std::string(c.Bus) + " MHz";
    EXPECT_NE(svg.find(oscText), std::string::npos) << oscText;
    EXPECT_NE(svg.find(busText), std::string::npos) << busText;
    std::string dotted = c.Bus;
    std::replace(dotted.begin(), dotted.end(), c.Separator, '.');
    if (c.Separator != '.') {
        EXPECT_EQ(svg.find(dotted), std::string::npos) << "a full stop where the window shows a comma";
    }
    // The picture lokracalc-cli draws for the same setting.
    if (c.Separator == '.') {
        std::vector<std::string> find = EquivalentFindCommand(
            c.Family, state->Engine.SelectedOscMHz, state->Engine.BusChoiceTable[static_cast<std::size_t>(entry)].BusMHz);
        find.back() = "svg";
        const CliResult cli = RunCli(std::vector<std::string>(find.begin() + 1, find.end()));
        EXPECT_EQ(cli.exitCode, 0) << cli.err;
        EXPECT_EQ(cli.out, svg);
    }
    // Ctrl+T again brings the window to the front with the same picture.
    EXPECT_EQ(ClockTree(*state), (MainFormSteps{ShowClockTree{svg, {}}, OpenClockTreeWindow{}}));
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text between the first `from` and the next `to` after it (both
// included) removed.
std::string Cut(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return text;
    return text.erase(at, text.find(to, at) + to.size() - at);
}

// Ctrl+P: the report of the setting the fields show, which the command it
// names writes again (lokracalc-cli's report of the same setting, but for who
// wrote it, how the setting was chosen, and that it was picked from the bus
// list where the command asks for its frequency); the fields' separator in
// its figures; the state as the pick left it.
TEST_P(BusPickTest, CtrlPReportsTheShownSettingAsTheCommandItNamesWritesIt) {
    const BusCase& c = GetParam();
    auto state = Started(c.Family, c.IntegerOnly, c.Separator);
    EXPECT_EQ(ConfigurationReport(*state, "window"), MainFormSteps{ShowCopyNote{kNothingReportedNote}});
    CBoxCrystalsChange(*state, c.Oscillator);
    const std::int32_t entry = EntryOf(*state, c.Bus);
    ASSERT_GE(entry, 0) << c.Bus;
    CBoxBusChange(*state, entry);
    const float vco = state->Engine.SelectedVcoMHz, refclk = state->Engine.SelectedRefclkMHz;
    const MainFormSteps steps = ConfigurationReport(*state, "window");
    ASSERT_EQ(steps.size(), 1u);
    const SaveReport& report = std::get<SaveReport>(steps[0]);
    EXPECT_EQ(state->Engine.SelectedVcoMHz, vco);
    EXPECT_EQ(state->Engine.SelectedRefclkMHz, refclk);
    EXPECT_EQ(state->PickedBus, entry);

    const PllCandidate& shown = state->Engine.BusChoiceTable[static_cast<std::size_t>(entry)];
    const std::vector<std::string> command = EquivalentReportCommand(c.Family, state->Engine.SelectedOscMHz, shown.BusMHz);
    EXPECT_EQ(report.FileName, "lokracalc-report-" + command[3] + "-" + command[5] + "-" + command[7] + ".html");
    ASSERT_NE(report.Html.find(ShellCommandLine(command)), std::string::npos);
    EXPECT_NE(report.Html.find("Lokra Calc window " + std::string(ProgramVersion())), std::string::npos);
    EXPECT_NE(report.Html.find("bus " + std::string(c.Bus) + " MHz"), std::string::npos);
    if (c.Separator != '.') return;  // the command line writes with '.'
    const CliResult cli = RunCli(std::vector<std::string>(command.begin() + 1, command.end()));
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    std::string expected = Replaced(cli.out, "lokracalc-cli " + std::string(ProgramVersion()),
                                    "Lokra Calc window " + std::string(ProgramVersion()));
    expected = Replaced(expected, "window, the one the window shows: smallest SYNR, then REFDV", kReportChoice);
    // Nothing was requested: no request, no error, in the page and in its fragment.
    const std::string requested = command[7];
    expected = Replaced(expected, "Requested " + requested + " MHz, reached " + c.Bus + " MHz (0.000 ppm). ",
                        "The " + std::string(c.Bus) + " MHz entry picked from the bus list. ");
    expected = Cut(Cut(expected, "<tr><td>Requested bus</td>", "</tr>\n"), "<tr><td>Error</td>", "</tr>\n");
    expected = Replaced(expected, " * Requested:   " + requested + " MHz bus clock\n",
                        " * Picked:      the " + std::string(c.Bus) + " MHz entry of the bus list\n");
    expected = Replaced(expected, " * Error:       0.000 ppm\n", "");
    EXPECT_EQ(report.Html, expected);
    EXPECT_EQ(report.Html.find("Requested"), std::string::npos);
}

struct ClearingCase {
    const char* Name;
    MainFormSteps (*Handler)(AppState&);
};

void PrintTo(const ClearingCase& c, std::ostream* out) { *out << c.Name; }

class ClockTreeClearedTest : public testing::TestWithParam<ClearingCase> {};

// Whatever empties the fields says so in the open clock tree window too, as
// its last step: the picture of a setting no longer shown must not stay.
TEST_P(ClockTreeClearedTest, ShowsTheTextOfNoSettingAsItsLastStep) {
    auto state = Started();
    CBoxCrystalsChange(*state, "16.0000");
    CBoxBusChange(*state, 5);
    const MainFormSteps opened = ClockTree(*state);
    ASSERT_FALSE(std::get<ShowClockTree>(opened.front()).Svg.empty());
    const MainFormSteps steps = GetParam().Handler(*state);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), MainFormStep(ShowClockTree{{}, kNoClockTreeText}));
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(),
                            [](const MainFormStep& s) { return std::holds_alternative<ShowClockTree>(s); }),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ClockTreeClearedTest,
    testing::Values(ClearingCase{"another_oscillator", [](AppState& s) { return CBoxCrystalsChange(s, "8.0000"); }},
                    ClearingCase{"an_entry_that_is_no_number", [](AppState& s) { return CBoxCrystalsChange(s, "1..6"); }},
                    ClearingCase{"an_oscillator_that_reaches_nothing",
                                 [](AppState& s) { return CBoxCrystalsChange(s, "1.0000"); }},
                    ClearingCase{"Halden", [](AppState& s) { return RadioButtonHaldenClick(s); }},
                    ClearingCase{"Corvane_again", [](AppState& s) { return RadioButtonCorvaneClick(s); }},
                    ClearingCase{"every_frequency", [](AppState& s) { return IntegerCheckBoxClick(s, false); }}),
    [](const testing::TestParamInfo<ClearingCase>& info) { return std::string(info.param.Name); });

// Escape (or the window's frame) closes it once; from then on no handler
// draws for it, until Ctrl+T opens it again with the setting shown then. A
// new session starts with it closed.
TEST(ClockTree, ClosedItIsDrawnNoMoreUntilCtrlTOpensItAgain) {
    auto state = Started();
    EXPECT_EQ(CloseClockTree(*state), MainFormSteps{});
    ClockTree(*state);
    EXPECT_EQ(CloseClockTree(*state), MainFormSteps{CloseClockTreeWindow{}});
    EXPECT_EQ(CloseClockTree(*state), MainFormSteps{});
    CBoxCrystalsChange(*state, "16.0000");
    const MainFormSteps picked = CBoxBusChange(*state, 0);
    EXPECT_TRUE(std::none_of(picked.begin(), picked.end(),
                             [](const MainFormStep& s) { return std::holds_alternative<ShowClockTree>(s); }));
    const MainFormSteps opened = ClockTree(*state);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(std::get<ShowClockTree>(opened[0]).Svg.find("bus " + BusEntryText(state->Engine, 0, '.') + " MHz"),
              std::string::npos);
    // Ctrl+F's pick draws too, once, after the box has closed.
    const MainFormSteps found = find_bus_box::BitBtn1Click(*state, "40");
    EXPECT_EQ(found.front(), MainFormStep(CloseFindBox{}));
    EXPECT_NE(std::get<ShowClockTree>(found.back()).Svg.find("bus 40.00000 MHz"), std::string::npos);
    ResetAppState(*state, '.');
    EXPECT_FALSE(state->ClockTreeOpen);
}

TEST(BusPick, AnEntryTheListDoesNotHoldChangesNothing) {
    auto state = Started();
    CBoxCrystalsChange(*state, "16.0000");
    ASSERT_FALSE(CBoxBusChange(*state, 3).empty());
    for (const std::int32_t index : {-1, state->BusEntriesShown}) {
        EXPECT_EQ(CBoxBusChange(*state, index), MainFormSteps{}) << index;
        EXPECT_EQ(state->PickedBus, 3);
    }
}

TEST(Switches, AFamilyOrModeSwitchEmptiesEverythingAndRefillsTheOscillatorList) {
    auto state = Started();
    CBoxCrystalsChange(*state, "16.0000");
    CBoxBusChange(*state, EntryOf(*state, "40.00000"));

    EXPECT_EQ(RadioButtonHaldenClick(*state),
              Joined(Joined({ShowFamily{kHalden}}, SwitchOpening()), {ListFor(kHalden, true)}));
    EXPECT_EQ(state->Engine.Selection.Family, kHalden);
    EXPECT_EQ(IntegerCheckBoxClick(*state, false), Joined(SwitchOpening(), {ListFor(kHalden, false)}));
    EXPECT_FALSE(state->Catalogue.IntegerOscOnly);
    EXPECT_EQ(RadioButtonCorvaneClick(*state),
              Joined(Joined({ShowFamily{kCorvane}}, SwitchOpening()), {ListFor(kCorvane, false)}));
    EXPECT_EQ(state->Engine.Selection.Profile, kCorvane.Profile);
}

// The engine keeps its tables from the last pick after a switch; the bus list
// shows none of them, and nothing acts on them.
TEST(Switches, AfterASwitchTheEmptiedBusListHasNothingToPickFindOrCopy) {
    auto state = Started();
    CBoxCrystalsChange(*state, "16.0000");
    CBoxBusChange(*state, EntryOf(*state, "40.00000"));
    IntegerCheckBoxClick(*state, false);
    ASSERT_GT(state->Engine.BusChoiceCount, 0);
    EXPECT_EQ(CBoxBusChange(*state, 0), MainFormSteps{});
    EXPECT_EQ(FindBusEntry(*state), MainFormSteps{});
    EXPECT_EQ(CopySettingAsC(*state, "window"), MainFormSteps{ShowCopyNote{kNothingCopiedNote}});
}

TEST(CopySettingAsC, CopiesThePickedSettingSignedByTheEditionAndSaysSo) {
    for (const char separator : {'.', ','}) {
        auto state = Started(kCorvane, true, separator);
        EXPECT_EQ(CopySettingAsC(*state, "window"), MainFormSteps{ShowCopyNote{kNothingCopiedNote}});
        CBoxCrystalsChange(*state, separator == ',' ? "16,0000" : "16.0000");
        EXPECT_EQ(CopySettingAsC(*state, "window"), MainFormSteps{ShowCopyNote{kNothingCopiedNote}});
        const std::string bus = separator == ',' ? "40,00000" : "40.00000";
        const std::int32_t entry = EntryOf(*state, bus);
        CBoxBusChange(*state, entry);
        const std::string window = CopiedSettingAsC(state->Engine, entry, "window");
        ASSERT_NE(window.find("Lokra Calc window "), std::string::npos);
        EXPECT_EQ(CopySettingAsC(*state, "window"),
                  (MainFormSteps{CopyToClipboard{window}, ShowCopyNote{"Copied as C: the setting for " + bus + " MHz"}}));
        const MainFormSteps web = CopySettingAsC(*state, "web edition");
        ASSERT_EQ(web.size(), 2u);
        EXPECT_NE(std::get<CopyToClipboard>(web[0]).Text.find("Lokra Calc web edition "), std::string::npos);
    }
}

TEST(FindBusEntry, AsksOnlyWhileTheBusListShowsEntries) {
    auto state = Started();
    EXPECT_EQ(FindBusEntry(*state), MainFormSteps{});
    CBoxCrystalsChange(*state, "16.0000");
    EXPECT_EQ(FindBusEntry(*state), MainFormSteps{OpenFindBox{}});
    // An oscillator that reaches nothing leaves nothing to find.
    CBoxCrystalsChange(*state, "1.0000");
    EXPECT_EQ(FindBusEntry(*state), MainFormSteps{});
}

struct FindCase {
    const char* Name;
    McuFamily Family;
    const char* Oscillator;
    const char* Typed;
    const char* Entry;  // the entry the pick lands on
};

void PrintTo(const FindCase& c, std::ostream* out) { *out << c.Name; }

class FindBusOkTest : public testing::TestWithParam<FindCase> {};

// The box closes first, then the entry is picked exactly as the user's own
// pick of it is: the same steps, notes and all.
TEST_P(FindBusOkTest, ClosesTheBoxThenPicksTheNearestEntryAsAUserPickWould) {
    const FindCase& c = GetParam();
    auto found = Started(c.Family);
    auto picked = Started(c.Family);
    CBoxCrystalsChange(*found, c.Oscillator);
    CBoxCrystalsChange(*picked, c.Oscillator);
    const std::int32_t entry = EntryOf(*picked, c.Entry);
    ASSERT_GE(entry, 0) << c.Entry;
    EXPECT_EQ(find_bus_box::BitBtn1Click(*found, c.Typed),
              Joined({CloseFindBox{}, SelectBusEntry{entry}}, CBoxBusChange(*picked, entry)));
    EXPECT_EQ(found->PickedBus, entry);
    EXPECT_EQ(found->Engine.SelectedVcoMHz, picked->Engine.SelectedVcoMHz);
}

INSTANTIATE_TEST_SUITE_P(Requests, FindBusOkTest,
                         testing::Values(FindCase{"Corvane_16MHz_exact_40", kCorvane, "16.0000", "40", "40.00000"},
                                         FindCase{"Corvane_16MHz_24_1_between", kCorvane, "16.0000", " 24.1 ", "24.00000"},
                                         // 16 and 17 are neighbours: 16.5 is as near to both, the lower wins.
                                         FindCase{"Halden_16MHz_tie_to_the_lower", kHalden, "16.0000", "16.5", "16.00000"},
                                         // Below every entry: 0.5 MHz, "N/A" and the NVM note after the box has closed.
                                         FindCase{"Corvane_4MHz_below_every_entry", kCorvane, "4.0000", "0.1", "0.50000"},
                                         FindCase{"Corvane_4MHz_above_every_entry", kCorvane, "4.0000", "1000", "50.00000"}),
                         [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.Name); });

TEST(FindBusOk, ATextThatIsNoFrequencyGetsItsErrorAndTheBoxStaysOpen) {
    auto state = Started();
    CBoxCrystalsChange(*state, "16.0000");
    CBoxBusChange(*state, 7);
    for (const char* typed : {"4..0", "", "0", "-3", "1e39"}) {
        const MainFormSteps steps = find_bus_box::BitBtn1Click(*state, typed);
        std::string message;
        try {
            ParseFrequencyText(typed, '.');
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        ASSERT_FALSE(message.empty()) << typed;
        EXPECT_EQ(steps, MainFormSteps{Error{message}}) << typed;
        EXPECT_EQ(state->PickedBus, 7);
    }
}

TEST(MainFormButtons, AboutShowsItsNineLinesAndAddNewOscOpensTheDialog) {
    auto state = Started();
    EXPECT_EQ(BitBtn1Click(*state), (MainFormSteps{Note{kAboutText, false, false}}));
    const std::string about = kAboutText;
    EXPECT_EQ(std::count(about.begin(), about.end(), '\n'), 8);
    EXPECT_EQ(about.rfind("        Corvane Lokra Calculator ver. 1.03\n", 0), 0u);
    EXPECT_EQ(NewOscButtonClick(*state), MainFormSteps{OpenNewOscForm{}});
}

TEST(DecimalSeparatorOf, OneAsciiCharacterOrElseAFullStop) {
    EXPECT_EQ(DecimalSeparatorOf(","), ',');
    EXPECT_EQ(DecimalSeparatorOf("."), '.');
    EXPECT_EQ(DecimalSeparatorOf("\xd9\xab"), '.');  // the Arabic decimal separator
    EXPECT_EQ(DecimalSeparatorOf(""), '.');
    EXPECT_EQ(DecimalSeparatorOf(",,"), '.');
}

}  // namespace
}  // namespace lokra::app
