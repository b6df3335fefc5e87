#include "platform/sys/Images.h"

#include <QList>

#include <utility>

namespace images {

QImage withCompleteColorTable(QImage image)
{
    int colors = 0;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        colors = 2;
        break;
    case QImage::Format_Indexed8:
        colors = 256;
        break;
    default:
        return image;
    }
    if (image.colorCount() >= colors)
        return image;
    // As the toolkit's conversions read such a table: without one, a grey scale (black and
    // white for two colours); the colours a short table leaves out, black.
    QList<QRgb> table = image.colorTable();
    if (table.isEmpty()) {
        for (int i = 0; i < colors; ++i) {
            const int grey = colors == 2 ? i * 255 : i;
            table.append(qRgb(grey, grey, grey));
        }
    }
    table.resize(colors, qRgb(0, 0, 0));
    image.setColorTable(table);
    return image;
}

QImage load(const QString &path, const char *format)
{
    QImage image;
    if (!image.load(path, format))
        return {};
    return withCompleteColorTable(std::move(image));
}

QImage fromData(QByteArrayView data, const char *format)
{
    return withCompleteColorTable(QImage::fromData(data, format));
}

} // namespace images
