// The metafile player on arbitrary bytes: a recorded page, as the preview and an .emf output
// hold it. Besides never crashing, hanging or allocating without bound, what it plays the
// recorder takes down again, and that recording plays back whole.
#include "FuzzCheck.h"

#include "platform/print/Emf.h"
#include "platform/print/PainterCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView page(reinterpret_cast<const char *>(data), qsizetype(size));
    print::EmfCanvas again(QSize(800, 1100));
    print::playEmf(page, again);
    const QByteArray recorded = again.finish();
    print::MeasureCanvas measure(96, 96, QSize(800, 1100));
    QString error;
    CHECK(print::playEmf(recorded, measure, &error));

    // Onto a painter as the preview window draws, on a small sheet.
    QImage sheet(48, 64, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    print::PainterCanvas canvas(&painter, 96, 96, QSize(48, 64));
    print::playEmf(page, canvas);
    return 0;
}
