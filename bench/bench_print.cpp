// The estimate report: a 5,000-line estimate (25 levels of 200 lines under a top level of
// 25 level lines) previewed through the default estimate layout, every page into the
// preview page file, must take no more than 3 s. Baseline: the same lines read with the
// SQLite C API in the same order and their texts drawn by QPainter onto 96-dpi page
// images, as many rows a page as the layout holds.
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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
        const bool hat = PrepareEstimateTables(kKey, 1, true);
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
        ReleaseEstimateTables(hat);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Preview5000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: the rows read by SQLite in print order and drawn by QPainter, 31 rows a page.
void BM_Preview5000LinesBaseline(benchmark::State &state)
{
    const QByteArray db = QDir(folders->work).filePath(QStringLiteral("zmtables.sqlite")).toUtf8();
    int pages = 0;
    for (auto _ : state) {
        sqlite3 *conn = nullptr;
        // Opened as the program opens its work folder: no mutex, a 16 MB cache.
        sqlite3_open_v2(db.constData(), &conn, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(conn, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
        // The tables' text collation, as plain byte order (the key compared is ASCII).
        sqlite3_create_collation(conn, "ZM_CP932", SQLITE_UTF8, nullptr,
                                 [](void *, int n1, const void *a, int n2, const void *b) {
                                     const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
                                     return c != 0 ? c : n1 - n2;
                                 });
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(conn,
                           "SELECT fMei, fMSu, fTani, fMTan, fKin, fBikou FROM \"Z9MEISAI.DB\" "
                           "WHERE fMisNo = ?1 ORDER BY fKouNo, fGyoNo",
                           -1, &st, nullptr);
        if (!st) {
            state.SkipWithError(sqlite3_errmsg(conn));
            sqlite3_close(conn);
            return;
        }
        sqlite3_bind_text(st, 1, "FrmMis", -1, SQLITE_STATIC);
        QImage page(794, 1123, QImage::Format_RGB32);
        page.fill(Qt::white);
        auto painter = std::make_unique<QPainter>(&page);
        QFont font(QStringLiteral("IPAMincho"));
        font.setPixelSize(13);
        painter->setFont(font);
        int row = 0;
        pages = 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (row == 31) {
                painter.reset();
                page.fill(Qt::white);
                painter = std::make_unique<QPainter>(&page);
                painter->setFont(font);
                row = 0;
                ++pages;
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
        painter.reset();
        sqlite3_finalize(st);
        sqlite3_close(conn);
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
