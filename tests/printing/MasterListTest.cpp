/*
 * Checks the master lists from the range text and page geometry up to whole printed and previewed
 * pages. Two suites call ListConditionText and ListPageGeometry directly; the others write records
 * into the fixture's tables, give a TFrmQrList its code range and column count through Prepare,
 * and then run it with Execute. The list() helper wraps that path, with a recording canvas in
 * place of the print surface, so that tests can compare texts, positions and page breaks. The
 * narrow paper test reads back a real PDF and the preview's metafile instead. Printer set-up and
 * the surface and preview hooks outlive a form, so a test that swaps a hook puts the previous one
 * back.
 */
#include "ReportFixture.h"

#include "platform/print/Emf.h"
#include "printing/MasterLists.h"
#include "printing/ZMQRLabel.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// ---- Range condition and page geometry
// ------------------------------------------------------------

struct ConditionCase {
    const char *name;
    // whole is the highest code the table can hold: 9999 here, 99999 for the sets. Only a range
    // from 0 up to exactly this number counts as the whole table.
    int from, to, whole, count;
    const char *text;
};
class ListConditionTest : public ::testing::TestWithParam<ConditionCase> { };
TEST_P(ListConditionTest, NamesTheRangeAndTheCount)
{
    const ConditionCase c = GetParam();
    EXPECT_EQ(ListConditionText(c.from, c.to, c.whole, c.count), QString::fromUtf8(c.text));
}
// The last two cases differ only in how far the range reaches: 0 to 99999 of 99999 reads 全件, while
// 0 to 9999 of 99999 is a part and prints its two ends. FromOnly shows that reaching the last code
// is not enough either when the range starts at 5.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ListConditionTest,
    ::testing::Values(
        ConditionCase {"Whole", 0, 9999, 9999, 12, "[範囲指定：全件  件数：12]"},
        ConditionCase {"Part", 1, 50, 9999, 7, "[範囲指定：1 ～ 50  件数：7]"},
        ConditionCase {"FromOnly", 5, 9999, 9999, 3, "[範囲指定：5 ～ 9999  件数：3]"},
        ConditionCase {"WholeSets", 0, 99999, 99999, 2, "[範囲指定：全件  件数：2]"},
        ConditionCase {"SetsTo9999", 0, 9999, 99999, 2, "[範囲指定：0 ～ 9999  件数：2]"}),
    [](const auto &info) { return std::string(info.param.name); });

