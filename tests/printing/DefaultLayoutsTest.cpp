/*
 * Checks the built-in report layouts from installation to printed page: they load cleanly, are
 * written only where missing, and replace earlier defaults that nobody edited. Older layouts are
 * not stored; previousDescription and earlierDefault derive them from the current description, so
 * changing a default also changes what these helpers yield. The printing tests load the estimate
 * layout into FixtureForm, whose fillRow is called by RunRows, and send the result to a PDF, an
 * EMF file or the preview. Two environment variables keep the output for viewing.
 */
#include "printing/DefaultLayouts.h"
#include "platform/print/Emf.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/PrinterList.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrtMsg.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"
#include "printing/prPrev2.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QPainter>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

// A report form that fills the data items of a fixture estimate the way the reports do.
class FixtureForm : public TFrmQr0 {
public:
    // A fixed printer and paper make the page counts in the tests independent of the machine's own
    // printer.
    FixtureForm()
    {
        Printer.name = print::pdfPrinterName();
        Printer.pageSize = QPageSize(QPageSize::A4);
    }
    void set(const QString &name, const QString &text)
    {
        // Labels are found by name and type. A layout without the label is no error; the text is
        // dropped.
        if (auto *l = Find<TZMQRLabel>(name))
            l->Caption = text;
    }
    void fillRow(int row)
    {
        static const char *names[] = {"基礎工事_根切り",         "鉄筋 D13", "型枠工事",
                                      "生コンクリート 21-18-20", "残土処分", "養生費"};
        // Labels keep their caption from one row to the next, so a negative row, which stands for
        // an empty line, has to blank the six items explicitly.
        if (row < 0) {
            for (const char *n :
                 {"KPr21026", "KPr21027", "KPr21028", "KPr21029", "KPr21030", "KPr21031"})
                set(QString::fromLatin1(n), QStringLiteral(" "));
            return;
        }
        set(QStringLiteral("KPr21026"), QString::fromUtf8(names[row % 6]));
        set(QStringLiteral("KPr21027"), QString::number(1 + row % 4 * 12.5));
        set(QStringLiteral("KPr21028"), row % 2 ? QStringLiteral("m3") : QStringLiteral("式"));
        set(QStringLiteral("KPr21029"), QString::number(12000 + row * 150));
        set(QStringLiteral("KPr21030"), QString::number((12000 + row * 150) * (1 + row % 4)));
        set(QStringLiteral("KPr21031"), row == 2 ? QStringLiteral("別途") : QString());
    }

protected:
    void FillEstimateHeaderItems(int band) override
    {
        // The texts belong to band 1 alone; calls for other bands leave the labels as they are.
        if (band != 1)
            return;
        set(QStringLiteral("KPr11004"), QStringLiteral("株式会社 山川建設"));
        set(QStringLiteral("KPr11006"), QStringLiteral("御中"));
        set(QStringLiteral("KPr11015"), QStringLiteral("事務所改修工事"));
        set(QStringLiteral("KPr11016"), QStringLiteral("東京都千代田区"));
        set(QStringLiteral("KPr11013"), QStringLiteral("1234567"));
        set(QStringLiteral("KPr11145"), QStringLiteral("有限会社 サンプル工務店"));
        set(QStringLiteral("KPr12000"), QStringLiteral("内 訳 明 細 書"));
    }
};

QString layoutsDir()
{
    // In the running case's home, written at its first use there.
    const QString dir = testsupport::homeDir() + QStringLiteral("/reports");
    QDir().mkpath(dir);
    // Repeated calls within a test are harmless, since files that exist already are not written
    // again.
    WriteMissingDefaultLayouts(dir);
    return dir;
}

} // namespace

TEST(DefaultLayouts, OneForEveryReportKindLoadsWithoutWarnings)
{
    const QStringList names = DefaultLayoutNames();
    ASSERT_EQ(names.size(), 7); // the estimate and the bill of kind 1
    QList<int> kinds;
    for (const QString &name : names) {
        const QString path = QDir(layoutsDir()).filePath(name);
        ASSERT_TRUE(QFileInfo::exists(path)) << name.toStdString();
        EXPECT_EQ(QFileInfo(path).size() % 225, 0);
        TFrmQr0 form;
        form.LoadLayout(path, 96);
        kinds.append(form.ReportKind);
        EXPECT_TRUE(form.Warnings.isEmpty())
            << name.toStdString() << ": " << form.Warnings.join(QStringLiteral("; ")).toStdString();
        EXPECT_GT(form.Components().size(), 10u) << name.toStdString();
        EXPECT_GT(form.RowsPerPage[1], 0);
        // In place before CheckDetailRows, so that a box it raises is recorded instead of waiting
        // for a user.
        ui::ScriptedDialogs dialogs;
        EXPECT_TRUE(form.CheckDetailRows()) << name.toStdString();
        // The layouts do not share one detail item: each needs at least one of these two.
        EXPECT_TRUE(form.FindComponent(QStringLiteral("KPr21026"))
                    || form.FindComponent(QStringLiteral("KPr21161")))
            << name.toStdString();
    }
    // Sorted because the order of the names says nothing about the kinds. Kind 1 appears twice,
    // which makes seven layouts for six kinds.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<int> {1, 1, 2, 3, 4, 5, 6}));
}

