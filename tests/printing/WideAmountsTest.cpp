/*
 * Prints each report with amounts of a chosen width and reads the drawing log back to see that no
 * figure crosses its clip box. A case of the table names the report and the amount; print() puts
 * that amount into the tables or into an estimate in memory, and run() prints the form. The same
 * case is printed straight onto a recording canvas and again through the preview file, and the
 * test reads the text lines of both logs together. The report layouts have to be in the reports
 * folder and the rows written before a form is run.
 */
#include "ReportFixture.h"

#include "platform/print/Emf.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr1.h"
#include "printing/ZMQr2.h"
#include "printing/ZMQr3.h"
#include "printing/ZMQr4.h"
#include "printing/ZMQr6.h"

#include <QRegularExpression>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Two rows of the subject list's amounts, as its report fills them.
class SubjectRows : public TFrmQr0 {
public:
    explicit SubjectRows(QString amount) : amount_(std::move(amount)) { }
    void Execute()
    {
        // The callback also handles a negative row number, for which the amount labels get a
        // single space in place of the figure.
        RunRows(2, [this](int row) {
            for (TQRPrintable *c : Components()) {
                auto *label = dynamic_cast<TZMQRLabel *>(c);
                if (!label || !label->Name.startsWith(QLatin1String("KPr")))
                    continue;
                // Skips two characters after the "KPr" prefix and takes the next three as the
                // code, so a name made of KPr, two characters and 044 gives "044". Labels with
                // codes other than the three below keep the caption they have.
                const QString code = label->Name.mid(5, 3);
                if (code == QLatin1String("011") || code == QLatin1String("044")
                    || code == QLatin1String("166"))
                    label->Caption = row < 0 ? QStringLiteral(" ") : amount_;
            }
        });
    }

private:
    QString amount_;
};

// Every report on its default layout, with amounts as wide as the estimate holds them: each
// figure drawn lies whole inside its box.
enum class Report { Estimate, Bill, CostDetail, Summary, Order, ItemList, SubjectList };

// The name becomes the last part of the test's name and, from there, the name of the PDF file, so
// it must be unique and hold only letters, digits and underscores.
struct WideCase {
    const char *name;
    Report report;
    const char *amount; // every amount of the report's lines
    const char *shown; // how the widest figure prints
    const char *cover = nullptr; // the cover's total without tax, when not the amount
};

