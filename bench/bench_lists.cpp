// The item-master list: 100,000 items (100 classifications of 1,000) printed to a PDF file
// through the default item-list layout, with the progress window shown, must take no more
// than 10 s. Baseline: the same items read with the SQLite C API in code order and their
// texts and rules drawn by QPainter onto the pages of a PDF file of the same resolution,
// as many rows a page as the layout holds and a new page for each classification.
#include "BenchSupport.h"

#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/print/PrinterList.h"
#include "printing/DefaultLayouts.h"
#include "printing/PrtMsg.h"
#include "printing/ZMQr4.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int Classifications = 100;
// Codes are built as c * 1000 + n and the baseline gets the classification back as code / 1000,
// both with a literal 1000, so a larger value here would make the codes of neighbouring
// classifications collide.
constexpr int ItemsPerClass = 1000;

// Points at a local of main, set before fillItems and the benchmarks run and valid until main
// returns.
InstallFolders *folders;
QString layoutPath;

// Fills the items and their classifications, then enters the items folder in the work folder's
// tables: the fHikCD of 1 written to Z9drv.DB matches the fCD of the row appended to Z9hink.DB,
// whose fPath is that folder.
void fillItems()
{
    Table items(folders->items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    Table classes(folders->items, QStringLiteral("Z9HIMST.DB"));
    classes.Open();
    // One transaction spans all 100,000 appends, which spares a commit for each row; the
    // classification rows are posted after it is committed.
    Transaction fill(items);
    Table::Appender append(items);
    // Field positions are looked up once here, not by name again for each of the 100,000 rows.
    const auto field = [&](const char *name) { return items.FieldByName(name).Index(); };
    const int fCD = field("fCD"), fHinban = field("fHinban"), fMei = field("fMei"),
              fTani = field("fTani"), fTanka = field("fTanka"), fGenka = field("fGenka"),
              fHinsyu = field("fHinsyu");
    for (int c = 0; c < Classifications; ++c) {
        for (int n = 0; n < ItemsPerClass; ++n) {
            // For c = 12 and n = 34 the code is 12034 and fHinban K-12034; for c = 0 the same n
            // gives 34, padded to K-00034.
            const int code = c * 1000 + n;
            append.setInteger(fCD, code);
            append.setText(fHinban, QStringLiteral("K-%1").arg(code, 5, 10, QLatin1Char('0')));
            append.setText(fMei, QStringLiteral("配管材料 鋼管 %1A_白").arg(n % 200));
            append.setText(fTani, QStringLiteral("ｍ"));
            append.setFloat(fTanka, 1200.5 + n);
            append.setFloat(fGenka, 980 + n);
            append.setInteger(fHinsyu, c % 10);
            append.append();
        }
    }
    fill.Commit();
    for (int c = 0; c < Classifications; ++c) {
        classes.Append();
        classes.FieldByName("fCD").SetAsInteger(c);
        classes.FieldByName("fHinsyu").SetAsInteger(c % 10);
        classes.FieldByName("fMei").SetAsString(QStringLiteral("分類 %1").arg(c));
        classes.Post();
    }
    Table drv(folders->work, QStringLiteral("Z9drv.DB"));
    drv.Open();
    drv.Edit();
    drv.FieldByName("fHikCD").SetAsInteger(1);
    drv.Post();
    Table list(folders->work, QStringLiteral("Z9hink.DB"));
    list.Open();
    list.Append();
    list.FieldByName("fCD").SetAsInteger(1);
    list.FieldByName("fMei").SetAsString(QStringLiteral("ﾃﾞﾌｫﾙﾄ"));
    list.FieldByName("fPath").SetAsString(folders->items);
    list.Post();
}

QString pdfPath(const char *name)
{
    return QDir(folders->work).filePath(QString::fromLatin1(name));
}

void BM_ItemListToPdf(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state) {
        TFrmPMsg2::Start(QStringLiteral("印刷中..."), QStringLiteral("'品名マスターリスト '"));
        QApplication::processEvents();
        TFrmQr4 form;
        form.Printer.name = print::pdfPrinterName();
        form.Printer.pageSize = QPageSize(QPageSize::A4);
        form.Printer.outputFile = pdfPath("items.pdf");
        form.Printer.title = QStringLiteral("品名マスターリスト");
        FrmPMsg2->RunningForm = &form;
        form.LoadLayout(layoutPath, 96);
        int from = 0, to = 0;
        form.SetCodeRange(from, to);
        form.Execute();
        // PageNo is taken to stand one past the last page once Execute returns.
        pages = form.PageNo - 1;
        // Released while form still exists, since RunningForm was given the address of this local.
        TFrmPMsg2::Release();
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = double(QFile(pdfPath("items.pdf")).size()) / 1e6;
}
// A single run measured by the clock on the wall, because the limit is on the time the user waits,
// not on processor time.
BENCHMARK(BM_ItemListToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ItemListToPdfBaseline(benchmark::State &state)
{
    const QString db = QDir(folders->items).filePath(Database::FileName());
    int pages = 0;
    for (auto _ : state) {
        sqlite3 *conn = bench::openRawLikeProgram(db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(conn,
                           "SELECT fCD, fHinban, fMei, fTani, fTanka, fGenka FROM \"Z9HINMEI.DB\" "
                           "ORDER BY fCD",
                           -1, &st, nullptr);
        // The statement stays null when the prepare fails; the message belongs to the connection,
        // so it is read before the close.
        if (!st) {
            state.SkipWithError(sqlite3_errmsg(conn));
            sqlite3_close(conn);
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        // Coordinates count from the paper's edge, not from the margins: at 600 dots per inch A4
        // is about 4960 by 7016 dots, and the rules end at 4600.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdfPath("baseline.pdf"));
        QPainter painter(&printer);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(75);
        painter.setFont(font);
        // Left edges in dots, one for each column of the SELECT and in its order.
        const int xs[] = {400, 850, 1560, 3010, 3300, 3980};
        // Starting at a full page makes the first item open a page with its headings.
        int row = 35, classification = -1;
        pages = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int code = sqlite3_column_int(st, 0);
            // 1,000 items at 35 rows a page take 29 pages, the last holding 20 rows, so the 100
            // classifications give 2,900 pages.
            if (row == 35 || code / 1000 != classification) {
                // The printer already stands on its first page when painting begins; a newPage
                // there would leave a blank sheet in front.
                if (pages > 0)
                    printer.newPage();
                ++pages;
                row = 0;
                classification = code / 1000;
                painter.drawText(1000, 300, QStringLiteral("品 名 マ ス タ 一 覧"));
                painter.drawText(400, 600, QStringLiteral("分類 %1").arg(classification));
            }
            // Rows run from 900 to 6510 (row 34), with the last rule at 6550, still on the page.
            const int y = 900 + row * 165;
            for (int c = 0; c < 6; ++c)
                painter.drawText(
                    xs[c], y,
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            painter.drawLine(350, y + 40, 4600, y + 40);
            ++row;
        }
        // Ending the painter completes the PDF, so that writing counts in the measured time and
        // the size read after the loop is the whole file's.
        painter.end();
        sqlite3_finalize(st);
        sqlite3_close(conn);
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = double(QFile(pdfPath("baseline.pdf")).size()) / 1e6;
}
BENCHMARK(BM_ItemListToPdfBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// The folders, layouts, aliases and items are set up once before the benchmarks run, so neither
// measurement includes them and both print the same items.
int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    InstallFolders installed = InstallFolders::under(home.path() + QStringLiteral("/zmro/"));
    folders = &installed;
    InstallForUser(home.path() + QStringLiteral("/zmro/"));
    WriteMissingDefaultLayouts(installed.reports);
    layoutPath = installed.reports + QStringLiteral("品名マスタ一覧.rp6");
    TFrmDbm dbm;
    FrmDbm = &dbm;
    dbm.Session0.AddStandardAlias(ZMROINI7.toString(), installed.work, QStringLiteral("PARADOX"));
    dbm.Session1.AddStandardAlias(ZMROTBL7.toString(), installed.masters,
                                  QStringLiteral("PARADOX"));
    dbm.Session2.AddStandardAlias(ZMROHIN7.toString(), installed.items, QStringLiteral("PARADOX"));
    fillItems();
    bench::runBenchmarks(argc, argv);
    // dbm is a local about to be destroyed, so the global pointer is cleared first.
    FrmDbm = nullptr;
    return 0;
}
