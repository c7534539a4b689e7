#pragma once
// The family pictures and the icons, drawn from the SVGs in resources/.

#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace lokra::ui {

// A picture whose look does not depend on its enabled state: Qt greys a
// disabled label's pixmap, but a disabled picture here only means that it
// takes no input.
class PictureLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A resource SVG drawn at `size` for the screen's pixel ratio.
QPixmap RenderSvg(const QString& resource, QSize size, qreal devicePixelRatio);

QIcon WindowIcon();   // the main window's small icon
QIcon ProgramIcon();  // the application's icon (task bar, desktop entry)

inline constexpr const char* kCorvanePicture = ":/lokracalc/corvane.svg";
inline constexpr const char* kHaldenPicture = ":/lokracalc/halden.svg";

}  // namespace lokra::ui
