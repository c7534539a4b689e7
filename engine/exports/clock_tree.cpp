#include "engine/exports/clock_tree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/exports/markup.h"
#include "engine/texts/messages.h"

namespace lokra {

namespace {

// The look. A monospaced face keeps the widths computable: every character
// is taken as kCharWidth / 10 px at 12 px (DejaVu Sans Mono and Consolas
// both advance 0.6 em), with room to spare in each box.
constexpr int kFontSize = 12;
constexpr int kCharWidth10 = 74;  // tenths of a pixel
constexpr int kLineHeight = 16;
constexpr int kPad = 10;
constexpr int kGap = 36;  // between two boxes, for the arrow
constexpr int kMargin = 12;

constexpr const char* kBackground = "#ffffff";
constexpr const char* kText = "#1b1f24";
constexpr const char* kMuted = "#4a5560";
constexpr const char* kArrow = "#3d5a78";

enum class Look { Clock, Divider, Fail, Note };

struct Colours {
    const char* Fill;
    const char* Stroke;
    const char* Text;
};

Colours ColoursOf(Look look) {
    switch (look) {
        case Look::Clock: return {"#e8f0f8", "#3d5a78", kText};
        case Look::Divider: return {"#f2f2ee", "#5c5c55", kText};
        case Look::Fail: return {"#fde4e1", "#b3261e", "#8c1d18"};
        case Look::Note: return {"#fff3d1", "#9a6b00", "#5e4100"};
    }
    return {"#ffffff", "#000000", kText};
}

// Characters, not bytes: the texts hold a few non-ASCII signs (÷, ×, µ).
int Length(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

int TextWidth(const std::string& text) { return (Length(text) * kCharWidth10 + 9) / 10; }

struct Box {
    const char* Id;
    Look Style;
    std::vector<std::string> Lines;  // the first one bold
    // The register byte under a divider; empty for a clock.
    std::string Byte = {};
    bool ByteFails = false;
    int X = 0, Y = 0, W = 0, H = 0;

    int Width() const {
        int w = 0;
        for (const std::string& line : Lines) w = std::max(w, TextWidth(line));
        if (!Byte.empty()) w = std::max(w, TextWidth(Byte));
        return std::max(w + 2 * kPad, 96);
    }
    int Height() const { return kPad + static_cast<int>(Lines.size()) * kLineHeight + kPad / 2; }
    int Right() const { return X + W; }
    int Middle() const { return X + W / 2; }
};

class Writer {
public:
    std::string Out;

    void Text(int x, int y, const std::string& text, const char* fill, const char* anchor = nullptr, bool bold = false,
              const std::string& id = "", const char* cls = nullptr) {
        Out += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" fill=\"" + fill + "\"";
        if (anchor) Out += std::string(" text-anchor=\"") + anchor + "\"";
        if (bold) Out += " font-weight=\"bold\"";
        if (!id.empty()) Out += " id=\"" + id + "\"";
        if (cls) Out += std::string(" class=\"") + cls + "\"";
        Out += ">";
        AppendEscaped(Out, text);
        Out += "</text>\n";
    }

    void DrawBox(const Box& b) {
        const Colours c = ColoursOf(b.Style);
        Out += std::string("<g id=\"") + b.Id + "\" class=\"part" +
               (b.Style == Look::Fail   ? " fail"
                : b.Style == Look::Note ? " note"
                                        : "") +
               "\">\n";
        const bool divider = b.Style == Look::Divider;
        Out += "<rect x=\"" + std::to_string(b.X) + "\" y=\"" + std::to_string(b.Y) + "\" width=\"" + std::to_string(b.W) +
               "\" height=\"" + std::to_string(b.H) + "\" rx=\"" + (divider ? "2" : "8") + "\" fill=\"" + c.Fill +
               "\" stroke=\"" + c.Stroke + "\" stroke-width=\"1.5\"/>\n";
        int y = b.Y + kPad + kFontSize;
        for (std::size_t i = 0; i < b.Lines.size(); ++i, y += kLineHeight)
            Text(b.Middle(), y, b.Lines[i], i == 0 ? c.Text : (b.Style == Look::Clock ? kMuted : c.Text), "middle", i == 0);
        Out += "</g>\n";
        if (!b.Byte.empty()) {
            const Colours bc = ColoursOf(b.ByteFails ? Look::Fail : Look::Divider);
            Text(b.Middle(), b.Y + b.H + kLineHeight, b.Byte, bc.Text, "middle", true, std::string(b.Id) + "-byte",
                 b.ByteFails ? "byte fail" : "byte");
        }
    }

    // A horizontal arrow from x1 to x2 (either way) at height y.
    void ArrowH(int x1, int x2, int y) {
        const int dir = x2 > x1 ? 1 : -1;
        Out += "<path d=\"M" + std::to_string(x1) + " " + std::to_string(y) + "H" + std::to_string(x2 - dir * 7) +
               "\" stroke=\"" + kArrow + "\" stroke-width=\"1.5\" fill=\"none\"/>\n";
        Out += "<path d=\"M" + std::to_string(x2) + " " + std::to_string(y) + "l" + std::to_string(-dir * 8) +
               " -4v8z\" fill=\"" + kArrow + "\"/>\n";
    }

    // Down from (x, y1) to y2.
    void ArrowV(int x, int y1, int y2) {
        Out += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y1) + "V" + std::to_string(y2 - 7) + "\" stroke=\"" +
               kArrow + "\" stroke-width=\"1.5\" fill=\"none\"/>\n";
        Out += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y2) + "l-4 -8h8z\" fill=\"" + kArrow + "\"/>\n";
    }
};

const DecodeCheck* Check(const Decoded& d, const char* name) {
    for (const DecodeCheck& c : d.Checks)
        if (std::strcmp(c.Name, name) == 0) return &c;
    return nullptr;
}

bool Fails(const Decoded& d, const char* name) {
    const DecodeCheck* c = Check(d, name);
    return c && c->Outcome == CheckOutcome::Fail;
}

constexpr const char* kFixedByQuestionText = "fixed by the question";

Look Part(bool fails, Look otherwise) { return fails ? Look::Fail : otherwise; }

// What a failing check's reason is written after; the window checks' own
// details begin with their clock's name.
std::string ReasonText(const DecodeCheck& c) {
    static constexpr std::pair<const char*, const char*> kLabels[] = {{"synr_value", "SYNR"},
                                                                      {"refdv_value", "REFDV"},
                                                                      {"postdiv_value", "POSTDIV"},
                                                                      {"vco_range_bits", "SYNR range bits"},
                                                                      {"refclk_range_bits", "REFDV range bits"},
                                                                      {"flash_clock", "Flash clock"},
                                                                      {"window_choice", "Setting"}};
    for (const auto& [name, label] : kLabels)
        if (std::strcmp(name, c.Name) == 0) return std::string(label) + ": " + c.Detail;
    return c.Detail;
}

}  // namespace

