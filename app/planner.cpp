#include "app/planner.h"

#include <algorithm>
#include <utility>

#include "app/texts.h"
#include "catalogue/messages.h"
#include "engine/decode.h"
#include "engine/exports/build_export.h"
#include "engine/exports/c_export.h"
#include "engine/exports/clock_tree.h"
#include "engine/exports/report.h"
#include "engine/families/families.h"
#include "engine/reach.h"
#include "engine/texts/numbers.h"

namespace lokra::app::planner {

namespace {

constexpr FindPreference kPreferences[] = {FindPreference::WindowChoice, FindPreference::LowVco, FindPreference::HighVco};

// A field that reads no answer: the text shown in place of the plan.
struct FieldProblem {
    std::string Text;
};

// A plan that is only the reason there is none.
ShowPlan Refused(std::string reason) {
    ShowPlan plan;
    plan.Problem = std::move(reason);
    return plan;
}

// A field's refusal; the value it quotes is escaped, as it may come from a
// file (EscapedName leaves what it wrote as it is).
std::string Cell(std::string_view field, const std::string& text) { return std::string(field) + ": " + EscapedName(text); }

float ReadFrequency(std::string_view field, const std::string& text, char sep) {
    try {
        return ParseFrequencyText(text, sep);
    } catch (const ConversionError& e) {
        throw FieldProblem{Cell(field, e.what())};
    } catch (const FrequencyError& e) {
        throw FieldProblem{Cell(field, e.what())};
    }
}

std::optional<float> ReadBound(std::string_view field, const std::string& text, char sep) {
    if (text.empty()) return std::nullopt;
    return ReadFrequency(field, text, sep);
}

// A register byte as a datasheet writes it: decimal, or hex after 0x.
std::optional<std::uint8_t> ReadByte(std::string_view field, const std::string& text) {
    if (text.empty()) return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0 || digits.size() > 4)
            throw FieldProblem{Cell(field, "'" + text + "' is not a register value (decimal, or hex after 0x)")};
        value = value * (hex ? 16u : 10u) + static_cast<unsigned>(digit);
    }
    if (digits.empty() || value > 0xFF) throw FieldProblem{Cell(field, "'" + text + "' is not a register byte")};
    return static_cast<std::uint8_t>(value);
}

McuFamily ReadFamily(const std::string& text) {
    for (const McuFamily family : kFamilies)
        if (text == family->Id) return family;
    throw FieldProblem{Cell("family", "unknown family '" + text + "' (expected corvane or halden)")};
}

FindPreference ReadPreference(const std::string& text) {
    if (text.empty()) return FindPreference::WindowChoice;
    for (const FindPreference p : kPreferences)
        if (text == PreferenceOptionValue(p)) return p;
    throw FieldProblem{Cell("prefer", "unknown choice '" + text + "' (expected window, low-vco or high-vco)")};
}

std::optional<double> ReadTolerance(const std::string& text, char sep) {
    if (text.empty()) return std::nullopt;
    double ppm = 0.0;
    try {
        ppm = static_cast<double>(ParseNumber(text, sep));
    } catch (const ConversionError& e) {
        throw FieldProblem{Cell("tolerance", e.what())};
    }
    if (!(ppm >= 0.0) || !std::isfinite(ppm))
        throw FieldProblem{Cell("tolerance", "'" + text + "' is not a tolerance (a finite number of ppm, 0 or more)")};
    return ppm;
}

const char* ConstraintProblemText(ConstraintProblem problem) {
    switch (problem) {
        case ConstraintProblem::None: break;
        case ConstraintProblem::SynrRangeBits: return "SYNR: bits 7 and 6 hold the VCO range bits; give 0x00 to 0x3F";
        case ConstraintProblem::RefdvRangeBits: return "REFDV: bits 7 and 6 hold the REFCLK range bits; give 0x00 to 0x3F";
        case ConstraintProblem::RefdvAboveMax: return "REFDV: beyond the family's REFDV";
        case ConstraintProblem::PostdivAboveMax: return "POSTDIV: beyond 0x1F (31)";
        case ConstraintProblem::VcoMinBelow:
        case ConstraintProblem::VcoMaxAbove: return "VCO: the bounds can only narrow the family's VCO window, not widen it";
        case ConstraintProblem::VcoMinOutside: return "VCO: the lowest VCO lies above the family's window";
        case ConstraintProblem::VcoMaxOutside: return "VCO: the highest VCO lies below the family's window";
        case ConstraintProblem::VcoEmpty: return "VCO: the lowest VCO lies above the highest";
    }
    return "";
}

