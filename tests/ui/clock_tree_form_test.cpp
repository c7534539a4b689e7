// Ctrl+T's clock tree window driven through the main window's real keys and
// lists: where it opens, that it follows the picks, that the focus and the
// main window's layout stay as they were, and that Escape or its frame
// closes it for good.

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPalette>
#include <QRadioButton>
#include <QWindow>

#include "app/texts.h"
#include "tests/ui/ui_fixture.h"
#include "ui/clock_tree_form.h"
#include "ui/main_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

// How many pixels of an image are neither the picture's white paper nor
// transparent: something is drawn.
int InkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white) && image.pixelColor(x, y).alpha() > 0) ++n;
    return n;
}

QString Where(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

const QKeySequence kCtrlT(Qt::CTRL | Qt::Key_T);

}  // namespace

class ClockTreeFormTest : public WindowTest {
    Q_OBJECT

    TClockTreeForm* Tree() const { return Form->ClockTreeForm; }
    bool TreeShown() const { return Tree() && Tree()->isVisible(); }

    void Activate() {
        Form->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == Form.get(); }));
    }

    // The main window's own controls and where they are (not its popups).
    QMap<QWidget*, QRect> Layout() const {
        QMap<QWidget*, QRect> layout;
        for (QWidget* w : Form->findChildren<QWidget*>())
            if (w->window() == Form.get()) layout[w] = w->geometry();
        return layout;
    }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void init() {
        BeginCase();
        MakeWindow();
        ShowWindow();
    }

    void cleanup() { EndCase(); }

    void ctrlTOpensItBesideTheWindowFollowingEveryPickAndEscapeClosesIt() {
        QVERIFY(Form->CBoxBus->toolTip().contains(QStringLiteral("Ctrl+T")));
        Activate();
        Form->CBoxCrystals->setFocus();
        const QMap<QWidget*, QRect> layout = Layout();

        QTest::keySequence(QApplication::focusWidget(), kCtrlT);
        QVERIFY(TreeShown());
        QVERIFY(Tree()->isWindow());
        QCOMPARE(Tree()->windowTitle(), QString::fromUtf8(app::kClockTreeTitle));
        QVERIFY(Tree()->Svg().isEmpty());
        QCOMPARE(Tree()->Text(), QString::fromUtf8(app::kNoClockTreeText));
        // Beside the main window, covering none of it, on the screen; where
        // the screen has room, right of it at the picture's own size.
        const QRect tree = Tree()->frameGeometry(), main = Form->frameGeometry();
        const QRect screen = Form->screen()->availableGeometry();
        const QString where = Where(tree) + QStringLiteral(" beside ") + Where(main) + QStringLiteral(" in ") + Where(screen);
        QVERIFY2(!tree.intersects(main), qPrintable(where));
        QVERIFY2(screen.contains(tree), qPrintable(where));
        if (screen.width() >= 1600) {
            QVERIFY(tree.left() > main.right());
            QCOMPARE(tree.top(), main.top());
            QCOMPARE(Tree()->size(), Tree()->PictureSize());
        }
        QCOMPARE(QApplication::focusWidget(), Form->CBoxCrystals);
        QCOMPARE(QApplication::activeWindow(), Form.get());
        QCOMPARE(Layout(), layout);

        // The picks redraw it, the window's keys still work as before.
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16.0000")));
        QVERIFY(Tree()->Svg().isEmpty());  // no bus frequency picked yet
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40.00000")));
        QVERIFY(Tree()->PictureValid());
        QVERIFY(Tree()->Svg().contains("bus 40.00000 MHz"));
        QVERIFY(Tree()->Svg().contains(">0x81<") || Tree()->Svg().contains("REFDV 0x81"));
        QVERIFY(Tree()->Text().isEmpty());
        QCOMPARE(Tree()->accessibleDescription(),
                 QStringLiteral("Corvane clock tree: oscillator 16.0000 MHz, bus 40.00000 MHz, every check passes"));
        QVERIFY(InkedPixels(Tree()->grab().toImage()) > 1000);
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("24.00000")));
        QVERIFY(Tree()->Svg().contains("bus 24.00000 MHz"));
        QCOMPARE(QApplication::activeWindow(), Form.get());
        QCOMPARE(Layout(), layout);

        // Escape in the main window closes it; the picks then leave it alone.
        Form->CBoxBus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!TreeShown());
        QVERIFY(!State->ClockTreeOpen);
        QCOMPARE(QApplication::focusWidget(), Form->CBoxBus);
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40.00000")));
        QVERIFY(!TreeShown());
        QVERIFY(Tree()->Svg().contains("bus 24.00000 MHz"));

        // Open again: the setting shown now; Escape in the tree window itself
        // closes it too, and a family switch while open says nothing is shown.
        QTest::keySequence(QApplication::focusWidget(), kCtrlT);
        QVERIFY(TreeShown());
        QVERIFY(Tree()->Svg().contains("bus 40.00000 MHz"));
        QTest::mouseClick(Form->RadioButtonHalden, Qt::LeftButton);
        QCOMPARE(Tree()->Text(), QString::fromUtf8(app::kNoClockTreeText));
        QTest::keyClick(Tree(), Qt::Key_Escape);
        QVERIFY(!TreeShown());
        QVERIFY(!State->ClockTreeOpen);
    }

    // A state the user gave it through the window manager does not come back
    // at the next opening, which is beside the main window at the first
    // opening's size: maximised or full screen, it would cover the main
    // window. Minimised while open, Ctrl+T brings it back.
    void reopensAtItsOwnSizeWhateverStateItWasLeftIn_data() {
        QTest::addColumn<int>("left");     // a Qt::WindowState
        QTest::addColumn<bool>("closed");  // by Escape, before Ctrl+T
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << true;
        QTest::newRow("full_screen") << int(Qt::WindowFullScreen) << true;
        QTest::newRow("minimised_while_open") << int(Qt::WindowMinimized) << false;
    }

    void reopensAtItsOwnSizeWhateverStateItWasLeftIn() {
        QFETCH(int, left);
        QFETCH(bool, closed);
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16.0000")));
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40.00000")));
        Form->CBoxBus->setFocus();
        QTest::keySequence(Form->CBoxBus, kCtrlT);
        QVERIFY(TreeShown());
        const QRect first = Tree()->geometry();
        Tree()->setWindowState(Qt::WindowState(left));  // as the window manager reports the user's doing
        QVERIFY(Tree()->windowState().testFlag(Qt::WindowState(left)));
        if (closed) {
            QTest::keyClick(Form->CBoxBus, Qt::Key_Escape);
            QVERIFY(!TreeShown());
        }
        QTest::keySequence(Form->CBoxBus, kCtrlT);
        QVERIFY(TreeShown());
        QVERIFY(State->ClockTreeOpen);
        QCOMPARE(int(Tree()->windowState() & ~Qt::WindowActive), int(Qt::WindowNoState));
        if (closed) QCOMPARE(Tree()->geometry(), first);
        QVERIFY(!Tree()->frameGeometry().intersects(Form->frameGeometry()));
    }

    // The frame's close button closes it as Escape does: no picture follows.
    void closedByItsFrameItIsDrawnNoMore() {
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16.0000")));
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40.00000")));
        QTest::keySequence(Form.get(), kCtrlT);
        QVERIFY(TreeShown());
        QVERIFY(Tree()->close());
        QVERIFY(!TreeShown());
        QVERIFY(!State->ClockTreeOpen);
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("24.00000")));
        QVERIFY(!TreeShown());
        QVERIFY(Tree()->Svg().contains("bus 40.00000 MHz"));
        QTest::keySequence(Form.get(), kCtrlT);
        QVERIFY(Tree()->Svg().contains("bus 24.00000 MHz"));
    }

    // Clicked into, the tree window takes Ctrl+P and Ctrl+C for the shown
    // setting as the main window does.
    void clickedIntoItTakesTheMainWindowsKeys() {
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16.0000")));
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40.00000")));
        QTest::keySequence(Form.get(), kCtrlT);
        QVERIFY(QTest::qWaitForWindowExposed(Tree()));
        Tree()->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == Tree(); }));
        Boxes->SaveAs = Dir->File(QStringLiteral("r.html"));
        QTest::keyClick(Tree(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(Boxes->Suggested, QStringList{QStringLiteral("lokracalc-report-corvane-16-40.html")});
        QVERIFY(Dir->Bytes(QStringLiteral("r.html")).contains("lokracalc-cli report --family corvane --osc 16 --bus 40"));
        QTest::keySequence(Tree(), QKeySequence::Copy);
        QVERIFY(Form->CopyNote && Form->CopyNote->isVisible());
        QCOMPARE(Form->CopyNote->text(), QStringLiteral("Copied as C: the setting for 40.00000 MHz"));
    }

    // The window's separator in the picture's figures, as in the fields.
    void commaLocaleDrawsWithAComma() {
        MakeWindow(',');
        ShowWindow();
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16,0000")));
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40,00000")));
        QTest::keySequence(Form.get(), kCtrlT);
        QVERIFY(Tree()->PictureValid());
        QVERIFY(Tree()->Svg().contains("bus 40,00000 MHz"));
        QVERIFY(Tree()->Svg().contains("16,0000 MHz"));
        QVERIFY(!Tree()->Svg().contains("40.00000"));
    }

    // A dark desktop theme changes nothing of it: the picture brings its own
    // colours, and the text without one is dark on the same white.
    void aDarkThemeLeavesItReadable() {
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        MakeWindow();
        ShowWindow();
        QTest::keySequence(Form.get(), kCtrlT);
        const QImage text = Tree()->grab().toImage();
        QCOMPARE(text.pixelColor(2, 2), QColor(Qt::white));
        QVERIFY(InkedPixels(text) > 50);  // the text, in dark ink
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16.0000")));
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("40.00000")));
        QCOMPARE(Tree()->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
        QApplication::setPalette(before);
    }
};

QTEST_MAIN(ClockTreeFormTest)
#include "clock_tree_form_test.moc"
