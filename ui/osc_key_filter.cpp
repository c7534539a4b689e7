#include "ui/osc_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include "catalogue/catalogue.h"

namespace lokra::ui {

namespace {

bool IsEditingShortcut(const QKeyEvent& key) {
    for (QKeySequence::StandardKey shortcut : {QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Cut,
                                               QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo})
        if (key.matches(shortcut)) return true;
    return false;
}

bool TypesNoCharacter(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Delete:
        case Qt::Key_Insert:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: return true;
        default: return false;
    }
}

}  // namespace

KeyVerdict FilterOscKey(const QKeyEvent& key, char decimalSeparator) {
    // Decided before the text is looked at: Enter, Tab, Escape and Ctrl shortcuts can carry a
    // control character as text, which would be dropped below.
    if (TypesNoCharacter(key.key()) || IsEditingShortcut(key)) return {};
    const QString text = key.text();
    if (text.isEmpty()) return {};  // modifiers, function keys
    if (text.size() != 1) return {KeyVerdict::Drop, {}};
    const QChar c = text.front();
    // toLatin1 gives 0 for a character outside Latin-1, so only ASCII is converted and looked up.
    const std::optional<char> typed = c.unicode() < 0x80 ? TypedOscCharacter(c.toLatin1(), decimalSeparator) : std::nullopt;
    if (!typed) return {KeyVerdict::Drop, {}};
    // With ',' as separator, '5' comes back unchanged and passes, while '.' comes back as ',' and
    // is replaced.
    if (*typed == c.toLatin1()) return {};
    return {KeyVerdict::Replace, QString(QChar::fromLatin1(*typed))};
}

OscKeyFilter::OscKeyFilter(QLineEdit& edit, char decimalSeparator, RefusedKeys refused)
    : QObject(&edit), Edit(edit), DecimalSeparator(decimalSeparator), Refused(refused) {
    edit.setAttribute(Qt::WA_InputMethodEnabled, false);
    edit.installEventFilter(this);
}

bool OscKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &Edit || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const KeyVerdict verdict = FilterOscKey(*key, DecimalSeparator);
    if (verdict.What == KeyVerdict::Pass) return false;
    if (verdict.What == KeyVerdict::Drop && Refused == RefusedKeys::TypeAsIs) return false;
    if (verdict.What == KeyVerdict::Replace) {
        // The same key, typing the separator instead; it passes the filter.
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), verdict.Text);
        QApplication::sendEvent(&Edit, &typed);
    }
    return true;
}

}  // namespace lokra::ui