class WideAmountsTest : public ReportFixture, public ::testing::WithParamInterface<WideCase> {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the layouts are then written into folders.reports,
        // the folder run() loads them from.
        ReportFixture::SetUp();
        setUpEarlierRun();
        WriteMissingDefaultLayouts(folders.reports);
    }

    // The estimate: a level row whose price is its level's total, a line of that amount (100,000
    // at a price an item line holds) and one taking it off again; the cover's totals of the
    // same size with 10 % tax, or a cover total of its own without tax.
    void writeEstimate(const QString &amount, const char *cover, bool bill)
    {
        // The price is the amount over the quantity of 100,000: 1234567890 gives 12345.6789, which
        // times 100,000 is the amount again.
        const Fixed a = Fixed::parse(amount);
        const QString price = (a / Fixed::fromInt(100000)).toString();
        // A cover total of its own takes the place of the amount in fKin, and fZenSei goes to 0
        // with it. Bill and estimate share all this and differ in fPHyo alone.
        setCover({{"fKin", cover ? QString::fromLatin1(cover) : amount},
                  {"fZRitsu", 10},
                  {"fZSyori", cover ? QStringLiteral("2") : QStringLiteral("1")},
                  {"fPHyo", bill ? QStringLiteral("2") : QStringLiteral("1")},
                  {"fZenSei", cover ? QStringLiteral("0") : amount},
                  {"fNyukin", QStringLiteral("1")}});
        addLevel(0, 0);
        rows().addLine(0, 1, QStringLiteral("1"),
                       {{"fMei", QStringLiteral("建築工事")},
                        {"fMSu", 1},
                        {"fGSu", 1},
                        {"fTani", QStringLiteral("式")},
                        {"fMTan", amount},
                        {"fKin", amount},
                        {"fMGen", amount},
                        {"fGen", amount}});
        addLevel(1, 0);
        addLine(1, 1, QStringLiteral("本体"), 100000, 0,
                {{"fMTan", price}, {"fKin", amount}, {"fMGen", price}, {"fGen", amount}});
        // The negative quantity at the same price gives the negative amount. Its sign makes it one
        // character wider than the line above, so this is where -9,876,543,210,987 comes from. The
        // conversion to double loses nothing at 13 digits, as a double holds whole numbers exactly
        // up to 2^53, about 9.007 × 10^15.
        addLine(1, 2, QStringLiteral("値引"), 100000, 0,
                {{"fMSu", -100000}, {"fMTan", price}, {"fKin", (-a).toDouble()}});
    }

    // Serves both the material summary and the order. The rows go straight into summaryRows as
    // text cells, 20 to a row, in the order heading, item, total; the amount stands in five
    // columns of the item and two of the total.
    ReportEstimate summaryEstimate(const QString &amount) const
    {
        ReportEstimate e = estimate();
        QStringList cells(20, QString());
        cells[0] = QStringLiteral("12001");
        cells[1] = QStringLiteral("VVF_2.0");
        cells[2] = QStringLiteral("1");
        cells[4] = QStringLiteral("m");
        for (const int column : {5, 6, 7, 8, 9})
            cells[column] = amount;
        QStringList total(20, QString());
        total[1] = QStringLiteral("合　  　    計");
        total[6] = amount;
        total[8] = amount;
        QStringList heading(20, QString());
        heading[0] = QStringLiteral("1200");
        heading[1] = QStringLiteral("電線");
        e.summaryRows = {heading, cells, total};
        return e;
    }

    // Runs the report onto the recording surface, then as the preview's pages, played back
    // onto another; with ZM_SHOTS set, also into a PDF file of the case's name in that
    // folder, to be looked at.
    template<class Form>
    QStringList run(const std::function<std::unique_ptr<Form>()> &make, const QString &layout,
                    int kind)
    {
        // The PDF pass has to stay last, because the loop ends there when no folder is set.
        enum class Run { Printer, Preview, Pdf };
        QStringList log;
        const QString shots = qEnvironmentVariable("ZM_SHOTS");
        for (const Run run : {Run::Printer, Run::Preview, Run::Pdf}) {
            if (run == Run::Pdf && shots.isEmpty())
                break;
            // The subject list (kind 0) and the item list (kind 4) run without this step.
            if (kind != 0 && kind != 4)
                PrepareTables(kind, false);
            // Each pass makes a form of its own, which is why run() takes a function that makes
            // one and not a finished form.
            const std::unique_ptr<Form> form = make();
            form->Printer.name = print::pdfPrinterName();
            form->Printer.pageSize = QPageSize(QPageSize::A4);
            const QString name = QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            // The test's name ends in the case after a slash, so
            // EveryFigurePrintsWholeInsideItsBox/Bill10 gives Bill10.pdf.
            form->Printer.outputFile
                = shots + u'/' + name.section(u'/', -1) + QStringLiteral(".pdf");
            form->PreviewMode = run == Run::Preview;
            form->LoadLayout(folders.reports + layout, 96);
            print::RecordingCanvas canvas;
            // The surface hands out the address of a canvas local to this pass, so the former
            // surface must be put back before the pass ends. The other passes leave the surface
            // alone and have nothing to restore.
            const auto surface = run == Run::Printer
                ? TFrmQr0::setPrintSurface([&] { return &canvas; })
                : TFrmQr0::PrintSurface();
            // Stands in for the preview's own shower while the form executes; the former one is
            // put back right after.
            const auto shower = TFrmQr0::setPreviewShower(
                [](const QStringList &, const TFrmQr0 &) { return false; });
            form->Execute();
            TFrmQr0::setPreviewShower(shower);
            if (run == Run::Printer)
                TFrmQr0::setPrintSurface(surface);
            ReleaseTables();
            // In the PDF pass nothing draws on the canvas, so its log is empty and adds no lines
            // to be checked.
            log += run == Run::Preview ? previewPages() : canvas.log;
        }
        return log;
    }

    // The pages of the preview file, each played back onto a recording surface.
    static QStringList previewPages()
    {
        QFile file(TFrmQr0::PreviewFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        QStringList log;
        // The pages lie one behind the other in the file, and each header tells the length of its
        // page, which leads to the next. A header that cannot be read ends the walk.
        for (qsizetype at = 0; at < bytes.size();) {
            print::EmfHeader header;
            if (!print::readEmfHeader(bytes, at, &header))
                break;
            // The bounds of a metafile include their last pixel, hence the one added: a right
            // bound of 793 makes a surface 794 wide.
            print::RecordingCanvas played(96, 96,
                                          QSize(header.bounds.right + 1, header.bounds.bottom + 1));
            print::playEmf(QByteArrayView(bytes).sliced(at, header.bytes), played);
            log += played.log;
            at += header.bytes;
        }
        return log;
    }

    // Brings the case's amount to where its report reads it, then runs the form with its layout
    // and the kind its tables are prepared for. Rows are written once, before run(), and serve all
    // its passes.
    QStringList print(const WideCase &c)
    {
        const QString amount = QString::fromLatin1(c.amount);
        switch (c.report) {
        case Report::Estimate:
        // Estimate and bill are the same form and kind; only the cover's fPHyo and the layout tell
        // them apart.
        case Report::Bill: {
            const bool bill = c.report == Report::Bill;
            writeEstimate(amount, c.cover, bill);
            return run<TFrmQr1>([&] { return std::make_unique<TFrmQr1>(estimate()); },
                                bill ? QStringLiteral("請求書.rp6") : QStringLiteral("見積書.rp6"),
                                1);
        }
        case Report::CostDetail:
            writeEstimate(amount, c.cover, false);
            return run<TFrmQr3>([&] { return std::make_unique<TFrmQr3>(estimate()); },
                                QStringLiteral("原価明細書.rp6"), 3);
        case Report::Summary:
            return run<TFrmQr2>([&] { return std::make_unique<TFrmQr2>(summaryEstimate(amount)); },
                                QStringLiteral("材料集計表.rp6"), 2);
        case Report::Order:
            return run<TFrmQr6>([&] { return std::make_unique<TFrmQr6>(summaryEstimate(amount)); },
                                QStringLiteral("発注書.rp6"), 5);
        case Report::ItemList:
            addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
                   {{"fCD", 1}, {"fHinsyu", 11}, {"fMei", QStringLiteral("分類一")}});
            addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
                   {{"fCD", 1001},
                    {"fMei", QStringLiteral("品名")},
                    {"fTanka", amount},
                    {"fGenka", amount}});
            return run<TFrmQr4>(
                [&] {
                    auto form = std::make_unique<TFrmQr4>();
                    int from = 0, to = 0;
                    form->SetCodeRange(from, to);
                    return form;
                },
                QStringLiteral("品名マスタ一覧.rp6"), 4);
        case Report::SubjectList:
            // The subject list's rows as its report fills them: the amount and the cost of each
            // estimate listed, their totals at the foot.
            return run<SubjectRows>([&] { return std::make_unique<SubjectRows>(amount); },
                                    QStringLiteral("件名一覧表.rp6"), 0);
        }
        // Each report returns from its own case, so this is reached only by a value outside the
        // enumeration.
        return {};
    }
};

