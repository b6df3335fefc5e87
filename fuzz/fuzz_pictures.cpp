// The pictures of items and estimate lines on arbitrary bytes: a file chosen in the picture
// dialog (.jpg, .JPG or .bmp by the first byte) and stored JPEG data of a row. Nothing
// crashes; a file either loads or is refused with IoError; a loaded .jpg is stored byte for
// byte, a loaded bitmap as JPEG data that decodes to its size; no decoded picture exceeds the
// image readers' limit.
#include "FuzzCheck.h"

#include "masters/ItemPicture.h"
#include "platform/sys/IoError.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkSize(const QImage &image)
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    CHECK(image.isNull() || qint64(image.width()) * image.height() * 4 <= limit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The row's stored data.
    checkSize(picture::Decode(bytes));

    // The file of the dialog.
    static const char *const names[] = {"p.jpg", "p.JPG", "p.bmp"};
    const QString path = folder.filePath(QString::fromLatin1(names[data[0] % 3]));
    {
        QFile file(path);
        CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    std::optional<picture::Chosen> chosen;
    try {
        chosen = picture::LoadFile(path);
    } catch (const IoError &error) {
        CHECK(error.fileName() == path);
        return 0;
    }
    CHECK(chosen && !chosen->image.isNull());
    checkSize(chosen->image);
    const QByteArray stored = picture::ToStore(*chosen);
    if (chosen->source == picture::JpegFile) {
        CHECK(stored == bytes);
        return 0;
    }
    CHECK(chosen->source == picture::Bitmap);
    CHECK(stored.startsWith("\xff\xd8"));
    CHECK(picture::Decode(stored).size() == chosen->image.size());
    return 0;
}
