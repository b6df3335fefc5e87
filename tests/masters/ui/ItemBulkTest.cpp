#include "ItemMasterFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ItemBulk.h"
#include "masters/ItemLogs.h"
#include "masters/ui/Replace1.h"
#include "masters/ui/TanHen5.h"
#include "masters/ui/ZMHin.h"
#include "support/ModalDialogs.h"

#include "ui_Replace1.h"
#include "ui_TanHen5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

class ItemBulkTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        addClass(1, 100);
    }
    std::unique_ptr<TFrmHin> openWithAllSelected()
    {
        auto w = std::make_unique<TFrmHin>();
        w->ShowPage(TFrmHin::Items);
        w->SetRowSelect(true);
        w->SelectAllRows();
        return w;
    }
    static void click(QWidget *parent, const char *name)
    {
        testsupport::child<QAbstractButton>(parent, name)->click();
    }
    // The kinds and codes of the item undo log.
    static QList<std::pair<char, int>> itemLog()
    {
        QList<std::pair<char, int>> out;
        for (const ItemStreamEntry &e : ReadItemStream(hin::ReadSideFile(hin::SideFile::ItemLog)))
            out.emplaceBack(e.record.kind(), e.record.code());
        return out;
    }
};

// 単価変更 → 単価一括変更: 110 % of the unit price at 整数値, every selected item logged first.
TEST_F(ItemBulkTest, PriceChangeFromItsButton)
{
    addItem(1001, {{"fTanka", 1234}, {"fGenka", 1000}});
    addItem(1002, {{"fTanka", 50}, {"fImage", QByteArray("\xff\xd8jpeg")}});
    auto w = openWithAllSelected();
    bool shown = false;
    testsupport::whenShown<TFrmTan5>([&](TFrmTan5 *d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("単価一括変更"));
        QTest::keyClicks(d->ui->Edit1, QStringLiteral("1x10"));
        EXPECT_EQ(d->ui->Edit1->text(), QStringLiteral("110")); // the letter beeps
        d->ui->cKeta->setCurrentIndex(hin::Whole);
        click(d, "Button1");
    });
    click(w.get(), "SpTan1");
    ASSERT_TRUE(shown);
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 1357);
    EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 55);
    EXPECT_EQ(itemField(1001, "fGenka").toDouble(), 1000);
    EXPECT_TRUE(w->UndoAvailable);
    EXPECT_EQ(w->ItemGrid()->SelectedRows().Count(), 0);
    const QList<std::pair<char, int>> expected {{'2', 1001}, {'2', 1002}};
    EXPECT_EQ(itemLog(), expected);
    const auto entries = ReadItemStream(hin::ReadSideFile(hin::SideFile::ItemLog));
    EXPECT_EQ(entries[1].picture, QByteArray("\xff\xd8jpeg")); // the picture travels along
    EXPECT_TRUE(hin::ReadSideFile(hin::SideFile::SetLog).isEmpty());
}

// 原価変更 writes the cost from the chosen source; an empty percentage sets 0; a percentage
// that is no number is refused before anything is written and the dialog stays open.
TEST_F(ItemBulkTest, CostChangeEmptyAndWrongPercentages)
{
    addItem(1001, {{"fTanka", 1234}, {"fGenka", 1000}});
    auto w = openWithAllSelected();
    testsupport::whenShown<TFrmTan5>([&](TFrmTan5 *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("原価一括変更"));
        EXPECT_EQ(d->ui->Label2->text(), QStringLiteral("原価＝"));
        QTest::keyClicks(d->ui->Edit1, QStringLiteral("-"));
        click(d, "Button1");
        EXPECT_TRUE(d->isVisible());
        d->ui->Edit1->clear();
        click(d, "Button1");
    });
    click(w.get(), "SpTan2");
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("\r\n'-' は有効な整数値ではありません"));
    EXPECT_EQ(itemField(1001, "fGenka").toDouble(), 0);
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 1234);
}

// A price the item's field does not hold (999 % of 9,999,999,999) refuses the whole change
// naming the field and the item; no item is changed and the undo log stays as it was.
TEST_F(ItemBulkTest, APriceBeyondTheItemsFieldRefusesTheChangeNamingTheItem)
{
    addItem(1001, {{"fTanka", 1000}});
    addItem(1002, {{"fTanka", 9999999999.0}});
    auto w = openWithAllSelected();
    testsupport::whenShown<TFrmTan5>([&](TFrmTan5 *d) {
        QTest::keyClicks(d->ui->Edit1, QStringLiteral("999"));
        d->ui->cKeta->setCurrentIndex(hin::Whole);
        click(d, "Button1");
        if (d->isVisible())
            d->reject();
    });
    click(w.get(), "SpTan1");
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("\r\n品ｺｰﾄﾞ 1002 : 項目 '単価' は -9999999999.9 から 9999999999.9 "
                             "の範囲が許されます"));
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 1000);
    EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 9999999999.0);
    EXPECT_TRUE(itemLog().isEmpty());
}

