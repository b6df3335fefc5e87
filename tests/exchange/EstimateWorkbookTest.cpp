/*
 * Exports one seeded estimate to an .xls file, reads the file back and checks what it shows: sheet
 * names, displayed texts and some column widths. SetUp fills the tables and a request with two
 * levels of lines. A test first changes the tables or the request and then runs the export,
 * because the file reflects their state at that moment.
 */
#include "exchange/EstimateWorkbook.h"
#include "XlsReader.h"
#include "core/EstimateTablesFixture.h"
#include "core/ZMTbl.h"
#include "support/RawRows.h"

#include <QFileInfo>

#include <gtest/gtest.h>

class EstimateWorkbookTest : public EstimateTablesFixture {
protected:
    void SetUp() override
    {
        EstimateTablesFixture::SetUp();
        addRow(folders.masters, QStringLiteral("Z6HAT.db"),
               {{"fCD", 7}, {"fMei", QStringLiteral("丸山商店")}});
        addLevel(1, 0);
        // This line carries the number 1 in fHinCD and so stands for level 1. Its stored fSouKin
        // is 5.0, so the 0 expected in the sheet can't be a copy of the stored value.
        addLine(0, 1, QStringLiteral("基礎工事"), QStringLiteral("1"), QStringLiteral("0"),
                {{"fHinCD", QStringLiteral("1")}, {"fSouKin", 5.0}, {"fRitsu2", 3}});
        addLine(0, 2, QStringLiteral("消 費 税"), QStringLiteral("1"), QStringLiteral("10"),
                {{"fGyoKu", 4}});
        addLine(1, 1, QStringLiteral("鉄筋"), QStringLiteral("1.50"), QStringLiteral("1234.56"),
                {{"fHatCD", 7}, {"fHinban", QStringLiteral("00123")}, {"fSouKin", 99.0}});
        // Price 0 and code 8, for which SetUp adds no master row (only 7 gets one): the price and
        // name cells of this line are expected empty.
        addLine(1, 2, QStringLiteral("型枠"), QStringLiteral("1234"), QStringLiteral("0"),
                {{"fHatCD", 8}});
        request.key = key;
        // The order counts: item n fills row n of the cover, label in column 1 and value in column
        // 2, and the tests address these rows by number.
        request.coverItems = {{QStringLiteral("見積No."), QStringLiteral("fMisNo2")},
                              {QStringLiteral("提出日付"), QStringLiteral("fNengo2")},
                              {QStringLiteral("税抜金額"), QStringLiteral("fKin")},
                              {QStringLiteral("消費税"), QStringLiteral("fZei")},
                              {QStringLiteral("税込金額"), QStringLiteral("fGenka")},
                              {QStringLiteral("前月請求額"), QStringLiteral("fZenSei")},
                              {QStringLiteral("労務単価"), QStringLiteral("fRoumu1")}};
        // Here item n becomes column n, with its label in row 1 and the lines from row 2 on. An
        // inserted item shifts the column numbers used in the tests.
        request.lineItems = {{QStringLiteral("名称"), QStringLiteral("fMei")},
                             {QStringLiteral("見積数"), QStringLiteral("fMSu")},
                             {QStringLiteral("単価"), QStringLiteral("fMTan")},
                             {QStringLiteral("金額"), QStringLiteral("fKin")},
                             {QStringLiteral("品番"), QStringLiteral("fHinban")},
                             {QStringLiteral("発注先名"), QStringLiteral("fHatMei")},
                             {QStringLiteral("税込金額"), QStringLiteral("fSouKin")},
                             {QStringLiteral("率2"), QStringLiteral("fRitsu2")}};
        request.windowTexts.submissionDate = QStringLiteral("令和6年4月1日");
        request.fileName = testsupport::freshDir(QStringLiteral("out")) + QStringLiteral("/a.xls");
    }

    // Exports and reads back in one step. The check is an EXPECT because GoogleTest's ASSERT
    // macros need a function that returns void, so a test runs on after a problem reported here.
    xlsread::File write()
    {
        WriteEstimateWorkbook(*FrmDbm, request);
        xlsread::File file = xlsread::readFile(request.fileName);
        EXPECT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
        return file;
    }