// A figure as a report prints it: digits with their separators, sign and yen mark.
bool isFigure(const QString &text)
{
    // A backslash counts as a yen mark, since Japanese code pages show the yen sign at that code.
    // A lone digit passes too, so quantities and plain numeric codes are measured like amounts,
    // while "VVF_2.0" is not.
    static const QRegularExpression figure(QStringLiteral("^[¥\\\\]?-?[0-9][0-9,.]*$"));
    return figure.match(text).hasMatch();
}

TEST_P(WideAmountsTest, EveryFigurePrintsWholeInsideItsBox)
{
    const WideCase c = GetParam();
    const QStringList log = print(c);
    // Captures the left edge, the text, the advance of each character, and the left and right of
    // the clip box.
    static const QRegularExpression text(QStringLiteral(
        "^text ([-0-9]+),[-0-9]+ \"(.*)\" \\[([-0-9 ]*)\\] .* clip ([-0-9]+),[-0-9]+,([-0-9]+),"));
    QStringList figures;
    for (const QString &line : log) {
        const QRegularExpressionMatch m = text.match(line);
        if (!m.hasMatch() || !isFigure(m.captured(2)))
            continue;
        const int left = m.captured(1).toInt();
        // The right end is the left edge plus all advances: a text at 100 with advances 8 4 8 8 8
        // ends at 136, which fits a box from 96 to 140.
        int right = left;
        for (const QString &advance : m.captured(3).split(u' ', Qt::SkipEmptyParts))
            right += advance.toInt();
        const int boxLeft = m.captured(4).toInt(), boxRight = m.captured(5).toInt();
        EXPECT_GE(left, boxLeft) << m.captured(2).toStdString() << " begins before its box";
        EXPECT_LE(right, boxRight) << m.captured(2).toStdString() << " ends after its box";
        figures.append(m.captured(2));
    }
    // Without this a report that drew no figures at all would pass, as the loop would have nothing
    // to compare. The expected text is read as UTF-8 because the yen sign takes more than one
    // byte.
    EXPECT_TRUE(figures.contains(QString::fromUtf8(c.shown))) << figures.join(u' ').toStdString();
}

