/*
 * Checks the master dialogs built on TFrmCodeTable: the code ranges, the registered count, the
 * prompts that follow the selected column, the rows that may not be deleted, and the pick modes
 * that write into an estimate. The ranges are tested twice, once by setting the field through the
 * table and once by typing into the grid with typeCodesAtTheEnds. Both are parameterized tests
 * whose cases carry a factory for the dialog. The remaining tests work on one dialog at a time
 * through its Tbl, Grid and Navigator, and the scripted dialogs of the fixture record the message
 * boxes.
 */
#include "CodeRangeTyping.h"
#include "MastersFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ui/MasterMenu.h"
#include "masters/ui/ZMBco.h"
#include "masters/ui/ZMFuk1.h"
#include "masters/ui/ZMHat.h"
#include "masters/ui/ZMJMei.h"
#include "masters/ui/ZMKis2.h"
#include "masters/ui/ZMKom.h"
#include "masters/ui/ZMPrh.h"
#include "masters/ui/ZMSya.h"
#include "masters/ui/ZMTani.h"
#include "masters/ui/ZMTnt.h"
#include "platform/db/DbError.h"
#include "platform/ui/DbNavigator.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <functional>

namespace {

// One master with a code its field takes and one it refuses. The dialog comes from a factory
// because it may only be built in the test body, after the fixture has set up the database.
struct LimitCase {
    const char *master;
    std::function<std::unique_ptr<TFrmCodeTable>()> create;
    const char *codeField;
    int accepted;
    int refused;
};

} // namespace

class CodeLimitTest : public MastersFixture, public ::testing::WithParamInterface<LimitCase> { };

TEST_P(CodeLimitTest, CodesOutsideTheirRangeAreRefused)
{
    const LimitCase c = GetParam();
    auto dialog = c.create();
    Field &code = dialog->Tbl.FieldByName(c.codeField);
    dialog->Tbl.Append();
    // The range is enforced when the field is set, before any post. The refused value leaves the
    // new row open, so the accepted code goes into the same row and the count ends at 1.
    EXPECT_THROW(code.SetAsInteger(c.refused), DbError);
    code.SetAsInteger(c.accepted);
    dialog->Tbl.Post();
    EXPECT_EQ(dialog->Count(), u"登録件数 1 件");
}

// The refused code lies just above the range except for the items, where 0 tests the lower end.
// The master's name becomes the suffix of the test name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Masters, CodeLimitTest,
    ::testing::Values(
        LimitCase {"units", [] { return std::make_unique<TFrmTani>(); }, "fCode", 40, 41},
        LimitCase {"staff", [] { return std::make_unique<TFrmTnt>(); }, "fTanCD", 999, 1000},
        LimitCase {"items", [] { return std::make_unique<TFrmKom>(); }, "fCD", 1, 0},
        LimitCase {"suppliers", [] { return std::make_unique<TFrmHat>(); }, "fCD", 999, 1000},
        LimitCase {"company", [] { return std::make_unique<TFrmSya>(); }, "fCD", 1, 1000},
        LimitCase {"headers", [] { return std::make_unique<TFrmPrh>(); }, "fCD", 99, 100},
        LimitCase {"conditions", [] { return std::make_unique<TFrmJMei>(); }, "fCD", 9999, 10000}),
    [](const auto &info) { return std::string(info.param.master); });

// Like LimitCase, but with both ends of the range and the other fields a row needs before it can
// be posted.
struct RangeCase {
    const char *master;
    std::function<std::unique_ptr<TFrmCodeTable>()> create;
    CodeRange range;
};

class CodeRangeTest : public MastersFixture, public ::testing::WithParamInterface<RangeCase> { };

// A code typed into a new row of a master's grid is stored at either end of its range and
// refused just below and just above, by a box that names the range and no internal name.
TEST_P(CodeRangeTest, ACodeTypedIntoTheGridIsKeptWithinItsRange)
{
    const RangeCase &c = GetParam();
    auto dialog = c.create();
    // Some dialogs may open their table on creation and others not, so it is opened only when it
    // is still closed.
    if (!dialog->Tbl.Active())
        dialog->OpenTable();
    // Typing goes to the widget that has the focus, so the dialog must be shown and active first.
    // If it never becomes active, the test stops here instead of failing on lost keys.
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // For the units this types 0, 1, 40 and 41: 1 and 40 are stored, 0 and 41 each bring a box,
    // and the table has grown by two rows.
    typeCodesAtTheEnds(dialog->Grid(), dialog->Navigator(), c.range, dialogs);
}

