/*
 * Draws SVG resources into pixmaps at a given pixel ratio and gathers them into icons of several
 * sizes.
 */
#include "ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// Resources compiled into a static library are only linked in when something
// refers to them; this does, once.
static void InitResources() {
    static const bool done = [] {
        // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside
        // lokra::ui.
        Q_INIT_RESOURCE(lokracalc);
        return true;
    }();
    (void)done;
}

namespace lokra::ui {

// QLabel's own painting is not called, so its alignment and scaling have no effect: the pixmap
// goes to the top left corner.
void PictureLabel::paintEvent(QPaintEvent*) {
    const QPixmap picture = pixmap();
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

QPixmap RenderSvg(const QString& resource, QSize size, qreal devicePixelRatio) {
    InitResources();
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size * devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    // Set after drawing, so the painter worked in device pixels: 16x16 at ratio 2 is drawn as
    // 32x32, then shown as 16x16.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

namespace {

QIcon IconFrom(const char* small, const char* large) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(RenderSvg(QString::fromLatin1(small), QSize(16, 16), ratio));
        icon.addPixmap(RenderSvg(QString::fromLatin1(large), QSize(32, 32), ratio));
        icon.addPixmap(RenderSvg(QString::fromLatin1(large), QSize(48, 48), ratio));
    }
    return icon;
}

}  // namespace

QIcon WindowIcon() { return IconFrom(":/lokracalc/window-icon.svg", ":/lokracalc/lokracalc.svg"); }

QIcon ProgramIcon() { return IconFrom(":/lokracalc/lokracalc-16.svg", ":/lokracalc/lokracalc.svg"); }

}  // namespace lokra::ui
