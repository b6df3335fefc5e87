/*
 * Loads a chosen picture file for display and turns the choice into the JPEG bytes to store.
 * LoadFile records where the image came from, and ToStore goes by that source: a JPEG file is read
 * again from its path, a bitmap is encoded from the image in memory. Decode turns stored bytes
 * back into an image.
 */
#include "masters/ItemPicture.h"

#include "platform/sys/Images.h"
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
    // Only the part after the last dot counts: PHOTO.JPG is accepted, photo.jpeg is not.
    const QString extension = info.suffix().toLower();
    Chosen chosen;
    if (extension == u"jpg") {
        chosen.image = jpeg::decode(readPictureFile(path));
        chosen.source = JpegFile;
        chosen.path = path;
    } else if (extension == u"bmp") {
        QImageReader reader(path, "bmp");
        chosen.image = images::withCompleteColorTable(reader.read());
        chosen.source = Bitmap;
        // Stored as JPEG later: a bitmap beyond the JPEG sizes could be shown but never stored.
        if (chosen.image.width() > jpeg::MaxDimension || chosen.image.height() > jpeg::MaxDimension)
            notAPicture(path);
    } else {
        return std::nullopt;
    }
    // Catches failed decoding in both branches; a null bitmap has width and height 0 and so passes
    // the size test above.
    if (chosen.image.isNull())
        notAPicture(path);
    return chosen;
}

QByteArray ToStore(const Chosen &chosen)
{
    if (chosen.source == JpegFile) {
        const QByteArray bytes = readPictureFile(chosen.path);
        // Decoded again only as a check, because the file may have changed since LoadFile.
        if (jpeg::decode(bytes).isNull())
            notAPicture(chosen.path);
        return bytes;
    }
    if (chosen.source == Bitmap) {
        QByteArray bytes = jpeg::encode(chosen.image);
        if (bytes.isEmpty() && !chosen.image.isNull())
            throw IoError(chosen.path,
                          QStringLiteral("画像を JPEG 形式に変換できません。縦横 %1 ピクセルまでの"
                                         "画像が保存できます。")
                              .arg(jpeg::MaxDimension));
        return bytes;
    }
    // A FromRow picture brings no new data.
    return {};
}

QImage Decode(const QByteArray &stored)
{
    return stored.isEmpty() ? QImage() : jpeg::decode(stored);
}

} // namespace picture