// Where the report has the deduction line, the 13-digit cases expect the negative figure; the
// summary and the order have no such line and expect the positive one. In the cover cases the
// cover's total is the widest, with a yen mark on the estimate and without one on the bill.
INSTANTIATE_TEST_SUITE_P(
    DefaultLayouts, WideAmountsTest,
    ::testing::Values(
        WideCase {"Estimate10", Report::Estimate, "1234567890", "1,234,567,890"},
        WideCase {"Estimate13", Report::Estimate, "9876543210987", "-9,876,543,210,987"},
        WideCase {"EstimateCoverLimit", Report::Estimate, "9999999999999", "¥922,337,203,685,477",
                  "922337203685477"},
        WideCase {"Bill10", Report::Bill, "1234567890", "1,234,567,890"},
        WideCase {"Bill13", Report::Bill, "9876543210987", "-9,876,543,210,987"},
        WideCase {"BillCoverLimit", Report::Bill, "9999999999999", "922,337,203,685,477",
                  "922337203685477"},
        WideCase {"CostDetail10", Report::CostDetail, "1234567890", "1,234,567,890"},
        WideCase {"CostDetail13", Report::CostDetail, "9876543210987", "-9,876,543,210,987"},
        WideCase {"Summary10", Report::Summary, "1234567890", "1,234,567,890"},
        WideCase {"Summary13", Report::Summary, "9876543210987", "9,876,543,210,987"},
        WideCase {"Order10", Report::Order, "1234567890", "1,234,567,890"},
        WideCase {"Order13", Report::Order, "9876543210987", "9,876,543,210,987"},
        WideCase {"ItemList10", Report::ItemList, "1234567890", "1,234,567,890"},
        // The widest price the item master holds.
        WideCase {"ItemListWidest", Report::ItemList, "-9999999999.9", "-9,999,999,999.9"},
        WideCase {"SubjectList10", Report::SubjectList, "1234567890", "1,234,567,890"},
        WideCase {"SubjectList13", Report::SubjectList, "9876543210987", "9,876,543,210,987"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
