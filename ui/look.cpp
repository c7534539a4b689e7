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

QString UiFamily() {
    // Tahoma first; then fonts of about its width (Liberation Sans and Arimo
    // share Arial's metrics; Nimbus Sans is Helvetica-wide; DejaVu Sans
    // Condensed is the narrow cut of Debian's default font).
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Tahoma", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans Condensed"})
            if (installed.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) return QString::fromLatin1(name);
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
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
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
