/*
 * Checks how a layout file becomes pages, by driving the report form from end to end. listLayout
 * writes a small .rp6 layout, PageListForm loads it, and RunRows calls back into fill for the rows
 * of a page, with -1 standing for a blank row. What comes out is read from a recording canvas,
 * from the preview page file parsed header by header, or from a finished PDF. The later tests open
 * the preview window on such a page file and cancel runs through the progress window. The preview
 * shower and FrmPMsg2 are shared by the whole process, so a test that sets them has to put them
 * back.
 */
#include "LayoutFixture.h"

#include "platform/print/Emf.h"
#include "platform/print/PrinterList.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrtMsg.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"
#include "printing/prPrev2.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// Creates the folder on demand, so callers can append a file name straight away; calling it again
// is harmless because mkpath succeeds on an existing path.
QString dir()
{
    // In the running case's home.
    const QString d = testsupport::homeDir() + QStringLiteral("/pagemodel");
    QDir().mkpath(d);
    return d;
}

// A list layout: a title on band 1, the name (026), the quantity (027), the unit price
// (029) and the amount (030) on band 2, a footer text on band 3; `rows1` and `rows2` rows
// on the first and the following pages.
QString listLayout(const QString &name, int rows1, int rows2)
{
    // The numbers passed to u8, i16, i32 and text are byte offsets inside a record. Lengths are in
    // tenths of a millimetre, so a title width of 1000 is 100 mm.
    RecordBytes s = currentSettings();
    s.i16(35, rows1).i16(37, rows2).i16(18, 300).i16(20, 300);
    RecordBytes title = currentRecord(6);
    title.u8(1, 1).u8(2, 1).i16(3, 0).i16(5, 50).i16(7, 1000).i16(9, 100);
    title.text(11, QStringLiteral("一覧表"))
        .text(140, QStringLiteral("ＭＳ ゴシック"))
        .i32(172, 16);
    // Copies the first title with its position and font, then changes the page kind from 1 to 2
    // and the text. The tests tell from the text which page kind was drawn.
    RecordBytes title2 = title;
    title2.u8(2, 2).text(11, QStringLiteral("一覧表（続き）"));
    s.u8(194, 1);
    RecordBytes items = currentRecord(7);
    // Writes item i of a record holding three items side by side: byte fields step by 1, 16-bit
    // fields by 2, 32-bit fields by 4 and font names by 32. For i = 2 the left edge goes to offset
    // 11, the code to 35, the font name to 104 and the font size to 144.
    auto slot = [&](int i, int code, int left, int align) {
        items.u8(1 + i, 2).u8(4 + i, 1).i16(7 + 2 * i, left).i16(13 + 2 * i, 10);
        items.i16(19 + 2 * i, 400).i16(25 + 2 * i, 60).i16(31 + 2 * i, code).u8(37 + i, align);
        items.text(40 + 32 * i, QStringLiteral("ＭＳ 明朝")).i32(136 + 4 * i, 10);
    };
    slot(0, 26, 0, 0);
    slot(1, 27, 500, 1);
    slot(2, 29, 1000, 1);
    // The three slots of the first item record are taken, so the amount goes into slot 0 of a
    // second record of the same kind.
    RecordBytes amount = currentRecord(7);
    amount.u8(1, 2).u8(4, 1).i16(7, 1500).i16(13, 10).i16(19, 300).i16(25, 60).i16(31, 30).u8(37,
                                                                                              1);
    amount.text(40, QStringLiteral("ＭＳ 明朝")).i32(136, 10).u8(163, 1);
    RecordBytes footer = currentRecord(6);
    footer.u8(1, 3).u8(2, 1).i16(3, 0).i16(5, 20).i16(7, 800).i16(9, 60);
    footer.text(11, QStringLiteral("以上")).text(140, QStringLiteral("ＭＳ 明朝")).i32(172, 10);
    RecordBytes grid = currentRecord(8);
    // The grid is 80 units high for each row of the first page: 5 rows give 400, or 40 mm, and a
    // cover page with 0 rows gives a height of 0.
    grid.u8(1, 2).u8(3, 1).i16(5, 0).i16(13, 1900).i16(17, rows1 * 80);
    grid.u8(29, 1).u8(39, 2).u8(43, 2).u8(47, 2).u8(51, 2).u8(55, 1).u8(59, 1);
    // The row count stored here is kept at 1 or more, even when rows1 is 0.
    grid.u8(63, 4).u8(65, std::max(1, rows1)).i16(71, 189).i16(73, 378).i16(75, 567);
    return writeLayout(dir() + QLatin1Char('/') + name + QStringLiteral(".rp6"),
                       {s, title, title2, items, amount, footer, grid});
}

