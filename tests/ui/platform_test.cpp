// The real message boxes: modal, captioned with the application title, and
// closed here from a timer as a user would close them.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

#include "app/texts.h"
#include "engine/texts/numbers.h"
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
};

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
            (void)QTest::qWaitFor([box] { return Framed(*box) && Centred(CentreOffset(*box)); }, 3000);
            QTest::qWait(200);
        }
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = int(box->buttons().size());
        seen.Modal = box->isModal();
        seen.Framed = Framed(*box);
        seen.CentreOffset = CentreOffset(*box);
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
