#include <iostream>
#include <memory>
#include <optional>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/decode_report.h"
#include "cli/options.h"
#include "cli/pick.h"
#include "cli/preferences.h"
#include "cli/rows.h"
#include "engine/exports/clock_tree.h"
#include "engine/decode.h"
#include "engine/texts/messages.h"

namespace lokra::cli {

namespace {

struct DecodeOptions {
    std::string Family;
    std::string Osc;
    std::string Synr;
    std::string Refdv;
    std::string Postdiv;
    std::string Fdiv;
    std::string Format = "table";
};

// The help's words for the families' own rules, from their descriptions:
// whose internal reference 1 MHz is, and what flash_clock checks for each.
std::string InternalReferenceHelp() {
    std::vector<std::string> owners;
    for (const McuFamily family : kFamilies)
        if (family->InternalReference) owners.push_back(std::string(family->Name) + "'s");
    return ListText(owners) + " internal reference";
}

std::string FlashCheckHelp() {
    std::string help;
    for (const McuFamily family : kFamilies) {
        const FdivRule& rule = family->Fdiv;
        const std::string input = rule.Input == FdivInput::Bus ? "bus" : "oscillator";
        help += (help.empty() ? "" : "; ") + std::string(family->Name) + ": " +
                (rule.DividesInput ? input + " / (FDIV + 1) within " + FlashClockRangeText(rule) + " MHz"
                                   : "the divider its table gives for the " + input);
    }
    return help;
}

}  // namespace

// "0xC2", "0XC2" or "194"; decimal digits never mean octal.
std::uint8_t ParseByte(const std::string& option, const std::string& text) {
    static constexpr NumberRule kByte{.Syntax = NumberSyntax::RegisterByte,
                                      .Min = 0,
                                      .Max = 0xFF,
                                      .OutOfRange = "is not a register byte (0 to 255, or 0x00 to 0xFF)"};
    // The rule admits 0 to 255 only, so the narrowing loses nothing; 256 is refused before it gets
    // here.
    return static_cast<std::uint8_t>(ReadNumberOption(option, text, kByte));
}

namespace {

const std::vector<Column> kReportColumns = {Column{.Name = "item"}, Column{.Name = "value", .RightAlign = true},
                                            Column{.Name = "result"}, Column{.Name = "detail"}};

}  // namespace

std::string FdivUsedText(const Decoded& d) { return d.Shown.FdivApplies ? HexByte(d.Fdiv) : "N/A"; }

std::string FlashClockCell(const Decoded& d) { return d.HasFlashClock ? FieldText(d.FlashClockMHz, '.') : ""; }

// The table's and CSV's rows: figures first, then one row per check.
std::vector<std::vector<std::string>> ReportLines(McuFamily family, float osc, const DecodeRequest& request,
                                                  const Decoded& d) {
    const BusPick& p = d.Shown;
    const PllCandidate& s = p.Setting;
    std::vector<std::vector<std::string>> lines;
    auto figure = [&lines](const char* item, std::string value, std::string detail) {
        lines.push_back({item, std::move(value), "", std::move(detail)});
    };
    figure("family", family->Name, "");
    figure("oscillator", ShortestText(osc), d.InternalReference ? "MHz, the internal reference" : "MHz");
    figure("synr", HexByte(request.Synr), "SYNR " + std::to_string(s.Synr) + ", VCO range bits " + HexByte(d.SynrRangeBits));
    figure("refdv", HexByte(request.Refdv),
           "REFDV " + std::to_string(s.Refdv) + ", REFCLK range bits " + HexByte(d.RefdvRangeBits));
    figure("postdiv", p.PostText, "POSTDIV " + std::to_string(s.Postdiv));
    figure("vco", p.VcoText, MhzExactlyText(p.VcoMHz));
    figure("refclk", p.RefclkText, MhzExactlyText(p.RefclkMHz));
    figure("bus", BusFrequencyText(s.BusMHz, '.'), MhzExactlyText(s.BusMHz));
    figure("lock_time", p.LockTimeText, "us at most");
    figure("fdiv", FdivUsedText(d), !p.FdivApplies ? kNvmNote : d.FdivGiven ? "as given" : "the engine's choice");
    if (d.HasFlashClock) figure("flash_clock", FlashClockCell(d), "MHz = oscillator / (FDIV + 1)");
    for (const DecodeCheck& c : d.Checks) lines.push_back({c.Name, "", CheckOutcomeName(c.Outcome), c.Detail});
    return lines;
}

// JSON: the plain numbers, and the checks as an array.
std::string ReportJson(McuFamily family, float osc, const DecodeRequest& request, const Decoded& d) {
    const BusPick& p = d.Shown;
    const PllCandidate& s = p.Setting;
    std::vector<std::string> checks;
    for (const DecodeCheck& c : d.Checks)
        checks.push_back(JsonObject({{"check", JsonString(c.Name)},
                                     {"result", JsonString(CheckOutcomeName(c.Outcome))},
                                     {"detail", JsonString(c.Detail)}}));
    return JsonObject({
        {"family", JsonString(family->Name)},
        {"osc_mhz", JsonNumber(osc)},
        {"internal_reference", JsonBool(d.InternalReference)},
        {"synr_hex", JsonString(HexByte(request.Synr))},
        {"refdv_hex", JsonString(HexByte(request.Refdv))},
        {"postdiv_hex", JsonString(p.PostText)},
        {"synr", std::to_string(s.Synr)},
        {"refdv", std::to_string(s.Refdv)},
        {"postdiv", std::to_string(s.Postdiv)},
        {"vco", JsonString(p.VcoText)},
        {"refclk", JsonString(p.RefclkText)},
        {"bus", JsonString(BusFrequencyText(s.BusMHz, '.'))},
        {"lock_time", JsonString(p.LockTimeText)},
        {"fdiv", JsonString(FdivUsedText(d))},
        {"vco_mhz", JsonNumber(p.VcoMHz)},
        {"refclk_mhz", JsonNumber(p.RefclkMHz)},
        {"bus_mhz", JsonNumber(s.BusMHz)},
        {"lock_time_us", JsonNumber(p.LockTimeUs)},
        {"fdiv_value", p.FdivApplies ? std::to_string(d.Fdiv) : "null"},
        {"fdiv_given", JsonBool(d.FdivGiven)},
        {"flash_clock_mhz", d.HasFlashClock ? JsonNumber(d.FlashClockMHz) : "null"},
        {"passed", JsonBool(d.Passed())},
        {"checks", JsonArray(checks, JsonLayout::Lines)},
    });
}

void AddDecodeCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<DecodeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "decode",
        "Register values read off a board back to clocks: VCO, REFCLK, bus, lock time and flash clock, "
        "with every rule a setting must satisfy checked by name");
    CLI::Option* family = AddFamilyOption(*cmd, opts->Family);
    CLI::Option* osc = AddOscOption(*cmd, opts->Osc, std::string(kOscHelp) + " (1: " + InternalReferenceHelp() + ")");
    CLI::Option* synr = cmd->add_option("--synr", opts->Synr,
                                        "SYNR as in the register, VCO range bits included (0xC2 or 194)")
                            ->type_name("BYTE")
                            ->required();
    CLI::Option* refdv = cmd->add_option("--refdv", opts->Refdv, "REFDV as in the register, REFCLK range bits included")
                             ->type_name("BYTE")
                             ->required();
    CLI::Option* postdiv =
        cmd->add_option("--postdiv", opts->Postdiv, "POSTDIV, in hex or decimal alike")->type_name("BYTE")->required();
    CLI::Option* fdiv =
        cmd->add_option("--fdiv", opts->Fdiv, "FDIV; without it, the one the engine would choose")->type_name("BYTE");
    const auto input = AddInputOption(*cmd, {family, osc, synr, refdv, postdiv}, kDecodeInputHelp, family);
    AddChoiceOption(*cmd, "--format", opts->Format, {"table", "csv", "json", "svg"},
                    "table, csv, json or svg (the clock tree as a picture, failing checks marked)");
    cmd->footer(
        "Checks: synr_value, refdv_value, postdiv_value (the family's limits), vco_window, refclk_window, "
        "bus_window (the family's windows), vco_range_bits, refclk_range_bits (as the engine sets them), "
        "flash_clock (" +
        FlashCheckHelp() +
        "), window_choice (pass: the setting the window shows for that bus frequency; "
        "other: a legal setting the window does not show, which fails nothing). Each is pass, fail, n/a or "
        "other. Notes of the oscillator go to standard error.\n"
        "Exit 0: every check passed. Exit 1: a check failed (the report is still printed). Exit 2: bad usage.\n" +
        std::string(kBatchFooter) +
        " A row shows synr_hex, refdv_hex and postdiv_hex (the bytes as read: a cell without 0x is decimal), the "
        "figures, fdiv_used (given, or the engine's choice), result (pass or fail), failed (the failed checks) and "
        "detail (what each found); JSON's decode object is the single report.");
    cmd->callback([opts, fdiv, input, &exitCode] {
        if (Given(*input)) {
            CheckInputAlone(*input, {fdiv});
            // One picture shows one setting: a batch has rows, not pictures.
            if (opts->Format == "svg") throw UsageError("--input and --format svg cannot be given together");
            KeepOutputOnFailure(std::cout);  // each row says how it fared
            exitCode = RunDecodeBatch(*input, ParseFormat(opts->Format), DefaultFamily(*input, opts->Family));
            return;
        }
        const McuFamily family = ParseFamily("--family", opts->Family);
        const float osc = ParseFrequency("--osc", opts->Osc);
        DecodeRequest request;
        request.Synr = ParseByte("--synr", opts->Synr);
        request.Refdv = ParseByte("--refdv", opts->Refdv);
        request.Postdiv = ParseByte("--postdiv", opts->Postdiv);
        if (fdiv->count() > 0) request.Fdiv = ParseByte("--fdiv", opts->Fdiv);

        const auto state = PickOscillator(family, osc, std::cerr);
        const Decoded decoded = DecodeRegisters(*state, request, '.');
        KeepOutputOnFailure(std::cout);  // the report names the failed checks
        OutputText out(std::cout);
        const Format format = ParseFormat(opts->Format);
        if (opts->Format == "svg") {
            out.Append(ClockTreeSvg(family, osc, decoded, '.'));
        } else if (format == Format::Json) {
            out.Append(ReportJson(family, osc, request, decoded) + '\n');
        } else {
            const std::vector<std::vector<std::string>> lines = ReportLines(family, osc, request, decoded);
            WriteRows(out, kReportColumns, format, lines.size(), [&](std::size_t r, Row& row) { row.Cells = lines[r]; });
        }
        out.Send();
        exitCode = decoded.Passed() ? 0 : 1;
    });
}

}  // namespace lokra::cli