    EstimateWorkbookRequest request;
};

TEST_F(EstimateWorkbookTest, WritesTheCoverAndOneSheetPerLevel)
{
    setCover({{"fZenSei", 0.0}, {"fRoumu1", QStringLiteral("15000")}});
    const xlsread::File file = write();
    ASSERT_EQ(file.book->sheetCount(), 3);
    const sheet::Worksheet &cover = file.book->sheet(0);
    EXPECT_EQ(cover.name(), QStringLiteral("件名"));
    EXPECT_NEAR(cover.columnWidth(1), 15, 0.1);
    EXPECT_EQ(cover.displayText(1, 2), QStringLiteral("No-123"));
    EXPECT_EQ(cover.displayText(2, 2), QStringLiteral("令和6年4月1日"));
    EXPECT_EQ(cover.displayText(3, 2), QStringLiteral("100,000"));
    // The cell holds the bare number; the comma in the displayed text comes from formatting.
    EXPECT_EQ(cover.cell(3, 2)->number, 100000);
    EXPECT_EQ(cover.displayText(4, 2), QStringLiteral("10,000"));
    EXPECT_EQ(cover.displayText(5, 2), QStringLiteral("110,000"));
    EXPECT_EQ(cover.displayText(6, 1), QStringLiteral("前月請求額"));
    // A stored 0 is written for this item, whereas an fKin of 0 leaves its cell empty (see
    // CoverOptionAndEmptyLists).
    EXPECT_EQ(cover.displayText(6, 2), QStringLiteral("0"));
    EXPECT_EQ(cover.displayText(7, 2), QStringLiteral("15,000"));

    const sheet::Worksheet &level0 = file.book->sheet(1);
    EXPECT_EQ(level0.name(), QStringLiteral("明細1"));
    EXPECT_EQ(level0.displayText(1, 2), QStringLiteral("見積数"));
    EXPECT_NEAR(level0.columnWidth(1), 40, 0.1);
    EXPECT_NEAR(level0.columnWidth(2), 11, 0.1);
    EXPECT_NEAR(level0.columnWidth(6), 20, 0.1);
    // The line that stands for level 1 writes its price items as 0; the tax line is left out.
    EXPECT_EQ(level0.displayText(2, 1), QStringLiteral("基礎工事"));
    EXPECT_EQ(level0.displayText(2, 7), QStringLiteral("0"));
    EXPECT_EQ(level0.displayText(2, 8), QStringLiteral("3"));
    // Row 1 has the headings and row 2 the one line written; the tax line, marked by fGyoKu 4,
    // would make this 3.
    EXPECT_EQ(level0.lastRow(), 2);

    const sheet::Worksheet &level1 = file.book->sheet(2);
    EXPECT_EQ(level1.name(), QStringLiteral("明細2"));
    EXPECT_EQ(level1.displayText(2, 2), QStringLiteral("1.5"));
    EXPECT_EQ(level1.displayText(2, 3), QStringLiteral("1,234.6"));
    // 1.50 × 1234.56 = 1851.84, shown without decimals.
    EXPECT_EQ(level1.displayText(2, 4), QStringLiteral("1,852"));
    EXPECT_EQ(level1.displayText(2, 5), QStringLiteral("00123"));
    EXPECT_EQ(level1.displayText(2, 6), QStringLiteral("丸山商店"));
    EXPECT_EQ(level1.displayText(2, 7), QStringLiteral("99"));
    EXPECT_EQ(level1.displayText(3, 2), QStringLiteral("1,234"));
    EXPECT_EQ(level1.cell(3, 2)->number, 1234);
    EXPECT_TRUE(level1.displayText(3, 3).isEmpty());
    EXPECT_TRUE(level1.displayText(3, 6).isEmpty());
}