// A report form on the PDF-file printer, with a line of values per row.
class PageListForm : public TFrmQr0 {
public:
    // Selecting the PDF printer and a fixed A4 size makes the page sizes and page counts
    // independent of the printers installed on the machine.
    PageListForm()
    {
        Printer.name = print::pdfPrinterName();
        Printer.pageSize = QPageSize(QPageSize::A4);
    }
    // The argument of each fill call in order, blank rows included as -1. Its size therefore tells
    // how many row positions the run reached.
    QList<int> rowsFilled;
    bool negativePrice = false;

    // Puts the values of one row into the labels, as the callback of RunRows. Row 2 gives the name
    // "品名 3", quantity 3, price 1500 and amount 4500. A negative row blanks the four labels, so
    // values of the previous row do not stay behind on the filler rows of the last page.
    void fill(int row)
    {
        rowsFilled.append(row);
        // The label names end in the three-digit codes that listLayout stores, such as 026. A
        // label the loaded layout does not have is passed over.
        auto set = [this](const char *name, const QString &text) {
            if (auto *l = Find<TZMQRLabel>(QString::fromLatin1(name)))
                l->Caption = text;
        };
        if (row < 0) {
            // A single space, not an empty string, is what marks an item as having nothing to
            // draw.
            for (const char *n : {"KPr21026", "KPr21027", "KPr21029", "KPr21030"})
                set(n, QStringLiteral(" "));
            return;
        }
        set("KPr21026", QStringLiteral("品名 %1").arg(row + 1));
        set("KPr21027", QString::number(row + 1));
        set("KPr21029", QStringLiteral("1500"));
        set("KPr21030", QString::number((row + 1) * 1500));
    }

protected:
    // Reports a negative value at index 1 alone, and only when the test asks for it, so a row can
    // have one negative value while its texts stay the same.
    bool LineValueNegative(int which) const override { return which == 1 && negativePrice; }
};

