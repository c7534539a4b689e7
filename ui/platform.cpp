#include "ui/platform.h"

#include <QMessageBox>

namespace lokra::ui {

namespace {

PlatformHooks& Hooks() {
    static PlatformHooks hooks;
    return hooks;
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    // No parent: Qt centres a parentless dialog on the screen.
    QMessageBox box(icon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok);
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

void ShowException(const std::exception& error) {
    // The messages carry the user's own text, which Qt hands over as UTF-8.
    ShowError(QString::fromUtf8(error.what()));
}

}  // namespace lokra::ui