TEST_F(ItemBulkTest, FactorChangeFromItsButton)
{
    addItem(1001, {{"fKake1", 5}, {"fKake2", 0.333}});
    auto w = openWithAllSelected();
    testsupport::whenShown<TFrmKake1>([&](TFrmKake1 *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("歩掛１一括変更"));
        d->ui->cTan->setCurrentIndex(1); // 歩掛２
        QTest::keyClicks(d->ui->Edit1, QStringLiteral("50"));
        d->ui->cKeta->setCurrentIndex(2); // 0.01
        d->ui->rGrp1Item1->setChecked(true); // 切り捨て
        click(d, "Button1");
    });
    click(w.get(), "SpKake1");
    EXPECT_DOUBLE_EQ(itemField(1001, "fKake1").toDouble(), 0.16);
    EXPECT_DOUBLE_EQ(itemField(1001, "fKake2").toDouble(), 0.333);
}

// 置換: its three refusals, then a name and a unit changed in one item (logged once) and an
// item without the text left out of the log. The unit keeps to its 4 bytes, never cutting a
// double-byte character, and the cut is said in one box after the run.
TEST_F(ItemBulkTest, ReplacementFromItsButton)
{
    addItem(1001, {{"fMei", QStringLiteral("ABCabcAbc")}, {"fTani", QStringLiteral("aabc")}});
    addItem(1002, {{"fMei", QStringLiteral("鉄筋")}});
    auto w = openWithAllSelected();
    testsupport::whenShown<TFrmRpl>([&](TFrmRpl *d) {
        for (const char *box : {"cHinmei", "cHinban", "cTani"})
            testsupport::child<QCheckBox>(d, box)->setChecked(false);
        click(d, "Button1");
        d->ui->cHinmei->setChecked(true);
        d->ui->cTani->setChecked(true);
        click(d, "Button1");
        QTest::keyClicks(d->ui->eOldMoji, QStringLiteral("abc"));
        click(d, "Button1");
        d->ui->eNewMoji->setText(QStringLiteral("全角"));
        click(d, "Button1");
    });
    click(w.get(), "SpRpl");
    const QStringList expectedBoxes {QStringLiteral("\r\n置換する項目を選択してください"),
                                     QStringLiteral("\r\n置換前の文字を入力してください"),
                                     QStringLiteral("\r\n置換後の文字を入力してください"),
                                     QStringLiteral("次の置換後の文字列は項目の長さを超えるため、"
                                                    "切り詰めました。\r\n"
                                                    "品ｺｰﾄﾞ 1001 の単位：a全角 → a全")};
    EXPECT_EQ(dialogs.boxTexts(), expectedBoxes);
    EXPECT_EQ(itemField(1001, "fMei").toString(), QStringLiteral("全角全角全角"));
    EXPECT_EQ(itemField(1001, "fTani").toString(), QStringLiteral("a全"));
    EXPECT_EQ(itemField(1002, "fMei").toString(), QStringLiteral("鉄筋"));
    const QList<std::pair<char, int>> expected {{'2', 1001}};
    EXPECT_EQ(itemLog(), expected);
}

// A replacement that gives an item a text its field refuses (a character outside Shift-JIS) is
// refused naming the field and the item: no item is written (not the one before it, whose text
// was cut), nothing else is said, the dialog stays open and the undo log the user had stays.
TEST_F(ItemBulkTest, ReplacementRefusesATextItsFieldDoesNotHold)
{
    const QString full = QString(39, u'あ') + u'A'; // 79 of the name's 80 bytes
    addItem(1001, {{"fMei", full}});
    addItem(1002, {{"fMei", QStringLiteral("外装A")}});
    auto w = openWithAllSelected();
    const QByteArray log = hin::ReadSideFile(hin::SideFile::ItemLog);
    bool open = false;
    testsupport::whenShown<TFrmRpl>([&](TFrmRpl *d) {
        d->ui->eOldMoji->setText(QStringLiteral("A"));
        d->ui->eNewMoji->setText(QStringLiteral("ZZ–")); // 1001's cut leaves out the dash
        click(d, "Button1");
        open = d->isVisible();
        d->reject();
    });
    click(w.get(), "SpRpl");
    EXPECT_TRUE(open);
    ASSERT_EQ(dialogs.boxTexts().size(), 1);
    EXPECT_TRUE(dialogs.boxTexts()[0].contains(u"品ｺｰﾄﾞ 1002 : 項目 '品名' : "))
        << dialogs.boxTexts()[0].toStdString();
    EXPECT_EQ(itemField(1001, "fMei").toString(), full);
    EXPECT_EQ(itemField(1002, "fMei").toString(), QStringLiteral("外装A"));
    EXPECT_EQ(hin::ReadSideFile(hin::SideFile::ItemLog), log);
}

} // namespace
