#include "ui/look.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPalette>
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

}  // namespace lokra::ui
