/*
 * Exercises three item tools by clicking their buttons in the window: changing codes, deleting
 * fields and selecting a range. Each test fills the item table, opens the window on its items page
 * and registers a callback that fills in the dialog, then clicks the button that brings the dialog
 * up. The outcome is checked in the stored items, and also in the item log, the message boxes or
 * the grid's selection.
 */
#include "ItemMasterFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ItemLogs.h"
#include "masters/ui/ZMHani2.h"
#include "masters/ui/ZMHin.h"
#include "support/ModalDialogs.h"

#include "ui_ZMHani3.h"
#include "ui_ZMHani4.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class ItemCodeToolsTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        for (int c : {5, 6})
            addClass(c, 100);
    }
    // Replaces whatever the item table holds, so the codes given are the only ones a test starts
    // from; their classes must exist already, here 5 and 6.
    void resetItems(std::initializer_list<int> codes)
    {
        Table(folders.items, QStringLiteral("Z9HINMEI.DB")).EmptyTable();
        for (int code : codes)
            addItem(code);
    }
    std::unique_ptr<TFrmHin> open()
    {
        auto w = std::make_unique<TFrmHin>();
        w->ShowPage(TFrmHin::Items);
        return w;
    }
    // Looks the button up as QAbstractButton, so push buttons and tool buttons are both found by
    // object name.
    static void click(QWidget *parent, const char *name)
    {
        testsupport::child<QAbstractButton>(parent, name)->click();
    }
};

// ｺｰﾄﾞ変更 from the tool row: the selected rows propose the range, the new code is typed.
TEST_F(ItemCodeToolsTest, CodeChangeFromItsButton)
{
    resetItems({5001, 5002, 5005});
    auto w = open();
    w->SetRowSelect(true);
    w->SelectAllRows();
    // Registered before SpCdAdd is clicked, since the dialog is filled in and confirmed during
    // that click.
    testsupport::whenShown<TFrmHani3>([&](TFrmHani3 *d) {
        EXPECT_EQ(d->eStrHin->text(), QStringLiteral("5001"));
        EXPECT_EQ(d->eEndHin->text(), QStringLiteral("5005"));
        QTest::keyClicks(d->ui->eNewHin, QStringLiteral("5003"));
        QTest::mouseClick(d->ui->cReNum, Qt::LeftButton);
        click(d, "Button1");
    });
    testsupport::child<QAbstractButton>(w.get(), "SpCdAdd")->click();
    // Three items numbered on from 5003: 5001 becomes 5003, 5002 becomes 5004 and 5005 keeps its
    // number. The old and new ranges meet at 5005, and no item may be lost there.
    const QList<int> after {5003, 5004, 5005};
    EXPECT_EQ(itemCodes(), after);
    EXPECT_TRUE(w->UndoAvailable);
    EXPECT_EQ(w->TblHin.FieldByName("fCD").AsInteger(), 5005);
    const auto log = ReadItemStream(hin::ReadSideFile(hin::SideFile::ItemLog));
    // Two entries for each of the three items. The size is asserted first because log[5] is read
    // below.
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0].record.kind(), '0');
    EXPECT_EQ(log[5].record.kind(), '1');
    EXPECT_EQ(log[5].record.code(), 5005);
}

// ﾃﾞｰﾀ削除 with only 画像 ticked empties the pictures of the range and keeps the rest;
// nothing ticked warns. 範囲指定 selects the rows of a range.
TEST_F(ItemCodeToolsTest, FieldDeletionAndRangeSelectionFromTheirButtons)
{
    for (int code : {5001, 5002, 5003})
        addItem(code, {{"fTanka", 7}, {"fImage", QByteArray("\xff\xd8x")}});
    auto w = open();
    testsupport::whenShown<TFrmHani4>([&](TFrmHani4 *d) {
        EXPECT_TRUE(d->eStrHin->text().isEmpty()); // outside row-select mode nothing proposed
        QTest::keyClicks(d->eStrHin, QStringLiteral("5001"));
        QTest::keyClicks(d->eEndHin, QStringLiteral("5002"));
        // With nothing ticked this click only warns and the dialog stays open, so the same dialog
        // can be confirmed again once CImage is ticked.
        click(d, "Button1");
        EXPECT_TRUE(d->isVisible());
        d->ui->CImage->setChecked(true);
        click(d, "Button1");
    });
    testsupport::child<QAbstractButton>(w.get(), "SpClear")->click();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n削除項目を選択してください")});
    // Null and zero bytes both count as an emptied picture.
    EXPECT_TRUE(itemField(5001, "fImage").isNull()
                || itemField(5001, "fImage").toByteArray().isEmpty());
    EXPECT_EQ(itemField(5003, "fImage").toByteArray(), QByteArray("\xff\xd8x"));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 7);
    // The test never turned row selection on; it is on after the tool has run.
    EXPECT_TRUE(w->RowSelect());

    testsupport::whenShown<TFrmHani2>([&](TFrmHani2 *d) {
        QTest::keyClicks(d->eStrHin, QStringLiteral("5002"));
        QTest::keyClicks(d->eEndHin, QStringLiteral("5009"));
        click(d, "Button1");
    });
    testsupport::child<QAbstractButton>(w.get(), "SpHani")->click();
    // No item has code 5009, so the range 5002 to 5009 covers the rows 5002 and 5003.
    EXPECT_EQ(w->ItemGrid()->SelectedRows().Count(), 2);
}

} // namespace
