#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Pictures read from files and data that come from outside (a bitmap the user chooses, the
// picture beside a report layout, a picture stored in a row).
namespace images {

// The image with a colour table as long as its pixel values can reach. A bitmap file may
// give fewer colours than its pixels use, and the toolkit's conversions and drawing look a
// pixel's colour up in the table unchecked: the colours the file left out are black, an
// indexed image without any table gets a grey scale. An image whose pixels are no indexes,
// or whose table is whole, comes back as it is.
QImage withCompleteColorTable(QImage image);

// QImage's reading of a file or of data, with the colour table made whole as above. A null
// image when the bytes are no picture.
QImage load(const QString &path, const char *format = nullptr);
QImage fromData(QByteArrayView data, const char *format = nullptr);

} // namespace images
