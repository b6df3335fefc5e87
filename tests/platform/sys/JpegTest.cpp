#include "platform/sys/Jpeg.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// A JPEG in a colour space the encoder under test never writes (greyscale, Adobe CMYK),
// made with libjpeg directly; `pixel` gives the components of every pixel.
QByteArray rawJpeg(int w, int h, J_COLOR_SPACE space, int components, std::vector<JSAMPLE> pixel)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr err {};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    for (int x = 0; x < w; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST(Jpeg, BitmapsSurviveEncoding)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    const QByteArray bytes = jpeg::encode(image);
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    const QImage back = jpeg::decode(bytes);
    ASSERT_EQ(back.size(), image.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(32, 24), QPoint(63, 47)})
        EXPECT_TRUE(near(back.pixel(p), image.pixel(p), 12)) << p.x() << "," << p.y();
}

TEST(Jpeg, TransparencyIsLaidOnWhite)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QImage back = jpeg::decode(jpeg::encode(image));
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(near(back.pixel(8, 8), qRgb(255, 255, 255), 2));
}

TEST(Jpeg, OtherColourSpacesDecode)
{
    const QImage grey = jpeg::decode(rawJpeg(8, 8, JCS_GRAYSCALE, 1, {100}));
    ASSERT_EQ(grey.size(), QSize(8, 8));
    EXPECT_TRUE(near(grey.pixel(4, 4), qRgb(100, 100, 100), 2));
    // Adobe CMYK is stored inverted: full magenta and yellow ink, no black, reads red.
    const QImage cmyk = jpeg::decode(rawJpeg(8, 8, JCS_CMYK, 4, {255, 0, 0, 255}));
    ASSERT_EQ(cmyk.size(), QSize(8, 8));
    EXPECT_TRUE(near(cmyk.pixel(4, 4), qRgb(255, 0, 0), 4));
}

TEST(Jpeg, BadDataGivesNoPicture)
{
    EXPECT_TRUE(jpeg::decode(QByteArray()).isNull());
    EXPECT_TRUE(jpeg::decode(QByteArray("not a picture at all")).isNull());
    EXPECT_TRUE(jpeg::decode(QByteArray("\xFF\xD8\xFF\xE0", 4)).isNull());
    EXPECT_TRUE(jpeg::encode(QImage()).isEmpty());

    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray bytes = jpeg::encode(image);
    const QImage truncated = jpeg::decode(bytes.left(bytes.size() / 2));
    EXPECT_TRUE(truncated.isNull() || truncated.size() == image.size());
}

// A header may claim any size: a picture larger than Qt reads from any image file is
// refused before its memory is taken.
TEST(Jpeg, AnOversizedHeaderGivesNoPicture)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes = jpeg::encode(image);
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // Height and width of the frame header: 16384 × 16384, 1 GB of pixels.
    bytes[sof + 5] = '\x40';
    bytes[sof + 6] = '\x00';
    bytes[sof + 7] = '\x40';
    bytes[sof + 8] = '\x00';
    EXPECT_TRUE(jpeg::decode(bytes).isNull());
}