struct GeometryCase {
    const char *name;
    // The surface in its own pixels and the columns asked for; the next line holds the results
    // expected from them.
    int width, height, dpi, columns;
    int gap, columnWidth, rows;
};
class ListGeometryTest : public ::testing::TestWithParam<GeometryCase> { };
// Each surface counts in its own pixels, so preview and print may break at other records.
TEST_P(ListGeometryTest, ColumnsAndRowsOfTheGenericList)
{
    const GeometryCase c = GetParam();
    const ListForm &form = *FindMasterListKind(5)->a4;
    const ListGeometry g = ListPageGeometry(form, c.width, c.height, c.dpi, c.dpi, c.columns);
    EXPECT_EQ(g.columnGap, c.gap);
    EXPECT_EQ(g.columnWidth, c.columnWidth);
    EXPECT_EQ(g.rowsPerColumn(), c.rows);
    // Columns count from 1, so column 2 starts one column width and one gap to the right of the
    // left margin.
    EXPECT_EQ(g.columnLeft(2), g.left + c.columnWidth + c.gap);
}
// The gap is 5 mm in the surface's pixels: 118 at 600 dpi, 19 at 96 dpi. At 600 dpi the 4960
// pixels less a margin of 236 on both sides leave 4488; two gaps take 236 of that, and a third of
// the remaining 4252 gives 1417, rounded down. The same A4 page holds 52 rows in print but 53 in
// the preview. A page one inch high has no room for a row and must give 0, not a negative count.
INSTANTIATE_TEST_SUITE_P(
    Pages, ListGeometryTest,
    ::testing::Values(GeometryCase {"Printer3Columns", 4960, 7016, 600, 3, 118, 1417, 52},
                      GeometryCase {"Preview1Column", 794, 1123, 96, 1, 19, 718, 53},
                      GeometryCase {"TooShort", 4960, 600, 600, 1, 118, 4488, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Lists of fixture masters -------------------------------------------------------------------

class MasterListTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // The page size set here decides the rows per column even on the recording canvas, so the
        // page breaks expected below hold for A4 unless a test sets another paper.
        print::currentPrinter().name = print::pdfPrinterName();
        print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
    }

    void staff(int count)
    {
        // Codes run from 1 without a gap and stand in the names too, so a test can tell from a
        // name which record a page ended with.
        for (int i = 1; i <= count; ++i)
            addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
                   {{"fTanCD", i}, {"fTMei", QStringLiteral("担当%1").arg(i)}});
    }

    void item(int code, const QString &name, const QVariantMap &values = {})
    {
        QVariantMap v {{"fCD", code}, {"fMei", name}};
        // Inserted last, so an entry in values replaces a default of the same name.
        v.insert(values);
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"), v);
    }

    // One child row of a set. With kind 0 the list prints the row's own factor; with kind 1 it
    // prints the child item's fHinSu1, and falls back to the factor when that item does not exist.
    void child(int set, int row, int code, double factor, int kind = 0)
    {
        addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
               {{"fCD", set}, {"fGyo", row}, {"fHinCD", code}, {"fbai", factor}, {"fKu1", kind}});
    }

    // Prepares and prints a list onto the recording surface; the pages' texts.
    QList<QStringList> list(int kind, int from, int to, int columns, bool b4 = false,
                            int firstPage = 0, int lastPage = 0, QStringList *log = nullptr)
    {
        // The kind is dereferenced unchecked, so it must be one that FindMasterListKind knows.
        TFrmQrList form(*FindMasterListKind(kind), b4);
        // Prepare writes the resolved range back into from and to; here these are the helper's own
        // copies, so a caller's numbers stay as they were. When it finds no record, the result is
        // empty and log is left untouched.
        if (!form.Prepare(from, to, columns))
            return {};
        // Zero for both means all pages. They must be set before Execute, which does the printing.
        form.Page.FirstPage = firstPage;
        form.Page.LastPage = lastPage;
        print::RecordingCanvas canvas;
        // The hook holds a reference to the local canvas, so the previous surface has to be back
        // before this function returns; otherwise a later print would draw on a dead object.
        const auto previous = TFrmQr0::setPrintSurface([&] { return &canvas; });
        form.Execute();
        TFrmQr0::setPrintSurface(previous);
        if (log)
            *log = canvas.log;
        return pages(canvas.log);
    }

    // The log of each page: a page begins with the white fill of the whole page.
    static QList<QStringList> pageLogs(const QStringList &log)
    {
        QList<QStringList> out;
        for (const QString &line : log) {
            // The fill line itself is kept as the first line of its page, so comparing two pages
            // compares their paper size too. Lines before the first fill belong to no page and are
            // dropped.
            if (line.startsWith(QLatin1String("fill 0,0,")))
                out.append(QStringList());
            if (!out.isEmpty())
                out.last().append(line);
        }
        return out;
    }
};

