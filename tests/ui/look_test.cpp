// How the windows look whatever the desktop: their texts and focus marks
// against their fixed colours under a light and a dark theme, the layout's
// own font and the room it needs, and the smallest window height.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <functional>
#include <map>

#include "tests/ui/ui_fixture.h"
#include "ui/find_bus_box.h"
#include "ui/look.h"
#include "ui/main_form.h"
#include "ui/new_osc_form.h"

using namespace lokra;
using namespace lokra::ui;
using namespace lokra::ui::test;

namespace {

double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How readable a control's text is: the control drawn with its text and
// without, the pixels that differ are the text's; the face behind them is
// the commonest colour where they lie. Returns the best contrast of a text
// pixel with that face (the glyphs' cores), or 0 if no text was drawn.
double TextContrast(QWidget& w, const std::function<void()>& blank, const std::function<void()>& restore) {
    const QImage with = w.grab().toImage();
    blank();
    const QImage without = w.grab().toImage();
    restore();
    QRect area;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) area |= QRect(x, y, 1, 1);
    if (area.isEmpty()) return 0;
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[without.pixel(x, y)];
    QRgb face = counts.begin()->first;
    for (const auto& [colour, n] : counts)
        if (n > counts[face]) face = colour;
    double best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) best = std::max(best, Contrast(with.pixel(x, y), face));
    return best;
}

// Each control that shows a text, with a way to take the text away and put
// it back.
template <class W, class Get, class Set>
double TextContrastOf(W& w, Get get, Set set) {
    const auto text = (w.*get)();
    return TextContrast(
        w, [&] { (w.*set)({}); }, [&] { (w.*set)(text); });
}

double ComboContrast(QComboBox& list) {
    const int index = list.currentIndex();
    return TextContrast(
        list, [&] { list.setCurrentIndex(-1); }, [&] { list.setCurrentIndex(index); });
}

// A control's focus mark: the control drawn with the keyboard focus and
// without it, the pixels that differ are the mark's. `Strong` holds those
// that stand out against the same pixel without the focus by 3:1 at least,
// as WCAG asks of a focus indicator; `Best` is the most any of them does.
struct FocusMark {
    QString Name;
    int Pixels = 0;
    double Best = 0;
    QImage Strong;    // the strong pixels, white on black
    QRect StrongBox;  // their bounding box
};

FocusMark CompareFocus(const QString& name, const QImage& focused, const QImage& unfocused) {
    FocusMark mark;
    mark.Name = name;
    mark.Strong = QImage(focused.size(), QImage::Format_Grayscale8);
    mark.Strong.fill(0);
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QRgb f = focused.pixel(x, y), u = unfocused.pixel(x, y);
            if (f == u) continue;
            ++mark.Pixels;
            const double c = Contrast(f, u);
            mark.Best = std::max(mark.Best, c);
            if (c >= 3.0) {
                mark.Strong.setPixel(x, y, 255);
                mark.StrongBox |= QRect(x, y, 1, 1);
            }
        }
    return mark;
}

// Whether the strong pixels run all round their bounding box, as an outline
// does: every column has one near the top and near the bottom, every row one
// near the left and the right (within two pixels; rounded corners aside).
bool ClosedOutline(const FocusMark& mark) {
    const QRect b = mark.StrongBox;
    if (b.width() < 8 || b.height() < 8) return false;
    auto strong = [&](int x, int y) { return qGray(mark.Strong.pixel(x, y)) > 0; };
    auto near = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (strong(x, y)) return true;
        return false;
    };
    for (int x = b.left() + 2; x <= b.right() - 2; ++x)
        if (!near(x, x, b.top(), b.top() + 1) || !near(x, x, b.bottom() - 1, b.bottom())) return false;
    for (int y = b.top() + 2; y <= b.bottom() - 2; ++y)
        if (!near(b.left(), b.left() + 1, y, y) || !near(b.right() - 1, b.right(), y, y)) return false;
    return true;
}

// The widths the layout stores for its captions: the texts' extents in the
// layout's font on the desktop it was made on.
const std::map<QString, int> kStoredWidths = {
    {"Label1", 44},
    {"Label2", 46},
    {"Label3", 26},
    {"Label4", 32},
    {"Label5", 43},
    {"Label6", 20},
    {"Label7", 20},
    {"Label8", 18},
    {"Label9", 18},
    {"Label10", 18},
    {"Label11", 50},
    {"Label12", 67},
    {"Label13", 23},
    {"Label14", 11},
    {"Label15", 20},
    {"Label16", 18},
    {"Label20", 66},
    {"Label21", 20},
    {"RadioButtonHalden", 113},
    {"IntegerCheckBox", 113},
};

}  // namespace

class LookTest : public WindowTest {
    Q_OBJECT

    void Make() {
        MakeWindow('.', AddDialog);
        ShowWindow();
    }

    // The rows of a test run under a light and a dark desktop theme.
    static void ThemeRows() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light_theme") << false;
        QTest::newRow("dark_theme") << true;
    }

    // The windows under the row's theme, with a setting shown.
    void MakeOnTheme() {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? DarkTheme() : QApplication::style()->standardPalette());
        Make();
        QVERIFY(PickText(*Form->CBoxCrystals, "16.0000"));
        QVERIFY(PickText(*Form->CBoxBus, "40.00000"));
    }

