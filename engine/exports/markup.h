#pragma once
// Text into XML and HTML: the picture's and the report's texts, whatever
// they hold.

#include <string>
#include <string_view>

namespace lokra {

// &, <, > and " as entities; everything else as it is.
inline void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

inline std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

}  // namespace lokra
