#include "masters/ItemPicture.h"

#include "platform/sys/IoError.h"
#include "platform/sys/Jpeg.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace picture {

namespace {

QByteArray readPictureFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw IoError(path, path + QStringLiteral(" を読み込めません。"));
    return f.readAll();
}

[[noreturn]] void notAPicture(const QString &path)
{
    throw IoError(path, path + QStringLiteral(" は画像として読み込めません。"));
}

} // namespace

std::optional<Chosen> LoadFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QString extension = info.suffix().toLower();
    Chosen chosen;
    if (extension == u"jpg") {
        chosen.image = jpeg::decode(readPictureFile(path));
        chosen.source = JpegFile;
        chosen.path = path;
    } else if (extension == u"bmp") {
        QImageReader reader(path, "bmp");
        chosen.image = reader.read();
        chosen.source = Bitmap;
    } else {
        return std::nullopt;
    }
    if (chosen.image.isNull())
        notAPicture(path);
    return chosen;
}

QByteArray ToStore(const Chosen &chosen)
{
    if (chosen.source == JpegFile) {
        const QByteArray bytes = readPictureFile(chosen.path);
        if (jpeg::decode(bytes).isNull())
            notAPicture(chosen.path);
        return bytes;
    }
    if (chosen.source == Bitmap)
        return jpeg::encode(chosen.image);
    return {};
}

QImage Decode(const QByteArray &stored)
{
    return stored.isEmpty() ? QImage() : jpeg::decode(stored);
}

} // namespace picture
