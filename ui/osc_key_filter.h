#pragma once
// What the add-oscillator edit lets through from the keyboard: digits, the
// decimal separator (typed with either ',' or '.') and backspace. Every other
// character, printable or control, is dropped. Keys that type no character
// (arrows, Home, End, Delete, Tab, Enter, Escape) and the standard editing
// shortcuts (paste, copy, cut, select all, undo) are no characters and pass.

#include <QString>

class QKeyEvent;

namespace lokra::ui {

struct KeyVerdict {
    enum Kind { Pass, Drop, Replace } What = Pass;
    QString Text;  // the character to type instead, for Replace
};

KeyVerdict FilterOscKey(const QKeyEvent& key, char decimalSeparator);

}  // namespace lokra::ui