// The whole table when both boxes are empty; an empty range prints nothing at all.
TEST_F(MasterListTest, PrepareRangesTheTable)
{
    staff(3);
    TFrmQrList whole(*FindMasterListKind(5), false);
    // Prepare needs variables, not literals, because it changes them: 0 and 0 stand for two empty
    // boxes, and to comes back as 9999, the last code of this kind.
    int from = 0, to = 0;
    ASSERT_TRUE(whole.Prepare(from, to, 1));
    EXPECT_EQ(to, 9999);
    EXPECT_EQ(whole.Label(QStringLiteral("LbJyoken"))->Caption,
              QStringLiteral("[範囲指定：全件  件数：3]"));

    TFrmQrList part(*FindMasterListKind(5), false);
    from = 2;
    to = 50;
    ASSERT_TRUE(part.Prepare(from, to, 1));
    // The count is of records found, not of codes in the range: of staff 1 to 3 only 2 and 3 lie
    // within 2 to 50.
    EXPECT_EQ(part.Label(QStringLiteral("LbJyoken"))->Caption,
              QStringLiteral("[範囲指定：2 ～ 50  件数：2]"));

    TFrmQrList none(*FindMasterListKind(5), false);
    from = 10;
    to = 20;
    // Execute is still called after the refusal, to show that a form without records draws
    // nothing, not even the white fill of a blank page.
    EXPECT_FALSE(none.Prepare(from, to, 1));
    print::RecordingCanvas canvas;
    const auto previous = TFrmQr0::setPrintSurface([&] { return &canvas; });
    none.Execute();
    TFrmQr0::setPrintSurface(previous);
    EXPECT_TRUE(canvas.log.isEmpty());
}

// Pages 3 to 4 of five: the job starts with page 3, as it stands in the whole run, and ends
// after page 4.
TEST_F(MasterListTest, PageRangeStartsTheJobAtItsFirstPage)
{
    // With 52 rows to a page, four full pages and ten more records make 218 records on five pages.
    // Page 4 therefore ends with record 208, and 209 opens page 5.
    staff(52 * 4 + 10);
    QStringList all, part;
    ASSERT_EQ(list(5, 0, 0, 1, false, 0, 0, &all).size(), 5);
    const QList<QStringList> printed = list(5, 0, 0, 1, false, 3, 4, &part);
    ASSERT_EQ(printed.size(), 2);
    // Whole drawing logs are compared, not just the texts, so a shifted position or a page number
    // counted from the start of the job would fail as well.
    EXPECT_EQ(pageLogs(part)[0], pageLogs(all)[2]);
    EXPECT_EQ(pageLogs(part)[1], pageLogs(all)[3]);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("P.3")));
    EXPECT_TRUE(printed[1].contains(QStringLiteral("担当208")));
    EXPECT_FALSE(printed[1].contains(QStringLiteral("担当209")));
}

// Three columns: the records run down the first column and on into the next; the headings
// stand over all three even when the records end in the first.
TEST_F(MasterListTest, ColumnsAndHeadings)
{
    // 52 records fill the first column and the other 8 go into the second. The third stays empty,
    // yet its headings are counted below.
    staff(60);
    QStringList log;
    const QList<QStringList> printed = list(5, 0, 0, 3, false, 0, 0, &log);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].count(QStringLiteral("ｺｰﾄﾞ")), 3);
    EXPECT_EQ(printed[0].count(QStringLiteral("担当者名")), 3);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("担当者マスターリスト")));
    // The rows of column 1 and column 2: equal widths, the 5 mm gap between them.
    QList<QList<int>> clips;
    // A clip line reads "clip left,top,right,bottom"; mid(5) skips the word and its blank.
    for (const QString &line : log) {
        if (!line.startsWith(QLatin1String("clip ")))
            continue;
        QList<int> r;
        for (const QString &n : line.mid(5).split(u','))
            r.append(n.toInt());
        clips.append(r);
    }
    // Guards the two fixed indexes below. The first three clips are passed over; the fourth and
    // fifth are those around the rows of columns 1 and 2.
    ASSERT_GE(clips.size(), 5);
    const QList<int> first = clips[3], second = clips[4];
    EXPECT_EQ(first[0], 236);
    // From the right edge of column 1 to the left edge of column 2: 5 mm at 600 dpi is 118 pixels.
    EXPECT_EQ(second[0] - first[2], 118);
    EXPECT_EQ(second[2] - second[0], first[2] - first[0]);
    EXPECT_EQ(first[1], 474);

    // Two records do not even fill the first column, so columns 2 and 3 have headings only.
    TFrmQrList few(*FindMasterListKind(5), false);
    int from = 1, to = 2;
    ASSERT_TRUE(few.Prepare(from, to, 3));
    print::RecordingCanvas canvas;
    const auto previous = TFrmQr0::setPrintSurface([&] { return &canvas; });
    few.Execute();
    TFrmQr0::setPrintSurface(previous);
    EXPECT_EQ(pages(canvas.log)[0].count(QStringLiteral("ｺｰﾄﾞ")), 3);
}

