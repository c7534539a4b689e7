#include "engine/decode.h"

#include <algorithm>
#include <memory>

namespace lokra {

namespace {

// Bits 7 and 6 of SYNR and REFDV: 0x44 splits into range bits 0x40 and divider 0x04.
constexpr std::uint8_t kRangeBits = 0xC0;

std::string FieldMhz(float value, char sep) { return FieldText(value, sep) + " MHz"; }

// A check with its outcome; its detail, `detail()`, written only where
// `texts` wants it.
template <typename Detail>
DecodeCheck Check(const char* name, CheckOutcome outcome, DecodeTexts texts, Detail detail) {
    if (texts == DecodeTexts::Failures && outcome != CheckOutcome::Fail) return {name, outcome, {}};
    return {name, outcome, detail()};
}

CheckOutcome PassIf(bool passes) { return passes ? CheckOutcome::Pass : CheckOutcome::Fail; }

// A window check; a failing value also gets its exact float, since its two
// decimals may read like a bound.
template <typename ValueText>
DecodeCheck WindowCheck(const char* name, const char* what, float value, ValueText valueText, float low, float high,
                        char sep, DecodeTexts texts) {
    const bool inside = Inside(value, low, high);
    return Check(name, PassIf(inside), texts, [&] {
        std::string detail = std::string(what) + " " + valueText() + " " + (inside ? "MHz" : MhzExactlyText(value));
        return detail + (inside ? " within " : " outside ") + RangeText(low, high, sep);
    });
}

DecodeCheck RangeBits(const char* name, const char* what, std::uint8_t given, std::uint8_t wanted, float value, char sep,
                      DecodeTexts texts) {
    const bool same = given == wanted;
    return Check(name, PassIf(same), texts, [&] {
        return HexByte(given) +
               (same ? " given, as the engine sets for " : " given, the engine sets " + HexByte(wanted) + " for ") +
               std::string(what) + " " + FieldMhz(value, sep);
    });
}

std::string Registers(std::uint8_t synr, std::uint8_t refdv, std::uint8_t postdiv) {
    return "SYNR " + HexByte(synr) + ", REFDV " + HexByte(refdv) + ", POSTDIV " + HexByte(postdiv);
}

// Leaves BusMHz out on purpose: different register values can give the same bus frequency, and
// here they must count as different settings.
bool SameRegisters(const PllCandidate& a, const PllCandidate& b) {
    return a.Synr == b.Synr && a.Refdv == b.Refdv && a.Postdiv == b.Postdiv;
}

// What a divider is chosen for: "a 24.00000 MHz bus", "a 16 MHz oscillator".
std::string FdivInputText(const FdivRule& rule, float oscMHz, float busMHz, char sep) {
    if (rule.Input == FdivInput::Bus) return "a " + BusFrequencyText(busMHz, sep) + " MHz bus";
    return "a " + ShortestFloatText(oscMHz, sep) + " MHz oscillator";
}

DecodeCheck FlashCheck(const Decoded& d, const FdivRule& rule, float oscMHz, char sep, DecodeTexts texts) {
    const BusPick& p = d.Shown;
    if (!p.FdivApplies)
        return Check("flash_clock", CheckOutcome::NotApplicable, texts,
                     [] { return std::string("no divider below 1 MHz bus: NVM erase/write is not possible"); });
    const auto engine = [&] { return d.Fdiv == p.Fdiv ? "" : " (the engine chooses " + HexByte(p.Fdiv) + ")"; };
    if (!rule.DividesInput) {
        // A divider the table alone decides: right when it is the table's.
        const bool same = d.Fdiv == p.Fdiv;
        return Check("flash_clock", PassIf(same), texts, [&] {
            return "FDIV " + HexByte(d.Fdiv) + (same ? " is" : " is not") + " the divider for " +
                   FdivInputText(rule, oscMHz, p.Setting.BusMHz, sep) + engine();
        });
    }
    const bool allowed = FlashClockAllowed(rule, d.FlashClockMHz);
    return Check("flash_clock", PassIf(allowed), texts, [&] {
        return FieldMhz(d.FlashClockMHz, sep) + " with FDIV " + HexByte(d.Fdiv) + (allowed ? " within " : " outside ") +
               FlashClockWindowText(rule, sep) + engine();
    });
}

}  // namespace

const char* CheckOutcomeName(CheckOutcome outcome) {
    switch (outcome) {
        case CheckOutcome::Pass: return "pass";
        case CheckOutcome::Fail: return "fail";
        case CheckOutcome::NotApplicable: return "n/a";
        case CheckOutcome::Other: return "other";
    }
    // Reached only by a value without a case above, which then reads as a failure rather than a
    // pass.
    return "fail";
}

// Only Fail counts against the setting. NotApplicable and Other do not, so a valid setting that
// the window would not show first still passes; an empty list passes too.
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

Decoded DecodeRegisters(EngineState& state, const DecodeRequest& request, char sep, DecodeTexts texts) {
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
        // Only the words of a setting that fails nothing name the rule.
        if (texts == DecodeTexts::All && enumerated && !SameRegisters(group.front(), setting)) {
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

    const bool refdvOk = d.InternalReference ? setting.Refdv == 0 : setting.Refdv <= profile.RefdvMax;
    const bool postdivOk = setting.Postdiv <= profile.PostdivMax;
    const auto text = [](const std::string& t) { return [&t] { return t; }; };
    d.Checks = {
        // Six bits below the range bits: every value is one the enumeration tries.
        Check("synr_value", CheckOutcome::Pass, texts,
              [&] { return std::to_string(setting.Synr) + " within 0 to 63 (bits 7-6: VCO range)"; }),
        Check("refdv_value", PassIf(refdvOk), texts,
              [&] {
                  const std::string limit = d.InternalReference ? "0 with the internal reference"
                                                                : "0 to " + std::to_string(profile.RefdvMax);
                  return std::to_string(setting.Refdv) + (refdvOk ? " within " : " outside ") + limit + " (" + family->Name +
                         ")";
              }),
        Check("postdiv_value", PassIf(postdivOk), texts,
              [&] {
                  return std::to_string(setting.Postdiv) + (postdivOk ? " within 0 to " : " outside 0 to ") +
                         std::to_string(profile.PostdivMax);
              }),
        WindowCheck("vco_window", "VCO", p.VcoMHz, text(p.VcoText), profile.VcoMin, profile.VcoMax, sep, texts),
        d.InternalReference ? Check("refclk_window", CheckOutcome::NotApplicable, texts,
                                    [] { return std::string("no REFCLK window with the internal reference"); })
                            : WindowCheck("refclk_window", "REFCLK", p.RefclkMHz, text(p.RefclkText), profile.RefMin,
                                          profile.RefMax, sep, texts),
        WindowCheck(
            "bus_window", "bus", p.Setting.BusMHz, [&] { return BusFrequencyText(p.Setting.BusMHz, sep); }, profile.BusMin,
            profile.BusMax, sep, texts),
        RangeBits("vco_range_bits", "VCO", d.SynrRangeBits, p.SynrShown & kRangeBits, p.VcoMHz, sep, texts),
        RangeBits("refclk_range_bits", "REFCLK", d.RefdvRangeBits, p.RefdvShown & kRangeBits, p.RefclkMHz, sep, texts),
        FlashCheck(d, fdivRule, osc, sep, texts),
    };

    const auto entry = [&] { return "the " + BusFrequencyText(setting.BusMHz, sep) + " MHz entry"; };
    const auto shows = [&] {
        return "the window shows " + Registers(d.WindowSynrShown, d.WindowRefdvShown, d.WindowSetting.Postdiv) + " for " +
               entry();
    };
    const bool shown = d.WindowOffersBus && SameRegisters(d.WindowSetting, setting);
    if (d.WindowOffersBus && texts == DecodeTexts::All)
        d.WindowShows = shown ? "the window shows this setting for " + entry() : shows();
    if (!d.WindowOffersBus)
        d.Checks.push_back(Check("window_choice", CheckOutcome::Fail, texts,
                                 [&] { return "the window offers no " + entry().substr(4) + " for this oscillator"; }));
    else if (!enumerated)
        d.Checks.push_back(
            Check("window_choice", CheckOutcome::Fail, texts, [&] { return "not a setting the window finds; " + shows(); }));
    else if (shown) d.Checks.push_back(Check("window_choice", CheckOutcome::Pass, texts, [&] { return d.WindowShows; }));
    else
        // Said of find without constraints: under constraints (a report of
        // find --refdv 3, say) a rule may well have picked it.
        d.Checks.push_back(Check("window_choice", CheckOutcome::Other, texts, [&] {
            return shows() + (d.PickedBy
                                  ? std::string("; find --prefer ") + PreferenceOptionValue(*d.PickedBy) + " picks this one"
                                  : std::string("; no --prefer rule of find picks this one without constraints"));
        }));
    return d;
}

}  // namespace lokra