private slots:
    void initTestCase() { QuietOffscreenWarnings(); }

    void init() { BeginCase(); }

    void cleanup() {
        EndCase();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void textsReadOnAnyTheme_data() { ThemeRows(); }

    void textsReadOnAnyTheme() {
        MakeOnTheme();
        Dialog->setEnabled(true);
        Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(Dialog.get()));
        Dialog->NewOscEdit->deselect();  // the text itself, not the selection it opens with

        std::vector<std::pair<QString, double>> seen;
        for (QWidget* window : {static_cast<QWidget*>(Form.get()), static_cast<QWidget*>(Dialog.get())}) {
            for (QLabel* l : window->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    seen.emplace_back(l->objectName(), TextContrastOf(*l, &QLabel::text, &QLabel::setText));
            for (QGroupBox* g : window->findChildren<QGroupBox*>())
                seen.emplace_back(g->objectName(), TextContrastOf(*g, &QGroupBox::title, &QGroupBox::setTitle));
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                seen.emplace_back(b->objectName(), TextContrastOf(*b, &QAbstractButton::text, &QAbstractButton::setText));
            for (QComboBox* c : window->findChildren<QComboBox*>()) seen.emplace_back(c->objectName(), ComboContrast(*c));
            for (QLineEdit* e : window->findChildren<QLineEdit*>())
                if (e->parentWidget() == window || qobject_cast<QGroupBox*>(e->parentWidget()))
                    seen.emplace_back(e->objectName(), TextContrastOf(*e, &QLineEdit::text, &QLineEdit::setText));
        }
        QVERIFY(seen.size() > 40);
        // The lists' drop-downs are windows of their own; they take the
        // list's colours, not the theme's.
        for (QComboBox* list : {Form->CBoxCrystals, Form->CBoxBus}) {
            list->showPopup();
            const QPalette popup = list->view()->palette();
            seen.emplace_back(list->objectName() + " drop-down",
                              Contrast(popup.color(QPalette::Text), popup.color(QPalette::Base)));
            seen.emplace_back(list->objectName() + " drop-down pick",
                              Contrast(popup.color(QPalette::HighlightedText), popup.color(QPalette::Highlight)));
            list->hidePopup();
        }
        for (const auto& [name, contrast] : seen)
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2:1").arg(name).arg(contrast, 0, 'f', 2)));
    }

    // Every control that takes the focus, reached by Tab as a keyboard user
    // reaches it, in the main window, the dialog and Ctrl+F's box: its focus
    // mark is an outline that stands out 3:1 against the look without it.
    void focusMarkStandsOut_data() { ThemeRows(); }

    void focusMarkStandsOut() {
        MakeOnTheme();
        std::vector<FocusMark> marks;
        // Tab through one window, each control drawn with the focus and once
        // the focus has moved on, on the window as it shows (with whatever of
        // its mark lies beyond the control's edge).
        auto walk = [&](QWidget& window, QWidget* first, int controls) {
            window.activateWindow();
            QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
            first->setFocus();
            QTest::keyClick(first, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);  // back, now by the keyboard
            QCOMPARE(QApplication::focusWidget(), first);
            for (int i = 0; i < controls; ++i) {
                QWidget* control = QApplication::focusWidget();
                const QRect area(control->mapTo(&window, QPoint(-3, -3)), control->size() + QSize(6, 6));
                const QImage focused = window.grab(area).toImage();
                QTest::keyClick(control, Qt::Key_Tab);
                QVERIFY(QApplication::focusWidget() != control);
                marks.push_back(
                    CompareFocus(window.objectName() + "." + control->objectName(), focused, window.grab(area).toImage()));
            }
        };
        walk(*Form, Form->CBoxCrystals, 6);
        Dialog->setEnabled(true);
        Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(Dialog.get()));
        walk(*Dialog, Dialog->NewOscEdit, 3);
        Dialog->hide();
        QTest::keySequence(Form.get(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QVERIFY(Form->FindBusBox && Form->FindBusBox->isVisible());
        walk(*Form->FindBusBox, Form->FindBusBox->BusEdit, 3);
        Form->FindBusBox->reject();

        QCOMPARE(marks.size(), std::size_t(12));
        for (const FocusMark& m : marks)
            QVERIFY2(ClosedOutline(m), qPrintable(QString("%1: %2 pixels differ, by %3:1 at the most, and no outline "
                                                          "stands out by 3:1")
                                                      .arg(m.Name)
                                                      .arg(m.Pixels)
                                                      .arg(m.Best, 0, 'f', 2)));
    }

    void layoutFontNeedsNoMoreRoomThanStored() {
        Make();
        QCOMPARE(QFontInfo(Form->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(Dialog->font()).family(), QStringLiteral("Tahoma"));
        // FreeType's advances at 11 pixels add up to at most 3 pixels more
        // over a caption than the extents the stored widths come from.
        constexpr int kRounding = 3;
        for (const auto& [name, stored] : kStoredWidths) {
            auto* w = Form->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            const int slack = qobject_cast<QLabel*>(w) ? kRounding : 0;
            QVERIFY2(w->sizeHint().width() <= stored + slack,
                     qPrintable(QString("%1 needs %2, stored %3").arg(name).arg(w->sizeHint().width()).arg(stored)));
        }
        // The caption line keeps its 10 point font and shows whole in the
        // room beside the About button.
        QCOMPARE(Form->Label17->font().pixelSize(), 13);
        QCOMPARE(QFontInfo(Form->Label17->font()).family(), QStringLiteral("Tahoma"));
        QVERIFY(Form->Label17->heightForWidth(Form->Label17->width()) <= Form->Label17->height());
        QVERIFY(Form->Label17->geometry().right() < Form->BitBtn1->x());
        QVERIFY(Form->rect().contains(Form->Label17->geometry()));
    }

    void smallestHeightShowsTheWholeClientArea() {
        Make();
        Form->resize(Form->width(), 0);  // as small as it goes
        QTRY_COMPARE(Form->height(), Form->minimumHeight());
        for (QWidget* w : Form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isWindow()) QVERIFY2(Form->rect().contains(w->geometry()), qPrintable(w->objectName()));
        QVERIFY(Form->height() >= 371);
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