TEST(DefaultLayouts, AreWrittenOnlyWhereMissing)
{
    const QString dir = testsupport::freshDir(QStringLiteral("install"));
    QFile mine(dir + QStringLiteral("/見積書.rp6"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    // Closed so that the bytes are on disk before the installation looks at the folder.
    mine.close();
    const QStringList written = WriteMissingDefaultLayouts(dir);
    // One of the seven names is taken by the user's file, which leaves six to write.
    EXPECT_EQ(written.size(), 6);
    EXPECT_FALSE(written.contains(QStringLiteral("見積書.rp6")));
    mine.open(QIODevice::ReadOnly);
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    // The second run finds all seven names present and has nothing to write.
    EXPECT_TRUE(WriteMissingDefaultLayouts(dir).isEmpty());
}

namespace {

// The description of the layout the last installation wrote for a name: the estimate's and the
// bill's price and amount columns narrower, and the estimate's amounts without tax.
QJsonObject previousDescription(const QString &name)
{
    QJsonObject d = DefaultLayoutDescription(name);
    // For the other names the last installation's layout is the current one, so the description
    // goes back unchanged.
    if (name != QStringLiteral("見積書.rp6") && name != QStringLiteral("請求書.rp6"))
        return d;
    QJsonObject table = d.value(QStringLiteral("table")).toObject();
    QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
    // Read by column index, so a table with more than six columns would need more entries. The
    // widths add up to 1800.
    const int widths[] = {690, 200, 110, 250, 300, 250};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Qt's JSON values are copied out, not referenced. Each change must be put back level by
        // level: the column into the array, the array into the table, the table into the
        // description.
        QJsonObject c = columns[i].toObject();
        c.insert(QStringLiteral("width"), widths[i]);
        columns[i] = c;
    }
    table.insert(QStringLiteral("columns"), columns);
    d.insert(QStringLiteral("table"), table);
    QJsonArray header = d.value(QStringLiteral("header")).toArray();
    QJsonArray first = header[0].toArray();
    for (qsizetype i = 0; i < first.size(); ++i) {
        QJsonObject o = first[i].toObject();
        // The object is picked by its x position, so moving that item in the current layout would
        // make this edit miss it without notice.
        if (name == QStringLiteral("見積書.rp6") && o.value(QStringLiteral("x")).toInt() == 1320)
            o.insert(QStringLiteral("w"), 280);
        first[i] = o;
    }
    header[0] = first;
    d.insert(QStringLiteral("header"), header);
    return d;
}

// The layout an earlier installation wrote for a name: trailing zeros printed, the estimate
// and the bill dated today, the item list's table open at its foot.
QByteArray earlierDefault(const QString &name)
{
    // Builds on the previous description, so the estimate and the bill also get the narrower
    // columns here.
    QJsonObject d = previousDescription(name);
    d.remove(QStringLiteral("trimDecimals"));
    if (name == QStringLiteral("品名マスタ一覧.rp6")) {
        d.remove(QStringLiteral("footer"));
        d.insert(QStringLiteral("band3"), 0);
    }
    QJsonArray header = d.value(QStringLiteral("header")).toArray();
    for (qsizetype kind = 0; kind < header.size(); ++kind) {
        QJsonArray band = header[kind].toArray();
        for (qsizetype i = 0; i < band.size(); ++i) {
            QJsonObject o = band[i].toObject();
            // An object without an item number gives -1, which is not in the map, and is left
            // alone.
            const int item = o.value(QStringLiteral("item")).toInt(-1);
            // Maps a current item to the earlier item, x and w. Item 3 becomes 39 at x 1380 with
            // width 90; item 37 becomes 41 and, as its x is 0, keeps its place and width.
            const std::map<int, std::array<int, 3>> today
                = {{3, {39, 1380, 90}}, {36, {40, 1470, 60}}, {37, {41, 0, 0}}, {38, {42, 0, 0}}};
            const auto it = today.find(item);
            if (it == today.end())
                continue;
            o.insert(QStringLiteral("item"), it->second[0]);
            if (it->second[1] != 0) {
                o.insert(QStringLiteral("x"), it->second[1]);
                o.insert(QStringLiteral("w"), it->second[2]);
            }
            // As above, the changed object has to be stored back into its band, and the band into
            // the header, or the edit is lost.
            band[i] = o;
        }
        header[kind] = band;
    }
    d.insert(QStringLiteral("header"), header);
    return BuildLayoutFile(d);
}

} // namespace

// An installation's default layouts that their user never changed become the current ones;
// a layout the user changed stays.
TEST(DefaultLayouts, AnUnchangedEarlierDefaultIsReplaced)
{
    const QString dir = testsupport::freshDir(QStringLiteral("update"));
    // A failed assertion inside the lambda ends only the lambda, not the test. The file is closed
    // when the lambda returns.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A file that cannot be opened reads as empty bytes, which then fails the comparison with the
    // expected layout.
    const auto read = [&](const QString &name) {
        QFile f(QDir(dir).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString estimate = QStringLiteral("見積書.rp6"), bill = QStringLiteral("請求書.rp6"),
                  items = QStringLiteral("品名マスタ一覧.rp6"),
                  subjects = QStringLiteral("件名一覧表.rp6");
    for (const QString &name : DefaultLayoutNames())
        write(name, earlierDefault(name));
    QByteArray edited = earlierDefault(bill);
    // Flipping one bit is the smallest possible edit. It must be enough to make the file count as
    // the user's own.
    edited[300] = char(edited[300] ^ 1);
    write(bill, edited);
    const QByteArray unchangedSubjects = read(subjects);

    const QStringList replaced = ReplaceSupersededDefaultLayouts(dir);
    // Of the seven files, the edited bill stays and the subject list keeps its bytes, which leaves
    // five.
    EXPECT_EQ(replaced.size(), 5);
    EXPECT_FALSE(replaced.contains(bill));
    EXPECT_EQ(read(estimate), BuildLayoutFile(DefaultLayoutDescription(estimate)));
    EXPECT_EQ(read(items), BuildLayoutFile(DefaultLayoutDescription(items)));
    EXPECT_EQ(read(bill), edited);
    EXPECT_EQ(read(subjects), unchangedSubjects);
    // Running again changes nothing: the current layouts are not taken for superseded ones, and
    // the edited bill is still left alone.
    EXPECT_TRUE(ReplaceSupersededDefaultLayouts(dir).isEmpty());

    // The last installation's estimate and bill, whose columns held no total of 13 digits.
    for (const QString &name : {estimate, bill})
        write(name, BuildLayoutFile(previousDescription(name)));
    // The loop has overwritten the edited bill, so both files are unedited defaults again and both
    // are replaced. The order of the returned names is compared as well.
    EXPECT_EQ(ReplaceSupersededDefaultLayouts(dir), (QStringList {estimate, bill}));
    EXPECT_EQ(read(bill), BuildLayoutFile(DefaultLayoutDescription(bill)));
}

TEST(DefaultLayouts, AFixtureEstimatePrintsToPdfAndToAnEmfFile)
{
    const QString out = testsupport::freshDir(QStringLiteral("fixture"));
    const QString layout = QDir(layoutsDir()).filePath(QStringLiteral("見積書.rp6"));
    {
        // The form lives in its own block, so it is gone before the PDF is opened for reading.
        FixtureForm pdf;
        pdf.Printer.outputFile = out + QStringLiteral("/estimate.pdf");
        pdf.LoadLayout(layout, 96);
        ASSERT_TRUE(pdf.RunRows(40, [&](int row) { pdf.fillRow(row); }));
        // PageNo ends at 3 here, while the same forty rows give two entries in PageList below, so
        // the two are not interchangeable as page counts.
        EXPECT_EQ(pdf.PageNo, 3);
    }
    QFile pdfFile(out + QStringLiteral("/estimate.pdf"));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.readAll().startsWith("%PDF"));

    FixtureForm emf;
    emf.PreviewMode = true;
    emf.ImageOutput = true;
    emf.ImageFileName = out + QStringLiteral("/estimate.emf");
    emf.LoadLayout(layout, 96);
    ASSERT_TRUE(emf.RunRows(40, [&](int row) { emf.fillRow(row); }));
    QFile emfFile(emf.ImageFileName);
    ASSERT_TRUE(emfFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = emfFile.readAll();
    print::EmfHeader first;
    // The image file holds one metafile per page, one after another; offset 0 is the header of the
    // first.
    ASSERT_TRUE(print::readEmfHeader(bytes, 0, &first));
    EXPECT_EQ(emf.PageList.size(), 2);

    // With ZM_REPORT_SHOTS set, the pages are also written as pictures to look at.
    const QString shots
        = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZM_REPORT_SHOTS"));
    if (!shots.isEmpty()) {
        QFile::copy(pdfFile.fileName(), shots + QStringLiteral("/estimate.pdf"));
        QFile single(shots + QStringLiteral("/estimate-page1.emf"));
        single.open(QIODevice::WriteOnly);
        // The header's byte count marks where page one ends, so this cuts a metafile of a single
        // page out of the file.
        single.write(bytes.left(first.bytes));
        QFile::copy(emf.ImageFileName, shots + QStringLiteral("/estimate.emf"));
        // Walks the file page by page: each header is read at the current offset, and its byte
        // count leads to the next one until the end of the data.
        qsizetype at = 0;
        for (int page = 1; at < bytes.size(); ++page) {
            print::EmfHeader h;
            ASSERT_TRUE(print::readEmfHeader(bytes, at, &h));
            // EMF bounds include their last pixel, hence the 1: a right edge of 799 needs an image
            // 800 wide.
            QImage image(h.bounds.right + 1, h.bounds.bottom + 1, QImage::Format_RGB32);
            // A new QImage has undefined pixels, so the paper has to be painted before the page is
            // played.
            image.fill(Qt::white);
            QPainter painter(&image);
            print::PainterCanvas canvas(&painter, 96, 96, image.size());
            print::playEmf(QByteArrayView(bytes).sliced(at, h.bytes), canvas);
            // Painting must be finished before the image is saved.
            painter.end();
            image.save(shots + QStringLiteral("/estimate-player-%1.png").arg(page));
            at += h.bytes;
        }
    }
}

// The preview of a fixture estimate of three pages, as the user meets it. Run with
// ZM_DEMO_SECONDS=n (and a real display) it stays on the screen for n seconds.
TEST(DefaultLayouts, PreviewOfAFixtureEstimate)
{
    // An unset variable converts to 0, so in an ordinary run the preview closes as soon as its
    // event loop starts.
    const int seconds
        = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZM_DEMO_SECONDS")).toInt();
    QString pageText;
    // The shower in force is returned and kept, so that it can be put back once the report has
    // run.
    const TFrmQr0::PreviewShower previous
        = TFrmQr0::setPreviewShower([&](const QStringList &offsets, const TFrmQr0 &form) {
              TFrmPrv2 window;
              window.SetPaper(form.PageWidth, form.PageHeight);
              window.PageOffsets = offsets;
              window.OpenPages(TFrmQr0::PreviewFilePath());
              // Armed before exec, which blocks until the window is done. The page text is read
              // first, while the window still shows its page.
              QTimer::singleShot(seconds * 1000, &window, [&] {
                  pageText = window.PageText();
                  window.done(TFrmPrv2::mrCancel);
              });
              // Only mrRetry answers true. The timer closes the window with mrCancel, so the form
              // is told false.
              return window.exec() == TFrmPrv2::mrRetry;
          });
    FixtureForm form;
    form.PreviewMode = true;
    form.LoadLayout(QDir(layoutsDir()).filePath(QStringLiteral("見積書.rp6")), 96);
    // The progress window is started and tied to the form before the rows run, as the report
    // releases it on its way to the preview.
    TFrmPMsg2::Start(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ準備中..."), QString())->RunningForm = &form;
    if (seconds > 0) { // the progress window first, to be looked at
        // A local event loop lets the progress window paint and respond for two seconds; a plain
        // sleep would leave it blank.
        QEventLoop wait;
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    ASSERT_TRUE(form.RunRows(60, [&](int row) { form.fillRow(row); }));
    TFrmQr0::setPreviewShower(previous);
    EXPECT_EQ(FrmPMsg2, nullptr); // released before the preview showed
    // Sixty rows make three pages and the preview opens on the first. An empty text here would
    // mean that the preview was never shown.
    EXPECT_EQ(pageText, QStringLiteral("ﾍﾟｰｼﾞ: 1/3"));
    EXPECT_EQ(form.Tag, 0);
}
