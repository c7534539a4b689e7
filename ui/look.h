#pragma once
// Colours, fonts and the small widget touches both windows share.

#include <QColor>
#include <QFont>

class QWidget;
class QKeyEvent;
class QLineEdit;

namespace lokra::ui {

inline const QColor kSkyBlue(166, 202, 240);
inline const QColor kNavy(0, 0, 128);
inline const QColor kWhite(255, 255, 255);
inline const QColor kRed(255, 0, 0);

// Tahoma at 11 pixels (8 pt at 96 dpi) where it is installed; otherwise the
// first installed font of similar width, so that the fixed layout's captions
// still fit.
QFont UiFont();
// The same family at another pixel size.
QFont UiFont(int pixelSize);

// The background a window paints behind its controls, with the texts and
// control faces that go with it, whatever the desktop's theme.
void SetWindowColour(QWidget& widget, const QColor& colour);

// Gives a window and every control in it the window's own style: the
// desktop's, but with focus marks that stand out on the fixed colours (a
// solid outline in the text colour, where the desktop's may be a faint tint),
// and lists that drop down below themselves rather than open as a menu.
// Called once the window's controls exist.
void UseWindowStyle(QWidget& window);

// A read-only output field: disabled, so it takes neither input nor focus,
// on a white background with its text greyed yet readable.
void MakeOutputField(QLineEdit& field);
// Repaints a field's background; on red the text turns black to stay legible.
void PaintField(QLineEdit& field, const QColor& background);
QColor FieldColour(const QLineEdit& field);

// Where a control whose caption does not fit grows to: away from the edge
// it lines up with.
enum class Anchor { Left, Right };
// Widens (and heightens) a label, radio button or check box to its caption's
// size hint, keeping the anchored edge; it never shrinks below its stored size.
void FitToCaption(QWidget& widget, Anchor anchor = Anchor::Left);

// Enter (or the keypad's) pressed in `window`, whose focused widget is an
// enabled button: the button is clicked and true returned, as Space does and
// as on the desktops the layout comes from. Qt's buttons take that key in
// dialogs only and pass it on to the window. (Not by making them
// auto-default buttons: those take a default button's look whenever they
// have the focus.)
bool EnterPressesFocusedButton(const QWidget& window, const QKeyEvent& event);

}  // namespace lokra::ui