// The --prefer rules that pick `setting` among `settings` (all at one bus
// frequency, in table order), as find picks.
std::string PickedBy(std::span<const PllCandidate> settings, float oscMHz, const PllCandidate& setting) {
    std::string rules;
    for (const FindPreference p : kPreferences) {
        const FindResult picked = FindNearestBus(settings, oscMHz, setting.BusMHz, p);
        if (picked.Found && picked.Setting == setting)
            rules += (rules.empty() ? "" : ", ") + std::string(PreferenceOptionValue(p));
    }
    return rules;
}

std::string ErrorHzText(const FindResult& found, char sep) {
    // Two floats differ by a double exactly; only the scaling rounds.
    const double hz = (static_cast<double>(found.Setting.BusMHz) - static_cast<double>(found.RequestedMHz)) * 1e6;
    return FieldText(hz, sep) + " Hz";
}

ShowPlan Answer(PlannerState& state, const Question& q) {
    const char sep = state.DecimalSeparator;
    state.Family = ReadFamily(q.Family);
    state.OscMHz = ReadFrequency("oscillator", q.Osc, sep);
    const float bus = ReadFrequency("bus", q.Bus, sep);
    const std::optional<double> tolerance = ReadTolerance(q.TolerancePpm, sep);
    const FindPreference prefer = ReadPreference(q.Prefer);
    state.Prefer = prefer;
    SettingConstraints& c = state.Constraints;
    c = {};
    c.Synr = ReadByte("SYNR", q.Synr);
    c.Refdv = ReadByte("REFDV", q.Refdv);
    c.Postdiv = ReadByte("POSTDIV", q.Postdiv);
    c.VcoMinMHz = ReadBound("lowest VCO", q.VcoMin, sep);
    c.VcoMaxMHz = ReadBound("highest VCO", q.VcoMax, sep);

    state.Engine = std::make_unique<EngineState>();
    EngineState& engine = *state.Engine;
    LoadFamilyProfile(engine.Selection, state.Family);
    const ConstraintProblem problem = CheckConstraints(engine.Selection.Profile, c);
    if (problem != ConstraintProblem::None) return Refused(ConstraintProblemText(problem));
    const OscillatorPick pick = ClassifyOscillator(state.Family, state.OscMHz);
    RunOscillatorPick(engine, pick, c);
    std::vector<std::string> notes;
    for (std::string note : pick.Notes()) {
        std::replace(note.begin(), note.end(), '\n', ' ');
        notes.push_back(std::move(note));
    }
    const FindResult found = FindNearestBus(engine, bus, prefer);
    const std::string constraints = ConstraintsText(engine.Selection.Profile, c);
    if (!found.Found || OutOfRange(found.Reach)) {
        ShowPlan refused = Refused(found.Found ? OutOfRangeReason(state.Family, state.OscMHz, found, constraints, sep)
                                               : NothingFoundReason(state.Family, state.OscMHz, c));
        refused.OscillatorNotes = std::move(notes);
        return refused;
    }
    ShowPlan plan;
    plan.OscillatorNotes = std::move(notes);
    plan.Constraints = constraints;
    state.Found = found;

    plan.Achieved = BusFrequencyText(found.Setting.BusMHz, sep) + " MHz";
    plan.ErrorPpm = PpmText(found.ErrorPpm) + " ppm";
    std::replace(plan.ErrorPpm.begin(), plan.ErrorPpm.end(), '.', sep);
    plan.ErrorHz = ErrorHzText(found, sep);
    if (found.Tie) plan.TiedWith = BusFrequencyText(found.TiedMHz, sep);
    plan.ReachNote = ReachNote(state.Family, state.OscMHz, found, plan.Constraints, sep);
    if (tolerance) {
        plan.ToleranceMissed = MissesTolerance(found.ErrorPpm, *tolerance);
        plan.Tolerance = plan.ToleranceMissed ? ToleranceMissedReason(found, bus, *tolerance, sep)
                                              : "within the tolerance of " + q.TolerancePpm + " ppm";
    }
    // Which setting the main window shows for that entry: its own pick's,
    // without the constraints.
    const std::unique_ptr<EngineState> window = PickWithoutConstraints(state.Family, state.OscMHz);
    const std::span<const PllCandidate> windowSettings = SettingsAt(*window, found.Setting.BusMHz);

    const std::span<const PllCandidate> settings = SettingsAt(engine, found.Setting.BusMHz);
    state.Settings.assign(settings.begin(), settings.end());
    if (c.Any()) {
        const bool windowLeftOut = std::find(settings.begin(), settings.end(), windowSettings.front()) == settings.end();
        state.LeftOutNote = "The question leaves out " + std::to_string(windowSettings.size() - settings.size()) +
                            " of the " + std::to_string(windowSettings.size()) +
                            (windowSettings.size() == 1 ? " setting" : " settings") + " at this bus frequency" +
                            (windowLeftOut ? ", the main window's among them" : "");
    }
    for (const PllCandidate& s : state.Settings) {
        const BusPick shown = ShowSetting(engine, s, sep);
        plan.Rows.push_back({shown.SynText, shown.RefText, shown.PostText, shown.VcoText, shown.RefclkText,
                             shown.LockTimeText, shown.FdivText, shown.FdivApplies && shown.FlashWarning,
                             shown.FdivApplies ? shown.FlashWarningText : std::string(),
                             PickedBy(state.Settings, state.OscMHz, s),
                             !windowSettings.empty() && windowSettings.front() == s});
        if (s == found.Setting) plan.Chosen = static_cast<std::int32_t>(plan.Rows.size() - 1);
    }
    return plan;
}