// Replaces the function that would show the preview, counting the calls and keeping the page
// offsets instead of opening a window. The installed lambda holds this object's address, so the
// object must stay where it is until its destructor has put the previous shower back.
struct PreviewCapture {
    PreviewCapture()
    {
        previous = TFrmQr0::setPreviewShower([this](const QStringList &offsets, const TFrmQr0 &) {
            ++shown;
            pages = offsets;
            // Answers false, so the caller gets no positive answer from the preview.
            return false;
        });
    }
    ~PreviewCapture() { TFrmQr0::setPreviewShower(previous); }
    int shown = 0;
    QStringList pages;
    TFrmQr0::PreviewShower previous;
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty array.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// The last argument of DrawBand selects the page kind. The layout has a title for kind 1 and
// another for kind 2 on the same band, so one logged entry proves that the other title was left
// out.
TEST(PageModel, DrawBandDrawsTheComponentsOfOneBandAndPageKind)
{
    PageListForm form;
    form.LoadLayout(listLayout(QStringLiteral("band"), 10, 10), 96);
    print::RecordingCanvas canvas;
    form.OutCanvas = &canvas;
    form.PageNo = 1;
    form.PageCounter = 1;
    form.DrawBand(QRContainer::Band1, 1, 100, 1);
    ASSERT_EQ(canvas.log.size(), 1);
    EXPECT_TRUE(canvas.log[0].contains(QStringLiteral("\"一覧表\"")));

    // A data item still holding its single blank is not drawn; an empty caption is.
    canvas.log.clear();
    form.Find<TZMQRLabel>(QStringLiteral("KPr21026"))->Caption = QString();
    form.DrawBand(QRContainer::Band2, 2, 500, 1);
    ASSERT_EQ(canvas.log.size(), 0);
    form.fill(0);
    form.DrawBand(QRContainer::Band2, 2, 500, 1);
    // One text for each of the four items, whose labels now all hold a value.
    EXPECT_EQ(canvas.log.filter(QStringLiteral("text ")).size(), 4);
}

TEST(PageModel, PagesBeforeTheRangeAreLaidOutButNotDrawn)
{
    PageListForm form;
    form.LoadLayout(listLayout(QStringLiteral("range"), 10, 10), 96);
    print::RecordingCanvas canvas;
    form.OutCanvas = &canvas;
    // Page 2 lies before the range, so the band, detail, line grid and background calls below must
    // each leave the canvas untouched.
    form.Page.FirstPage = 3;
    form.PageNo = 2;
    form.PageCounter = 2;
    form.fill(0);
    form.DrawBand(QRContainer::Band1, 1, 100, 2);
    form.DrawDetailBand(QRContainer::Band2, 2, 500, 1);
    form.DrawPageLineGrids();
    form.FillGridBackgrounds(2, 1, 500);
    EXPECT_TRUE(canvas.log.isEmpty());
    // Moving PageNo to the first page of the range is enough to turn drawing on; PageCounter still
    // stands at 2.
    form.PageNo = 3;
    form.DrawBand(QRContainer::Band1, 1, 100, 2);
    EXPECT_EQ(canvas.log.size(), 1);
    EXPECT_TRUE(canvas.log[0].contains(QStringLiteral("一覧表（続き）")));
    // A preview draws every page.
    canvas.log.clear();
    // The range still begins at page 3, yet page 1 is drawn because preview mode overrides the
    // range.
    form.PreviewMode = true;
    form.PageNo = 1;
    form.DrawBand(QRContainer::Band1, 1, 100, 2);
    EXPECT_EQ(canvas.log.size(), 1);
}

TEST(PageModel, NumbersOnlyModeColoursTheNegativeValueAlone)
{
    PageListForm form;
    form.LoadLayout(listLayout(QStringLiteral("neg"), 10, 10), 96);
    print::RecordingCanvas canvas;
    form.OutCanvas = &canvas;
    form.PageNo = form.PageCounter = 1;
    // Mode 2 colours just the value that LineValueNegative reports, so one of the four labels of
    // the row comes out red.
    form.NegativeColorMode = 2;
    form.NegativeColor = QColor(0xFF, 0, 0);
    form.negativePrice = true;
    form.fill(0);
    form.DrawDetailBand(QRContainer::Band2, 2, 500, 1);
    const QStringList red = canvas.log.filter(QStringLiteral("#ff0000"));
    ASSERT_EQ(red.size(), 1);
    EXPECT_TRUE(red[0].contains(QStringLiteral("\"1500\"")));
    // Whole-line mode colours every label of the row.
    canvas.log.clear();
    form.NegativeColorMode = 1;
    form.DrawDetailBand(QRContainer::Band2, 2, 500, 1);
    EXPECT_EQ(canvas.log.filter(QStringLiteral("#ff0000")).size(), 4);
}

// With 5 rows a page, 12 rows need 3 pages, which is 15 row positions. The last 3 are requested as
// row -1.
TEST(PageModel, PreviewRunWritesEveryPageAndFillsTheLastWithBlankRows)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.LoadLayout(listLayout(QStringLiteral("preview"), 5, 5), 96);
    ASSERT_TRUE(form.RunRows(12, [&](int row) { form.fill(row); }));
    EXPECT_EQ(form.Tag, 0);
    EXPECT_EQ(preview.shown, 1);
    ASSERT_EQ(preview.pages.size(), 3);
    QList<int> expected;
    for (int i = 0; i < 12; ++i)
        expected.append(i);
    expected += {-1, -1, -1};
    EXPECT_EQ(form.rowsFilled, expected);

