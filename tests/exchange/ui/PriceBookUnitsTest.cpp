/*
 * Drives the unit table through its dialog, one record after another, to check which codes and
 * names it takes and that the count follows each change. A value out of range is refused when it
 * is set, while a missing or repeated code is refused only when the record is posted.
 */
#include "exchange/ui/ZMTaniKB.h"
#include "masters/ui/ItemMasterFixture.h"
#include "platform/db/DbError.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace units_tests {
namespace {

using PriceBookUnitsTest = ItemMasterFixture;

TEST_F(PriceBookUnitsTest, CodesFrom1To99EachOnce)
{
    TFrTaniKB dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("FrTaniKB"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("建設物価単位設定"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(), u"登録件数 0 件");
    EXPECT_EQ(dialog.Prompt(), u"単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）");
    Field &code = dialog.Tbl.FieldByName("fCD");
    dialog.Tbl.Append();
    EXPECT_THROW(code.SetAsInteger(0), DbError);
    EXPECT_THROW(code.SetAsInteger(100), DbError);
    dialog.Tbl.FieldByName("fTan").SetAsString(QStringLiteral("ｍ２"));
    EXPECT_THROW(dialog.Tbl.Post(), DbError); // no code yet
    // The refused post leaves the record open, so the code can still be filled in.
    code.SetAsInteger(99);
    dialog.Tbl.Post();
    EXPECT_EQ(dialog.Count(), u"登録件数 1 件");
    dialog.Tbl.Append();
    dialog.Tbl.FieldByName("fCD").SetAsInteger(99);
    EXPECT_THROW(dialog.Tbl.Post(), KeyViolation);
    // Gives up the record with the repeated code; the edit below then works on the stored one.
    dialog.Tbl.Cancel();
    // The unit takes at most four bytes: a longer one is refused, not cut.
    dialog.Tbl.Edit();
    // Three full-width characters need six bytes, while the stored two fill the four exactly.
    EXPECT_THROW(dialog.Tbl.FieldByName("fTan").SetAsString(QStringLiteral("立方米")), DbError);
    dialog.Tbl.Post();
    EXPECT_EQ(dialog.Tbl.FieldByName("fTan").AsString(), QStringLiteral("ｍ２"));
    dialog.Tbl.Delete();
    EXPECT_EQ(dialog.Count(), u"登録件数 0 件");
}

} // namespace
} // namespace units_tests
