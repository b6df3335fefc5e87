#include "files/EarlierFormatTestData.h"
#include "printing/PaperPages.h"
#include "printing/ReportFixture.h"

#include "files/ui/DirSel3.h"
#include "files/ui/ZMPg7.h"
#include "files/ui/ZMQr7.h"
#include "platform/print/Printer.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "printing/ZMPg1.h"
#include "printing/ZMQRLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zmio;

namespace {

// An installation with the data module on it, a folder of estimate files and a subject-list
// layout with a few rows per page: file name (161), subfolder (159), kind (163), status
// (162), the tax-exclusive amount, tax and cost of the row, and the totals band.
class SubjectListPrint : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        folder = testsupport::freshDir(QStringLiteral("estimates")) + u'/';
        source.folder = folder;
        source.folderText = folder.chopped(1);
        source.kinds = QStringLiteral(".zk7.zk6");
    }

    // The page header is the first page's design only: later pages draw it too.
    static QJsonObject layout(int rows)
    {
        const QByteArray json = R"({
          "kind": "6", "paper": 5,
          "margin": {"left": 150, "top": 100, "right": 100, "bottom": 100},
          "band1": [200], "band4": 60, "rowHeight": 60, "band3": 60,
          "pageNo": {"from": 1, "start": 1, "style": 1},
          "header": [[{"item": 158, "x": 100, "y": 20, "w": 1200, "h": 45},
                      {"item": 154, "x": 1400, "y": 20, "w": 200, "h": 45},
                      {"item": 295, "x": 1700, "y": 20, "w": 800, "h": 45},
                      {"item": 2, "x": 2600, "y": 20, "w": 200, "h": 45}]],
          "table": {
            "columns": [
              {"caption": "ﾌｧｲﾙ", "item": 161, "width": 400},
              {"caption": "ﾌｫﾙﾀﾞ", "item": 159, "width": 300},
              {"caption": "区分", "item": 163, "width": 150},
              {"caption": "状況", "item": 162, "width": 150},
              {"caption": "原価", "item": 44, "width": 300, "align": "right"},
              {"caption": "率", "item": 49, "width": 200, "align": "right"},
              {"caption": "前回", "item": 296, "width": 200, "align": "right"},
              {"caption": "差引", "item": 298, "width": 300, "align": "right"}
            ],
            "footer": [{"item": 160, "column": 0}, {"item": 103, "column": 4, "align": "right"},
                       {"item": 166, "column": 5, "align": "right"},
                       {"item": 167, "column": 6, "align": "right"},
                       {"item": 168, "column": 7, "align": "right"}]
          }
        })";
        QJsonObject d = QJsonDocument::fromJson(json).object();
        d.insert(QStringLiteral("rows"), QJsonArray {rows, rows});
        return d;
    }

    QString writeLayout(int rows)
    {
        return ReportFixture::writeLayout(QStringLiteral("件名"), layout(rows));
    }

    // An estimate file whose cover has these values, listed in the source.
    void addEstimate(const QString &relative, const QVariantMap &cover,
                     const oldfmttest::Format *format = nullptr)
    {
        EstimateData d = zk7test::basicEstimate();
        for (auto it = cover.begin(); it != cover.end(); ++it)
            d.cover.setValue(it.key(), it.value());
        QFile f(folder + relative);
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(format ? oldfmttest::writeIn(*format, d) : zk7test::write(d));
        const qsizetype slash = relative.lastIndexOf(u'/');
        source.rows.append({folder + relative.left(slash + 1), relative.mid(slash + 1)});
    }

    // Runs the report onto a recording; the texts of each page drawn.
    QList<QStringList> print(TFrmQr7 &form, int rowsPerPage)
    {
        form.LoadLayoutFile(writeLayout(rowsPerPage), 96);
        form.FillPageHeaderItems();
        return printedTexts(printPages(form));
    }
    QList<QStringList> print(int rowsPerPage)
    {
        TFrmQr7 form(*FrmDbm, source);
        return print(form, rowsPerPage);
    }

    // The texts of each page without the blank captions.
    static QList<QStringList> printedTexts(QList<QStringList> pages)
    {
        for (QStringList &page : pages)
            page.removeIf([](const QString &t) { return t.trimmed().isEmpty(); });
        return pages;
    }

    static QString caption(const TFrmQr0 &form, const char *name)
    {
        const auto *label = form.Find<TZMQRLabel>(QString::fromLatin1(name));
        return label ? label->Caption : QStringLiteral("<none>");
    }

    int keyRows() const
    {
        int n = 0;
        for (const char *table : {"Z9kenmei.DB", "Z9meisai.DB", "Z9kbn.DB", "Z9memo.db"}) {
            Table t(folders.work, QString::fromLatin1(table));
            t.Open();
            for (t.First(); !t.Eof(); t.Next())
                n += t.FieldByName("fMisNo").AsString() == QStringLiteral("zzz");
        }
        return n;
    }

    QString folder;
    SubjectListSource source;
};

