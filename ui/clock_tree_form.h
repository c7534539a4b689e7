#pragma once
// Ctrl+T's window: the clock tree of the setting the main window shows, as
// app/ draws it (ShowClockTree), beside the main window. It is no dialog: the
// main window keeps the focus and its input, and the picture follows every
// pick there. Escape closes it, as does its frame; either way it asks the
// main window to tell app/ (CloseRequested), which then closes it.
//
// The picture fills the window, scaled with its proportions kept, but never
// below the size at which its text is as large as the window's own: where
// the room is smaller, it scrolls.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "ui/frame_placement.h"

class QScrollArea;
class QSvgRenderer;

namespace lokra::ui {

class ClockTreePicture;

class TClockTreeForm : public QWidget {
    Q_OBJECT
public:
    // A tool window of `mainWindow`'s: above it, gone with it, no task bar entry.
    explicit TClockTreeForm(QWidget& mainWindow);
    ~TClockTreeForm() override;

    // The picture (an SVG document), or while `svg` is empty, `text` in its place.
    void ShowContent(const QByteArray& svg, const QString& text);
    // Shown beside the main window without taking the focus, at its own
    // size whatever state the user left it in; to the front (and out of
    // its minimised state) where it is open already.
    void Open();

    // What it shows, for whoever checks it.
    const QByteArray& Svg() const { return SvgBytes; }
    const QString& Text() const { return NoteText; }
    // Whether Svg is a picture Qt could read.
    bool PictureValid() const;
    // The picture's own size, or (none shown) the size the window opens at.
    QSize PictureSize() const;
    // The size of the picture's text as drawn now, in Qt's pixels.
    qreal PictureTextPixels() const;
    // Where it is drawn, in the window's coordinates (partly outside the
    // window while it scrolls).
    QRect PictureArea() const;

signals:
    void CloseRequested();
    // Ctrl+C and Ctrl+P pressed in it, for the main window's setting.
    void CopyRequested();
    void ReportRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The client area beside the main window, for a frame of `frame`.
    QRect PlaceBesideMainWindow(const QMargins& frame) const;
    // The smallest scale the picture is drawn at.
    qreal MinimumScale() const;
    // Sizes the picture to the window's room.
    void FitPicture();

    QWidget& MainWindow;
    QSvgRenderer* Renderer = nullptr;
    QScrollArea* Scroll = nullptr;
    ClockTreePicture* Picture = nullptr;
    FramePlacement Placement;
    QByteArray SvgBytes;
    QString NoteText;
    // The picture's text size at its own size (its root's font-size).
    qreal TextPixels = 0;
    qreal Scale = 1;
};

}  // namespace lokra::ui
