// The preview page file on arbitrary bytes: the pages as the preview window reads them one
// after another, each checked before it is read and bounded by the file, then played.
#include "FuzzCheck.h"

#include "platform/print/Emf.h"

#include <QBuffer>
#include <QGuiApplication>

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
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    qint64 offset = 0;
    for (;;) {
        QByteArray page;
        print::EmfHeader header;
        const qint64 before = file.pos();
        if (!print::readEmfPage(file, &page, &header)) {
            CHECK(file.pos() == before);
            break;
        }
        CHECK(page.size() == qsizetype(header.bytes));
        CHECK(file.pos() == before + page.size());
        CHECK(page.size() <= bytes.size() - offset);
        CHECK(header.bounds.right < print::MaxPageSide
              && header.bounds.bottom < print::MaxPageSide);
        offset = file.pos();
        print::MeasureCanvas canvas(96, 96,
                                    QSize(header.bounds.right + 1, header.bounds.bottom + 1));
        print::playEmf(page, canvas);
    }
    return 0;
}