TEST_F(SubjectListPrint, EachPageTotalsTheRowsPrintedSoFar)
{
    // Tax added: 10,000 at 10 % → 1,000; cost 8,000 → profit rate 20.0.
    addEstimate(QStringLiteral("a.zk7"),
                {{"fZSyori", "1"},
                 {"fKin", "10000"},
                 {"fZRitsu", 10},
                 {"fZHasu", "1"},
                 {"fGenka", 8000},
                 {"fPHyo", "1"},
                 {"fJyuKu", "2"}});
    // A file of another kind takes no place on the page.
    source.rows.append({folder, QStringLiteral("memo.txt")});
    // Tax included: 10,500 at 5 % → exclusive 10,000, tax 500.
    addEstimate(QStringLiteral("b.zk7"),
                {{"fZSyori", "3"},
                 {"fSouKin", 10500},
                 {"fZRitsu", 5},
                 {"fZHasu", "2"},
                 {"fPHyo", "2"},
                 {"fJyuKu", "3"},
                 {"fZenSei", 300}});
    // Tax entered: 2,000 with 100 stored.
    addEstimate(QStringLiteral("sub/c.zk7"),
                {{"fZSyori", "2"}, {"fKin", "2000"}, {"fZei", 100}, {"fPHyo", "3"}});
    // An earlier format: 1,000 at 10 % → 100.
    addEstimate(QStringLiteral("d.zk6"),
                {{"fZSyori", "1"}, {"fKin", "1000"}, {"fZRitsu", 10}, {"fZHasu", "1"}},
                &oldfmttest::kV6);
    const QList<QStringList> pages = print(2);
    ASSERT_EQ(pages.size(), 2);
    const QStringList &one = pages[0], &two = pages[1];
    for (const char *text :
         {"a.zk7", "見積", "受注", "8000", "20.0", "b.zk7", "請求", "失注", "300", "(1)"})
        EXPECT_TRUE(one.contains(QString::fromUtf8(text))) << text;
    // b: inclusive 10,500 + 300 brought forward.
    EXPECT_TRUE(one.contains(QStringLiteral("10800")));
    // Totals of page 1: amount, exclusive, tax, inclusive.
    for (const char *text : {"20500", "20000", "1500", "21500"})
        EXPECT_TRUE(one.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(one.contains(QStringLiteral("sub/"))); // files of the list's own folder

    // Page 2 draws the first page's designs, with the rows of sub/ and of the .zk6 file.
    for (const char *text : {"c.zk7", "sub/", "その他", "d.zk6", "(2)", "5"})
        EXPECT_TRUE(two.contains(QString::fromUtf8(text))) << text;
    for (const char *text : {"23500", "22900", "1700", "24600"})
        EXPECT_TRUE(two.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(keyRows(), 0);
}

// The tax, amount, exclusive and inclusive amount of one estimate by its tax handling.
struct TaxCase {
    const char *name;
    const char *zSyori;
    int kin, souKin, zei, rate;
    const char *hasu;
    const char *amount, *exclusive, *tax, *inclusive;
};

class SubjectListTax : public SubjectListPrint, public ::testing::WithParamInterface<TaxCase> { };

TEST_P(SubjectListTax, ByTheCoversTaxHandling)
{
    const TaxCase c = GetParam();
    addEstimate(QStringLiteral("a.zk7"),
                {{"fZSyori", c.zSyori},
                 {"fKin", QString::number(c.kin)},
                 {"fSouKin", c.souKin},
                 {"fZei", c.zei},
                 {"fZRitsu", c.rate},
                 {"fZHasu", c.hasu}});
    TFrmQr7 form(*FrmDbm, source);
    print(form, 3);
    EXPECT_EQ(caption(form, "KPr31103"), QString::fromLatin1(c.amount));
    EXPECT_EQ(caption(form, "KPr31166"), QString::fromLatin1(c.exclusive));
    EXPECT_EQ(caption(form, "KPr31167"), QString::fromLatin1(c.tax));
    EXPECT_EQ(caption(form, "KPr31168"), QString::fromLatin1(c.inclusive));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SubjectListTax,
    ::testing::Values(
        // 1: tax on the amount, rounded by fZHasu (12,345 × 8 % = 987.6).
        TaxCase {"AddedHalfUp", "1", 12345, 0, 0, 8, "1", "12345", "12345", "988", "13333"},
        TaxCase {"AddedTruncated", "1", 12345, 0, 0, 8, "2", "12345", "12345", "987", "13332"},
        TaxCase {"AddedUp", "1", 12301, 0, 0, 8, "3", "12301", "12301", "985", "13286"},
        // 2: the stored tax is within the amount.
        TaxCase {"Entered", "2", 11000, 0, 1000, 10, "1", "11000", "10000", "1000", "11000"},
        // 3: the exclusive part of fSouKin rounded, the tax what remains
        // (10,800 × 100 / 110 = 9,818.18).
        TaxCase {"IncludedHalfUp", "3", 0, 10800, 0, 10, "1", "10800", "9818", "982", "10800"},
        TaxCase {"IncludedUp", "3", 0, 10800, 0, 10, "3", "10800", "9819", "981", "10800"},
        // A file's rate outside 1 to 100 (an older version's -100 %) is read as the 10 % a new
        // installation starts with, as the estimate opens it; the division by a rate of -100
        // itself is the tax split's own test.
        TaxCase {"IncludedRateBeyondItsRule", "3", 0, 10800, 500, -100, "1", "10800", "9818", "982",
                 "10800"},
        // Any other handling: the amount alone, the stored tax.
        TaxCase {"None", "0", 5000, 0, 70, 10, "1", "5000", "0", "70", "0"}),
    [](const ::testing::TestParamInfo<TaxCase> &info) { return std::string(info.param.name); });

// The page header names the list's filter from the masters; a code its master lacks
// leaves the layout's own text.
TEST_F(SubjectListPrint, ThePageHeaderNamesTheListsFilter)
{
    addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
           {{"fTeiCD", 7}, {"fTei1", QString()}, {"fTei2", QStringLiteral("乙建設")}});
    QJsonObject d = layout(3);
    QJsonArray header;
    int x = 0;
    for (int item : {154, 155, 156, 157, 165, 292, 295}) {
        header.append(QJsonObject {{"item", item}, {"x", x}, {"y", 20}, {"w", 300}, {"h", 45}});
        x += 320;
    }
    d.insert(QStringLiteral("header"), QJsonArray {header});
    source.filter.jyuKu = 2;
    source.filter.pHyo = 3;
    source.filter.teiCD = 7;
    source.filter.tanCD = 9; // no such staff
    source.filter.from = 20030000;
    source.filter.to = 20031231;
    source.kinds = QStringLiteral(".zk7");
    TFrmQr7 form(*FrmDbm, source);
    form.LoadLayoutFile(ReportFixture::writeLayout(QStringLiteral("件名"), d), 96);
    const QString staffDefault = caption(form, "KPr11157");
    form.FillPageHeaderItems();
    EXPECT_EQ(caption(form, "KPr11154"), QStringLiteral("受注"));
    EXPECT_EQ(caption(form, "KPr11155"), QStringLiteral("その他"));
    EXPECT_EQ(caption(form, "KPr11156"), QStringLiteral("乙建設"));
    EXPECT_EQ(caption(form, "KPr11157"), staffDefault);
    EXPECT_EQ(caption(form, "KPr11165"), QStringLiteral("2003/0/0～2003/12/31"));
    EXPECT_EQ(caption(form, "KPr11292"), QStringLiteral("全て"));
    EXPECT_EQ(caption(form, "KPr11295"), QStringLiteral("V7(.zk7)"));
}

TEST_F(SubjectListPrint, ARefusedFileGivesAnEmptyRowAndTheRunGoesOn)
{
    addEstimate(QStringLiteral("a.zk7"), {{"fZSyori", "2"}, {"fKin", "700"}});
    QFile(folder + QStringLiteral("a.zk7")).resize(10); // no whole record any more
    addEstimate(QStringLiteral("b.zk7"), {{"fZSyori", "2"}, {"fKin", "300"}});
    const QList<QStringList> pages = print(5);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("a.zk7")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("b.zk7")));
    EXPECT_EQ(dialogs.boxTexts(), QStringList {NotAnEstimateFileMessage()});
    EXPECT_EQ(keyRows(), 0);
}

