#pragma once
// The thin layer between the forms and Qt: modal notes, the exception
// display, and a guard that keeps exceptions out of Qt's event loop.

#include <QByteArray>
#include <QString>

class QWidget;

#include <exception>
#include <functional>

namespace lokra::ui {

// The caption of every message box. It is not Qt's application display name
// (see main.cpp): window managers would append that to every window's caption.
inline constexpr const char* kAppTitle = "Corvane_Lokra_Calc";

// A modal box: the text, no icon, one OK button, centred on the screen. The
// caller goes on once the user has closed it.
void ShowNote(const QString& text);

// The standard exception display: a modal error box with the message.
void ShowException(const std::exception& error);
void ShowError(const QString& message);

// The save dialog: the file the user chose to write, `suggested` offered
// in the user's documents folder; empty when the user cancelled.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// The open dialog: the file the user chose to read, in the user's documents
// folder; empty when the user cancelled.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter);

// `bytes` written to `file` whole or not at all (a failed write leaves what
// was there); empty on success, else why not. A pipe, a device or a socket
// would be replaced, not written into: those are refused.
QString WriteFileWhole(const QString& file, const QByteArray& bytes);

// Tests put recorders here; empty hooks (the default) show the real boxes
// and the real dialog.
struct PlatformHooks {
    std::function<void(const QString&)> Note;
    std::function<void(const QString&)> Error;
    std::function<QString(const QString& suggested)> SaveFileName;
    std::function<QString()> OpenFileName;
};
void SetPlatformHooks(PlatformHooks hooks);

// Runs one event handler to completion. Whatever it throws is shown by the
// exception display and goes no further: a throw that reached Qt's event
// loop would end the program.
template <class Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError(QString());
    }
}

}  // namespace lokra::ui
