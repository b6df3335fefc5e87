/*
 * Checks sum lines, the subtotal and tax lines that cover a range of rows in their level. The
 * range is stored in the line's own quantity fields, the first row in fMSu and the last in fGSu,
 * so inserting, deleting or copying rows has to rewrite it. The first half runs tables of cases
 * against those rewrites; the second half checks the amounts computed from a range, including
 * ranges with missing rows or unreadable bounds.
 */
#include "EngineFixture.h"

namespace {

// A level of nine lines with one sum line on ownRow over first..last.
class SumRanges : public EngineTest {
protected:
    void build(int ownRow, int first, int last)
    {
        cover();
        level(0, 0);
        for (int row = 1; row <= 9; ++row) {
            if (row == ownRow)
                sumLine(0, row, LineKind::Subtotal, first, last);
            else
                item(0, row, "100");
        }
    }
    QString range(int row)
    {
        return value("Z9MEISAI.DB", {Key, 0, row}, "fMSu").toString() + u'-'
            + value("Z9MEISAI.DB", {Key, 0, row}, "fGSu").toString();
    }
};

struct ShiftCase {
    const char *name;
    int ownRow, first, last;
    int insertAt, count;
    const char *range;
};

class ShiftTest : public SumRanges, public ::testing::WithParamInterface<ShiftCase> { };

TEST_P(ShiftTest, MovesTheRangeForInsertedRows)
{
    const ShiftCase c = GetParam();
    build(c.ownRow, c.first, c.last);
    // The call moves the stored bounds but not the lines, so the sum line is still read at its old
    // row.
    dbm->ShiftSumRanges(Key, 0, c.insertAt, c.count);
    EXPECT_EQ(range(c.ownRow), QString::fromLatin1(c.range));
}

// The first bound moves only for an insert above it: 3-5 with two rows at 2 becomes 5-7, while
// rows put in at the first row or inside join the range. A row inserted at 6 extends 1-5 when the
// sum line itself stands on 6, but not when it stands on 9.
INSTANTIATE_TEST_SUITE_P(Inserts, ShiftTest,
                         ::testing::Values(ShiftCase {"DirectlyAboveTheSumLine", 6, 1, 5, 6, 1,
                                                      "1-6"},
                                           ShiftCase {"AtTheFirstRow", 6, 1, 5, 1, 1, "1-6"},
                                           ShiftCase {"BelowTheSumLine", 6, 1, 5, 7, 1, "1-5"},
                                           ShiftCase {"AfterARangeFarAbove", 9, 1, 5, 6, 1, "1-5"},
                                           ShiftCase {"BeforeTheRange", 9, 3, 5, 2, 2, "5-7"},
                                           ShiftCase {"InsideTheRange", 9, 3, 5, 4, 3, "3-8"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct DeleteCase {
    const char *name;
    std::vector<int> rows; // deleted in one command, numbered as before it
    const char *range;
};

class DeleteRangeTest : public SumRanges, public ::testing::WithParamInterface<DeleteCase> { };

TEST_P(DeleteRangeTest, ShrinksTheRangeJudgedAgainstTheOldNumbering)
{
    build(9, 3, 5);
    // Rows keep their old numbers throughout the loop, so each deletion is judged against the
    // original 3-5 whatever was deleted before it.
    for (int row : GetParam().rows)
        dbm->DeleteLine(Key, 0, row);
    EXPECT_EQ(range(9), QStringLiteral("3-5")) << "ranges move only when the deltas are applied";
    dbm->ApplySumRangeDeltas(Key, 0);
    EXPECT_EQ(range(9), QString::fromLatin1(GetParam().range));
    // Both fields of the sum line must read 0 once the deltas are applied.
    EXPECT_EQ(lineNumber(0, 9, "fMKake1"), F("0"));
    EXPECT_EQ(lineNumber(0, 9, "fMKake2"), F("0"));
}

// A row deleted above the range lowers both bounds, one inside lowers the last. Deleting 1, 4 and
// 7 takes one off the first and two off the last: 2-3. Deleting the whole range leaves 3-2, a last
// row below the first, which is an empty range.
INSTANTIATE_TEST_SUITE_P(Deletions, DeleteRangeTest,
                         ::testing::Values(DeleteCase {"BeforeTheRange", {2}, "2-4"},
                                           DeleteCase {"TheFirstRow", {3}, "3-4"},
                                           DeleteCase {"TheWholeRange", {3, 4, 5}, "3-2"},
                                           DeleteCase {"AroundTheRange", {1, 4, 7}, "2-3"},
                                           DeleteCase {"AfterTheRange", {7}, "3-5"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct RebaseCase {
    const char *name;
    int first, last;
    const char *range;
};

class RebaseTest : public SumRanges, public ::testing::WithParamInterface<RebaseCase> { };

TEST_P(RebaseTest, CountsTheCopiedRangeWithinTheCopiedBlock)
{
    build(8, GetParam().first, GetParam().last);
    // The block starts at row 4, so a bound within it loses 3: row 4 counts as 1 and row 7 as 4.
    for (int row = 4; row <= 8; ++row)
        dbm->CopyLinesToWork(Key, 0, row);
    dbm->RebaseWorkSumRanges(Key, 0);
    EXPECT_EQ(value("Z9WMEI.DB", {Key, 0, 8}, "fMSu").toString() + u'-'
                  + value("Z9WMEI.DB", {Key, 0, 8}, "fGSu").toString(),
              QString::fromLatin1(GetParam().range));
    // Only the work copy is rebased; the line it was copied from keeps its range.
    EXPECT_EQ(range(8), QStringLiteral("%1-%2").arg(GetParam().first).arg(GetParam().last));
}

// A first row of 2 would come out as -1 and becomes 1, whereas 3 comes out as 0 and stays 0.
INSTANTIATE_TEST_SUITE_P(Copies, RebaseTest,
                         ::testing::Values(RebaseCase {"WithinTheBlock", 4, 7, "1-4"},
                                           RebaseCase {"StartingTwoAbove", 2, 7, "1-4"},
                                           RebaseCase {"StartingOneAbove", 3, 7, "0-4"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Computed values

class SumValues : public EngineTest { };

TEST_F(SumValues, TaxLineTaxesThePricedLinesOnly)
{
    cover({{"fZHasu", "2"}});
    level(0, 0);
    item(0, 1, "10001");
    line(0, 2, QStringLiteral("1003"), int(LineKind::PriceText), {{"fKin", "500"}});
    line(0, 3, QStringLiteral("91003"), int(LineKind::Note), {{"fKin", "300"}});
    sumLine(0, 4, LineKind::Tax, 1, 3);

    dbm->RecalcSumLines(Key, 0);
    // fMasTan holds the taxed amount. The price text's 500 and the note's 300 are in the range but
    // not in it, and the tax is a tenth of 10001, 1000.1, stored as 1000.
    EXPECT_EQ(lineNumber(0, 4, "fMasTan"), F("10001"));
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("1000"));

    // The same through the window's own line in edit state.
    Table window(folder, QStringLiteral("Z9MEISAI.DB"));
    window.Open();
    ASSERT_TRUE(window.FindKey({Key, 0, 4}));
    // CalcTaxLine writes into the table it is handed, which has to be in edit state already.
    // Posting is left to the caller, so Cancel drops the result here.
    window.Edit();
    dbm->CalcTaxLine(Key, 0, 4, 1, 3, window);
    EXPECT_EQ(window.FieldByName(QStringLiteral("fKin")).AsString(), QStringLiteral("1000"));
    EXPECT_DOUBLE_EQ(window.FieldByName(QStringLiteral("fMasTan")).AsFloat(), 10001);
    window.Cancel();
}

TEST_F(SumValues, SubtotalTakesTheFreshTaxAndStopsAtItsOwnRow)
{
    cover();
    level(0, 0);
    item(0, 1, "1000", "700", {{"fSouKin", 1100.0}, {"fBuKin", 1.25}});
    line(0, 2, QStringLiteral("1003"), int(LineKind::PriceText),
         {{"fKin", "500"}, {"fBuKin", 2.0}});
    sumLine(0, 3, LineKind::Tax, 1, 2); // its stored tax is stale
    // The range runs past the subtotal's own row 4. Counting stops there, or the line itself and
    // the 999999 below would be added.
    sumLine(0, 4, LineKind::Subtotal, 1, 9);
    item(0, 5, "999999");

    dbm->RecalcSumLines(Key, 0);
    EXPECT_EQ(lineNumber(0, 3, "fKin"), F("100"));
    // The tax line above is computed first, giving 1000 + 100 = 1100. The price text's 500 stays
    // out of the amount, yet its product counts in fBuKin: 1.25 + 2 = 3.25. fZai leaves the tax
    // out and stays 1000.
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("1100"));
    EXPECT_EQ(lineNumber(0, 4, "fGen"), F("700"));
    EXPECT_EQ(lineNumber(0, 4, "fZai"), F("1000"));
    EXPECT_EQ(lineNumber(0, 4, "fSouKin"), F("1100"));
    EXPECT_EQ(lineNumber(0, 4, "fBuKin"), F("3.25"));
}

// A range whose first row has no line covers the lines within it.
TEST_F(SumValues, SubtotalWithoutItsFirstRowSumsTheRowsInItsRange)
{
    cover();
    level(0, 0);
    item(0, 2, "1000");
    item(0, 3, "24");
    sumLine(0, 4, LineKind::Subtotal, 1, 2);
    // Bounds beyond the existing rows are accepted. The tax is taken on 1000 + 24 = 1024, giving
    // 102; had the subtotal above been counted too, the base would be 2024.
    sumLine(0, 5, LineKind::Tax, 0, 10);
    dbm->RecalcSumLines(Key, 0);
    EXPECT_EQ(lineNumber(0, 4, "fKin"), F("1000"));
    EXPECT_EQ(lineNumber(0, 5, "fKin"), F("102"));
}

TEST_F(SumValues, ARangeThatIsNoWholeNumberIsRefused)
{
    cover();
    level(0, 0);
    item(0, 1, "1000");
    sumLine(0, 2, LineKind::Subtotal, 1, 1);
    setRow("Z9MEISAI.DB", {Key, 0, 2}, {{"fGSu", "1.5"}});
    // A bound of 1.5 raises NumberError in both calls instead of being rounded to a row.
    EXPECT_THROW(dbm->RecalcSumLines(Key, 0), NumberError);
    EXPECT_THROW(dbm->ShiftSumRanges(Key, 0, 1, 1), NumberError);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 0, 2}, "fMSu").toString(), QStringLiteral("1"));
}

} // namespace