// A file that cannot be read ends the run with its error, and leaves no rows of "zzz" for
// the next print.
TEST_F(SubjectListPrint, AnUnreadableFileEndsTheRunWithoutLeavingRows)
{
    addEstimate(QStringLiteral("a.zk7"), {{"fKin", "1"}});
    addEstimate(QStringLiteral("b.zk7"), {{"fKin", "2"}});
    QFile::remove(folder + QStringLiteral("b.zk7"));
    EXPECT_ANY_THROW(print(5));
    EXPECT_EQ(keyRows(), 0);
}

// The default layout on paper: the blank rows below the last estimate are ruled as every
// row, and the totals' box closes the table.
TEST_F(SubjectListPrint, BlankRowsAndTheTotalsBoxAreRuled)
{
    addEstimate(QStringLiteral("a.zk7"), {{"fKin", "1000"}});
    const QString layouts = testsupport::freshDir(QStringLiteral("defaults")) + u'/';
    WriteMissingDefaultLayouts(layouts);
    const QString name = QStringLiteral("件名一覧表.rp6");
    TFrmQr7 form(*FrmDbm, source);
    form.Printer.name = print::pdfPrinterName();
    form.LoadLayoutFile(layouts + name, 96);
    form.FillPageHeaderItems();
    paper::Pages sheet(297, 210);
    const auto previous = TFrmQr0::setPrintSurface([&] { return &sheet; });
    form.Execute();
    TFrmQr0::setPrintSurface(previous);
    const QList<QImage> pages = sheet.finish();
    ASSERT_EQ(pages.size(), 1);
    const QJsonObject table
        = DefaultLayoutDescription(name).value(QStringLiteral("table")).toObject();
    double width = 0;
    for (const QJsonValue &column : table.value(QStringLiteral("columns")).toArray())
        width += column.toObject().value(QStringLiteral("width")).toDouble();
    const auto px = [&](double tenthMm) { return TenthMmToPixelsX(100, tenthMm); };
    const auto py = [&](double tenthMm) { return TenthMmToPixelsY(100, tenthMm); };
    const double left = form.Page.LeftMargin;
    const double rowHeight = form.RowHeight[1];
    const double rowsEnd = form.Page.TopMargin + form.Band1Height[1] + form.Band4Height[1]
        + form.RowsPerPage[1] * rowHeight;
    const double footerEnd = rowsEnd + std::min(double(form.Band3Height[1]), rowHeight);
    for (const double x : {left, left + width}) {
        EXPECT_TRUE(
            paper::verticalRule(pages[0], px(x), py(rowsEnd - rowHeight) + 3, py(rowsEnd) - 3));
        EXPECT_TRUE(paper::verticalRule(pages[0], px(x), py(rowsEnd) + 3, py(footerEnd) - 3));
    }
    EXPECT_TRUE(paper::horizontalRule(pages[0], py(footerEnd), px(left) + 3, px(left + width) - 3));
}

