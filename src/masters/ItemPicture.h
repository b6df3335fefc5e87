#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Pictures of items and estimate lines: always stored as JPEG data. A .jpg file is stored
// byte for byte as it came; a bitmap (a .bmp file or the clipboard) is encoded first.
namespace picture {

// Where a shown picture came from.
enum Source : short { FromRow = 0, JpegFile = 1, Bitmap = 2 };

struct Chosen {
    QImage image;
    Source source = FromRow;
    QString path; // the file of a JpegFile picture
};

// The file chosen in the picture dialog: ".jpg" (compared in lower case) decoded as JPEG,
// ".bmp" loaded as a bitmap; nothing for a file that does not exist or has another
// extension. A file that cannot be decoded (or claims a picture beyond the JPEG layer's
// limit, or is a bitmap too wide or high to be stored as JPEG) throws IoError naming it.
std::optional<Chosen> LoadFile(const QString &path);

// The JPEG data to store: the .jpg file read again, the bitmap encoded. IoError when the
// file is gone or cannot be read, or when the bitmap cannot be encoded (wider or higher than
// a JPEG picture can be), so that nothing is taken for stored that was not.
QByteArray ToStore(const Chosen &chosen);

// The picture of stored JPEG data; a null image when it cannot be decoded.
QImage Decode(const QByteArray &stored);

} // namespace picture