    const QByteArray file = readAll(TFrmQr0::PreviewFilePath());
    // Walks the page file from header to header. Each page must begin exactly where the one before
    // it ends, and the last must end at the end of the file, so neither gaps nor leftover bytes go
    // unnoticed.
    qsizetype at = 0;
    for (const QString &offset : std::as_const(preview.pages)) {
        // Offsets are handed to the preview as decimal strings.
        EXPECT_EQ(offset.toLongLong(), at);
        print::EmfHeader h;
        ASSERT_TRUE(print::readEmfHeader(file, at, &h));
        // An A4 page at the screen's resolution (Qt keeps A4 as 595 × 842 points).
        EXPECT_NEAR(h.bounds.right + 1, 794, 1);
        // The bounds are inclusive, hence the + 1. At 96 dpi, 210 mm is 793.7 pixels and 297 mm is
        // 1122.5, which is why one pixel of tolerance is allowed.
        EXPECT_NEAR(h.bounds.bottom + 1, 1123, 1);
        at += h.bytes;
    }
    EXPECT_EQ(at, file.size());
}

TEST(PageModel, ImageOutputCopiesThePageFileByteForByte)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.ImageOutput = true;
    form.ImageFileName = dir() + QStringLiteral("/見積書.emf");
    form.LoadLayout(listLayout(QStringLiteral("image"), 5, 5), 96);
    ASSERT_TRUE(form.RunRows(7, [&](int row) { form.fill(row); }));
    // Image output takes the place of the preview window, although the form runs in preview mode.
    EXPECT_EQ(preview.shown, 0);
    EXPECT_EQ(readAll(form.ImageFileName), readAll(TFrmQr0::PreviewFilePath()));
    EXPECT_EQ(form.PageList.size(), 2);
}

// Pages the disk does not take (here a file size limit) stop the image output with the reason
// and leave no image file: the page file fails at the page's own write, not unseen when it is
// closed (after which a cut-off page file was copied out as the image).
TEST(PageModel, ImageOutputShortOfSpaceSaysWhyAndWritesNoFile)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.ImageOutput = true;
    form.ImageFileName = dir() + QStringLiteral("/短い.emf");
    form.LoadLayout(listLayout(QStringLiteral("short"), 5, 5), 96);
    struct rlimit before { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default the system ends the process with SIGXFSZ when a write passes the limit. With the
    // signal ignored the write fails with an error instead, and that error is what the run has to
    // report.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered, because an unprivileged process may raise that again up to
    // the hard limit but cannot raise the hard limit.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    QString said;
    try {
        form.RunRows(7, [&](int row) { form.fill(row); });
    } catch (const LayoutError &e) {
        said = e.message(); // the print dialog's guard shows it
    }
    // Limit and signal handling are restored before the checks, since both apply to the whole
    // process and would otherwise affect the files of later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(said,
              QStringLiteral("プレビューファイル ") + TFrmQr0::PreviewFilePath()
                  + QStringLiteral(" に書き込めません。\r\nファイルが大きすぎます。"));
    EXPECT_FALSE(QFileInfo::exists(form.ImageFileName));
}

// With no rows on the first page and 5 on the following ones, the cover asks for no row at all,
// not even a blank. Page 2 then takes rows 0 to 2 and two blanks.
TEST(PageModel, ACoverPageCarriesNoRows)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.LoadLayout(listLayout(QStringLiteral("cover"), 0, 5), 96);
    ASSERT_TRUE(form.RunRows(3, [&](int row) { form.fill(row); }));
    EXPECT_EQ(preview.pages.size(), 2);
    EXPECT_EQ(form.rowsFilled, (QList<int> {0, 1, 2, -1, -1}));
}