TEST_F(SubjectListPrint, ALayoutWithoutRowsIsRefused)
{
    addEstimate(QStringLiteral("a.zk7"), {{"fKin", "1"}});
    const QList<QStringList> pages = print(0);
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("\r\nﾚｲｱｳﾄの明細行数が0のため印刷できません。")});
}

// The list window's print: the dialog over the report folder and the list's rows.
class SubjectListDialog : public SubjectListPrint {
protected:
    void SetUp() override
    {
        SubjectListPrint::SetUp();
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), layouts);
        previousShower
            = TFrmQr0::setPreviewShower([this](const QStringList &offsets, const TFrmQr0 &) {
                  previewPages.append(int(offsets.size()));
                  return printFromPreview;
              });
        previousSurface = TFrmQr0::setPrintSurface([this] { return &canvas; });
    }
    void TearDown() override
    {
        TFrmQr0::setPreviewShower(previousShower);
        TFrmQr0::setPrintSurface(previousSurface);
        print::resetPageRange();
        SubjectListPrint::TearDown();
    }

    // The list over the folder, scanned to its end.
    std::unique_ptr<TFrmHyo3> list()
    {
        auto l = std::make_unique<TFrmHyo3>(*FrmDbm);
        l->Folder = folder;
        l->RefreshList();
        l->RunScan();
        return l;
    }
    template<class W>
    W *child(QWidget &parent, const char *name)
    {
        return parent.findChild<W *>(QString::fromLatin1(name));
    }

    print::RecordingCanvas canvas;
    QList<int> previewPages;
    bool printFromPreview = false;
    TFrmQr0::PreviewShower previousShower;
    TFrmQr0::PrintSurface previousSurface;
};

