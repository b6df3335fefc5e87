// The report engine: 50 pages of a 40-row layout drawn into preview pages (enhanced
// metafiles) must take no more than 1 s, and switching the preview to another page no more
// than 50 ms. Baselines of the same kind of work: the same texts and lines recorded by
// QPainter into page pictures (QPicture, a recording as the metafile is, no pixels), and a
// page shown by playing such a recording onto an image of the window's width. Two baselines
// do other work and say so: the pages drawn straight onto page images (rasterising every
// glyph, which the metafiles leave to the preview) and showing a page that is already an
// image (no page drawn at all).
#include "BenchSupport.h"

#include "platform/print/PainterCanvas.h"
#include "platform/print/PrinterList.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"
#include "printing/prPrev2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int Pages = 50;
constexpr int RowsPerPage = 40;

QTemporaryDir *workDir;

// The default estimate layout with 40 rows on every page.
QString fortyRowLayout()
{
    QJsonObject d = DefaultLayoutDescription(QStringLiteral("見積書.rp6"));
    d.insert(QStringLiteral("rows"), QJsonArray {RowsPerPage, RowsPerPage});
    d.insert(QStringLiteral("rowHeight"), 45);
    d.insert(QStringLiteral("band1"), QJsonArray {600, 220});
    const QString path = workDir->filePath(QStringLiteral("forty.rp6"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(BuildLayoutFile(d));
    return path;
}

class BenchForm : public TFrmQr0 {
public:
    BenchForm()
    {
        Printer.name = print::pdfPrinterName();
        Printer.pageSize = QPageSize(QPageSize::A4);
        PreviewMode = true;
        ImageOutput = true;
        ImageFileName = workDir->filePath(QStringLiteral("bench.emf"));
    }
    void fill(int row)
    {
        auto set = [this](const char *name, const QString &text) {
            if (auto *l = Find<TZMQRLabel>(QString::fromLatin1(name)))
                l->Caption = text;
        };
        set("KPr21026", QStringLiteral("生コンクリート 21-18-20 打設 %1").arg(row));
        set("KPr21027", QString::number(row % 17 + 1));
        set("KPr21028", QStringLiteral("m3"));
        set("KPr21029", QString::number(15000 + row));
        set("KPr21030", QString::number((15000 + row) * (row % 17 + 1)));
        set("KPr21031", QStringLiteral("別途"));
    }
};

void BM_FiftyPagesToEmf(benchmark::State &state)
{
    const QString layout = fortyRowLayout();
    int pages = 0;
    for (auto _ : state) {
        BenchForm form;
        form.LoadLayout(layout, 96);
        form.RunRows(Pages * RowsPerPage, [&](int row) { form.fill(row); });
        pages = int(form.PageList.size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_FiftyPagesToEmf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The texts and lines of one page, as the layout places them at 96 dpi.
void drawPage(QPainter &painter, int p)
{
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(13);
    painter.setFont(font);
    for (int r = 0; r < RowsPerPage; ++r) {
        const int row = p * RowsPerPage + r;
        const int y = 300 + r * 17;
        painter.drawText(60, y, QStringLiteral("生コンクリート 21-18-20 打設 %1").arg(row));
        painter.drawText(330, y, QString::number(row % 17 + 1));
        painter.drawText(400, y, QStringLiteral("m3"));
        painter.drawText(450, y, QString::number(15000 + row));
        painter.drawText(550, y, QString::number((15000 + row) * (row % 17 + 1)));
        painter.drawText(650, y, QStringLiteral("別途"));
        painter.drawLine(57, y + 4, 737, y + 4);
    }
}

// Baseline of the same kind: the same texts and lines recorded into 50 page pictures.
void BM_FiftyPagesBaselineRecorded(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<QPicture> pages(Pages);
        for (int p = 0; p < Pages; ++p) {
            QPainter painter(&pages[p]);
            drawPage(painter, p);
        }
        benchmark::DoNotOptimize(pages.back().size());
    }
}
BENCHMARK(BM_FiftyPagesBaselineRecorded)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline of other work (every glyph rasterised): the same texts and lines drawn by QPainter
// onto 96-dpi page images.
void BM_FiftyPagesBaselineQPainter(benchmark::State &state)
{
    for (auto _ : state) {
        QImage page(794, 1123, QImage::Format_RGB32);
        for (int p = 0; p < Pages; ++p) {
            page.fill(Qt::white);
            QPainter painter(&page);
            drawPage(painter, p);
        }
        benchmark::DoNotOptimize(page.bits());
    }
}
BENCHMARK(BM_FiftyPagesBaselineQPainter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewPageSwitch(benchmark::State &state)
{
    BenchForm form;
    form.ImageOutput = false;
    QStringList offsets;
    TFrmQr0::setPreviewShower([&](const QStringList &pages, const TFrmQr0 &) {
        offsets = pages;
        return false;
    });
    form.LoadLayout(fortyRowLayout(), 96);
    form.RunRows(Pages * RowsPerPage, [&](int row) { form.fill(row); });
    TFrmPrv2 window;
    window.setWindowState(Qt::WindowNoState);
    window.resize(1280, 1000);
    window.show();
    window.SetPaper(form.PageWidth, form.PageHeight);
    window.PageOffsets = offsets;
    window.OpenPages(TFrmQr0::PreviewFilePath());
    int switches = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (window.CurrentPage == Pages)
            window.SpeedButton1Click();
        else
            window.BtnNextClick();
        QApplication::processEvents();
        ++switches;
    }
    state.counters["ms_per_switch"] = double(timer.nsecsElapsed()) / 1e6 / std::max(1, switches);
}
BENCHMARK(BM_PreviewPageSwitch)->Unit(benchmark::kMillisecond)->Iterations(50);

// Baseline of the same kind: a recorded page played onto an image of the window's width and
// shown, each switch another page.
void BM_PreviewPageSwitchBaselineRecorded(benchmark::State &state)
{
    std::vector<QPicture> pages(Pages);
    for (int p = 0; p < Pages; ++p) {
        QPainter painter(&pages[p]);
        drawPage(painter, p);
    }
    QLabel label;
    label.resize(1280, 1000);
    label.show();
    int p = 0;
    for (auto _ : state) {
        QImage image(1212, 1714, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.scale(1212.0 / 794, 1714.0 / 1123);
            painter.drawPicture(0, 0, pages[p++ % Pages]);
        }
        label.setPixmap(QPixmap::fromImage(image));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PreviewPageSwitchBaselineRecorded)->Unit(benchmark::kMillisecond)->Iterations(50);

// Baseline of other work (no page drawn): showing a page that is already a picture of the
// window's width.
void BM_PreviewPageSwitchBaseline(benchmark::State &state)
{
    QImage page(1212, 1714, QImage::Format_RGB32);
    page.fill(Qt::white);
    QLabel label;
    label.show();
    for (auto _ : state) {
        label.setPixmap(QPixmap::fromImage(page));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PreviewPageSwitchBaseline)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    bench::runBenchmarks(argc, argv);
    return 0;
}
