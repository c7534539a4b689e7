#pragma once
// What the window's frequency edits (the add-oscillator dialog's and Ctrl+F's)
// let through from the keyboard: digits, the decimal separator (typed with
// either ',' or '.') and backspace, by the catalogue's TypedOscCharacter.
// Every other character, printable or control, is refused. Keys that type no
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

// What an edit does with a character the rule refuses: drop it (the
// add-oscillator dialog), or type it as it is (Ctrl+F's box), so that the
// edit holds what the user typed and OK says why it is no frequency: a
// dropped '-' turned a typed "-3" into 3 MHz.
enum class RefusedKeys { Drop, TypeAsIs };

// Puts an edit under the rule: every key press it gets goes through
// FilterOscKey first, and none of its text comes through an input method,
// which would hand text over past the filter. Owned by the edit.
class OscKeyFilter : public QObject {
public:
    OscKeyFilter(QLineEdit& edit, char decimalSeparator, RefusedKeys refused = RefusedKeys::Drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& Edit;
    const char DecimalSeparator;
    const RefusedKeys Refused;
};

}  // namespace lokra::ui
