// The real message boxes: modal, captioned with the application title, and
// closed here from a timer as a user would close them.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

#include "engine/numbers.h"
#include "tests/ui/ui_fixture.h"
#include "ui/about.h"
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
    QPoint CentreOffset;  // from the screen's centre
};

// Waits for the box, notes what it shows and presses its OK button.
void CloseNextBox(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [&seen] { CloseNextBox(seen); });
            return;
        }
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = int(box->buttons().size());
        seen.Modal = box->isModal();
        seen.CentreOffset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

// The box's frame, title bar included, centred on the screen.
void ExpectCentred(const SeenBox& seen) {
    QVERIFY2(std::abs(seen.CentreOffset.x()) <= 1 && std::abs(seen.CentreOffset.y()) <= 1,
             qPrintable(QString("%1,%2").arg(seen.CentreOffset.x()).arg(seen.CentreOffset.y())));
}

}  // namespace

class PlatformTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void noteIsARealModalBox() {
        WorkingDirectory dir;
        auto state = std::make_unique<AppState>();
        TMainForm form(*state);
        form.show();
        SeenBox seen;
        CloseNextBox(seen);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);  // returns once the box is closed
        QCOMPARE(seen.Title, QStringLiteral("Corvane_Lokra_Calc"));
        QCOMPARE(seen.Text, QString::fromUtf8(kAboutText));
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