// The set list: a set's first child row prints as the set's line and then as a child line;
// a set that runs on into the next column gets no second set line.
TEST_F(MasterListTest, SetLinesAndChildLines)
{
    // fSetFlg 1 marks a set and 2 a child item. Set 1300 gets no child row on purpose.
    item(1100, QStringLiteral("セットA"), {{"fSetFlg", QStringLiteral("1")}});
    item(1200, QStringLiteral("セットB"), {{"fSetFlg", QStringLiteral("1")}});
    item(1300, QStringLiteral("子なしセット"), {{"fSetFlg", QStringLiteral("1")}});
    item(1001, QStringLiteral("子1"), {{"fSetFlg", QStringLiteral("2")}, {"fHinSu1", 2.5}});
    item(1002, QStringLiteral("子2"), {{"fSetFlg", QStringLiteral("2")}});
    child(1100, 1, 1001, 1.5);
    child(1100, 2, 1002, 2);
    child(1200, 1, 1001, 3, 1); // the master's quantity
    child(1200, 2, 9999, 4, 1); // no such item: its own multiplier, no name
    const QList<QStringList> printed = list(15, 0, 0, 1);
    ASSERT_EQ(printed.size(), 1);
    const QStringList &p = printed[0];
    // The count is of sets, not of printed lines or child rows: it takes in set 1300, although
    // that one has no child and does not print.
    EXPECT_TRUE(p.contains(QStringLiteral("[範囲指定：全件  件数：3]")));
    const qsizetype setA = p.indexOf(QStringLiteral("セットA"));
    ASSERT_GE(setA, 0);
    // Seven texts starting one before the name: the set line's code and name, then the first child
    // line's row, code, name, factor and kind. The second child line follows directly, at setA +
    // 6.
    EXPECT_EQ(p.mid(setA - 1, 7),
              (QStringList {QStringLiteral("1100"), QStringLiteral("セットA"), QStringLiteral("1"),
                            QStringLiteral("1001"), QStringLiteral("子1"), QStringLiteral("1.5"),
                            QStringLiteral("0")}));
    EXPECT_EQ(p.mid(setA + 6, 5),
              (QStringList {QStringLiteral("2"), QStringLiteral("1002"), QStringLiteral("子2"),
                            QStringLiteral("2"), QStringLiteral("0")}));
    const qsizetype setB = p.indexOf(QStringLiteral("セットB"));
    // The row's own factor is 3, but its kind is 1, so the 2.5 from item 1001 is printed.
    EXPECT_EQ(p.mid(setB + 1, 5),
              (QStringList {QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("子1"),
                            QStringLiteral("2.5"), QStringLiteral("1")}));
    // Four texts instead of five: item 9999 does not exist, so no name is drawn and the factor 4
    // follows the code at once.
    EXPECT_EQ(p.mid(setB + 6, 4),
              (QStringList {QStringLiteral("2"), QStringLiteral("9999"), QStringLiteral("4"),
                            QStringLiteral("1")}));
    EXPECT_FALSE(p.contains(QStringLiteral("子なしセット")));

    // Five rows to a column on a short paper: set 1100's fifth child begins column 2.
    for (int row = 3; row <= 6; ++row)
        child(1100, row, 1002, 1);
    // The set line and children 1 to 4 fill the five rows of column 1, which leaves children 5 and
    // 6 for column 2.
    print::currentPrinter().pageSize = QPageSize(QSizeF(210, 60), QPageSize::Millimeter);
    QStringList log;
    const QList<QStringList> narrow = list(15, 1100, 1100, 2, false, 0, 0, &log);
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_EQ(narrow[0].count(QStringLiteral("セットA")), 1);
    // Children 2 to 6 all use item 1002; child 1 is 子1.
    EXPECT_EQ(narrow[0].count(QStringLiteral("子2")), 5);
    // The last clip is the one around the rows of column 2. A string list matches the expression
    // against a whole line, hence the trailing ".*".
    const qsizetype secondColumn = log.lastIndexOf(QRegularExpression(QStringLiteral("clip .*")));
    // The tail of the log has no page start of its own, so a made-up fill line is put before it to
    // let pages() read it as one page.
    const QStringList after
        = pages(QStringList {QStringLiteral("fill 0,0,1,1 x")} + log.mid(secondColumn))[0];
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), QStringLiteral("5"));
    EXPECT_FALSE(after.contains(QStringLiteral("1100")));
}

