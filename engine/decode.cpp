#include "engine/decode.h"

#include <algorithm>
#include <memory>

namespace lokra {

namespace {

constexpr std::uint8_t kRangeBits = 0xC0;

std::string FieldMhz(float value, char sep) { return FieldText(value, sep) + " MHz"; }

// A window check; a failing value also gets its exact float, since its two
// decimals may read like a bound.
DecodeCheck WindowCheck(const char* name, const char* what, float value, const std::string& valueText, float low, float high,
                        char sep) {
    const bool inside = Inside(value, low, high);
    std::string detail = std::string(what) + " " + valueText + " " + (inside ? "MHz" : MhzExactlyText(value));
    detail += (inside ? " within " : " outside ") + RangeText(low, high, sep);
    return {name, inside ? CheckOutcome::Pass : CheckOutcome::Fail, detail};
}

DecodeCheck RangeBits(const char* name, const char* what, std::uint8_t given, std::uint8_t wanted, float value, char sep) {
    const bool same = given == wanted;
    return {name, same ? CheckOutcome::Pass : CheckOutcome::Fail,
            HexByte(given) +
                (same ? " given, as the engine sets for " : " given, the engine sets " + HexByte(wanted) + " for ") +
                std::string(what) + " " + FieldMhz(value, sep)};
}

std::string Registers(std::uint8_t synr, std::uint8_t refdv, std::uint8_t postdiv) {
    return "SYNR " + HexByte(synr) + ", REFDV " + HexByte(refdv) + ", POSTDIV " + HexByte(postdiv);
}

bool SameRegisters(const PllCandidate& a, const PllCandidate& b) {
    return a.Synr == b.Synr && a.Refdv == b.Refdv && a.Postdiv == b.Postdiv;
}

// What a divider is chosen for: "a 24.00000 MHz bus", "a 16 MHz oscillator".
std::string FdivInputText(const FdivRule& rule, float oscMHz, float busMHz, char sep) {
    if (rule.Input == FdivInput::Bus) return "a " + BusFrequencyText(busMHz, sep) + " MHz bus";
    return "a " + ShortestFloatText(oscMHz, sep) + " MHz oscillator";
}

DecodeCheck FlashCheck(const Decoded& d, const FdivRule& rule, float oscMHz, char sep) {
    const BusPick& p = d.Shown;
    if (!p.FdivApplies)
        return {"flash_clock", CheckOutcome::NotApplicable, "no divider below 1 MHz bus: NVM erase/write is not possible"};
    const std::string engine = d.Fdiv == p.Fdiv ? "" : " (the engine chooses " + HexByte(p.Fdiv) + ")";
    if (!rule.DividesInput) {
        // A divider the table alone decides: right when it is the table's.
        const bool same = d.Fdiv == p.Fdiv;
        return {"flash_clock", same ? CheckOutcome::Pass : CheckOutcome::Fail,
                "FDIV " + HexByte(d.Fdiv) + (same ? " is" : " is not") + " the divider for " +
                    FdivInputText(rule, oscMHz, p.Setting.BusMHz, sep) + engine};
    }
    const bool allowed = FlashClockAllowed(rule, d.FlashClockMHz);
    return {"flash_clock", allowed ? CheckOutcome::Pass : CheckOutcome::Fail,
            FieldMhz(d.FlashClockMHz, sep) + " with FDIV " + HexByte(d.Fdiv) + (allowed ? " within " : " outside ") +
                FlashClockWindowText(rule, sep) + engine};
}

}  // namespace

const char* CheckOutcomeName(CheckOutcome outcome) {
    switch (outcome) {
        case CheckOutcome::Pass: return "pass";
        case CheckOutcome::Fail: return "fail";
        case CheckOutcome::NotApplicable: return "n/a";
        case CheckOutcome::Other: return "other";
    }
    return "fail";
}

bool Decoded::Passed() const {
    return std::none_of(Checks.begin(), Checks.end(), [](const DecodeCheck& c) { return c.Outcome == CheckOutcome::Fail; });
}

DecodeRequest ShownRegisters(const BusPick& pick) {
    return DecodeRequest{pick.SynrShown, pick.RefdvShown, pick.Setting.Postdiv, std::nullopt};
}

Decoded DecodeFoundSetting(EngineState& state, const PllCandidate& setting, bool constrained, char sep) {
    std::unique_ptr<EngineState> unconstrained;
    if (constrained) unconstrained = PickWithoutConstraints(state.Selection.Family, state.SelectedOscMHz);
    EngineState& window = constrained ? *unconstrained : state;
    return DecodeRegisters(window, ShownRegisters(ShowSetting(window, setting, sep)), sep);
}

Decoded DecodeRegisters(EngineState& state, const DecodeRequest& request, char sep) {
    const McuFamily family = state.Selection.Family;
    const FamilyProfile& profile = state.Selection.Profile;
    const float osc = state.SelectedOscMHz;
    Decoded d;
    d.InternalReference = UsesInternalReference(family, osc);
    d.SynrRangeBits = request.Synr & kRangeBits;
    d.RefdvRangeBits = request.Refdv & kRangeBits;
    PllCandidate setting{static_cast<std::uint8_t>(request.Synr & ~kRangeBits),
                         static_cast<std::uint8_t>(request.Refdv & ~kRangeBits), request.Postdiv, 0.0f};
    setting.BusMHz = BusMHz(family, VcoMHz(setting.Synr, setting.Refdv, osc), setting.Postdiv);

    // The window's choice first: ShowSetting leaves the Selected* values of
    // the last setting shown, which is to be the decoded one.
    const std::span<const PllCandidate> group = SettingsAt(state, setting.BusMHz);
    d.WindowOffersBus = !group.empty();
    bool enumerated = false;
    if (d.WindowOffersBus) {
        d.WindowSetting = group.front();
        const BusPick window = ShowSetting(state, group.front(), sep);
        d.WindowSynrShown = window.SynrShown;
        d.WindowRefdvShown = window.RefdvShown;
        for (const PllCandidate& c : group) enumerated = enumerated || SameRegisters(c, setting);
        if (enumerated && !SameRegisters(group.front(), setting)) {
            for (FindPreference p : {FindPreference::LowVco, FindPreference::HighVco})
                if (!d.PickedBy && SameRegisters(FindNearestBus(state, setting.BusMHz, p).Setting, setting)) d.PickedBy = p;
        }
    }

    d.Shown = ShowSetting(state, setting, sep);
    const BusPick& p = d.Shown;
    d.FdivGiven = request.Fdiv.has_value();
    d.Fdiv = request.Fdiv.value_or(p.Fdiv);
    const FdivRule& fdivRule = family->Fdiv;
    if (p.FdivApplies && fdivRule.DividesInput) {
        d.HasFlashClock = true;
        d.FlashClockMHz = FlashClockMHz(fdivRule, osc, p.Setting.BusMHz, d.Fdiv);
    }

    const std::string refdvLimit = d.InternalReference ? "0 with the internal reference"
                                                       : "0 to " + std::to_string(profile.RefdvMax);
    const bool refdvOk = d.InternalReference ? setting.Refdv == 0 : setting.Refdv <= profile.RefdvMax;
    const bool postdivOk = setting.Postdiv <= profile.PostdivMax;
    d.Checks = {
        // Six bits below the range bits: every value is one the enumeration tries.
        {"synr_value", CheckOutcome::Pass, std::to_string(setting.Synr) + " within 0 to 63 (bits 7-6: VCO range)"},
        {"refdv_value", refdvOk ? CheckOutcome::Pass : CheckOutcome::Fail,
         std::to_string(setting.Refdv) + (refdvOk ? " within " : " outside ") + refdvLimit + " (" + family->Name + ")"},
        {"postdiv_value", postdivOk ? CheckOutcome::Pass : CheckOutcome::Fail,
         std::to_string(setting.Postdiv) + (postdivOk ? " within 0 to " : " outside 0 to ") +
             std::to_string(profile.PostdivMax)},
        WindowCheck("vco_window", "VCO", p.VcoMHz, p.VcoText, profile.VcoMin, profile.VcoMax, sep),
        d.InternalReference
            ? DecodeCheck{"refclk_window", CheckOutcome::NotApplicable, "no REFCLK window with the internal reference"}
            : WindowCheck("refclk_window", "REFCLK", p.RefclkMHz, p.RefclkText, profile.RefMin, profile.RefMax, sep),
        WindowCheck("bus_window", "bus", p.Setting.BusMHz, BusFrequencyText(p.Setting.BusMHz, sep), profile.BusMin,
                    profile.BusMax, sep),
        RangeBits("vco_range_bits", "VCO", d.SynrRangeBits, p.SynrShown & kRangeBits, p.VcoMHz, sep),
        RangeBits("refclk_range_bits", "REFCLK", d.RefdvRangeBits, p.RefdvShown & kRangeBits, p.RefclkMHz, sep),
        FlashCheck(d, fdivRule, osc, sep),
    };

    const std::string entry = "the " + BusFrequencyText(setting.BusMHz, sep) + " MHz entry";
    const std::string shows = "the window shows " +
                              Registers(d.WindowSynrShown, d.WindowRefdvShown, d.WindowSetting.Postdiv) + " for " + entry;
    if (d.WindowOffersBus)
        d.WindowShows = SameRegisters(d.WindowSetting, setting) ? "the window shows this setting for " + entry : shows;
    if (!d.WindowOffersBus)
        d.Checks.push_back(
            {"window_choice", CheckOutcome::Fail, "the window offers no " + entry.substr(4) + " for this oscillator"});
    else if (!enumerated)
        d.Checks.push_back({"window_choice", CheckOutcome::Fail, "not a setting the window finds; " + shows});
    else if (SameRegisters(d.WindowSetting, setting))
        d.Checks.push_back({"window_choice", CheckOutcome::Pass, d.WindowShows});
    else
        // Said of find without constraints: under constraints (a report of
        // find --refdv 3, say) a rule may well have picked it.
        d.Checks.push_back(
            {"window_choice", CheckOutcome::Other,
             shows + (d.PickedBy ? std::string("; find --prefer ") + PreferenceOptionValue(*d.PickedBy) + " picks this one"
                                 : std::string("; no --prefer rule of find picks this one without constraints"))});
    return d;
}

}  // namespace lokra
