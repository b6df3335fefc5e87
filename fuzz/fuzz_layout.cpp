// The report-layout loader on arbitrary bytes, as a current (.rp6) or an old (.zrp) layout
// by the first byte, then the loaded form drawn: every band of the first two page kinds and
// the page's grids onto the preview recorder, whose page must play back whole. Besides never
// crashing, hanging or allocating without bound, a layout is loaded or refused with a
// message naming it.
#include "FuzzCheck.h"

#include "platform/print/Emf.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/IoError.h"
#include "printing/ZMQr0.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    static QTemporaryDir dir;
    folder = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool old = data[0] & 1;
    const QString path
        = folder->filePath(old ? QStringLiteral("fuzz.zrp") : QStringLiteral("fuzz.rp6"));
    {
        QFile f(path);
        CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char *>(data) + 1, qint64(size) - 1);
    }
    TFrmQr0 form;
    form.Printer.name = print::pdfPrinterName();
    form.Printer.pageSize = QPageSize(QPageSize::A4);
    try {
        form.LoadLayoutFile(path, (data[0] & 2) ? 120 : 96);
    } catch (const IoError &e) {
        CHECK(e.message().contains(path) || e.fileName() == path);
        return 0;
    }
    print::EmfCanvas canvas(QSize(794, 1123));
    form.OutCanvas = &canvas;
    form.PageNo = 1;
    form.PageCounter = 1;
    for (int kind = 1; kind <= 2; ++kind) {
        form.DrawBand(QRContainer::Band1, 1, 100, kind);
        form.FillGridBackgrounds(2, kind, 300);
        form.DrawBand(QRContainer::Band2, 2, 300, kind);
        form.DrawBand(QRContainer::Band2, 3, 600, kind);
    }
    form.DrawPageLineGrids();
    form.DrawPageDetailGrids();
    const QByteArray page = canvas.finish();
    print::MeasureCanvas measure(96, 96, QSize(794, 1123));
    CHECK(print::playEmf(page, measure));
    return 0;
}
