#include "exchange/EstimateText.h"
#include "core/EstimateTablesFixture.h"
#include "core/ZMTbl.h"
#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

class EstimateTextTest : public EstimateTablesFixture {
protected:
    void SetUp() override
    {
        EstimateTablesFixture::SetUp();
        addRow(folders.masters, QStringLiteral("Z6HAT.db"),
               {{"fCD", 7}, {"fMei", QStringLiteral("丸山商店")}});
        request.key = key;
        request.coverOption = false;
    }

    void setOrder(const char *value)
    {
        Table &drv = dbm->TblDrv;
        if (!drv.Active())
            drv.Open();
        if (drv.IsEmpty())
            drv.Append();
        else
            drv.Edit();
        drv.FieldByName("fJyun").SetAsString(QString::fromLatin1(value));
        drv.Post();
    }

    QStringList text()
    {
        QString all = cp932::toUnicode(EstimateTextBytes(*FrmDbm, request));
        EXPECT_TRUE(all.endsWith(QStringLiteral("\r\n")) || all.isEmpty());
        all.chop(2);
        return all.split(QStringLiteral("\r\n"));
    }

    QString page() { return cp932::toUnicode(EstimateWebPageBytes(*FrmDbm, request)); }

    int levelFlag(int level)
    {
        Table t(folders.work, QStringLiteral("Z9KBN.DB"));
        t.Open();
        EXPECT_TRUE(t.FindKey({key, level}));
        return t.FieldByName("fFLG").AsInteger();
    }

    static ExportItem item(const char *label, const char *field)
    {
        return {QString::fromUtf8(label), QString::fromLatin1(field)};
    }

    EstimateExportRequest request;
};

// Records leave out tax, subtotal and note lines; a line standing for a sub-level writes its
// eight price and factor items as "0"; a supplier that is not there gives an empty value.
TEST_F(EstimateTextTest, LineRecordsByKindAndLevelRow)
{
    addLine(0, 1, QStringLiteral("基礎"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("12")},
             {"fSouKin", 5.0},
             {"fMasTan", 3.0},
             {"fRitsu2", 3},
             {"fHatCD", 9}});
    for (int kind : {4, 5, 6, 7})
        addLine(0, kind, QStringLiteral("区分%1").arg(kind), QStringLiteral("1"),
                QStringLiteral("10"), {{"fGyoKu", kind}, {"fHatCD", 7}});
    request.lineItems
        = {item("名称", "fMei"), item("税込金額", "fSouKin"), item("ﾏｽﾀ単価", "fMasTan"),
           item("率2", "fRitsu2"), item("発注先名", "fHatMei")};
    request.kind = 0;
    EXPECT_EQ(
        text(),
        (QStringList {QStringLiteral("基礎\t0\t0\t3\t"), QStringLiteral("区分7\t\t\t\t丸山商店")}));
}

// Cover lines hold one value each; the amounts follow the tax handling, in plain decimals.
TEST_F(EstimateTextTest, CoverLinesAndAmounts)
{
    struct Case {
        const char *name;
        const char *mode;
        double kin, zei;
        QStringList amounts;
    };
    const Case cases[] = {
        {"Added", "1", 10000, 0, {"10000", "500", "10500"}},
        {"Included", "2", 10000, 476, {"9524", "476", "10000"}},
        {"Fraction", "2", 12345.5, 0, {"12345.5", "0", "12345.5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setCover({{"fZSyori", QString::fromLatin1(c.mode)},
                  {"fZRitsu", 5},
                  {"fZHasu", QStringLiteral("1")},
                  {"fKin", c.kin},
                  {"fZei", c.zei}});
        request.coverOption = true;
        request.kind = 1;
        request.coverItems
            = {item("見積No.", "fMisNo2"), item("提出日付", "fNengo2"), item("税抜金額", "fKin"),
               item("消費税", "fZei"),     item("税込金額", "fGenka"),  item("", "")};
        request.windowTexts.submissionDate = QStringLiteral("令和6年4月1日");
        EXPECT_EQ(text(),
                  QStringList({QStringLiteral("No-123"), QStringLiteral("令和6年4月1日")})
                      + c.amounts);
    }
    // Without the cover option the file starts with the records.
    request.coverOption = false;
    EXPECT_EQ(text(), QStringList {QString()});
}

