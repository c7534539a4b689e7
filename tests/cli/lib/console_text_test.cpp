// What a Windows console is given at a time: whole characters only, so that
// a character that a buffer cuts in two shows as itself, not as two U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "cli/output.h"

namespace {

struct Cut {
    const char* name;
    std::string text;
    std::size_t whole;
};

TEST(WholeUtf8Length, HoldsBackOnlyACharacterCutShort) {
    const Cut cuts[] = {
        {"empty", "", 0},
        {"ascii", "osc", 3},
        {"two-byte whole", "\xC5\x81", 2},                  // Ł
        {"two-byte cut", "a\xC5", 1},                       // Ł's first byte
        {"three-byte cut after one", "a\xE2", 1},           // the first of €
        {"three-byte cut after two", "a\xE2\x82", 1},       // two of €
        {"three-byte whole", "a\xE2\x82\xAC", 4},           // €
        {"four-byte cut after three", "\xF0\x9F\x95", 0},   // three of U+1F570
        {"four-byte whole", "\xF0\x9F\x95\xB0", 4},         // U+1F570
        {"stray continuation", "a\x81", 2},                 // no lead: shown as U+FFFD now
        {"no UTF-8 lead", "a\xC0", 2},                      // C0 starts nothing
        {"beyond Unicode", "a\xF5\x80", 3},                 // F5 starts nothing
        {"five continuations", "\x80\x80\x80\x80\x80", 5},  // no lead among the last four
        {"a whole one then a cut one", "\xC5\x81\xC3", 2},  // Ł, then ó's first byte
    };
    for (const Cut& c : cuts) EXPECT_EQ(lokra::cli::WholeUtf8Length(c.text), c.whole) << c.name;
}

}  // namespace
