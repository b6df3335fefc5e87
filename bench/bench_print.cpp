// The estimate report: a 5,000-line estimate (25 levels of 200 lines under a top level of
// 25 level lines) previewed through the default estimate layout, every page into the
// preview page file, must take no more than 3 s. Baseline of the same kind: the same lines
// read with the SQLite C API in the same order and their texts recorded by QPainter into page
// pictures written to a file, as many rows a page as the layout holds; a second baseline does
// other work and says so: the texts drawn onto 96-dpi page images (every glyph rasterised).
#include "BenchSupport.h"

#include "core/Installation.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/print/PrinterList.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMQr1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>

namespace {

const QString kKey = QStringLiteral("FrmMis");
constexpr int Levels = 25;
constexpr int LinesPerLevel = 200;

InstallFolders *folders;
QString layoutPath;

void addRow(Table &t, const QVariantMap &values)
{
    t.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

void fillEstimate()
{
    Table cover(folders->work, QStringLiteral("Z9KENMEI.DB"));
    cover.Open();
    addRow(cover,
           {{"fMisNo", kKey},
            {"fPHyo", QStringLiteral("1")},
            {"fZSyori", QStringLiteral("1")},
            {"fZRitsu", 10},
            {"fZHasu", QStringLiteral("1")},
            {"fKMei", QStringLiteral("体育館改修工事")},
            {"fTei1", QStringLiteral("中央市教育委員会")},
            {"fKin", 1.0e8}});
    Table levels(folders->work, QStringLiteral("Z9KBN.DB"));
    levels.Open();
    Table lines(folders->work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    Table::Appender append(lines);
    const auto field = [&](const char *name) { return lines.FieldByName(name).Index(); };
    const int fMisNo = field("fMisNo"), fKouNo = field("fKouNo"), fGyoNo = field("fGyoNo"),
              fHinCD = field("fHinCD"), fGyoKu = field("fGyoKu"), fMei = field("fMei"),
              fMSu = field("fMSu"), fTani = field("fTani"), fMTan = field("fMTan"),
              fKin = field("fKin"), fBikou = field("fBikou");
    for (int level = 0; level <= Levels; ++level) {
        addRow(levels,
               {{"fMisNo", kKey},
                {"fKouNo", level},
                {"fOKouNo", 0},
                {"fFLG", 1},
                {"fPNo", 0},
                {"fPrtFlg", 0},
                {"fLayout", 0}});
        const int count = level == 0 ? Levels : LinesPerLevel;
        for (int row = 1; row <= count; ++row) {
            append.setText(fMisNo, kKey);
            append.setInteger(fKouNo, level);
            append.setInteger(fGyoNo, row);
            append.setText(fHinCD, level == 0 ? QString::number(row) : QStringLiteral("1001"));
            append.setInteger(fGyoKu, 0);
            append.setText(fMei,
                           level == 0 ? QStringLiteral("工事項目 %1").arg(row)
                                      : QStringLiteral("生コンクリート 21-18-20 打設 %1").arg(row));
            append.setText(fMSu, QString::number(row % 17 + 1));
            append.setText(fTani, QStringLiteral("m3"));
            append.setText(fMTan, QString::number(15000 + row));
            append.setText(fKin, QString::number((15000 + row) * (row % 17 + 1)));
            append.setText(fBikou, QStringLiteral("別途"));
            append.append();
        }
    }
}

void BM_Preview5000Lines(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state) {
        const bool hat = PrepareEstimateTables(*FrmDbm, kKey, 1, true);
        ReportEstimate estimate;
        estimate.key = kKey;
        TFrmQr1 form(estimate);
        form.Printer.name = print::pdfPrinterName();
        form.Printer.pageSize = QPageSize(QPageSize::A4);
        form.PreviewMode = true;
        form.ImageOutput = true;
        form.ImageFileName = QDir(folders->work).filePath(QStringLiteral("bench.emf"));
        form.LoadLayout(layoutPath, 96);
        form.Execute();
        pages = int(form.PageList.size());
        ReleaseEstimateTables(*FrmDbm, hat);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Preview5000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lines read by raw SQLite in print order and drawn 31 rows a page: begin(n) gives the
// painter of page n (its font set here), end() finishes the page. Returns the pages drawn.
int drawRawPages(benchmark::State &state, const std::function<QPainter *(int)> &begin,
                 const std::function<void()> &end)
{
    sqlite3 *conn = bench::openRawLikeProgram(QDir(folders->work).filePath(Database::FileName()));
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn,
                       "SELECT fMei, fMSu, fTani, fMTan, fKin, fBikou FROM \"Z9MEISAI.DB\" "
                       "WHERE fMisNo = ?1 ORDER BY fKouNo, fGyoNo",
                       -1, &st, nullptr);
    if (!st) {
        state.SkipWithError(sqlite3_errmsg(conn));
        sqlite3_close(conn);
        return 0;
    }
    sqlite3_bind_text(st, 1, "FrmMis", -1, SQLITE_STATIC);
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(13);
    int row = 0, pages = 1;
    QPainter *painter = begin(pages);
    painter->setFont(font);
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (row == 31) {
            end();
            painter = begin(++pages);
            painter->setFont(font);
            row = 0;
        }
        const int y = 300 + row * 28;
        const int xs[] = {60, 330, 400, 450, 550, 650};
        for (int c = 0; c < 6; ++c)
            painter->drawText(
                xs[c], y,
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
        painter->drawLine(57, y + 4, 737, y + 4);
        ++row;
    }
    end();
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return pages;
}

// Baseline of the same kind: the rows read by SQLite in print order and recorded by QPainter
// into page pictures (a recording as the preview's pages are, no pixels), each page written
// to a page file.
void BM_Preview5000LinesBaselineRecorded(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state) {
        QFile file(QDir(folders->work).filePath(QStringLiteral("baseline.pic")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QPicture page;
        QPainter painter;
        pages = drawRawPages(
            state,
            [&](int) {
                page = QPicture();
                painter.begin(&page);
                return &painter;
            },
            [&] {
                painter.end();
                page.save(&file);
            });
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Preview5000LinesBaselineRecorded)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline of other work (every glyph rasterised, which the preview's recorded pages leave to
// the page shown): the same rows drawn by QPainter onto 96-dpi page images.
void BM_Preview5000LinesBaseline(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state) {
        QImage page(794, 1123, QImage::Format_RGB32);
        QPainter painter;
        pages = drawRawPages(
            state,
            [&](int) {
                page.fill(Qt::white);
                painter.begin(&page);
                return &painter;
            },
            [&] { painter.end(); });
        benchmark::DoNotOptimize(page.bits());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Preview5000LinesBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    InstallFolders installed = InstallFolders::under(home.path() + QStringLiteral("/zmro/"));
    folders = &installed;
    InstallForUser(home.path() + QStringLiteral("/zmro/"));
    WriteMissingDefaultLayouts(installed.reports);
    layoutPath = installed.reports + QStringLiteral("見積書.rp6");
    TFrmDbm dbm;
    FrmDbm = &dbm;
    dbm.PointAtFolders(installed.work, installed.masters, installed.items);
    fillEstimate();
    bench::runBenchmarks(argc, argv);
    FrmDbm = nullptr;
    return 0;
}