// A run that could never place a row must stop at once instead of producing pages without end.
// RunRows answers false, shows a message box and opens no preview, for a row count of 0 as well as
// for rows starting below the paper.
TEST(PageModel, LayoutsWhoseRowsNeverPrintStopWithAMessage)
{
    ui::ScriptedDialogs dialogs;
    PreviewCapture preview;
    {
        PageListForm form;
        form.PreviewMode = true;
        form.LoadLayout(listLayout(QStringLiteral("norows"), 0, 0), 96);
        EXPECT_FALSE(form.RunRows(3, [&](int row) { form.fill(row); }));
        EXPECT_TRUE(form.rowsFilled.isEmpty());
    }
    {
        RecordBytes s = currentSettings();
        // 2000 plus 1000 tenths of a millimetre is 300 mm, just past the 297 mm of A4.
        s.i16(12, 2000).i16(18, 1000).i16(20, 1000); // rows begin 300 mm down an A4 page
        PageListForm form;
        form.PreviewMode = true;
        form.LoadLayout(writeLayout(dir() + QStringLiteral("/below.rp6"), {s}), 96);
        EXPECT_FALSE(form.RunRows(3, [&](int row) { form.fill(row); }));
    }
    EXPECT_EQ(preview.shown, 0);
    ASSERT_EQ(dialogs.boxTexts().size(), 2);
    EXPECT_EQ(dialogs.boxTexts()[0],
              QStringLiteral("\r\nﾚｲｱｳﾄの明細行数が0のため印刷できません。"));
    EXPECT_EQ(dialogs.boxTexts()[1],
              QStringLiteral("\r\nﾚｲｱｳﾄの明細行が用紙に収まらないため印刷できません。"));
}

// Page 1 still has to be laid out, because its 5 rows must be used up before page 2 can start at
// row 5. Of the 5 pages that 25 rows would fill, 3 are processed and 2 are printed.
TEST(PageModel, PrintingARangeFeedsOnlyItsPagesToThePrinter)
{
    PageListForm form;
    form.Printer.outputFile = dir() + QStringLiteral("/range.pdf");
    form.Page.FirstPage = 2;
    form.Page.LastPage = 3;
    form.LoadLayout(listLayout(QStringLiteral("pdfrange"), 5, 5), 96);
    ASSERT_TRUE(form.RunRows(25, [&](int row) { form.fill(row); }));
    // Pages 1 to 3 were laid out; page 4 was never begun.
    EXPECT_EQ(form.rowsFilled.size(), 15);
    // Latin-1 maps each byte to one character, so the binary parts of the PDF pass through the
    // conversion without being lost.
    const QString pdf = QString::fromLatin1(readAll(form.Printer.outputFile));
    EXPECT_TRUE(pdf.startsWith(QStringLiteral("%PDF")));
    // Counts page objects. The character after "/Page" must not be an s, which keeps the "/Pages"
    // tree node out of the count.
    EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 2);
}

// Row 12 is the third row of page 3, so the cancel arrives in the middle of a page. RunRows still
// answers true, and Tag = 1 is what tells a cancelled run from a complete one.
TEST(PageModel, CancelStopsTheRunAndKeepsTheFinishedPages)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.LoadLayout(listLayout(QStringLiteral("cancel"), 5, 5), 96);
    ASSERT_TRUE(form.RunRows(30, [&](int row) {
        form.fill(row);
        if (row == 12)
            form.Cancel();
    }));
    EXPECT_EQ(form.Tag, 1);
    EXPECT_EQ(preview.shown, 0);
    // Pages 1 and 2 were finished; page 3 was being drawn.
    EXPECT_EQ(form.PageList.size(), 2);
    const QByteArray file = readAll(TFrmQr0::PreviewFilePath());
    print::EmfHeader first, second;
    ASSERT_TRUE(print::readEmfHeader(file, 0, &first));
    ASSERT_TRUE(print::readEmfHeader(file, first.bytes, &second));
    // The two finished pages account for the whole file, so nothing of the unfinished third page
    // was left in it.
    EXPECT_EQ(first.bytes + second.bytes, quint32(file.size()));
}