const PllCandidate* ChosenSetting(const PlannerState& state) {
    if (!state.Found || state.Chosen < 0 || static_cast<std::size_t>(state.Chosen) >= state.Settings.size()) return nullptr;
    return &state.Settings[static_cast<std::size_t>(state.Chosen)];
}

// The constraints that give the chosen setting: the question's, or where
// the user chose another row than the preference's pick, its dividers fixed.
SettingConstraints ChosenConstraints(const PlannerState& state, const PllCandidate& chosen) {
    SettingConstraints c = state.Constraints;
    if (chosen == state.Found->Setting) return c;
    c.Synr = static_cast<std::uint8_t>(chosen.Synr);
    c.Refdv = static_cast<std::uint8_t>(chosen.Refdv);
    c.Postdiv = static_cast<std::uint8_t>(chosen.Postdiv);
    return c;
}

// The question's numbers with '.' in the file, the separator in the fields.
Question WithSeparator(Question q, char from, char to) {
    for (std::string* cell : {&q.Osc, &q.Bus, &q.TolerancePpm, &q.VcoMin, &q.VcoMax})
        std::replace(cell->begin(), cell->end(), from, to);
    return q;
}

}  // namespace

Question StartQuestion(McuFamily family, std::string_view oscText) {
    Question q;
    q.Family = family->Id;
    q.Osc = std::string(oscText);
    q.Prefer = PreferenceOptionValue(FindPreference::WindowChoice);
    return q;
}

PlannerSteps Ask(PlannerState& state, const Question& question) {
    state.Asked = question;
    state.Found.reset();
    state.Settings.clear();
    state.LeftOutNote.clear();
    state.Chosen = -1;
    ShowPlan plan;
    try {
        plan = Answer(state, question);
    } catch (const FieldProblem& problem) {
        plan = Refused(problem.Text);
    }
    state.Chosen = plan.Chosen;
    return {std::move(plan), ChosenClockTree(state)};
}

