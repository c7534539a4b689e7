// The main window's controls: positions and sizes in pixels at 96 dpi,
// relative to the parent's top-left corner, created in stacking order (later
// ones lie above earlier ones of the same parent).

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>

#include "ui/bus_list_model.h"
#include "ui/look.h"
#include "ui/main_form.h"
#include "ui/pictures.h"

namespace lokra::ui {

namespace {

// Each control gets its parent in the constructor, so Qt deletes it with that parent and nothing
// here frees it. W needs a constructor that takes just the parent. The object name matches the
// member's name.
template <class W>
W* Make(QWidget* parent, const char* name, QRect geometry) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// The caption and alignment are set before FitToCaption, which works from them. Captions anchored
// right keep a common right edge in front of their fields: in GroupBox1, 27 + 26, 21 + 32 and 10 +
// 43 all give 53, while the fields start at 261 - 202 = 59.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const char* caption, Anchor anchor = Anchor::Left) {
    auto* label = Make<QLabel>(parent, name, geometry);
    label->setText(QString::fromUtf8(caption));
    label->setAlignment((anchor == Anchor::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    FitToCaption(*label, anchor);
    return label;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, QRect geometry, const char* caption) {
    auto* group = Make<QGroupBox>(parent, name, geometry);
    group->setTitle(QString::fromUtf8(caption));
    return group;
}

// Takes only a position, so the output fields share one size, 41 by 21.
QLineEdit* MakeField(QWidget* parent, const char* name, QPoint at) {
    auto* field = Make<QLineEdit>(parent, name, QRect(at, QSize(41, 21)));
    MakeOutputField(*field);
    return field;
}

// The rows of a dropped-down list, 13 pixels apart as the layout's item
// height says (the font alone gives 11), or as far as a larger font needs.
// Drawn as Qt's combo box draws its rows, which is QItemDelegate's drawing.
class ListRows : public QItemDelegate {
public:
    using QItemDelegate::QItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        constexpr int kItemHeight = 13;
        const QSize hint = QItemDelegate::sizeHint(option, index);
        return {hint.width(), std::max(kItemHeight, hint.height())};
    }
};

QComboBox* MakeList(QWidget* parent, const char* name, QRect geometry) {
    auto* list = Make<QComboBox>(parent, name, geometry);
    list->setEditable(false);
    // Size from a fixed character count: measuring every entry of a list of
    // thousands would stall each refill.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(8);
    // It drops down below itself (the window's style, UseWindowStyle), with
    // a scroll bar.
    list->setMaxVisibleItems(16);
    list->setItemDelegate(new ListRows(list));
    if (auto* view = qobject_cast<QListView*>(list->view())) {
        view->setUniformItemSizes(true);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    return list;
}

}  // namespace

void TMainForm::BuildControls() {
    Label17 = Make<QLabel>(this, "Label17", QRect(8, 345, 217, 16));
    Label17->setText(QStringLiteral("Corvane (Brisa, Tessel, Halden, Ormund) Lokra calculator "));
    {
        QPalette palette = Label17->palette();
        palette.setColor(QPalette::WindowText, kNavy);
        Label17->setPalette(palette);
    }

    GroupBox2 = MakeGroup(this, "GroupBox2", QRect(8, 8, 188, 135), "Select Frequency");
    Label1 = MakeLabel(GroupBox2, "Label1", QRect(19, 24, 44, 13), "Oscillator");
    Label2 = MakeLabel(GroupBox2, "Label2", QRect(19, 106, 46, 13), "Bus Freq.");
    Label6 = MakeLabel(GroupBox2, "Label6", QRect(157, 24, 20, 13), "MHz");
    Label7 = MakeLabel(GroupBox2, "Label7", QRect(157, 106, 20, 13), "MHz");
    NewOscButton = Make<QPushButton>(GroupBox2, "NewOscButton", QRect(69, 63, 82, 25));
    NewOscButton->setText(QStringLiteral("Add New Osc"));

    GroupBox1 = MakeGroup(this, "GroupBox1", QRect(202, 8, 132, 135), "Register settings");
    Label3 = MakeLabel(GroupBox1, "Label3", QRect(27, 24, 26, 13), "SYNR", Anchor::Right);
    Label4 = MakeLabel(GroupBox1, "Label4", QRect(21, 63, 32, 13), "REFDV", Anchor::Right);
    Label5 = MakeLabel(GroupBox1, "Label5", QRect(10, 105, 43, 13), "POSTDIV", Anchor::Right);
    Label8 = MakeLabel(GroupBox1, "Label8", QRect(106, 24, 18, 13), "hex");
    Label9 = MakeLabel(GroupBox1, "Label9", QRect(106, 63, 18, 13), "hex");
    Label10 = MakeLabel(GroupBox1, "Label10", QRect(106, 105, 18, 13), "hex");

    CBoxCrystals = MakeList(this, "CBoxCrystals", QRect(77, 24, 82, 21));
    CBoxBus = MakeList(this, "CBoxBus", QRect(75, 110, 84, 21));
    BusModel = new BusListModel(State, CBoxBus);
    CBoxBus->setModel(BusModel);

    SynEdit = MakeField(this, "SynEdit", {261, 29});
    RefEdit = MakeField(this, "RefEdit", {261, 68});
    PostEdit = MakeField(this, "PostEdit", {261, 110});

    GroupBox3 = MakeGroup(this, "GroupBox3", QRect(165, 149, 169, 190), "Statistics");
    Label11 = MakeLabel(GroupBox3, "Label11", QRect(40, 19, 50, 13), "VCO Freq.", Anchor::Right);
    Label12 = MakeLabel(GroupBox3, "Label12", QRect(23, 100, 67, 13), "Max Lock time", Anchor::Right);
    Label15 = MakeLabel(GroupBox3, "Label15", QRect(143, 19, 20, 13), "MHz");
    Label14 = MakeLabel(GroupBox3, "Label14", QRect(143, 100, 11, 13), "us");
    Label20 = MakeLabel(GroupBox3, "Label20", QRect(24, 59, 66, 13), "REFCLK Freq.", Anchor::Right);
    Label21 = MakeLabel(GroupBox3, "Label21", QRect(143, 59, 20, 13), "MHz");
    Label13 = MakeLabel(GroupBox3, "Label13", QRect(67, 140, 23, 13), "FDIV", Anchor::Right);
    Label16 = MakeLabel(GroupBox3, "Label16", QRect(143, 140, 18, 13), "hex");
    LockTimeEdit = MakeField(GroupBox3, "LockTimeEdit", {96, 100});
    FvcoEdit = MakeField(GroupBox3, "FvcoEdit", {96, 16});
    FrefEdit = MakeField(GroupBox3, "FrefEdit", {96, 57});

    GroupBox4 = MakeGroup(this, "GroupBox4", QRect(8, 149, 151, 190), "Select MCU Family");
    const qreal ratio = devicePixelRatioF();
    ImageCorvane = Make<PictureLabel>(GroupBox4, "ImageCorvane", QRect(3, 59, 130, 120));
    ImageCorvane->setPixmap(RenderSvg(QString::fromLatin1(kCorvanePicture), {130, 120}, ratio));
    ImageHalden = Make<PictureLabel>(GroupBox4, "ImageHalden", QRect(3, 59, 130, 120));
    ImageHalden->setPixmap(RenderSvg(QString::fromLatin1(kHaldenPicture), {130, 120}, ratio));
    ImageHalden->hide();
    ImageHalden->setEnabled(false);

    RadioButtonCorvane = Make<QRadioButton>(this, "RadioButtonCorvane", QRect(20, 162, 113, 27));
    RadioButtonCorvane->setText(QStringLiteral("Corvane (Brisa, Tessel)"));
    RadioButtonCorvane->setChecked(true);
    FitToCaption(*RadioButtonCorvane);
    RadioButtonHalden = Make<QRadioButton>(this, "RadioButtonHalden", QRect(20, 185, 113, 17));
    RadioButtonHalden->setText(QStringLiteral("Halden (Ormund)"));
    FitToCaption(*RadioButtonHalden);

    BitBtn1 = Make<QPushButton>(this, "BitBtn1", QRect(259, 342, 75, 25));
    BitBtn1->setText(QStringLiteral("About"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton, nullptr, BitBtn1));

    FdivEdit = MakeField(this, "FdivEdit", {261, 289});

    IntegerCheckBox = Make<QCheckBox>(this, "IntegerCheckBox", QRect(27, 51, 113, 17));
    IntegerCheckBox->setText(QStringLiteral(" Integer osc. only"));
    IntegerCheckBox->setChecked(true);
    FitToCaption(*IntegerCheckBox);

    // The caption line at the foot runs from the left edge to the About
    // button. Where the font makes it longer than that, it wraps onto a second
    // line (in the room between the group boxes and the window's lower edge)
    // and, should even that not do, its font shrinks.
    const int footTop = GroupBox4->geometry().bottom() + 3;
    const int footWidth = BitBtn1->x() - 4 - Label17->x();
    const int footRoom = height() - footTop;
    Label17->setWordWrap(true);
    for (int pixels = 13; pixels >= 9; --pixels) {
        Label17->setFont(UiFont(pixels));
        const QFontMetrics metrics(Label17->font());
        if (metrics.horizontalAdvance(Label17->text().trimmed()) <= footWidth) {
            Label17->setGeometry(8, 345, footWidth, std::max(16, metrics.height()));
            break;
        }
        const int wrapped = Label17->heightForWidth(footWidth);
        if (wrapped <= footRoom || pixels == 9) {
            Label17->setGeometry(8, footTop, footWidth, wrapped);
            break;
        }
    }

    // Focus moves through the controls in this order; the disabled fields
    // and the group boxes take none.
    QWidget* const chain[] = {CBoxCrystals,      CBoxBus,      SynEdit,  RefEdit,        PostEdit,
                              NewOscButton,      LockTimeEdit, FvcoEdit, FrefEdit,       RadioButtonCorvane,
                              RadioButtonHalden, BitBtn1,      FdivEdit, IntegerCheckBox};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) setTabOrder(chain[i], chain[i + 1]);
}

}  // namespace lokra::ui