// CSV values that hold a comma, a quote or a line break are quoted; TAB text turns TAB, CR
// and LF inside a value into blanks, so that every record stays one line of its fields.
TEST_F(EstimateTextTest, ValuesStayWhole)
{
    addLine(0, 1, QStringLiteral("A,B \"C\""), QStringLiteral("1"), QStringLiteral("1"),
            {{"fBikou", QStringLiteral("x\ty\r\nz")}});
    request.lineItems = {item("名称", "fMei"), item("備考", "fBikou")};
    request.kind = 1;
    EXPECT_EQ(cp932::toUnicode(EstimateTextBytes(*FrmDbm, request)),
              QStringLiteral("\"A,B \"\"C\"\"\",\"x\ty\r\nz\"\r\n"));
    request.kind = 0;
    EXPECT_EQ(text(), (QStringList {QStringLiteral("A,B \"C\"\tx y  z")}));
}

// Levels come in print order when the settings say "0", else by parent level; a level under
// a level out of use is not visited once the export run has cleared its flag.
TEST_F(EstimateTextTest, WalkOrderAndLevelsInUse)
{
    addLevel(1, 0);
    addLevel(2, 0);
    addLevel(3, 2, {{"fFLG", 0}});
    addLevel(4, 3);
    addLine(0, 1, QStringLiteral("L2"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("2")}});
    addLine(0, 2, QStringLiteral("L1"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("1")}});
    for (int level : {1, 2, 3, 4})
        addLine(level, 1, QStringLiteral("in%1").arg(level), QStringLiteral("1"),
                QStringLiteral("1"));
    request.lineItems = {item("名称", "fMei")};
    dbm->ClearFlagsByAncestors(key);
    EXPECT_EQ(levelFlag(4), 0);
    setOrder("0");
    EXPECT_EQ(text(), (QStringList {"L2", "L1", "in2", "in1"}));
    setOrder("1");
    EXPECT_EQ(text(), (QStringList {"L2", "L1", "in1", "in2"}));
    EXPECT_FALSE(dbm->TblKbn.Active());
    EXPECT_FALSE(dbm->TblKbn.Filtered());
}

// The web page: its charset declared, the cover table, a heading for every level but the
// root, amounts in whole grouped units, every value escaped.
TEST_F(EstimateTextTest, WebPage)
{
    addLevel(1, 0);
    addLine(0, 1, QStringLiteral("基礎<工事>"), QStringLiteral("1"), QStringLiteral("0"),
            {{"fHinCD", QStringLiteral("1")}, {"fGen", 1234.5}});
    addLine(1, 1, QStringLiteral("鉄筋"), QStringLiteral("2"), QStringLiteral("1000"),
            {{"fGyoKu", 5}, {"fGen", 1234.5}});
    request.coverOption = true;
    request.coverItems = {item("税抜金額", "fKin"), item("工事名", "fKMei")};
    request.lineItems = {item("名称", "fMei"), item("原価金額", "fGen"), item("見積数", "fMSu")};
    const QStringList lines = page().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 12);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("charset=Shift_JIS")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("<title>山田邸新築工事</title>")));
    EXPECT_EQ(lines[2], QStringLiteral("<tr><th>税抜金額</th><td>100,000</td></tr>"));
    EXPECT_EQ(lines[4], QStringLiteral("</table><br>"));
    EXPECT_EQ(lines[5], QStringLiteral("<table border=\"1\" width=\"100%\">"));
    EXPECT_EQ(lines[6],
              QStringLiteral("<tr><th width=300>名称</th><th width=80>原価金額</th>"
                             "<th width=60>見積数</th></tr>"));
    EXPECT_EQ(lines[7],
              QStringLiteral("<tr><td ALIGN=left width=300>基礎&lt;工事&gt;</td>"
                             "<td ALIGN=right width=80>1,235</td>"
                             "<td ALIGN=right width=60>1</td></tr>"));
    EXPECT_EQ(lines[9], QStringLiteral("1 基礎&lt;工事&gt;<br>"));
    EXPECT_TRUE(lines[12].contains(QStringLiteral("鉄筋"))); // a subtotal line is a row here
    EXPECT_EQ(lines.value(14), QStringLiteral("</body></html>"));

    request.lineItems.clear();
    EXPECT_TRUE(page().contains(QStringLiteral("\r\n<tr></tr>\r\n<tr></tr>\r\n")));
}