TEST_F(SubjectListDialog, ListsTheLayoutsOfTheSubjectList)
{
    writeLayout(5);
    QJsonObject estimate = layout(5);
    estimate.insert(QStringLiteral("kind"), QStringLiteral("1"));
    ReportFixture::writeLayout(QStringLiteral("見積"), estimate);
    TFrmHyo3 hyo(*FrmDbm);
    TFrmPg7 dialog(hyo);
    auto *box = child<QListWidget>(dialog, "ListBox1");
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->item(0)->text(), QStringLiteral("件名.rp6"));
    EXPECT_EQ(dialog.LayoutInfo, QStringList {QStringLiteral("11A4横")});
    EXPECT_EQ(child<QLabel>(dialog, "LbKami")->text(), QStringLiteral("A4横"));
    EXPECT_TRUE(child<QPushButton>(dialog, "BtnPre")->isEnabled());

    QFile::remove(layouts + QStringLiteral("件名.rp6")); // gone since the dialog listed it
    dialog.BtnPreClick(false);
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません")});
    EXPECT_TRUE(previewPages.isEmpty());

    TFrmPg7 none(hyo); // no layout of kind 6 left
    EXPECT_FALSE(child<QPushButton>(none, "BtnPrt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(none, "BtnPre")->isEnabled());
}

// The page range chosen in the printer set-up reaches the next run only: pages 2 and 3 of
// four, then all four from the preview's print button.
TEST_F(SubjectListDialog, ThePrinterSetUpsRangeAppliesToTheNextRun)
{
    writeLayout(1);
    for (const char *name : {"a.zk7", "b.zk7", "c.zk7", "d.zk7"})
        addEstimate(QString::fromLatin1(name), {{"fZSyori", "2"}, {"fKin", "100"}});
    const auto hyo = list();
    EXPECT_TRUE(child<QPushButton>(*hyo, "btnPrt")->isEnabled());
    TFrmPg7 dialog(*hyo);
    dialogs.onPrintDialog = [](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
    };
    child<QPushButton>(dialog, "Button1")->click();
    EXPECT_EQ(dialogs.printDialogs, 1);
    EXPECT_EQ(print::currentPrinter().fromPage, 2);
    child<QPushButton>(dialog, "BtnPrt")->click();
    QList<QStringList> printed = printedTexts(pages(canvas.log));
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("b.zk7")));
    EXPECT_TRUE(printed[1].contains(QStringLiteral("c.zk7")));
    EXPECT_EQ(print::currentPrinter().fromPage, 0);

    canvas.log.clear();
    printFromPreview = true;
    child<QPushButton>(dialog, "BtnPre")->click();
    EXPECT_EQ(previewPages, QList<int> {4});
    printed = printedTexts(pages(canvas.log));
    ASSERT_EQ(printed.size(), 4);
    EXPECT_TRUE(printed[3].contains(QStringLiteral("d.zk7")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(keyRows(), 0);
}

// A run leaves the dialog open for the next one: its modal loop goes on.
TEST_F(SubjectListDialog, StaysOpenAfterARun)
{
    writeLayout(5);
    addEstimate(QStringLiteral("a.zk7"), {{"fZSyori", "2"}, {"fKin", "100"}});
    const auto hyo = list();
    TFrmPg7 dialog(*hyo);
    bool openAfterRun = false;
    QTimer::singleShot(0, &dialog, [&] {
        child<QPushButton>(dialog, "BtnPre")->click();
        QTimer::singleShot(0, &dialog, [&] {
            openAfterRun = dialog.isVisible();
            dialog.reject();
        });
    });
    dialog.exec();
    EXPECT_EQ(previewPages, QList<int> {1});
    EXPECT_TRUE(openAfterRun);
}

} // namespace
