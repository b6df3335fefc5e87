/*
 * Turns JPEG bytes into a QImage and back with libjpeg. Both directions install an ErrorManager,
 * whose longjmp brings a fatal library error back to the function that last called setjmp. That
 * target must belong to a function still running, and no C++ object made after its setjmp may be
 * alive at the jump; this decides where each setjmp stands. Decoding lets libjpeg write 32-bit
 * pixels straight into the image, except for CMYK, which readScanlines converts itself.
 */
#include "Jpeg.h"

#include "Images.h"

#include <QImageReader>
#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace jpeg {

static_assert(MaxDimension == JPEG_MAX_DIMENSION);
namespace {

// libjpeg reports fatal errors through a callback that must not return: jump back to
// the caller instead of ending the process.
struct ErrorManager {
    // Must stay the first member: errorExit gets a pointer to it and casts that back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void silentMessage(j_common_ptr) { }

void installErrors(ErrorManager &err, jpeg_common_struct &info)
{
    // jpeg_std_error fills in every callback, so the two replacements have to come after it.
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = silentMessage;
}

// Format_RGB32 pixels as libjpeg names their byte order (the alpha byte comes out 0xFF).
constexpr J_COLOR_SPACE kRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// The scanlines of a started decompression into an image; false on a fatal error. No
// C++ object may live between setjmp and a jump back to it.
bool readScanlines(jpeg_decompress_struct &info, ErrorManager &err, QImage &image)
{
    // Takes over the jump target from decode, whose image was made after decode's own setjmp: a
    // jump back there would skip the image's destructor.
    if (setjmp(err.jump))
        return false;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    // The row belongs to the decompressor's image pool and goes with jpeg_destroy_decompress.
    JSAMPARRAY row = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                      JPOOL_IMAGE, info.output_width * 4, 1)
                          : nullptr;
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW dest = cmyk ? row[0] : image.scanLine(y);
        jpeg_read_scanlines(&info, &dest, 1);
        if (!cmyk)
            continue;
        // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const bool inverted = info.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            const JSAMPLE *p = row[0] + 4 * x;
            int c = p[0], m = p[1], yl = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yl = 255 - yl;
                k = 255 - k;
            }
            // The values are now 255 minus the ink, so black scales each colour down. A stored
            // cyan of 55 and black of 127, not inverted, become 200 and 128, and red is 200 * 128
            // / 255 = 100.
            out[x] = qRgb(c * k / 255, m * k / 255, yl * k / 255);
        }
    }
    return true;
}

} // namespace

QImage decode(QByteArrayView data)
{
    if (data.isEmpty())
        return {};
    jpeg_decompress_struct info {};
    ErrorManager err;
    installErrors(err, *reinterpret_cast<jpeg_common_struct *>(&info));
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The header's size is only a claim: refuse what Qt refuses of any image file.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Counts four bytes a pixel, in 64 bits because the product can pass 32. With a limit of 256
    // MB, 8000 x 8000 passes (256,000,000 bytes) and 10000 x 10000 is refused. A limit of 0 means
    // none.
    if (limit > 0 && qint64(info.image_width) * info.image_height * 4 > limit) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    // libjpeg turns YCCK into CMYK but neither into RGB, so both are asked for as CMYK.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : kRgb32;
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (image.isNull() || !readScanlines(info, err, image)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    // The jump target set in readScanlines died with that call, so a new one is needed. By now all
    // rows are read, and an error while finishing still leaves the image to return.
    if (setjmp(err.jump) == 0)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

QByteArray encode(const QImage &image, int quality)
{
    if (image.isNull() || image.width() > MaxDimension || image.height() > MaxDimension)
        return {};
    QImage rgb(image.size(), QImage::Format_RGB32);
    // JPEG has no transparency: see-through pixels take on the white beneath.
    rgb.fill(Qt::white);
    {
        QPainter painter(&rgb);
        painter.drawImage(0, 0, images::withCompleteColorTable(image));
    }

    jpeg_compress_struct info {};
    ErrorManager err;
    installErrors(err, *reinterpret_cast<jpeg_common_struct *>(&info));
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 4;
    info.in_color_space = kRgb32;
    // Picks the file's colour space from in_color_space, which must therefore be set before.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the bytes, so the buffer libjpeg allocated can be freed. Its final address and size
    // are known only after jpeg_finish_compress.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

} // namespace jpeg