// The automatic master is the one whose range does not begin at 1, so its refused codes are 99 and
// 10000. It is also the one that needs further fields, which are typed after an accepted code and
// before the post.
INSTANTIATE_TEST_SUITE_P(
    Masters, CodeRangeTest,
    ::testing::Values(
        RangeCase {"units", [] { return std::make_unique<TFrmTani>(); }, {"fCode", 1, 40}},
        RangeCase {"staff", [] { return std::make_unique<TFrmTnt>(); }, {"fTanCD", 1, 999}},
        RangeCase {"works", [] { return std::make_unique<TFrmKom>(); }, {"fCD", 1, 999}},
        RangeCase {"remarks", [] { return std::make_unique<TFrmBco>(); }, {"fBikCD", 1, 999}},
        RangeCase {"suppliers", [] { return std::make_unique<TFrmHat>(); }, {"fCD", 1, 999}},
        RangeCase {"company", [] { return std::make_unique<TFrmSya>(); }, {"fCD", 1, 999}},
        RangeCase {"headers", [] { return std::make_unique<TFrmPrh>(); }, {"fCD", 1, 99}},
        RangeCase {"conditions", [] { return std::make_unique<TFrmJMei>(); }, {"fCD", 1, 9999}},
        RangeCase {"formulas", [] { return std::make_unique<TFrmFuk1>(); }, {"fCD", 1, 9999}},
        RangeCase {"automatic",
                   [] { return std::make_unique<TFrmKis2>(); },
                   {"fCD1", 100, 9999, {{"fCD2", "1001"}, {"fSyuTai", "2"}, {"fKeiKu", "1"}}}}),
    [](const auto &info) { return std::string(info.param.master); });

TEST_F(MastersFixture, CodeTableDialogCountsAndPromptsByColumn)
{
    addRow("Z6TANI.DB", {{"fCode", 1}, {"fMei", QStringLiteral("ｍ")}});
    TFrmTani dialog;
    EXPECT_EQ(dialog.objectName(), u"FrmTani");
    EXPECT_EQ(dialog.windowTitle(), u"単位設定");
    EXPECT_EQ(dialog.Count(), u"登録件数 1 件");
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(), u"登録件数 1 件");
    EXPECT_EQ(dialog.Prompt(), u"単位 ｺｰﾄﾞ番号（１～４０ 重複はできません。）");
    dialog.show();
    // The prompt belongs to the selected column: column 0 asks for the code, column 1 for the
    // unit's name.
    dialog.Grid()->SetSelectedIndex(1);
    EXPECT_EQ(dialog.Prompt(), u"単位入力（２文字以内）");
    EXPECT_EQ(dialog.Grid()->Columns()[0].TitleCaption(), u"コード");
    EXPECT_EQ(dialog.Grid()->Columns()[0].Width(), 40);

    // An inserted row cancelled leaves the count; posted, it counts.
    dialog.Tbl.Append();
    dialog.Tbl.FieldByName("fCode").SetAsInteger(2);
    dialog.Tbl.Cancel();
    EXPECT_EQ(dialog.Count(), u"登録件数 1 件");
    dialog.Tbl.Append();
    dialog.Tbl.FieldByName("fCode").SetAsInteger(2);
    dialog.Tbl.Post();
    EXPECT_EQ(dialog.Count(), u"登録件数 2 件");
    // A duplicate passes the field, since 2 is within the range, and is refused only by the post.
    // The row then stays open and has to be cancelled before the navigator can delete a stored
    // one.
    dialog.Tbl.Append();
    dialog.Tbl.FieldByName("fCode").SetAsInteger(2);
    EXPECT_THROW(dialog.Tbl.Post(), KeyViolation);
    dialog.Tbl.Cancel();
    dialog.Navigator()->BtnClick(DBNavigator::Delete);
    EXPECT_EQ(dialog.Count(), u"登録件数 1 件");
}

