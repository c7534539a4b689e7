#include "ui/platform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "ui/file_icons.h"
#include "ui/frame_placement.h"

namespace lokra::ui {

namespace {

PlatformHooks& Hooks() {
    static PlatformHooks hooks;
    return hooks;
}

// Qt places a parentless dialog by a guess at the frame that takes 10 and
// 40 pixels off the centre whenever no frame is known (no window manager,
// nothing shown yet), and the whole frame rather than half of it otherwise.
// This box puts the centre of its frame on the centre of the screen, also
// under X11, where the frame is known only after the box is shown.
class CentredBox : public QMessageBox {
public:
    CentredBox(QMessageBox::Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text, QMessageBox::Ok),
          Placement(*this, [this](const QMargins& frame) { return Centred(frame); }) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box
        KeepLinesWhole();
        Size = size();  // kept: the window system may report another on the way
        Placement.Place();
    }

    void hideEvent(QHideEvent* event) override {
        Placement.Stop();
        QMessageBox::hideEvent(event);
    }

    bool event(QEvent* event) override {
        const bool done = QMessageBox::event(event);
        // Qt sizes the box again at every new layout (under X11, when the
        // window manager frames it): its lines are kept whole each time.
        if (event->type() == QEvent::LayoutRequest && isVisible()) KeepLinesWhole();
        return done;
    }

private:
    // Qt wraps a box's text once it is wider than half the screen (500
    // pixels at most), so the flash warning's long second line broke in two.
    // Where the screen has room for the text's own lines, the box is made as
    // wide as they are, sized the way Qt sizes it; elsewhere Qt's wrapping
    // stays.
    void KeepLinesWhole() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap() || !layout()) return;
        const QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                           : QGuiApplication::primaryScreen();
        const int room = screen->availableGeometry().width() - 2 * kScreenMargin;
        label->setWordWrap(false);
        layout()->activate();
        const int width = layout()->totalMinimumSize().width();
        if (width > room) {
            label->setWordWrap(true);
            layout()->activate();
            return;
        }
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, height);
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }

    // Left free on either side of a box as wide as its lines: room for its frame.
    static constexpr int kScreenMargin = 16;

    // The client area where a frame of `frame` around it is centred.
    QRect Centred(const QMargins& frame) const {
        const QRect screen = (windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                         : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        const QSize outer = Size.grownBy(frame);
        const QPoint frameTopLeft = screen.center() - QPoint(outer.width() / 2, outer.height() / 2);
        return QRect(frameTopLeft + QPoint(frame.left(), frame.top()), Size);
    }

    QSize Size;
    FramePlacement Placement;
};

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    CentredBox box(icon, QString::fromUtf8(kAppTitle), text);
    // Plain text keeps the leading blanks of the About box and never reads
    // a '<' in a pasted text as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void SetPlatformHooks(PlatformHooks hooks) { Hooks() = std::move(hooks); }

void ShowNote(const QString& text) {
    if (Hooks().Note) return Hooks().Note(text);
    ShowBox(QMessageBox::NoIcon, text);
}

void ShowError(const QString& message) {
    if (Hooks().Error) return Hooks().Error(message);
    ShowBox(QMessageBox::Critical, message);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    if (Hooks().SaveFileName) return Hooks().SaveFileName(suggested);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::currentPath();
    // What QFileDialog::getSaveFileName does, with icons and types told by
    // name only (NameOnlyIcons). A desktop's own dialog, where the platform
    // has one, takes the place of Qt's, as it would there.
    NameOnlyIcons icons;
    QFileDialog dialog(parent, caption, QDir(folder).filePath(suggested), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setIconProvider(&icons);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter) {
    if (Hooks().OpenFileName) return Hooks().OpenFileName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::currentPath();
    NameOnlyIcons icons;
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setIconProvider(&icons);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QString WriteFileWhole(const QString& file, const QByteArray& bytes) {
    // A new file put in the old one's place: a pipe, a device or a socket
    // (/dev/null, say, or a link to one) would be replaced by it.
    const QFileInfo target(file);
    if (target.exists() && !target.isFile() && !target.isDir())
        return QStringLiteral("it is not a regular file but a pipe, a device or a socket");
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit()) return {};
    return out.errorString();
}

void ShowException(const std::exception& error) {
    // The messages carry the user's own text, which Qt hands over as UTF-8.
    ShowError(QString::fromUtf8(error.what()));
}

}  // namespace lokra::ui
