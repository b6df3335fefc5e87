// A small window with the program's own controls and a message box, all in Japanese.
// Run with ZM_DEMO=1 on a real display (QT_QPA_PLATFORM=xcb) to look at it: the window and
// a modal box stay up until the program is ended.
#include "core/controls/SaNumEdit.h"
#include "core/controls/ZMGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// The leading line break belongs to the text: the test compares the recorded box text with this
// whole string, so the alert has to pass it on unchanged.
const char16_t kQuestion[] = u"\r\n消費税率が現在の値と違います。消費税率を変更しますか？";

class DemoWindow : public QWidget {
public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("請求明細 - 見積書1"));
        QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
        font.setPixelSize(12);
        setFont(font);

        auto *layout = new QGridLayout(this);
        // The layout is already installed on the window, so adding a label or box gives it the
        // window as parent. That parent owns it and lets findChild reach it by name.
        const auto addBox = [&](int row, const QString &label, const QString &name) {
            auto *box = new TSaNumEdit;
            box->setObjectName(name);
            layout->addWidget(new QLabel(label), row, 0);
            layout->addWidget(box, row, 1);
            return box;
        };
        TSaNumEdit *zen = addBox(0, QStringLiteral("前回請求額"), QStringLiteral("EdZenSei"));
        zen->setLeftMark(QStringLiteral("￥"));
        // Full-width digits and commas are normalised to 1234567, and the image then groups them
        // anew behind the mark as ￥1,234,567.
        zen->SetText(QStringLiteral("１，２３４，５６７"));
        TSaNumEdit *nyu = addBox(1, QStringLiteral("入金額"), QStringLiteral("EdNyukin"));
        nyu->setColor(QColor(0, 0, 160));
        QPalette white = nyu->palette();
        white.setColor(QPalette::Text, Qt::white);
        nyu->setPalette(white);
        nyu->setReadOnly(true);
        nyu->SetText(QStringLiteral("-500000"));
        TSaNumEdit *su = addBox(2, QStringLiteral("数量"), QStringLiteral("EdSu"));
        // Pads the image to the decimal length, so 12.5 shows as 12.500, and the blank inside the
        // right mark separates it from the number.
        su->setDecimalFixed(true);
        su->setRightMark(QStringLiteral(" 式"));
        su->SetText(QStringLiteral("12.5"));

        model.setHorizontalHeaderLabels({QStringLiteral("ｺｰﾄﾞ"), QStringLiteral("品　名"),
                                         QStringLiteral("数量"), QStringLiteral("単位"),
                                         QStringLiteral("単価")});
        const char16_t *rows[][5] = {
            {u"1001", u"異形棒鋼 SD295A D13", u"1.250", u"t", u"98,000"},
            {u"2005", u"生コンクリート 18-8-25", u"32.000", u"m3", u"14,500"},
            {u"3010", u"型枠工（普通合板）", u"120.000", u"m2", u"4,800"},
            {u"91001", u"【小計】", u"", u"", u""},
        };
        for (const auto &row : rows) {
            QList<QStandardItem *> items;
            for (const char16_t *cell : row)
                items.append(new QStandardItem(QString::fromUtf16(cell)));
            model.appendRow(items);
        }
        grid->setObjectName(QStringLiteral("DBGrd1"));
        // The columns come from the model, so it has to be set before a column width or a current
        // cell can be.
        grid->setModel(&model);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setColumnWidth(1, 200);
        grid->setCurrentIndex(model.index(1, 1));
        layout->addWidget(grid, 3, 0, 1, 2);

        auto *ok = new QPushButton(QStringLiteral("OK"));
        ok->setObjectName(QStringLiteral("BtnOk"));
        auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
        cancel->setObjectName(QStringLiteral("BtnCan"));
        layout->addWidget(ok, 4, 0);
        layout->addWidget(cancel, 4, 1, Qt::AlignLeft);
        resize(560, 330);
    }

    // Holds the rows for the grid, which does not own it. As a member it is destroyed before the
    // base class deletes the child widgets, so the grid outlives its model for a moment.
    QStandardItemModel model;
    TZMGrid *grid = new TZMGrid;
};

} // namespace

TEST(DemoWindow, ShowsTheControlsInTheInstalledJapaneseFonts)
{
    // Runs before the window is built, whose constructor asks for a font that the family checks
    // below expect to be replaced by IPAPGothic.
    ui::fonts::installSubstitutions();
    DemoWindow window;
    window.move(40, 40);
    window.show();
    auto *zen = window.findChild<TSaNumEdit *>(QStringLiteral("EdZenSei"));
    ASSERT_NE(zen, nullptr);
    EXPECT_EQ(zen->Image(), QStringLiteral("￥1,234,567"));
    EXPECT_EQ(window.findChild<TSaNumEdit *>(QStringLiteral("EdSu"))->Image(),
              QStringLiteral("12.500 式"));
    // QFontInfo tells the family really in use, not the one asked for, so this needs the font on
    // the machine.
    EXPECT_EQ(QFontInfo(zen->font()).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(QFontInfo(window.grid->font()).family(), QStringLiteral("IPAPGothic"));

    if (qEnvironmentVariableIsSet("ZM_DEMO")) {
        ui::alert(ui::Beep::Information, QString::fromUtf16(kQuestion), ui::BoxKind::Confirmation,
                  ui::Buttons::YesNo, &window);
        return;
    }
    // Made only after the demo branch, since its boxes are recorded here and not left for a user
    // to answer.
    ui::ScriptedDialogs dialogs;
    ui::alert(ui::Beep::Information, QString::fromUtf16(kQuestion), ui::BoxKind::Confirmation,
              ui::Buttons::YesNo, &window);
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf16(kQuestion)});
}