TEST_F(MastersFixture, RemarksDialogServesBothRemarkMasters)
{
    // Kind 0 is the remarks master with 32 characters, kind 1 the detail remarks master with 15.
    // The 40 characters tried first are too many for both, and the text then stored has exactly
    // the permitted length.
    for (const int kind : {0, 1}) {
        TFrmBco dialog;
        dialog.SelectMaster(kind);
        EXPECT_EQ(dialog.windowTitle(), kind ? u"明細備考設定" : u"備考設定");
        EXPECT_EQ(dialog.Tbl.TableName(), kind ? u"Z8MBC.DB" : u"Z6BCO.DB");
        EXPECT_EQ(dialog.Count(), u"登録件数 0 件");
        dialog.Tbl.Append();
        dialog.Tbl.FieldByName("fBikCD").SetAsInteger(1);
        // A remark longer than the master holds is refused, never cut.
        EXPECT_THROW(dialog.Tbl.FieldByName("fBikou").SetAsString(QString(40, u'あ')), DbError);
        dialog.Tbl.FieldByName("fBikou").SetAsString(QString(kind ? 15 : 32, u'あ'));
        // The dialog is shown while the new row is still open; selecting the column must neither
        // post nor drop it, since Post follows below.
        dialog.show();
        dialog.Grid()->SetSelectedIndex(1);
        EXPECT_EQ(dialog.Prompt(), dialog.NameHint);
        EXPECT_EQ(dialog.NameHint,
                  kind ? u"備考名称（１５文字以内）" : u"備考名称（３２文字以内）");
        dialog.Tbl.Post();
        EXPECT_EQ(dialog.Tbl.FieldByName("fBikou").AsString().size(), kind ? 15 : 32);
    }
}

TEST_F(MastersFixture, OwnCompanyPromptsFollowTheColumns)
{
    addRow("Z8SYA.db", {{"fCD", 1}, {"fMei1", QStringLiteral("自社")}});
    TFrmSya dialog;
    dialog.show();
    // Selects columns out of order, 10 and then 6, so the prompt has to come from the column and
    // not from a step to the next.
    dialog.Grid()->SetSelectedIndex(10);
    EXPECT_EQ(dialog.Prompt(), u"ＵＲＬ（半角１２８文字以内）");
    dialog.Grid()->SetSelectedIndex(6);
    EXPECT_EQ(dialog.Prompt(), u"電話番号（半角１５文字以内）");
    EXPECT_EQ(dialog.CloseButton()->text(), u"閉じる(&C)");
}

// ---- Print headers and condition names -----------------------------------------------

class ProtectedRowsTest : public MastersFixture {
protected:
    // Holds rows on both sides of the protection: header 98 and condition 3 may not be deleted,
    // header 97 and condition 4 may.
    void SetUp() override
    {
        MastersFixture::SetUp();
        for (int code : {97, 98, 99})
            addRow("Z8PRH.db", {{"fCD", code}, {"fMei", QStringLiteral("見出し%1").arg(code)}});
        // Condition 4 has no fMei2. The pick test needs that gap to see an old value cleared, not
        // kept.
        for (int code : {1, 2, 3, 4})
            addRow("Z6JYOMEI.DB",
                   {{"fCD", code},
                    {"fMei1", QStringLiteral("工事名")},
                    {"fMei2", code == 4 ? QVariant() : QStringLiteral("場所")},
                    {"fMei6", QStringLiteral("支払%1").arg(code)}});
    }

    // Deletes the row of the code through the navigator (confirmed); returns whether it went.
    static bool deleteThroughNavigator(TFrmCodeTable &dialog, int code)
    {
        // The navigator deletes the current row, so the code must be found first. A refusal raises
        // no error; it shows only in a count that has not gone down.
        EXPECT_TRUE(dialog.Tbl.Locate(QStringLiteral("fCD"), {code}));
        const int before = dialog.Tbl.RecordCount();
        dialog.Navigator()->BtnClick(DBNavigator::Delete);
        return dialog.Tbl.RecordCount() < before;
    }
};

