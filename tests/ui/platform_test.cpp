// The real message boxes: modal, captioned with the application title, and
// closed here from a timer as a user would close them.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "app/texts.h"
#include "engine/fdiv.h"
#include "engine/texts/messages.h"
#include "engine/texts/numbers.h"
#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_form.h"
#include "ui/platform.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

struct SeenBox {
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
    bool Modal = false;
    bool Framed = false;
    QPoint CentreOffset;  // of the frame, from the screen's centre
    int Lines = 0;        // how many lines the text takes as the box lays it out
    bool OnScreen = false;
};

// The lines a box's text takes at the width its label was given.
int LinesShown(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return 0;
    const QFontMetrics metrics(label->font());
    const QRect laid = metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 100000),
                                            Qt::AlignLeft | Qt::TextWordWrap, label->text());
    return qRound(double(laid.height() + metrics.leading()) / metrics.lineSpacing());
}

// The frame the window system reports around a window; none while it has
// none, or while it is being framed (Qt then reports negative sides).
QMargins FrameOf(const QWidget& window) {
    const QMargins m = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 ? m : QMargins();
}

bool Framed(const QWidget& window) { return !FrameOf(window).isNull(); }

// Where the centre of the box's frame is, from the screen's centre: the
// window's geometry as the window system reports it, with its frame.
QPoint CentreOffset(const QWidget& box) {
    const QRect frame = box.windowHandle()->geometry().marginsAdded(FrameOf(box));
    return frame.center() - box.screen()->availableGeometry().center();
}

bool Centred(const QPoint& offset) { return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1; }

// Waits for the box, notes what it shows and presses its OK button. Where a
// window manager frames windows (the X11 runs of this test) it first waits
// for the box to be framed, which happens once it is mapped, and centred,
// then a little longer, so that what is measured is where the box stays.
void CloseNextBox(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [&seen] { CloseNextBox(seen); });
            return;
        }
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            // What is seen is checked by the caller; waiting only gives it the time.
            (void)QTest::qWaitForWindowExposed(box);
            (void)QTest::qWaitFor([box] { return Framed(*box) && Centred(CentreOffset(*box)); }, 10000);
            QTest::qWait(200);
        }
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = int(box->buttons().size());
        seen.Modal = box->isModal();
        seen.Framed = Framed(*box);
        seen.CentreOffset = CentreOffset(*box);
        seen.Lines = LinesShown(*box);
        seen.OnScreen =
            box->screen()->availableGeometry().contains(box->windowHandle()->geometry().marginsAdded(FrameOf(*box)));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

// The box's frame, title bar included, centred on the screen. Under a
// window manager (LOKRA_EXPECT_FRAME, set by the X11 runs) the box must have
// been framed, so that the frame measured is the window manager's.
void ExpectCentred(const SeenBox& seen) {
    if (qEnvironmentVariableIsSet("LOKRA_EXPECT_FRAME")) QVERIFY(seen.Framed);
    QVERIFY2(Centred(seen.CentreOffset), qPrintable(QString("%1,%2").arg(seen.CentreOffset.x()).arg(seen.CentreOffset.y())));
}

#ifdef __linux__
// The files of one folder that anyone opened while it watched.
class OpenedFiles {
public:
    explicit OpenedFiles(const QString& folder) : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (Fd >= 0) inotify_add_watch(Fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenedFiles() {
        if (Fd >= 0) ::close(Fd);
    }
    bool Watching() const { return Fd >= 0; }
    // Their names, the folder itself left out.
    QStringList Names() const {
        QStringList names;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(Fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR)) names << QString::fromLocal8Bit(event->name);
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        names.removeDuplicates();
        return names;
    }

private:
    int Fd;
};
#endif

}  // namespace

class PlatformTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void noteIsARealModalBox() {
        WorkingDirectory dir;
        auto state = std::make_unique<app::AppState>();
        TMainForm form(*state);
        form.show();
        // Framed, where a window manager frames it: the box's frame is
        // guessed from it until the box's own is known.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (qEnvironmentVariableIsSet("LOKRA_EXPECT_FRAME")) QTRY_VERIFY(Framed(form));
        SeenBox seen;
        CloseNextBox(seen);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);  // returns once the box is closed
        QCOMPARE(seen.Title, QStringLiteral("Corvane_Lokra_Calc"));
        QCOMPARE(seen.Text, QString::fromUtf8(app::kAboutText));
        QCOMPARE(seen.Icon, QMessageBox::NoIcon);
        QCOMPARE(seen.Buttons, 1);
        QVERIFY(seen.Modal);
        ExpectCentred(seen);
    }

    // Framed and centred, a box that the window manager then puts elsewhere
    // (where the box asked to be before its frame was known, as a window
    // manager still framing it may) is centred again.
    void boxPutElsewhereOnceFramedIsCentredAgain() {
        if (!qEnvironmentVariableIsSet("LOKRA_EXPECT_FRAME")) QSKIP("needs a window manager (the X11 runs)");
        SeenBox seen;
        bool displaced = false, centredAgain = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            auto centred = [box] { return Framed(*box) && Centred(CentreOffset(*box)); };
            if (QTest::qWaitFor(centred, 5000)) {
                box->setGeometry(box->geometry().translated(0, 40));
                displaced = QTest::qWaitFor([box] { return !Centred(CentreOffset(*box)); }, 1000);
                centredAgain = QTest::qWaitFor(centred, 3000);
            }
            CloseNextBox(seen);
        });
        ShowNote(QStringLiteral("A note"));
        QVERIFY(displaced);
        QVERIFY(centredAgain);
        ExpectCentred(seen);
    }

    void exceptionDisplayIsAnErrorBox() {
        SeenBox seen;
        CloseNextBox(seen);
        Guarded([] { ParseNumber("12.5.1", '.'); });
        QCOMPARE(seen.Title, QStringLiteral("Corvane_Lokra_Calc"));
        QCOMPARE(seen.Text, QStringLiteral("'12.5.1' is not a valid floating point value"));
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QCOMPARE(seen.Buttons, 1);
        ExpectCentred(seen);  // with no other window shown to learn the frame from
    }

    // Ctrl+P's save dialog, typed into as a user does: a folder's path, then
    // /proc/. It tells icons and types by name and opens none of the files
    // it lists, so no file whose read never returns (/proc/kmsg, for root)
    // can freeze it, and it closes at once. The folder holds files whose
    // type only their bytes would tell.
    void saveDialogOpensNoFileItLists() {
#ifndef __linux__
        QSKIP("watches the folder with inotify");
#else
        lokra::test::HangGuard guard(60);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QList<QPair<QString, QByteArray> > files = {{"notes", "plain words\n"},
                                                          {"picture", QByteArray("\x89PNG\r\n\x1a\n", 8)},
                                                          {"board.html", "<!DOCTYPE html>"},
                                                          {"data.cfg", QByteArray(8, '\0')}};
        for (const auto& [name, bytes] : files) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        const OpenedFiles opened(folder.path());
        QVERIFY(opened.Watching());

        bool listed = false, closedAtOnce = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* model = dialog->findChild<QFileSystemModel*>();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (model && name) {
                QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString& path) {
                    if (QDir(path) == QDir(folder.path())) listed = true;
                });
                name->clear();
                QTest::keyClicks(name, folder.path() + QStringLiteral("/"));
                listed = QTest::qWaitFor([&] { return listed; }, 10000);
                QTest::qWait(500);  // what the dialog's threads make of the files
                name->clear();
                QTest::keyClicks(name, QStringLiteral("/proc/"));
                QTest::qWait(1000);
            }
            QElapsedTimer closing;
            closing.start();
            dialog->reject();
            closedAtOnce = closing.elapsed() < 2000;
        });
        const QString chosen = AskSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("review.html"),
                                               QStringLiteral("HTML page (*.html)"));
        QVERIFY(chosen.isEmpty());
        QVERIFY(listed);
        QVERIFY(closedAtOnce);
        QCOMPARE(opened.Names(), QStringList());
#endif
    }

    // The flash warning in a box as wide as its four lines: Qt's own wrapping
    // broke its long second line in two.
    void flashWarningKeepsItsFourLines() {
        SeenBox seen;
        CloseNextBox(seen);
        const QString warning = QString::fromStdString(FlashWarningPrefix(kCorvane.Fdiv)) + QStringLiteral("0.73MHz");
        ShowNote(warning);
        QCOMPARE(seen.Text, warning);
        QCOMPARE(seen.Lines, 4);
        QVERIFY(seen.OnScreen);
        ExpectCentred(seen);
    }

    void guardShowsWhatAHandlerThrows_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("conversion_error") << 0 << "'x' is not a valid floating point value";
        QTest::newRow("standard_exception") << 1 << "out of memory";
        QTest::newRow("anything_else_empty") << 2 << "";
    }

    void guardShowsWhatAHandlerThrows() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        BoxRecorder boxes;
        Guarded([&] {  // returns: nothing gets past it
            if (kind == 0) throw ConversionError("x");
            if (kind == 1) throw std::runtime_error("out of memory");
            throw 42;
        });
        QCOMPARE(boxes.Errors(), QStringList{shown});
        QVERIFY(boxes.Notes().isEmpty());
    }
};

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
