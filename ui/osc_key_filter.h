#pragma once
// What the window's frequency edits (the add-oscillator dialog's and Ctrl+F's)
// let through from the keyboard: digits, the decimal separator (typed with
// either ',' or '.') and backspace, by the catalogue's TypedOscCharacter.
// Every other character, printable or control, is dropped. Keys that type no
// character (arrows, Home, End, Delete, Tab, Enter, Escape) and the standard
// editing shortcuts (paste, copy, cut, select all, undo) are no characters
// and pass.

#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace lokra::ui {

struct KeyVerdict {
    enum Kind { Pass, Drop, Replace } What = Pass;
    QString Text;  // the character to type instead, for Replace
};

KeyVerdict FilterOscKey(const QKeyEvent& key, char decimalSeparator);

// Puts an edit under the rule: every key press it gets goes through
// FilterOscKey first, and none of its text comes through an input method,
// which would hand text over past the filter. Owned by the edit.
class OscKeyFilter : public QObject {
public:
    OscKeyFilter(QLineEdit& edit, char decimalSeparator);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& Edit;
    const char DecimalSeparator;
};

}  // namespace lokra::ui
