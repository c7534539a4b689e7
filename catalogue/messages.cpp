#include "catalogue/messages.h"

#include <system_error>

#include "catalogue/catalogue.h"
#include "catalogue/file_io.h"
#include "engine/texts/numbers.h"

namespace lokra {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes exactly `digits` digits, highest first: 0x1B with 2 digits gives 1 at shift 4, then B at
// shift 0. Higher bits of a larger value would be dropped.
void AppendHex(std::string& out, unsigned value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

// The code point of the UTF-8 sequence at `text[at]` and its length; length 0
// when the bytes there are no well-formed sequence (a stray continuation
// byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
struct Decoded {
    char32_t Point = 0;
    std::size_t Length = 0;
};
// Needs `at` inside the text, as the lead byte is read unchecked. Example: E2 80 AE starts with
// point 2, becomes 0x80 after the second byte and 0x202E after the third.
Decoded DecodeUtf8(std::string_view text, std::size_t at) {
    // char may be signed, and then a byte such as 0xE2 would be negative and fail the range
    // comparisons.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are left out because they could only encode values below 0x80, which are overlong
    // forms.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F;
        // E0 followed by a byte below A0 would encode a value under 0x800, which fits in two
        // bytes.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        // F4 90 would already begin U+110000, past the last code point.
        if (lead == 0xF4) high = 0x8F;
    } else {
        // ASCII lands here as well, so the caller has to deal with bytes below 0x80 first.
        return {};
    }
    // Checked before the loop, which reads the following bytes without looking at the size again.
    if (at + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(at + i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return {};
        point = point << 6 | (c & 0x3F);
    }
    return {point, length};
}

// Characters past ASCII that move or break what a terminal or a message box
// shows, or that show nothing at all, so that two texts that look the same
// are told apart: the C1 controls (U+009B is a terminal's CSI), the marks,
// embeddings, overrides and isolates of text direction, the line and
// paragraph separators, and the invisible format characters (the soft
// hyphen, the zero-width space and joiners, the word joiner and invisible
// operators, a byte order mark where two files were joined, the tag
// characters), and the spaces that look like the ASCII one but are none to
// a reader of numbers or names (the no-break space a spreadsheet groups
// thousands with or a web page pastes, the narrow, thin and other fixed
// spaces).
bool IsHiddenControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x00A0 || c == 0x00AD || c == 0x061C || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

std::string EscapedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c < 0x80) {
            if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else if (c == '\r') out += "\\r";
            else if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                AppendHex(out, c, 2);
            } else {
                out += static_cast<char>(c);
            }
            ++at;
            continue;
        }
        const Decoded d = DecodeUtf8(name, at);
        if (d.Length == 0) {
            out += "\\x";
            AppendHex(out, c, 2);
            ++at;
        } else if (IsHiddenControl(d.Point)) {
            const bool wide = d.Point > 0xFFFF;
            out += wide ? "\\U" : "\\u";
            AppendHex(out, static_cast<unsigned>(d.Point), wide ? 8 : 4);
            at += d.Length;
        } else {
            out.append(name.substr(at, d.Length));
            at += d.Length;
        }
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Decoded d = DecodeUtf8(text, at);
        if (d.Length == 0) return false;
        at += d.Length;
    }
    return true;
}

std::string UserFileName(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // When the absolute path cannot be worked out, the path is shown as it was given; the
    // error_code form reports that instead of throwing.
    return EscapedName(file_io::PathText(ec ? file : absolute));
}

std::string OscWriteFailedMessage(std::string_view file, std::string_view reason) {
    std::string text = "Cannot add the frequency to ";
    text += file;
    text += ": ";
    text += reason;
    return text;
}

std::string OscMisalignedMessage(std::string_view file, std::uintmax_t length) {
    // Meant for a length that is no multiple of 4. A length of 10 gives "2 stray bytes", one of 9
    // gives "1 stray byte".
    const std::uintmax_t stray = length % 4;
    std::string text = "Frequency not added: the user oscillator file ";
    text += file;
    text += " ends in " + std::to_string(stray) + (stray == 1 ? " stray byte" : " stray bytes") + " (" +
            std::to_string(length) +
            " bytes are no whole number of 4-byte frequencies), so it may not be a file of "
            "frequencies at all. Nothing was written to it.";
    return text;
}

std::string OscForeignValueMessage(std::string_view file, const ForeignValue& value) {
    std::string bytes;
    for (const unsigned char b : value.Bytes) {
        // The space goes before every byte but the first, so 0, 0, 128, 63 reads "00 00 80 3F".
        if (!bytes.empty()) bytes += ' ';
        AppendHex(bytes, b, 2);
    }
    std::string text = "Frequency not added: the user oscillator file ";
    text += file;
    // Index counts from 0 and the message from 1, so Index 0 is shown as value 1.
    text += " holds " + ShortestText(value.Value) + " as value " + std::to_string(value.Index + 1) + " (bytes " + bytes +
            "), and this program writes only frequencies from 2 to 50 MHz, so it may not be a file of frequencies at "
            "all. Nothing was written to it.";
    return text;
}

}  // namespace lokra