// Customers: the rounding kind prints by name, nothing for an empty or unknown kind; the B4
// form prints every field with the group's name.
TEST_F(MasterListTest, CustomerRoundingAndGroupNames)
{
    addRow(folders.masters, QStringLiteral("Z8GRP.DB"),
           {{"fCD", 7}, {"fMei", QStringLiteral("元請グループ")}});
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 1},
            {"fTei1", QStringLiteral("株式会社 一")},
            {"fHasu", 3},
            {"fCD2", 7},
            {"fAdd1", QStringLiteral("東京都")}});
    // No fHasu, and a group 8 without a record: both places must stay blank. If values of the
    // customer before were carried over, the counts of 1 below would become 2.
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 2}, {"fTei1", QStringLiteral("有限会社 二")}, {"fCD2", 8}});
    const QList<QStringList> a4 = list(9, 0, 0, 1);
    ASSERT_EQ(a4.size(), 1);
    EXPECT_EQ(a4[0].count(QStringLiteral("切り上げ")), 1);
    EXPECT_FALSE(a4[0].contains(QStringLiteral("東京都")));

    const QList<QStringList> b4 = list(9, 0, 0, 1, true);
    ASSERT_EQ(b4.size(), 1);
    const QStringList &p = b4[0];
    EXPECT_EQ(p.count(QStringLiteral("切り上げ")), 1);
    EXPECT_TRUE(p.contains(QStringLiteral("東京都")));
    EXPECT_EQ(p.count(QStringLiteral("元請グループ")), 1); // group 8 does not exist
    const qsizetype second = p.indexOf(QStringLiteral("有限会社 二"));
    ASSERT_GE(second, 0);
    EXPECT_FALSE(p.mid(second).contains(QStringLiteral("切り上げ")));
}

// The landscape forms print across the paper the printer is set to; they choose no paper of
// their own.
TEST_F(MasterListTest, LandscapeFormTakesThePrintersPaper)
{
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 1}, {"fTei1", QStringLiteral("株式会社 一")}});
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::JisB4, QPageSize::Letter}) {
        print::currentPrinter().pageSize = QPageSize(paper);
        print::currentPrinter().orientation = QPageLayout::Portrait;
        // The expected page size comes from a copy turned to landscape. The real set-up stays
        // portrait, and the check at the end of the loop makes sure that printing the form has not
        // turned it.
        print::PrinterSetup across = print::currentPrinter();
        across.orientation = QPageLayout::Landscape;
        const QSize page = print::PrintJob(across).physicalPageSize();
        ASSERT_GT(page.width(), page.height());
        QStringList log;
        ASSERT_EQ(list(9, 0, 0, 1, true, 0, 0, &log).size(), 1);
        // The first line drawn is the white fill of the page, so its size shows which paper the
        // form took. value(0) gives an empty string instead of failing when nothing was logged.
        EXPECT_TRUE(log.value(0).startsWith(
            QStringLiteral("fill 0,0,%1,%2").arg(page.width()).arg(page.height())))
            << log.value(0).toStdString();
        EXPECT_EQ(print::currentPrinter().orientation, QPageLayout::Portrait);
    }
    print::currentPrinter().pageSize = QPageSize(QPageSize::A4);
}

