#include "LayoutFixture.h"
#include "PaperPages.h"
#include "ReportFixture.h"

#include "printing/ZMQr1.h"
#include "printing/ZMQr2.h"
#include "printing/ZMQr3.h"
#include "printing/ZMQr4.h"
#include "printing/ZMQr6.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The report kinds printed through their default layouts onto paper as the printer's
// painter draws it: the last page's rows below the last line are blank rows, ruled as every
// row, and the footer's box closes the table.
class PrintedPagesTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setUpEarlierRun();
        WriteMissingDefaultLayouts(folders.reports);
        addLevel(0, 0);
        for (int i = 1; i <= 3; ++i)
            addLine(0, i, QStringLiteral("資材%1").arg(i), 2, 1500,
                    {{"fMGen", QStringLiteral("900")}, {"fGen", 1800.0}});
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 11}, {"fMei", QStringLiteral("分類一")}});
        for (int code = 1001; code <= 1003; ++code)
            addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
                   {{"fCD", code}, {"fMei", QStringLiteral("品%1").arg(code)}, {"fTanka", 100.0}});
    }

    static QStringList gridRow(const char *code, const char *name, const char *quantity,
                               const char *price, const char *amount)
    {
        QStringList cells(20, QString());
        cells[0] = QString::fromUtf8(code);
        cells[1] = QString::fromUtf8(name);
        cells[2] = QString::fromUtf8(quantity);
        cells[5] = QString::fromUtf8(price);
        cells[6] = QString::fromUtf8(amount);
        return cells;
    }

    ReportEstimate summaryEstimate() const
    {
        ReportEstimate e = estimate();
        e.summaryRows
            = {gridRow("1200", "電線", "", "", ""), gridRow("12001", "VVF_2.0", "2", "100", "200"),
               gridRow("12002", "CV", "3", "100", "300"),
               gridRow("", "合　  　    計", "", "", "500")};
        return e;
    }

    // Runs the form of the layout onto paper; the pages drawn.
    template<class Form>
    QList<QImage> print(Form &form, const QString &layout, int kind)
    {
        if (kind != 4)
            PrepareTables(kind, false);
        form.Printer.name = print::pdfPrinterName();
        form.Printer.pageSize = QPageSize(QPageSize::A4);
        form.LoadLayout(folders.reports + layout, 96);
        const bool across = form.Page.Landscape;
        paper::Pages sheet(across ? 297 : 210, across ? 210 : 297);
        const auto previous = TFrmQr0::setPrintSurface([&] { return &sheet; });
        form.Execute();
        TFrmQr0::setPrintSurface(previous);
        ReleaseTables();
        geometry = Geometry {form.Page.LeftMargin,
                             form.Page.TopMargin + form.Band1Height[1] + form.Band4Height[1],
                             double(form.RowHeight[form.DesignKind[2][1]]), form.RowsPerPage[1],
                             double(form.Band3Height[1])};
        return sheet.finish();
    }

    struct Geometry {
        double left = 0, rowsTop = 0, rowHeight = 0;
        int rows = 0;
        double footerHeight = 0;
    } geometry;
};

struct Case {
    const char *name;
    const char *layout;
    int kind;
};

class PrintedPagesKindTest : public PrintedPagesTest,
                             public ::testing::WithParamInterface<Case> { };

