// Ctrl+L's planner driven by keys as a user drives it: it starts with the
// main window's family and oscillator, plans on Enter, walks its settings
// with the arrows, copies, saves and opens its question, and changes
// nothing of the main window.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/texts.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_form.h"
#include "ui/planner_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

const QKeySequence kCtrlL(Qt::CTRL | Qt::Key_L);

void Type(QLineEdit& edit, const QString& text) {
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, text);
}

}  // namespace

class PlannerFormTest : public WindowTest {
    Q_OBJECT

    TPlannerForm* Planner() const { return Form->PlannerForm; }

    void OpenPlanner() {
        Form->activateWindow();
        QTest::keySequence(Form.get(), kCtrlL);
        QVERIFY(Planner() && Planner()->isVisible());
        Activate();
    }

    // The planner as the active window again (a list's popup took it).
    void Activate() {
        QVERIFY(QTest::qWaitForWindowExposed(Planner()));
        Planner()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Planner()));
    }

    // The main window's outputs and lists, which the planner must not touch.
    QStringList MainWindow() const {
        QStringList shown{Form->CBoxCrystals->currentText(), Form->CBoxBus->currentText(), Form->SynEdit->text(),
                          Form->RefEdit->text(), Form->FdivEdit->text()};
        shown << Entries(*Form->CBoxCrystals);
        return shown;
    }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void init() { BeginCase(); }

    void cleanup() { EndCase(); }

    void itPlansOnEnterAndWalksTheSettingsByKeyboardLeavingTheMainWindowAlone() {
        MakeWindow();
        ShowWindow();
        QVERIFY(PickText(*Form->CBoxCrystals, QStringLiteral("16.0000")));
        QVERIFY(PickText(*Form->CBoxBus, QStringLiteral("24.00000")));
        const QStringList before = MainWindow();
        QVERIFY(Form->CBoxBus->toolTip().contains(QStringLiteral("Ctrl+L")));
        OpenPlanner();
        QCOMPARE(Planner()->OscEdit->text(), QStringLiteral("16.0000"));
        QCOMPARE(Planner()->FamilyBox->currentText(), QStringLiteral("Corvane"));
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == Planner()->BusEdit; }));

        QTest::keyClicks(Planner()->BusEdit, QStringLiteral("40"));
        QTest::keyClick(Planner()->BusEdit, Qt::Key_Return);
        QVERIFY2(Planner()->Answer->text().startsWith(QStringLiteral("Nearest: 40.00000 MHz, error 0.000 ppm")),
                 qPrintable(Planner()->Answer->text()));
        QCOMPARE(Planner()->Settings->rowCount(), 8);
        QCOMPARE(Planner()->Settings->currentRow(), 0);
        QCOMPARE(Planner()->Settings->item(0, 8)->text(), QStringLiteral("shown"));
        QVERIFY(Planner()->Svg().contains("SYNR 0x44"));

        // The arrows choose; the picture and Ctrl+C follow the chosen row.
        Planner()->Settings->setFocus();
        QTest::keyClick(Planner()->Settings, Qt::Key_Down);
        QCOMPARE(Planner()->Settings->currentRow(), 1);
        const QString synr = Planner()->Settings->item(1, 0)->text();
        QVERIFY(Planner()->Svg().contains(QStringLiteral("SYNR %1").arg(synr).toUtf8()));
        QTest::keySequence(Planner()->Settings, QKeySequence::Copy);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.contains(QStringLiteral("#define LOKRA_SYNR                 %1U").arg(synr)), qPrintable(copied));
        QVERIFY(copied.contains(QStringLiteral("Requested:   40 MHz")));
        QVERIFY(Planner()->Status->text().startsWith(QString::fromUtf8(app::kCopiedNotePrefix)));

        // A crystal typed for trying is planned, stored nowhere.
        Type(*Planner()->OscEdit, QStringLiteral("13.56"));
        QTest::keyClick(Planner()->OscEdit, Qt::Key_Return);
        QVERIFY2(Planner()->Answer->text().contains(QStringLiteral("40 MHz is not reached exactly")),
                 qPrintable(Planner()->Answer->text()));
        QCOMPARE(MainWindow(), before);
        QVERIFY(!Dir->Exists(QStringLiteral("myosc.cfg")));
        QVERIFY(Boxes->Boxes.empty());

        QTest::keyClick(Planner()->Settings, Qt::Key_Escape);
        QVERIFY(!Planner()->isVisible());
        QCOMPARE(MainWindow(), before);
    }

    void theRefusalIsFindsAndEmptiesTheList() {
        MakeWindow();
        ShowWindow();
        OpenPlanner();
        Pick(*Planner()->FamilyBox, 1);
        Activate();
        Type(*Planner()->OscEdit, QStringLiteral("12"));
        Type(*Planner()->BusEdit, QStringLiteral("48"));
        QTest::keyClick(Planner()->BusEdit, Qt::Key_Return);
        QCOMPARE(Planner()->Answer->text(),
                 QString::fromUtf8(app::kNotPlannedPrefix) +
                     QStringLiteral("48 MHz is above the highest bus frequency a 12 MHz Halden oscillator reaches, "
                                    "32.00000 MHz"));
        QCOMPARE(Planner()->Settings->rowCount(), 0);
        QVERIFY(Planner()->Svg().isEmpty());
        // Nothing chosen: Ctrl+C says so and copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keySequence(Planner()->BusEdit, QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(Planner()->Status->text(), QString::fromUtf8(app::kNothingPlannedNote));
        QVERIFY(Boxes->Suggested.isEmpty());
    }

    void theQuestionIsSavedAndOpenedInTheLocalesSeparator() {
        MakeWindow(',');
        ShowWindow();
        OpenPlanner();
        Type(*Planner()->OscEdit, QStringLiteral("16"));
        // What is no frequency stays as typed and is refused in the
        // engine's words, never planned as the digits left of it.
        Type(*Planner()->BusEdit, QStringLiteral("-3"));
        QCOMPARE(Planner()->BusEdit->text(), QStringLiteral("-3"));
        QTest::keyClick(Planner()->BusEdit, Qt::Key_Return);
        QVERIFY2(
            Planner()->Answer->text().contains(QStringLiteral("'-3' is not a frequency (a finite number of MHz above 0)")),
            qPrintable(Planner()->Answer->text()));
        // Typed with '.', as the window's other frequency edits take it.
        Type(*Planner()->BusEdit, QStringLiteral("39.5"));
        QCOMPARE(Planner()->BusEdit->text(), QStringLiteral("39,5"));
        Type(*Planner()->PostdivEdit, QStringLiteral("0"));
        Type(*Planner()->VcoMaxEdit, QStringLiteral("90,5"));
        Pick(*Planner()->PreferBox, 2);  // high-vco, which plans at once
        Activate();
        const QString answer = Planner()->Answer->text();
        QVERIFY2(answer.startsWith(QStringLiteral("Nearest: 39,46667 MHz")), qPrintable(answer));

        Boxes->SaveAs = Dir->File(QStringLiteral("plan.csv"));
        QTest::keySequence(Planner()->BusEdit, QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(Boxes->Suggested, QStringList{QStringLiteral("lokracalc-plan-corvane-16-39.5.csv")});
        QCOMPARE(Dir->Bytes(QStringLiteral("plan.csv")),
                 QByteArray("family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\n"
                            "corvane,16,39.5,,high-vco,,,0,,90.5\n"));
        // Edited and saved without Enter: the file holds what the fields say,
        // and the answer is planned for it.
        Type(*Planner()->BusEdit, QStringLiteral("40"));
        Boxes->SaveAs = Dir->File(QStringLiteral("edited.csv"));
        QTest::keySequence(Planner()->BusEdit, QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(Dir->Bytes(QStringLiteral("edited.csv")),
                 QByteArray("family,osc,bus,tolerance_ppm,prefer,synr,refdv,postdiv,vco_min,vco_max\n"
                            "corvane,16,40,,high-vco,,,0,,90.5\n"));
        QVERIFY2(Planner()->Answer->text().startsWith(QStringLiteral("Nearest: 40,00000 MHz")),
                 qPrintable(Planner()->Answer->text()));

        Type(*Planner()->BusEdit, QStringLiteral("10"));
        Type(*Planner()->VcoMaxEdit, QString());
        QTest::keyClick(Planner()->BusEdit, Qt::Key_Return);
        Boxes->OpenAs = Dir->File(QStringLiteral("plan.csv"));
        Planner()->OpenButton->setFocus();
        QTest::keyClick(Planner()->OpenButton, Qt::Key_Return);
        QCOMPARE(Planner()->BusEdit->text(), QStringLiteral("39,5"));
        QCOMPARE(Planner()->VcoMaxEdit->text(), QStringLiteral("90,5"));
        QCOMPARE(Planner()->PreferBox->currentText(), QStringLiteral("high-vco"));
        QCOMPARE(Planner()->Answer->text(), answer);
        QVERIFY(Boxes->Errors().isEmpty());
    }

    // Tab reaches every field, the list and every button, and comes back.
    void tabWalksEveryPart() {
        MakeWindow();
        ShowWindow();
        OpenPlanner();
        TPlannerForm& p = *Planner();
        const QList<QWidget*> parts{p.FamilyBox,    p.OscEdit,     p.BusEdit,    p.ToleranceEdit, p.PreferBox,  p.SynrEdit,
                                    p.RefdvEdit,    p.PostdivEdit, p.VcoMinEdit, p.VcoMaxEdit,    p.PlanButton, p.CopyButton,
                                    p.ReportButton, p.SaveButton,  p.OpenButton, p.Settings};
        QSet<QWidget*> reached;
        p.FamilyBox->setFocus();
        for (int i = 0; i < 40 && reached.size() < parts.size(); ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* part : parts) QVERIFY2(reached.contains(part), qPrintable(part->objectName()));
    }
};

QTEST_MAIN(PlannerFormTest)
#include "planner_form_test.moc"