// The words of a PDF's first page with their boxes, as pdftotext finds them on the page (it
// leaves out what lies beyond the paper); none when pdftotext is not installed.
struct PdfWord {
    QString text;
    // Left and right edge, in the same unit as the page width, so the two can be compared
    // directly.
    double xMin, xMax;
};
struct PdfPage {
    double width = 0;
    QList<PdfWord> words;
    // Matches a whole word only. pdftotext splits at blanks, so a text that contains one cannot be
    // found this way.
    bool has(const QString &text) const
    {
        return std::any_of(words.begin(), words.end(),
                           [&](const PdfWord &w) { return w.text == text; });
    }
};
PdfPage firstPdfPage(const QString &pdf)
{
    PdfPage page;
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    // Also false when the program cannot be started. The page then keeps width 0 and no words,
    // which the caller takes as a failure.
    if (!p.waitForFinished(60000))
        return page;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression size(QStringLiteral("<page width=\"([0-9.]+)\""));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"[0-9.-]+\" xMax=\"([0-9.-]+)\"[^>]*>([^<]*)</word>"));
    // Without a match the captured text is empty and the width becomes 0.
    page.width = size.match(html).captured(1).toDouble();
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text is taken as it stands in the HTML, so characters such as & would still be in
        // their escaped form.
        page.words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return page;
}

// The landscape form on paper narrower than B4 (a printer without B4) prints whole, scaled to
// the paper's width in its proportions, on paper and in the preview alike: the last heading, the
// date and the page number stand on the page, and nothing reaches past its right edge.
class NarrowPaperTest : public MasterListTest,
                        public ::testing::WithParamInterface<QPageSize::PageSizeId> { };
TEST_P(NarrowPaperTest, LandscapeFormFitsThePaper)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // fKakeMei5 is filled because its column is the last one of the form and would be the first to
    // be lost at the right edge.
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 1}, {"fMei", QStringLiteral("材料")}, {"fKakeMei5", QStringLiteral("歩掛五")}});
    print::currentPrinter().pageSize = QPageSize(GetParam());
    const QString pdf = testsupport::homeDir() + QStringLiteral("/kinds.pdf");
    print::currentPrinter().outputFile = pdf;
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    {
        TFrmQrList form(*FindMasterListKind(13), true);
        int from = 0, to = 0;
        ASSERT_TRUE(form.Prepare(from, to, 1));
        form.Execute();
    }
    // With ZM_SHOTS set to a folder, the PDF is kept there for viewing, for example as
    // kinds-A4.pdf. QFile::copy does not overwrite, so a file left from an earlier run stays.
    if (const QByteArray folder = qgetenv("ZM_SHOTS"); !folder.isEmpty())
        QFile::copy(pdf,
                    QString::fromLocal8Bit(folder)
                        + QStringLiteral("/kinds-%1.pdf").arg(QPageSize(GetParam()).key()));
    const PdfPage printed = firstPdfPage(pdf);
    // Without a page there are no words either, and the check of the right edges below would pass
    // without having looked at anything.
    ASSERT_GT(printed.width, 0);
    // pdftotext drops words beyond the paper, so a cut-off column shows up as a missing word here;
    // the loop after this one catches words that only partly reach past the edge.
    for (const QString &text :
         {QStringLiteral("歩掛名５"), QStringLiteral("歩掛五"), QStringLiteral("P.1"), date})
        EXPECT_TRUE(printed.has(text)) << text.toStdString();
    for (const PdfWord &w : printed.words)
        EXPECT_LE(w.xMax, printed.width) << w.text.toStdString();

    // The preview's page, played back: every text ends on the page.
    QStringList offsets;
    // Keeps the list of page offsets, one entry for each page, and returns false so that the
    // preview does not go on to print.
    const auto previous = TFrmQr0::setPreviewShower([&](const QStringList &pages, const TFrmQr0 &) {
        offsets = pages;
        return false;
    });
    {
        TFrmQrList form(*FindMasterListKind(13), true);
        int from = 0, to = 0;
        ASSERT_TRUE(form.Prepare(from, to, 1));
        // Has to be set before Execute: it sends the pages to the preview file instead of the
        // printer.
        form.PreviewMode = true;
        form.Execute();
    }
    TFrmQr0::setPreviewShower(previous);
    ASSERT_EQ(offsets.size(), 1);
    QFile file(TFrmQr0::PreviewFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    print::EmfHeader header;
    ASSERT_TRUE(print::readEmfHeader(bytes, 0, &header));
    // The bounds of a metafile include their last pixel, so the width is right + 1: bounds of 0 to
    // 793 make a page 794 pixels wide.
    print::RecordingCanvas played(96, 96, QSize(header.bounds.right + 1, header.bounds.bottom + 1));
    ASSERT_TRUE(print::playEmf(QByteArrayView(bytes).first(header.bytes), played));
    // A text line holds the start position, the text in quotes and the advance of each character
    // in brackets.
    static const QRegularExpression text(
        QStringLiteral("^text ([-0-9]+),[-0-9]+ \"(.*)\" \\[([-0-9 ]*)\\]"));
    QStringList texts;
    for (const QString &line : std::as_const(played.log)) {
        const QRegularExpressionMatch m = text.match(line);
        if (!m.hasMatch())
            continue;
        // The right end is the start plus all advances: a text at 100 with the advances 8 8 ends
        // at 116. This end lies just past the last pixel, so it may equal right + 1.
        int right = m.captured(1).toInt();
        for (const QString &advance : m.captured(3).split(u' ', Qt::SkipEmptyParts))
            right += advance.toInt();
        EXPECT_LE(right, header.bounds.right + 1) << m.captured(2).toStdString();
        texts.append(m.captured(2));
    }
    for (const QString &t : {QStringLiteral("歩掛名５"), QStringLiteral("P.1"), date})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
}
// Laid across, A4 is 297 mm wide and Letter 279.4 mm, both less than the 364 mm of JIS B4, so the
// form has to shrink on either.
INSTANTIATE_TEST_SUITE_P(Papers, NarrowPaperTest,
                         ::testing::Values(QPageSize::A4, QPageSize::Letter), [](const auto &info) {
                             return QPageSize(info.param).key().toStdString();
                         });