TEST_P(PrintedPagesKindTest, BlankRowsAndTheFooterBoxAreRuled)
{
    const Case c = GetParam();
    const QString layout = QString::fromUtf8(c.layout);
    QList<QImage> pages;
    switch (c.kind) {
    case 1: {
        TFrmQr1 form(estimate());
        pages = print(form, layout, 1);
        break;
    }
    case 2: {
        TFrmQr2 form(summaryEstimate());
        pages = print(form, layout, 2);
        break;
    }
    case 3: {
        TFrmQr3 form(estimate());
        pages = print(form, layout, 3);
        break;
    }
    case 4: {
        TFrmQr4 form;
        int from = 0, to = 0;
        form.SetCodeRange(from, to);
        pages = print(form, layout, 4);
        break;
    }
    default: {
        TFrmQr6 form(summaryEstimate());
        pages = print(form, layout, 5);
        break;
    }
    }
    ASSERT_EQ(pages.size(), 1);
    const QImage &page = pages.last();
    const QJsonObject table
        = DefaultLayoutDescription(layout).value(QStringLiteral("table")).toObject();
    const QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
    double width = 0;
    for (const QJsonValue &column : columns)
        width += column.toObject().value(QStringLiteral("width")).toDouble();
    const Geometry &g = geometry;
    const auto px = [&](double tenthMm) { return TenthMmToPixelsX(100, tenthMm); };
    const auto py = [&](double tenthMm) { return TenthMmToPixelsY(100, tenthMm); };
    // The last row of the page, far below the lines printed, closed by the footer.
    const double lastRow = g.rowsTop + (g.rows - 1) * g.rowHeight;
    const double rowsEnd = g.rowsTop + g.rows * g.rowHeight;
    for (const double x : {g.left, g.left + width})
        EXPECT_TRUE(paper::verticalRule(page, px(x), py(lastRow) + 3, py(rowsEnd) - 3))
            << "the rule at " << x;
    EXPECT_TRUE(paper::horizontalRule(page, py(rowsEnd), px(g.left) + 3, px(g.left + width) - 3));
    // The table's footer row, where the layout has one, is a box below the rows.
    if (!table.value(QStringLiteral("footer")).toArray().isEmpty()) {
        const double footerEnd = rowsEnd + std::min(g.footerHeight, g.rowHeight);
        EXPECT_TRUE(
            paper::horizontalRule(page, py(footerEnd), px(g.left) + 3, px(g.left + width) - 3));
        for (const double x : {g.left, g.left + width})
            EXPECT_TRUE(paper::verticalRule(page, px(x), py(rowsEnd) + 3, py(footerEnd) - 3))
                << "the footer's side at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(DefaultLayouts, PrintedPagesKindTest,
                         ::testing::Values(Case {"Estimate", "見積書.rp6", 1},
                                           Case {"Summary", "材料集計表.rp6", 2},
                                           Case {"CostDetail", "原価明細書.rp6", 3},
                                           Case {"Items", "品名マスタ一覧.rp6", 4},
                                           Case {"Order", "発注書.rp6", 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// A layout of an earlier format for a report of rows (kind 2, 4 or 5): one row a page, the
// code, name and amount of the row; the first page's header 45 mm high, the header of the
// pages after it 20 mm, in the design of the first page.
QString earlierFormatLayout(const QString &path, char kind)
{
    RecordBytes settings = oldRecord(0);
    settings.i16(1, 1).f32(11, 15.0f).f32(15, 10.0f).i16(32, 1).i16(34, 1);
    settings.f32(36, 8.0f).f32(40, 45.0f).f32(44, 20.0f).u8(138, kind).i16(139, 202);
    QList<RecordBytes> records {settings};
    int x = 0;
    for (const int code : {68, 26, 30}) {
        RecordBytes item = oldRecord(7);
        item.u8(1, 2).u8(4, 1).f32(7, x + 2).f32(19, 1).f32(31, 40).f32(43, 6).u8(55, code);
        item.text(61, QStringLiteral("ＭＳ 明朝")).i32(157, 10);
        records.append(item);
        x += 45;
    }
    return writeLayout(path, records);
}

// The top of each page's first row: the first code printed on the page.
QList<int> firstRowTops(const QStringList &log)
{
    static const QRegularExpression code(QStringLiteral("^text [-0-9]+,([-0-9]+) \"1[0-9]{3,4}\""));
    QList<int> tops;
    bool found = true;
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("fill 0,0,")))
            found = false;
        const QRegularExpressionMatch m = code.match(line);
        if (!found && m.hasMatch()) {
            tops.append(m.captured(1).toInt());
            found = true;
        }
    }
    return tops;
}

// Every report of rows places a page's rows below that page's own header: a later page of a
// layout whose later pages have a lower header of the first page's design starts its rows
// higher up.
TEST_F(PrintedPagesTest, RowsStartBelowThePagesOwnHeader)
{
    for (const char kind : {'2', '4', '5'}) {
        const QString layout
            = earlierFormatLayout(layouts + QStringLiteral("rows%1.rpt").arg(kind), kind);
        print::RecordingCanvas canvas;
        const auto previous = TFrmQr0::setPrintSurface([&] { return &canvas; });
        const auto run = [&](TFrmQr0 &form, auto &&execute) {
            form.Printer.name = print::pdfPrinterName();
            form.Printer.pageSize = QPageSize(QPageSize::A4);
            form.LoadOldLayout(layout, 96);
            ASSERT_EQ(form.DesignKind[1][2], 1);
            execute();
        };
        if (kind == '4') {
            TFrmQr4 form;
            int from = 0, to = 0;
            form.SetCodeRange(from, to);
            run(form, [&] { form.Execute(); });
        } else if (kind == '2') {
            PrepareTables(2, false);
            TFrmQr2 form(summaryEstimate());
            run(form, [&] { form.Execute(); });
        } else {
            PrepareTables(5, false);
            TFrmQr6 form(summaryEstimate());
            run(form, [&] { form.Execute(); });
        }
        ReleaseTables();
        TFrmQr0::setPrintSurface(previous);
        const QList<int> tops = firstRowTops(canvas.log);
        ASSERT_GE(tops.size(), 2) << kind;
        // 25 mm higher at 600 dpi.
        EXPECT_NEAR(tops[1] - tops[0], -590.5, 2) << kind;
    }
}

} // namespace
