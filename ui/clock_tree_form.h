#pragma once
// Ctrl+T's window: the clock tree of the setting the main window shows, as
// app/ draws it (ShowClockTree), beside the main window. It is no dialog: the
// main window keeps the focus and its input, and the picture follows every
// pick there. Escape closes it, as does its frame; either way it asks the
// main window to tell app/ (CloseRequested), which then closes it.

#include <QByteArray>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace lokra::ui {

class TClockTreeForm : public QWidget {
    Q_OBJECT
public:
    // A tool window of `mainWindow`'s: above it, gone with it, no task bar entry.
    explicit TClockTreeForm(QWidget& mainWindow);
    ~TClockTreeForm() override;

    // The picture (an SVG document), or while `svg` is empty, `text` in its place.
    void ShowContent(const QByteArray& svg, const QString& text);
    // Shown beside the main window without taking the focus; to the front
    // where it is open already.
    void Open();

    // What it shows, for whoever checks it.
    const QByteArray& Svg() const { return SvgBytes; }
    const QString& Text() const { return NoteText; }
    // Whether Svg is a picture Qt could read.
    bool PictureValid() const;
    // The picture's own size, or (none shown) the size the window opens at.
    QSize PictureSize() const;

signals:
    void CloseRequested();
    // Ctrl+C and Ctrl+P pressed in it, for the main window's setting.
    void CopyRequested();
    void ReportRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceBesideMainWindow();

    QWidget& MainWindow;
    QSvgRenderer* Renderer = nullptr;
    QByteArray SvgBytes;
    QString NoteText;
};

}  // namespace lokra::ui
