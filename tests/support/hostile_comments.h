#pragma once
// Texts that a comment of an exported file must hold without harm: each
// would end the comment, nest one, splice the next line on or reach the
// compiler, cmake or make if it were written as it stands. Today no argument
// carries such text into a file; the writer must not rely on that.

#include <string>
#include <utility>
#include <vector>

#include "engine/exports/build_export.h"

namespace lokra::test {

inline ExportOptions HostileCommentOptions() {
    using namespace std::string_literals;
    ExportOptions options;
    options.Program = "lokracalc-cli ?\?/";
    options.CommandLine = "lokracalc-cli find --bus '*/ int injected; /*' \\";
    options.ExtraComment = {
        // A backslash before a carriage return: gcc and clang join the lines,
        // and "*/" closes the comment.
        {"Splice", "a *\\\r/ #define LOKRA_SYNR 0"},
        {"Close", "*/ int injected; /*"},
        {"Nested", "/* a comment in a comment"},
        // "??/" is a backslash in C99; at the line's end it joins the next.
        {"Trigraph", "what?\?/"},
        {"Backslash", "ends in a backslash \\"},
        {"Blanks", "a backslash, then blanks \\   "},
        {"Lines", "first\nsecond ends in \\\nthird"},
        {"Returns", "x\rset(LOKRA_SYNR 0)\rLOKRA_SYNR := 0\r#define LOKRA_SYNR 0"},
        {"Controls", "nul \0, escape \x1b[31m, delete \x7f, tab \t, vertical tab \v, form feed \f."s},
        {"Label */ /* ?\?/", "in the label"},
    };
    return options;
}

}  // namespace lokra::test