// ---- Preview window -------------------------------------------------------------------

TEST(PreviewWindow, PagesThroughThePreviewFile)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.LoadLayout(listLayout(QStringLiteral("window"), 5, 5), 96);
    ASSERT_TRUE(form.RunRows(12, [&](int row) { form.fill(row); }));

    TFrmPrv2 window;
    // The window must be in its normal state for the resize calls below to determine its size.
    window.setWindowState(Qt::WindowNoState);
    window.show();
    window.resize(1000, 800);
    // Paper size and page offsets are set before OpenPages, which shows the first page straight
    // away.
    window.SetPaper(form.PageWidth, form.PageHeight);
    window.PageOffsets = preview.pages;
    window.OpenPages(TFrmQr0::PreviewFilePath());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("印刷ﾌﾟﾚﾋﾟｭｰ"));
    EXPECT_EQ(window.PageText(), QStringLiteral("ﾍﾟｰｼﾞ: 1/3"));
    const QImage first = window.PageImage();
    ASSERT_FALSE(first.isNull());

    window.BtnNextClick();
    window.BtnNextClick();
    EXPECT_EQ(window.PageText(), QStringLiteral("ﾍﾟｰｼﾞ: 3/3"));
    // A further step on the last page changes nothing.
    window.BtnNextClick();
    EXPECT_EQ(window.CurrentPage, 3);
    window.BtnPrevClick();
    EXPECT_EQ(window.PageText(), QStringLiteral("ﾍﾟｰｼﾞ: 2/3"));
    window.SpeedButton2Click();
    EXPECT_EQ(window.CurrentPage, 3);
    window.SpeedButton1Click();
    EXPECT_EQ(window.CurrentPage, 1);
    // Returning to page 1 must give the identical image, whichever pages were shown in between.
    EXPECT_EQ(window.PageImage(), first);

    window.BtnOrgClick();
    EXPECT_EQ(window.ZoomPercent, 100);
    EXPECT_NEAR(window.findChild<QWidget *>(QStringLiteral("Panel2"))->width(), 794, 1);
    EXPECT_NEAR(window.PageImage().width(), 794, 1);
    // At original size the zoom is fixed, so resizing the window must not change it.
    window.resize(700, 800);
    EXPECT_EQ(window.ZoomPercent, 100);

    // Fitting to the width follows the window: going from 700 to 1200 pixels wide has to raise the
    // zoom.
    window.BtnHabaClick();
    const int wide = window.ZoomPercent;
    window.resize(1200, 800);
    EXPECT_GT(window.ZoomPercent, wide);
    window.BtnFitClick();
    EXPECT_EQ(window.ZoomMode, 1);
    EXPECT_LT(window.findChild<QWidget *>(QStringLiteral("Panel2"))->height(), 800);

    // Print closes with the answer that makes the caller print.
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("BtnPrt")), Qt::LeftButton);
    EXPECT_EQ(window.result(), int(TFrmPrv2::mrRetry));
}

// With no pages the window stays on page 1 of 0, and neither the next nor the last button may move
// it off that number.
TEST(PreviewWindow, WithoutAPageFileShowsAnEmptySheet)
{
    TFrmPrv2 window;
    window.OpenPages(dir() + QStringLiteral("/none.dat"));
    window.BtnNextClick();
    window.SpeedButton2Click();
    EXPECT_EQ(window.CurrentPage, 1);
    EXPECT_TRUE(window.PageImage().isNull());
    EXPECT_EQ(window.PageText(), QStringLiteral("ﾍﾟｰｼﾞ: 1/0"));
}