PlannerSteps Choose(PlannerState& state, std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= state.Settings.size()) return {};
    state.Chosen = row;
    return {ChooseRow{row}, ChosenClockTree(state)};
}

std::vector<std::string> AnswerLines(const ShowPlan& plan, std::int32_t chosen) {
    std::vector<std::string> lines;
    if (!plan.Problem.empty()) {
        lines.push_back(kNotPlannedPrefix + plan.Problem);
    } else {
        lines.push_back("Nearest: " + plan.Achieved + ", error " + plan.ErrorPpm + " (" + plan.ErrorHz + ")");
        lines.push_back(plan.ReachNote.empty() ? kExactAnswerText : plan.ReachNote);
        if (!plan.TiedWith.empty()) lines.push_back("Tie: " + plan.TiedWith + " MHz lies as near; the lower was taken");
        if (!plan.Tolerance.empty()) lines.push_back((plan.ToleranceMissed ? "Missed: " : "") + plan.Tolerance);
        if (!plan.Constraints.empty()) lines.push_back("Under the constraints " + plan.Constraints);
        lines.push_back(std::to_string(plan.Rows.size()) + (plan.Rows.size() == 1 ? " setting reaches" : " settings reach") +
                        " this bus frequency" + (plan.Constraints.empty() ? "" : " under them"));
        if (chosen >= 0 && static_cast<std::size_t>(chosen) < plan.Rows.size()) {
            std::string warning = plan.Rows[static_cast<std::size_t>(chosen)].FlashWarning;
            std::replace(warning.begin(), warning.end(), '\n', ' ');
            if (!warning.empty()) lines.push_back("Chosen: " + warning);
        }
    }
    for (const std::string& note : plan.OscillatorNotes) lines.push_back("Note: " + note);
    return lines;
}

std::vector<std::string> SettingColumns() {
    return {"SYNR", "REFDV", "POSTDIV", "VCO MHz", "REFCLK MHz", "Lock time us", "FDIV", "Picked by", "Main window"};
}

ShowClockTree ChosenClockTree(PlannerState& state) {
    const PllCandidate* chosen = ChosenSetting(state);
    if (!chosen) return {{}, kNoPlannedTreeText};
    const BusPick shown = ShowSetting(*state.Engine, *chosen, state.DecimalSeparator);
    return {
        ClockTreeSvg(*state.Engine, ShownRegisters(shown), state.DecimalSeparator, {state.Constraints, state.LeftOutNote}),
        {}};
}

std::vector<std::string> ChosenCommand(const PlannerState& state, const char* command) {
    const PllCandidate* chosen = ChosenSetting(state);
    if (!chosen) return {};
    std::vector<std::string> line{"lokracalc-cli", command,
                                  "--family",      state.Family->Id,
                                  "--osc",         ShortestText(state.OscMHz),
                                  "--bus",         ShortestText(state.Found->RequestedMHz)};
    if (state.Prefer != FindPreference::WindowChoice)
        line.insert(line.end(), {"--prefer", PreferenceOptionValue(state.Prefer)});
    const SettingConstraints c = ChosenConstraints(state, *chosen);
    if (c.Synr) line.insert(line.end(), {"--synr", HexByte(*c.Synr)});
    if (c.Refdv) line.insert(line.end(), {"--refdv", HexByte(*c.Refdv)});
    if (c.Postdiv) line.insert(line.end(), {"--postdiv", HexByte(*c.Postdiv)});
    if (c.VcoMinMHz) line.insert(line.end(), {"--vco-min", ShortestText(*c.VcoMinMHz)});
    if (c.VcoMaxMHz) line.insert(line.end(), {"--vco-max", ShortestText(*c.VcoMaxMHz)});
    // Out of range the planner answers nothing, so the command needs no
    // --allow-out-of-range.
    return line;
}