std::string ClockTreeSvg(EngineState& state, const DecodeRequest& registers, char sep, const ClockTreeMarks& marks) {
    const Decoded decoded = DecodeRegisters(state, registers, sep);
    return ClockTreeSvg(state.Selection.Family, state.SelectedOscMHz, decoded, sep, marks);
}

std::string ClockTreeSvg(McuFamily family, float osc, const Decoded& d, char sep, const ClockTreeMarks& marks) {
    const BusPick& p = d.Shown;
    const PllCandidate& s = p.Setting;
    const FamilyProfile& profile = family->Profile;
    const std::uint8_t synrByte = static_cast<std::uint8_t>(s.Synr | d.SynrRangeBits);
    const std::uint8_t refdvByte = static_cast<std::uint8_t>(s.Refdv | d.RefdvRangeBits);
    const std::string mhz = " MHz";

    Box oscBox{"oscillator",
               Look::Clock,
               {d.InternalReference ? "Internal reference" : "Oscillator", ListEntryText(osc, 4, sep) + mhz}};
    Box refdvBox{"refdv", Part(Fails(d, "refdv_value"), Look::Divider), {"÷ (REFDV+1)", "÷ " + std::to_string(s.Refdv + 1)}};
    refdvBox.Byte = "REFDV " + HexByte(refdvByte);
    refdvBox.ByteFails = Fails(d, "refdv_value") || Fails(d, "refclk_range_bits");
    const DecodeCheck* refclkWindow = Check(d, "refclk_window");
    Box refclkBox{"refclk",
                  Part(Fails(d, "refclk_window"), Look::Clock),
                  {"REFCLK", p.RefclkText + mhz,
                   refclkWindow && refclkWindow->Outcome == CheckOutcome::NotApplicable
                       ? refclkWindow->Detail
                       : "window " + RangeText(profile.RefMin, profile.RefMax, sep),
                   "range bits " + HexByte(RefclkRangeBits(family, p.RefclkMHz)),
                   RangeBandText(RefclkRangeBand(family, p.RefclkMHz), sep)}};
    Box synrBox{
        "synr", Part(Fails(d, "synr_value"), Look::Divider), {"× 2(SYNR+1)", "× " + std::to_string(2 * (s.Synr + 1))}};
    synrBox.Byte = "SYNR " + HexByte(synrByte);
    synrBox.ByteFails = Fails(d, "synr_value") || Fails(d, "vco_range_bits");
    Box vcoBox{"vco",
               Part(Fails(d, "vco_window"), Look::Clock),
               {"VCO", p.VcoText + mhz, "window " + RangeText(profile.VcoMin, profile.VcoMax, sep),
                "range bits " + HexByte(VcoRangeBits(family, p.VcoMHz)), RangeBandText(VcoRangeBand(family, p.VcoMHz), sep)}};
    Box postdivBox{"postdiv",
                   Part(Fails(d, "postdiv_value"), Look::Divider),
                   {PostdivRuleText(family, s.Postdiv), "÷ " + std::to_string(BusDivisor(family, s.Postdiv))}};
    postdivBox.Byte = "POSTDIV " + p.PostText;
    postdivBox.ByteFails = Fails(d, "postdiv_value");
    // The question's marks, as extra lines: the boxes keep their first lines.
    const SettingConstraints& asked = marks.Constraints;
    for (auto [fixed, box] : {std::pair{asked.Synr.has_value(), &synrBox}, std::pair{asked.Refdv.has_value(), &refdvBox},
                              std::pair{asked.Postdiv.has_value(), &postdivBox}})
        if (fixed) box->Lines.push_back(kFixedByQuestionText);
    if (asked.VcoMinMHz || asked.VcoMaxMHz)
        vcoBox.Lines.push_back("question: " + RangeText(VcoLow(profile, asked), VcoHigh(profile, asked), sep));
    Box busBox{"bus",
               Part(Fails(d, "bus_window"), Look::Clock),
               {"Bus", BusFrequencyText(s.BusMHz, sep) + mhz, "window " + RangeText(profile.BusMin, profile.BusMax, sep),
                "lock time " + p.LockTimeText + " µs at most"}};

    // The flash clock: a divider of the oscillator or of the bus, or one its
    // table picks from the input; below 1 MHz bus there is no divider at
    // all. The row stands under the clock the divider follows from.
    const FdivRule& rule = family->Fdiv;
    const bool fromBus = rule.Input == FdivInput::Bus;
    const bool flashFails = Fails(d, "flash_clock");
    const DecodeCheck* flashCheck = Check(d, "flash_clock");
    Box fdivBox{"fdiv", Part(!rule.DividesInput && flashFails, Look::Divider), {}};
    Box flashBox{"flash", Look::Clock, {"Flash clock"}};
    if (!p.FdivApplies) {
        fdivBox.Lines = {"FDIV", p.FdivText};
        flashBox.Style = Look::Note;
        flashBox.Lines = {"Flash clock: no NVM operations", kNvmNote};
    } else if (!rule.DividesInput) {
        fdivBox.Lines = {"FDIV", fromBus ? "from the bus" : "from the oscillator"};
        fdivBox.Byte = "FDIV " + HexByte(d.Fdiv);
        fdivBox.ByteFails = flashFails;
        flashBox.Lines = {"Flash divider", flashCheck ? flashCheck->Detail : ""};
        flashBox.Style = Part(flashFails, Look::Clock);
    } else {
        fdivBox.Lines = {"÷ (FDIV+1)", "÷ " + std::to_string(d.Fdiv + 1)};
        fdivBox.Byte = "FDIV " + HexByte(d.Fdiv);
        fdivBox.ByteFails = flashFails;
        flashBox.Style = Part(flashFails, Look::Clock);
        flashBox.Lines = {"Flash clock", FieldText(d.FlashClockMHz, sep) + mhz, "window " + FlashClockWindowText(rule, sep)};
    }

    // Row one, left to right, all boxes as high as the highest.
    std::vector<Box*> chain = {&oscBox, &refdvBox, &refclkBox, &synrBox, &vcoBox, &postdivBox, &busBox};
    const int titleY = kMargin + kFontSize + 2;
    const int rowY = titleY + 22;
    int rowH = 0;
    for (Box* b : chain) rowH = std::max(rowH, b->Height());
    int x = kMargin;
    for (Box* b : chain) {
        b->X = x;
        b->Y = rowY;
        b->W = b->Width();
        b->H = rowH;
        x = b->Right() + kGap;
    }
    int width = x - kGap + kMargin;

    // Row two, under the clock it comes from, flowing away from it.
    const int row2Y = rowY + rowH + kLineHeight + 30;
    const int row2H = std::max(fdivBox.Height(), flashBox.Height());
    fdivBox.W = fdivBox.Width();
    flashBox.W = flashBox.Width();
    fdivBox.Y = flashBox.Y = row2Y;
    fdivBox.H = flashBox.H = row2H;
    const Box& source = fromBus ? busBox : oscBox;
    if (fromBus) {
        fdivBox.X = busBox.Right() - fdivBox.W;
        flashBox.X = fdivBox.X - kGap - flashBox.W;
        if (flashBox.X < kMargin) {  // a long detail: shift the row right, widen the picture
            const int shift = kMargin - flashBox.X;
            flashBox.X += shift;
            fdivBox.X += shift;
            width = std::max(width, fdivBox.Right() + kMargin);
        }
    } else {
        fdivBox.X = kMargin;
        flashBox.X = fdivBox.Right() + kGap;
        width = std::max(width, flashBox.Right() + kMargin);
    }

    // The reasons, one line per failing check.
    struct Reason {
        std::string Id, Text;
    };
    std::vector<Reason> reasons;
    for (const DecodeCheck& c : d.Checks)
        if (c.Outcome == CheckOutcome::Fail) reasons.push_back({std::string("reason-") + c.Name, ReasonText(c)});
    int y = row2Y + row2H + (fdivBox.Byte.empty() ? 0 : kLineHeight) + 26;
    const std::string status = reasons.empty()       ? "every check passes"
                               : reasons.size() == 1 ? "1 check fails"
                                                     : std::to_string(reasons.size()) + " checks fail";
    for (const Reason& r : reasons) width = std::max(width, kMargin + 14 + TextWidth(r.Text) + kMargin);
    const int lines = static_cast<int>(reasons.size()) + (marks.Note.empty() ? 0 : 1);
    width = std::max(width, kMargin + TextWidth(marks.Note) + kMargin);
    const int height = y + lines * kLineHeight + kMargin - (lines == 0 ? 20 : 0);

    const std::string title = std::string(family->Name) + " clock tree: oscillator " + ListEntryText(osc, 4, sep) +
                              " MHz, bus " + BusFrequencyText(s.BusMHz, sep) + " MHz, " + status;
    width = std::max(width, kMargin + TextWidth(title) + kMargin);

    Writer w;
    w.Out.reserve(6000);
    w.Out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    w.Out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width) + "\" height=\"" +
             std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
             "\" font-family=\"DejaVu Sans Mono, Consolas, Menlo, monospace\" font-size=\"" + std::to_string(kFontSize) +
             "\">\n<title>";
    AppendEscaped(w.Out, title);
    w.Out += "</title>\n";
    w.Out += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
             kBackground + "\"/>\n";
    w.Text(kMargin, titleY, title, reasons.empty() ? kText : ColoursOf(Look::Fail).Text, nullptr, true, "title");

    for (std::size_t i = 0; i + 1 < chain.size(); ++i) w.ArrowH(chain[i]->Right(), chain[i + 1]->X, rowY + rowH / 2);
    for (Box* b : chain) w.DrawBox(*b);

    const int downFrom = source.Y + source.H + (source.Byte.empty() ? 0 : kLineHeight + 4);
    if (fromBus) {
        // Both share their right edge: the narrower one's middle lies in both.
        w.ArrowV(std::clamp(std::max(fdivBox.Middle(), busBox.Middle()), busBox.X + kPad, busBox.Right() - kPad),
                 downFrom + 2, row2Y);
        w.ArrowH(fdivBox.X, flashBox.Right(), row2Y + row2H / 2);
    } else {
        w.ArrowV(std::min(source.Middle(), fdivBox.Middle()), downFrom + 2, row2Y);
        w.ArrowH(fdivBox.Right(), flashBox.X, row2Y + row2H / 2);
    }
    w.DrawBox(fdivBox);
    w.DrawBox(flashBox);

    const Colours fail = ColoursOf(Look::Fail);
    for (const Reason& r : reasons) {
        w.Out += "<rect x=\"" + std::to_string(kMargin) + "\" y=\"" + std::to_string(y - 9) +
                 "\" width=\"8\" height=\"8\" fill=\"" + fail.Stroke + "\"/>\n";
        w.Text(kMargin + 14, y, r.Text, fail.Text, nullptr, false, r.Id, "fail");
        y += kLineHeight;
    }
    if (!marks.Note.empty())
        w.Text(kMargin, y, marks.Note, ColoursOf(Look::Note).Text, nullptr, false, "question-note", "note");
    w.Out += "</svg>\n";
    return w.Out;
}

}  // namespace lokra