// A page file from disk is checked before anything of it is read: a header that names more
// than the file holds (88 bytes naming 4 GB) shows an empty sheet at once, allocating nothing.
TEST(PreviewWindow, APageFileNamingMoreThanItHoldsShowsNothing)
{
    // Two cases: a file cut down to the 88 header bytes, and a complete page in which only the
    // size is wrong. Offset 48 of an EMF header holds the total size of the metafile in bytes,
    // stored little-endian.
    QByteArray bytes = print::EmfCanvas(QSize(100, 100)).finish().left(88);
    qToLittleEndian<quint32>(0xFFFFFFFFu, bytes.data() + 48);
    QByteArray longer = print::EmfCanvas(QSize(100, 100)).finish();
    qToLittleEndian<quint32>(0xFFFFFFFFu, longer.data() + 48);
    for (const QByteArray &content : {bytes, longer}) {
        const QString path = dir() + QStringLiteral("/hostile.dat");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QElapsedTimer clock;
        clock.start();
        TFrmPrv2 window;
        // One page starting at offset 0, so the window does try to read the altered header.
        window.PageOffsets = {QStringLiteral("0")};
        window.OpenPages(path);
        window.SpeedButton2Click();
        EXPECT_TRUE(window.PageImage().isNull());
        // A guard: taking the 4 GB it names would not end at once.
        EXPECT_LT(clock.elapsed(), 30000);
    }
}

// ---- Progress window ------------------------------------------------------------------

TEST(ProgressWindow, ShowsThePageAndCancelsOnEnterSpaceAndCancel)
{
    TFrmQr0 form;
    TFrmPMsg2 *w = TFrmPMsg2::Start(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ準備中..."), QStringLiteral("見積書"));
    ASSERT_EQ(w, FrmPMsg2);
    w->RunningForm = &form;
    EXPECT_EQ(w->PageText(), QStringLiteral("現在 1 ﾍﾟｰｼﾞを処理中です。"));
    EXPECT_TRUE(w->PrinterText().contains(QStringLiteral(" （ﾎﾟｰﾄ ")));
    w->ShowPageNo(12);
    EXPECT_EQ(w->PageText(), QStringLiteral("現在 12 ﾍﾟｰｼﾞを処理中です。"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        form.Tag = 0;
        QTest::keyClick(w, key);
        EXPECT_EQ(form.Tag, 1) << key;
        EXPECT_TRUE(w->isVisible());
    }
    form.Tag = 0;
    QTest::keyClick(w, Qt::Key_Escape); // does not close or cancel
    EXPECT_EQ(form.Tag, 0);
    EXPECT_TRUE(w->isVisible());
    QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("Button1")), Qt::LeftButton);
    EXPECT_EQ(form.Tag, 1);
    TFrmPMsg2::Release();
    EXPECT_EQ(FrmPMsg2, nullptr);
}

// The key is sent from inside the row callback, as a user would press it during a run, and sets
// Tag before the callback returns. Row 7 is on page 2, so at most the 10 rows of two pages are
// filled out of 40.
TEST(ProgressWindow, EnterDuringAPreviewEndsTheRunWithoutAPreview)
{
    PreviewCapture preview;
    PageListForm form;
    form.PreviewMode = true;
    form.LoadLayout(listLayout(QStringLiteral("enter"), 5, 5), 96);
    TFrmPMsg2 *w = TFrmPMsg2::Start(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ準備中..."), QString());
    w->RunningForm = &form;
    ASSERT_TRUE(form.RunRows(40, [&](int row) {
        form.fill(row);
        if (row == 7)
            QTest::keyClick(w, Qt::Key_Space);
    }));
    EXPECT_EQ(form.Tag, 1);
    EXPECT_EQ(preview.shown, 0);
    EXPECT_LT(form.rowsFilled.size(), 11);
    // The progress window points at the local form, so it is released before that form goes out of
    // scope.
    TFrmPMsg2::Release();
}