PlannerSteps CopyChosen(PlannerState& state, std::string_view edition) {
    const PllCandidate* chosen = ChosenSetting(state);
    if (!chosen) return {ShowCopyNote{kNothingPlannedNote}};
    const BusPick shown = ShowSetting(*state.Engine, *chosen, '.');
    ExportOptions options;
    options.Program = "Lokra Calc " + std::string(edition) + " " + ProgramVersion() + ", planner";
    options.CommandLine = ShellCommandLine(ChosenCommand(state, "find"));
    const std::string text = CHeaderFragment(state.Family, state.OscMHz, state.Found->RequestedMHz, shown, options);
    return {CopyToClipboard{text},
            ShowCopyNote{kCopiedNotePrefix + BusFrequencyText(chosen->BusMHz, state.DecimalSeparator) + " MHz"}};
}

PlannerSteps ReportChosen(PlannerState& state, std::string_view edition) {
    const PllCandidate* chosen = ChosenSetting(state);
    if (!chosen) return {ShowCopyNote{kNothingPlannedNote}};
    ReportSubject subject;
    subject.Setting = *chosen;
    subject.RequestedBusMHz = state.Found->RequestedMHz;
    subject.Choice = kPlannerChoice;
    subject.Constraints = ConstraintsText(state.Engine->Selection.Profile, ChosenConstraints(state, *chosen));
    subject.Program = "Lokra Calc " + std::string(edition) + " " + ProgramVersion();
    subject.CommandLine = ShellCommandLine(ChosenCommand(state, "report"));
    std::string name = std::string("lokracalc-report-") + state.Family->Id + "-" + ShortestText(state.OscMHz) + "-" +
                       ShortestText(chosen->BusMHz) + ".html";
    // The pick under those constraints, as the command makes it.
    const auto engine = std::make_unique<EngineState>();
    LoadFamilyProfile(engine->Selection, state.Family);
    RunOscillatorPick(*engine, ClassifyOscillator(state.Family, state.OscMHz), ChosenConstraints(state, *chosen));
    return {SaveReport{std::move(name), ConfigurationReportHtml(*engine, subject, state.DecimalSeparator)}};
}

PlannerSteps Save(const PlannerState& state) {
    const Question q = WithSeparator(state.Asked, state.DecimalSeparator, '.');
    std::string name = "lokracalc-plan-" + q.Family + "-" + q.Osc + "-" + q.Bus + ".csv";
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ' '; }, '_');
    // A field may hold what no cell can (a comma, a quote, nothing where the
    // file needs a value): such a file would not open as this question.
    std::string text = QuestionFileText(q), problem;
    if (ReadQuestionFile(text, problem) != q) {
        // A comma splits a cell in two; a quote around one is taken off.
        if (problem.empty() || problem.starts_with("the row has")) problem = "a field holds a comma or a quote";
        return {Error{"This question cannot be saved: " + problem}};
    }
    return {SaveQuestion{std::move(name), std::move(text)}};
}

PlannerSteps Open(PlannerState& state, std::string_view fileText) {
    std::string problem;
    std::optional<Question> read = ReadQuestionFile(fileText, problem);
    if (!read) return {Error{"No question in this file: " + problem}};
    // find reads the family and the preference in any case; the window's
    // lists show only what they hold, so another value is refused here, not
    // shown as the lists' first entry and planned as that.
    for (std::string* name : {&read->Family, &read->Prefer})
        std::transform(name->begin(), name->end(), name->begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    try {
        ReadFamily(read->Family);
        ReadPreference(read->Prefer);
    } catch (const FieldProblem& refused) {
        return {Error{"No question in this file: " + refused.Text}};
    }
    const Question fields = WithSeparator(*read, '.', state.DecimalSeparator);
    PlannerSteps steps{ShowQuestion{fields}};
    PlannerSteps asked = Ask(state, fields);
    steps.insert(steps.end(), std::make_move_iterator(asked.begin()), std::make_move_iterator(asked.end()));
    return steps;
}

}  // namespace lokra::app::planner