TEST_F(ProtectedRowsTest, SystemPrintHeadersStay)
{
    TFrmPrh dialog;
    EXPECT_EQ(dialog.Navigator()->objectName(), u"DBNav1");
    EXPECT_EQ(dialog.Count(), u"登録件数 3 件");
    // The refused delete must leave the row and say why, with the code in the text; the count then
    // falls from 3 to 2 through header 97 alone.
    EXPECT_FALSE(deleteThroughNavigator(dialog, 98));
    EXPECT_EQ(dialogs.boxTexts().last(), u"\r\nｺｰﾄﾞ 98はｼｽﾃﾑで使用されています。削除できません。");
    EXPECT_TRUE(deleteThroughNavigator(dialog, 97));
    EXPECT_EQ(dialog.Count(), u"登録件数 2 件");

    // The prompt follows the field: the picture column comes after the title.
    dialog.show();
    dialog.Grid()->SetSelectedIndex(11);
    EXPECT_EQ(dialog.Prompt(), u"画像欄 入力（全角６文字以内）");
}

TEST_F(ProtectedRowsTest, SystemConditionNamesStay)
{
    TFrmJMei dialog;
    EXPECT_FALSE(deleteThroughNavigator(dialog, 3));
    EXPECT_EQ(dialogs.boxTexts().last(), u"このﾚｺｰﾄﾞは削除できません");
    EXPECT_TRUE(deleteThroughNavigator(dialog, 4));
    EXPECT_EQ(dialog.Grid()->Columns()[2].TitleCaption(), u"6. 工事名");
    EXPECT_EQ(dialog.Tbl.FieldByName("fMei1").DisplayLabel(), u"5. 工事名");
}

TEST_F(ProtectedRowsTest, PickModesWriteIntoTheEstimate)
{
    // The two estimate tables are made in the work database, since the pick modes write to them
    // and not to the masters.
    Database::CreateTable(work, catalogDef("Z9KBN.DB"));
    Database::CreateTable(work, catalogDef("Z9KENMEI.DB"));
    Table level(work, QStringLiteral("Z9KBN.DB"));
    level.Open();
    level.Append();
    level.FieldByName("fMisNo").SetAsString(QStringLiteral("FrmMis"));
    level.FieldByName("fKouNo").SetAsInteger(3);
    // Starts at 5, so both results below, 99 for a picked header and 0 for the automatic choice,
    // are real changes.
    level.FieldByName("fPNo").SetAsInteger(5);
    level.Post();
    {
        TFrmPrh dialog;
        dialog.SetPickMode(level);
        EXPECT_EQ(dialog.windowTitle(), u"明細印刷ﾍｯﾀﾞ選択");
        EXPECT_FALSE(dialog.Navigator()->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.AutoButton()->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.CloseButton()->isVisibleTo(&dialog));
        dialog.Tbl.Locate(QStringLiteral("fCD"), {99});
        // The signal is emitted directly, so the dialog need not be shown and no mouse position
        // has to be worked out.
        emit dialog.Grid()->doubleClicked(dialog.Grid()->currentIndex());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The dialog is gone by now; the refresh makes the check read what the table holds.
    level.Refresh();
    EXPECT_EQ(level.FieldByName("fPNo").AsInteger(), 99);
    {
        TFrmPrh dialog;
        dialog.SetPickMode(level);
        // The automatic button stores 0 in place of a header code, here over the 99 of the first
        // pick.
        dialog.AutoButton()->click();
    }
    level.Refresh();
    EXPECT_EQ(level.FieldByName("fPNo").AsInteger(), 0);

    Table cover(work, QStringLiteral("Z9KENMEI.DB"));
    cover.Open();
    cover.Append();
    cover.FieldByName("fMisNo").SetAsString(QStringLiteral("FrmMis"));
    // An earlier text that the pick must remove: fMei2 of condition 4 is null, so fJyo2 has to
    // become null too.
    cover.FieldByName("fJyo2").SetAsString(QStringLiteral("以前"));
    cover.Post();
    TFrmJMei dialog;
    dialog.SetPickMode(cover);
    EXPECT_EQ(dialog.windowTitle(), u"条件名選択");
    dialog.Tbl.Locate(QStringLiteral("fCD"), {4});
    // The names go over number by number, fMei1 into fJyo1 up to fMei6 into fJyo6. Unlike a header
    // pick, the check reads the open record without a refresh, because the row is left in edit.
    dialog.OkButton()->click();
    EXPECT_EQ(cover.State(), DataSetState::Edit); // the estimate window posts it
    EXPECT_EQ(cover.FieldByName("fJyo1").AsString(), u"工事名");
    EXPECT_TRUE(cover.FieldByName("fJyo2").IsNull());
    EXPECT_EQ(cover.FieldByName("fJyo6").AsString(), u"支払4");
}
