/*
 * Drives copy and paste of items through real key events on the grid of a shown window. The
 * scripted answer and the dialog callback are both in place before Ctrl+V, because the question
 * and the dialog come up while that key is handled. Results are read from the table, the window's
 * cursor and the undo flag.
 */
#include "ItemMasterFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ItemClipboard.h"
#include "masters/ui/Hpt.h"
#include "masters/ui/ZMHin.h"
#include "support/ModalDialogs.h"

#include "ui_Hpt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class ItemClipboardTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        // An item belongs to the class code / 1000, so 1001 needs class 1 and the pasted 2998
        // needs class 2.
        for (int c : {1, 2, 4, 5})
            addClass(c, 100);
    }
};

// The user's path: row-select mode, Ctrl+C on five items, Ctrl+V into 複写設定 at 2998: the
// question names 2999 and OK writes 2998 and 2999 only; Ctrl+Z takes them away again.
TEST_F(ItemClipboardTest, CopyAndPasteThroughTheKeys)
{
    for (int code : {1001, 1002, 1003, 1004, 1005})
        addItem(code);
    TFrmHin w;
    w.ShowPage(TFrmHin::Items);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.SetRowSelect(true);
    w.SelectAllRows();
    TZMGrid *grid = w.ItemGrid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(hin::ClipboardCodes().size(), 5);
    dialogs.boxAnswers.append(ui::Answer::Ok);
    testsupport::whenShown<TFrmHpt>([&](TFrmHpt *d) {
        EXPECT_EQ(d->ui->eStrHin->text(), QStringLiteral("1002")); // the current item + 1
        // The field already holds the proposed 1002; typing without clearing it would add digits
        // to that.
        d->ui->eStrHin->clear();
        QTest::keyClicks(d->ui->eStrHin, QStringLiteral("2998"));
        testsupport::child<QPushButton>(d, "Button1")->click();
    });
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("複写先の品ｺｰﾄﾞが 2999 を越えます。全てのﾚｺｰﾄﾞを複写できません。"
                             "続行しますか？"));
    // Five items from 2998 would run to 3002; two fit up to 2999.
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1002, 1003, 1004, 1005, 2998, 2999}));
    EXPECT_EQ(w.TblHin.FieldByName("fCD").AsInteger(), 2999);
    EXPECT_TRUE(w.UndoAvailable);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1002, 1003, 1004, 1005}));
}

} // namespace