// LibreOffice reads the same sheets and cells (skipped without it).
TEST_F(EstimateWorkbookTest, OpensInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    WriteEstimateWorkbook(*FrmDbm, request);
    const auto sheets = xlsread::sheetsThroughLibreOffice(
        request.fileName, testsupport::freshDir(QStringLiteral("converted")));
    ASSERT_EQ(sheets.size(), 3u);
    const QList<QStringList> &cover = sheets.at(QStringLiteral("件名"));
    ASSERT_EQ(cover.size(), 7);
    EXPECT_EQ(cover[0], (QStringList {"見積No.", "No-123"}));
    EXPECT_EQ(cover[2], (QStringList {"税抜金額", "100,000"}));
    EXPECT_EQ(sheets.at(QStringLiteral("明細1")).value(1).value(0), QStringLiteral("基礎工事"));
    const QList<QStringList> &level1 = sheets.at(QStringLiteral("明細2"));
    ASSERT_EQ(level1.size(), 3);
    // Converted rows and cells count from 0, while the Worksheet calls count from 1, so this is
    // the heading of column 6.
    EXPECT_EQ(level1[0].value(5), QStringLiteral("発注先名"));
    EXPECT_EQ(level1[1],
              (QStringList {"鉄筋", "1.5", "1,234.6", "1,852", "00123", "丸山商店", "99", ""}));
    EXPECT_EQ(level1[2].mid(0, 2), (QStringList {"型枠", "1,234"}));
}

TEST_F(EstimateWorkbookTest, CoverOptionAndEmptyLists)
{
    // A computed amount of 0 leaves its value empty; its label stays.
    setCover({{"fKin", 0.0}});
    request.coverItems = {{QStringLiteral("税抜金額"), QStringLiteral("fKin")}};
    xlsread::File zero = write();
    EXPECT_EQ(zero.book->sheet(0).displayText(1, 1), QStringLiteral("税抜金額"));
    EXPECT_TRUE(zero.book->sheet(0).displayText(1, 2).isEmpty());

    // The cover option with an empty chosen list: an empty first sheet.
    request.coverItems = {{QString(), QString()}};
    xlsread::File file = write();
    ASSERT_EQ(file.book->sheetCount(), 3);
    EXPECT_EQ(file.book->sheet(0).name(), QStringLiteral("件名"));
    EXPECT_EQ(file.book->sheet(0).lastRow(), 0);

    // Without the cover option the first level fills the first sheet.
    request.coverSheet = false;
    // One item with empty label and field means that nothing is chosen. The level sheets are still
    // made, but their heading cell stays empty.
    request.lineItems = {{QString(), QString()}};
    file = write();
    ASSERT_EQ(file.book->sheetCount(), 2);
    EXPECT_EQ(file.book->sheet(0).name(), QStringLiteral("明細1"));
    EXPECT_EQ(file.book->sheet(1).name(), QStringLiteral("明細2"));
    EXPECT_TRUE(file.book->sheet(1).displayText(1, 1).isEmpty());
}

TEST_F(EstimateWorkbookTest, LevelsOutOfUseAreLeftOut)
{
    // Sets fFLG of level 1 to 0 in the row found by estimate key and level number. The cover and
    // level 0 remain, 2 sheets instead of 3.
    Table kbn(folders.work, QStringLiteral("Z9KBN.DB"));
    kbn.Open();
    ASSERT_TRUE(kbn.FindKey({key, 1}));
    kbn.Edit();
    kbn.FieldByName("fFLG").SetAsInteger(0);
    kbn.Post();
    kbn.Close();
    EXPECT_EQ(write().book->sheetCount(), 2);
}

TEST_F(EstimateWorkbookTest, AQuantityThatIsNoNumberWritesNothing)
{
    // The line goes in with a valid quantity and only then gets 'x1' by a direct UPDATE, so that
    // the export itself meets the bad text.
    addLine(1, 3, QStringLiteral("壊れ"), QStringLiteral("1"), QStringLiteral("1"));
    testsupport::storeBelowRules(folders.work,
                                 QStringLiteral("UPDATE \"Z9MEISAI.DB\" SET fMSu='x1' WHERE "
                                                "fMisNo='%1' AND fKouNo=1 AND fGyoNo=3")
                                     .arg(key));
    EXPECT_THROW(WriteEstimateWorkbook(*FrmDbm, request), NumberError);
    EXPECT_FALSE(QFileInfo::exists(request.fileName));
    // The error path has to clean up as well: after the exception these two tables must be
    // inactive, just as no file may be left behind.
    EXPECT_FALSE(dbm->TblKbn.Active());
    EXPECT_FALSE(dbm->TblHat.Active());
}
