#pragma once

#include <QByteArray>
#include <QImage>

// JPEG pictures of items and estimate lines. A JPEG the user gives is stored byte for
// byte as it came; only a bitmap is encoded.
namespace jpeg {

// The picture, or a null image when the bytes are no JPEG that can be read or the picture
// is larger than Qt's image readers allow. A truncated picture decodes as far as its data
// goes.
QImage decode(QByteArrayView data);

// The largest width and height a JPEG picture can have.
constexpr int MaxDimension = 65500;

// A bitmap as JPEG with the encoder's usual settings (quality 90, baseline, 4:2:0);
// transparent parts are laid on white. Empty for a null image and for one wider or higher
// than MaxDimension.
QByteArray encode(const QImage &image, int quality = 90);

} // namespace jpeg
