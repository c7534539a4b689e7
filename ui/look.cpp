#include "ui/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace lokra::ui {

namespace {

constexpr int kFontPixels = 11;

// Grey enough to read as "not editable", dark enough to read at 11 pixels
// (10:1 on white).
const QColor kFieldText(64, 64, 64);
// The face of buttons and lists, as on the desktops the layout was made on.
const QColor kButtonFace(240, 240, 240);
// Selected text and the picked entry of an open list: white on it is 5.6:1.
const QColor kSelection(0, 102, 204);

// Debian's fonts-wine ships a free Tahoma outside fontconfig's folders, so
// the system does not list it; the program loads it for itself.
constexpr const char* kBundledTahoma = "/usr/share/wine/fonts/tahoma.ttf";

QString UiFamily() {
    // Tahoma first, the font the layout's widths were made for: the system's
    // own, else the free one. Then fonts of about its width (Liberation Sans
    // and Arimo share Arial's metrics; Nimbus Sans is Helvetica-wide; DejaVu
    // Sans Condensed is the narrow cut of Debian's default font).
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        const auto has = [&](const QString& name) { return installed.contains(name, Qt::CaseInsensitive); };
        const QString tahoma = QStringLiteral("Tahoma");
        if (has(tahoma)) return tahoma;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kBundledTahoma));
        const QStringList loaded = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!loaded.isEmpty()) return loaded.first();
        for (const char* name : {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans Condensed"})
            if (has(QString::fromLatin1(name))) return QString::fromLatin1(name);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

// The desktop's style with two changes for the window.
//
// Focus marks: the desktop's may be a tint of the selection colour, which on
// the sky blue stands out by 1.2:1 to 1.4:1 from the look without the focus.
// Here the mark is a solid outline in the window's text colour (black: 12:1
// on the sky blue, 18:1 on the button face): around the caption of a radio
// button or check box and inside a button, where the desktop draws its own
// mark (and, as there, only once the keyboard has moved the focus), around
// the text of a list, and on the frame of the edit that has the focus.
//
// Lists drop down below themselves with a scroll bar, as on every desktop,
// rather than open as a menu over themselves: a menu lays out every entry to
// size itself, which for thousands of bus entries is a pause the user sees.
// (A style sheet could say that, but a control with a style sheet takes its
// colours from the desktop's theme instead of its window's.)
class WindowStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            if (option->state & State_KeyboardFocusChange) DrawMark(*painter, *option, option->rect);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit && (option->state & State_HasFocus) && (option->state & State_Enabled))
            DrawMark(*painter, *option, option->rect);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Some styles (Fusion among them) draw no focus rectangle in a button;
        // where one does, this one lies on it.
        if (element == CE_PushButton && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            DrawMark(*painter, *option, subElementRect(SE_PushButtonFocusRect, option, widget));
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ComboBox) return;
        const auto* list = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (list && !list->editable && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            DrawMark(*painter, *option,
                     subControlRect(CC_ComboBox, option, SC_ComboBoxEditField, widget).adjusted(-2, -1, 1, 1));
    }

private:
    static void DrawMark(QPainter& painter, const QStyleOption& option, const QRect& rect) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(option.palette.color(QPalette::WindowText), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
};

QStyle& TheWindowStyle() {
    // One for the process, over a style of the application's kind (the
    // desktop's, or the one named by -style), owned by the application.
    static QStyle* const style = [] {
        auto* s = new WindowStyle(QStyleFactory::create(QApplication::style()->name()));
        s->setParent(qApp);
        return s;
    }();
    return *style;
}

}  // namespace

QFont UiFont() { return UiFont(kFontPixels); }

QFont UiFont(int pixelSize) {
    QFont font(UiFamily());
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void SetWindowColour(QWidget& widget, const QColor& colour) {
    // A whole palette, not just the background: under a dark desktop theme
    // the theme's near-white texts would otherwise land on the fixed light
    // colours (1.5:1 on the sky blue). Qt derives black texts, white edit
    // faces and greyed disabled texts from these two colours; every control
    // of the window inherits them.
    QPalette palette(kButtonFace, colour);
    // The roles that constructor leaves out would still come from the theme:
    // its selection colour, for one, is too light behind white text.
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGray);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::AlternateBase, kButtonFace);
    palette.setColor(QPalette::Midlight, kButtonFace.lighter(125));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, Qt::darkGray);
    palette.setColor(QPalette::Link, Qt::blue);
    palette.setColor(QPalette::LinkVisited, Qt::magenta);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void UseWindowStyle(QWidget& window) {
    QStyle& style = TheWindowStyle();
    window.setStyle(&style);
    for (QWidget* control : window.findChildren<QWidget*>()) control->setStyle(&style);
}

void MakeOutputField(QLineEdit& field) {
    field.setEnabled(false);
    PaintField(field, kWhite);
}

void PaintField(QLineEdit& field, const QColor& background) {
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Disabled, QPalette::Text, background == kRed ? Qt::black : kFieldText);
    field.setPalette(palette);
}

QColor FieldColour(const QLineEdit& field) { return field.palette().color(QPalette::Disabled, QPalette::Base); }

void FitToCaption(QWidget& widget, Anchor anchor) {
    const QSize hint = widget.sizeHint();
    QRect r = widget.geometry();
    if (hint.width() > r.width()) {
        const int grow = hint.width() - r.width();
        if (anchor == Anchor::Right) r.setLeft(r.left() - grow);
        else r.setRight(r.right() + grow);
    }
    if (hint.height() > r.height()) r.setHeight(hint.height());
    widget.setGeometry(r);
}

bool EnterPressesFocusedButton(const QWidget& window, const QKeyEvent& e) {
    const bool enter = e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
    if (!enter || (e.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QPushButton*>(window.focusWidget());
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

}  // namespace lokra::ui