// Every list kind prints its title and a record of its fixture master.
struct KindCase {
    const char *name;
    int kind;
    bool b4;
    const char *title;
    // A text that must stand on the page as one whole piece, not as a part of a longer one.
    const char *value;
};
class MasterListKindTest : public MasterListTest,
                           public ::testing::WithParamInterface<KindCase> { };
TEST_P(MasterListKindTest, PrintsTitleAndRecord)
{
    const KindCase c = GetParam();
    // The masters of many kinds are filled for each case, so a list that read the wrong table
    // would print another name than the one expected.
    staff(2);
    addRow(folders.masters, QStringLiteral("Z6BCO.DB"),
           {{"fBikCD", 1}, {"fBikou", QStringLiteral("別途")}});
    addRow(folders.masters, QStringLiteral("Z6KOM.DB"),
           {{"fCD", 1}, {"fMei", QStringLiteral("仮設工事")}});
    addRow(folders.masters, QStringLiteral("Z6TANI.DB"),
           {{"fCode", 1}, {"fMei", QStringLiteral("ｍ")}});
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 1}, {"fTei1", QStringLiteral("山田建設")}});
    addRow(folders.masters, QStringLiteral("Z9FUK.DB"),
           {{"fCD", 1}, {"fMei", QStringLiteral("複合一")}, {"fSiki1", QStringLiteral("A*B")}});
    // fKeiKu 3 is not printed as a bare number: the list shows it as "3.自動計算", which the
    // Calculated case looks for.
    addRow(folders.masters, QStringLiteral("Z9KIS.DB"),
           {{"fCD1", 100},
            {"fCD2", 1010},
            {"fMei", QStringLiteral("計算一")},
            {"fSyuTai", 2},
            {"fKeiKu", 3}});
    // fFTanCD 1 points to the Z9FUK record above. The A4 form prints that record's name, 複合一,
    // while the B4 case looks for this record's own 歩掛一.
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 1},
            {"fMei", QStringLiteral("材料")},
            {"fFTanCD", 1},
            {"fKakeMei1", QStringLiteral("歩掛一")}});
    addRow(folders.masters, QStringLiteral("Z6HAT.db"),
           {{"fCD", 1}, {"fMei", QStringLiteral("丸三商店")}});
    addRow(folders.masters, QStringLiteral("Z8SYA.db"),
           {{"fCD", 1}, {"fMei1", QStringLiteral("自社一")}});
    addRow(folders.masters, QStringLiteral("Z8GRP.DB"),
           {{"fCD", 1}, {"fMei", QStringLiteral("グループ一")}});
    addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
           {{"fCD", 1}, {"fHinsyu", 1}, {"fMei", QStringLiteral("分類一")}});
    item(1100, QStringLiteral("セット一"), {{"fSetFlg", QStringLiteral("1")}});
    // The set is its own child here, which is enough to give it a line: a set without a child row
    // would not print.
    child(1100, 1, 1100, 1);
    const QList<QStringList> printed = list(c.kind, 0, 0, 2, c.b4);
    ASSERT_EQ(printed.size(), 1);
    const QString texts = printed[0].join(u'|');
    EXPECT_TRUE(printed[0].contains(QString::fromUtf8(c.title))) << texts.toStdString();
    EXPECT_TRUE(printed[0].contains(QString::fromUtf8(c.value))) << texts.toStdString();
}
INSTANTIATE_TEST_SUITE_P(
    Kinds, MasterListKindTest,
    ::testing::Values(KindCase {"Staff", 5, false, "担当者マスターリスト", "担当2"},
                      KindCase {"Remarks", 6, false, "備考マスターリスト", "別途"},
                      KindCase {"WorkItems", 7, false, "工事項目マスターリスト", "仮設工事"},
                      KindCase {"Units", 8, false, "単位マスターリスト", "ｍ"},
                      KindCase {"Customers", 9, false, "提出先マスターリスト", "山田建設"},
                      KindCase {"CustomersB4", 9, true, "提出先マスターリスト", "山田建設"},
                      KindCase {"Composite", 10, false, "複合単価式マスターリスト", "A*B"},
                      KindCase {"Calculated", 11, false, "計算式マスターリスト", "3.自動計算"},
                      KindCase {"Conditions", 12, false, "条件名マスターリスト", "支払条件"},
                      KindCase {"Kinds", 13, false, "品種マスターリスト", "複合一"},
                      KindCase {"KindsB4", 13, true, "品種マスターリスト", "歩掛一"},
                      KindCase {"PrintHeaders", 14, false, "明細印刷ヘッダーリスト", "内訳明細書"},
                      KindCase {"Sets", 15, false, "セット品番マスターリスト", "セット一"},
                      KindCase {"Suppliers", 16, false, "発注先マスターリスト", "丸三商店"},
                      KindCase {"OwnCompany", 17, false, "自社名マスターリスト", "自社一"},
                      KindCase {"Classes", 18, false, "分類マスターリスト", "分類一"},
                      KindCase {"Groups", 19, false, "グループ名マスターリスト", "グループ一"}),
    [](const auto &info) { return std::string(info.param.name); });

// A paper too short for one row stops with a message instead of printing empty pages.
TEST_F(MasterListTest, PaperWithoutRoomForARowIsRefused)
{
    // There are records to print, so only the paper can be the reason for stopping. At 30 mm its
    // height is used up before the first row.
    staff(3);
    print::currentPrinter().pageSize = QPageSize(QSizeF(210, 30), QPageSize::Millimeter);
    EXPECT_TRUE(list(5, 0, 0, 1).isEmpty());
    // The whole list of messages is compared, so the refusal must appear exactly once and nothing
    // else with it.
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("\r\n用紙に明細行が収まらないため印刷できません。")});
}

} // namespace
