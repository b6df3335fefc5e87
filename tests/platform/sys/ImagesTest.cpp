/*
 * Checks that images with a colour table get one long enough for the indexes their pixels can
 * hold, since code that looks up a colour by index would otherwise read past its end. The first
 * test builds small images with tables that are short, absent or complete, and the second reads a
 * bitmap whose pixels go beyond its colours and encodes it as JPEG.
 */
#include "platform/sys/Images.h"
#include "platform/sys/Jpeg.h"

#include <gtest/gtest.h>

namespace {

// The largest colour index any pixel of the image uses.
int largestIndex(const QImage &image)
{
    // Starting at 0 also covers an image without pixels. The image must be an indexed one, as
    // pixelIndex has no meaning for others.
    int largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            largest = std::max(largest, image.pixelIndex(x, y));
    }
    return largest;
}

// Makes a 4 by 3 image with each pixel set to the same index. The index may lie beyond the table,
// which is the state the tests need.
QImage indexed(QImage::Format format, const QList<QRgb> &table, int index)
{
    QImage image(4, 3, format);
    image.setColorTable(table);
    image.fill(uint(index));
    return image;
}

} // namespace

TEST(ImagesTest, TablesAreMadeAsLongAsTheirPixelsCanReach)
{
    const QRgb white = qRgb(255, 255, 255);
    const QRgb red = qRgb(255, 0, 0);

    // Index 15 with two colours: the table grows to the 256 entries that 8 bits can reach, the
    // given colours keep their places, and the added ones are black.
    const QImage shortTable
        = images::withCompleteColorTable(indexed(QImage::Format_Indexed8, {white, red}, 15));
    ASSERT_EQ(shortTable.colorCount(), 256);
    EXPECT_EQ(shortTable.color(0), white);
    EXPECT_EQ(shortTable.color(1), red);
    EXPECT_EQ(shortTable.color(15), qRgb(0, 0, 0));
    EXPECT_EQ(shortTable.pixel(0, 0), qRgb(0, 0, 0));

    const QImage noTable = images::withCompleteColorTable(indexed(QImage::Format_Indexed8, {}, 7));
    ASSERT_EQ(noTable.colorCount(), 256);
    // With no table at all the entries become greys, index 7 giving (7, 7, 7), where a table that
    // is merely short is filled with black.
    EXPECT_EQ(noTable.color(7), qRgb(7, 7, 7));

    const QImage mono = images::withCompleteColorTable(indexed(QImage::Format_Mono, {red}, 1));
    // One bit per pixel reaches two colours, so two entries are enough here.
    ASSERT_EQ(mono.colorCount(), 2);
    EXPECT_EQ(mono.color(0), red);
    EXPECT_EQ(mono.color(1), qRgb(0, 0, 0));

    const QImage whole = indexed(QImage::Format_Mono, {white, red}, 1);
    // An equal cacheKey shows that the very same image data came back: a complete table costs no
    // copy.
    EXPECT_EQ(images::withCompleteColorTable(whole).cacheKey(), whole.cacheKey());
    QImage rgb(2, 2, QImage::Format_RGB32);
    rgb.fill(red);
    // A format without a colour table passes through untouched as well.
    EXPECT_EQ(images::withCompleteColorTable(rgb).cacheKey(), rgb.cacheKey());
}

// A 4-bit run-length bitmap that gives two colours while its runs use others: drawing the
// picture as read (on its way to JPEG) read past the end of its colour table.
TEST(ImagesTest, ABitmapWhosePixelsReachPastItsColoursIsReadWhole)
{
    static const unsigned char bitmap[]
        = {0x42, 0x4d, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3e, 0x00, 0x00,
           0x00, 0x28, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00,
           0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x13,
           0x0b, 0x00, 0x00, 0x13, 0x0b, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x04, 0x10, 0x00,
           0x00, 0x04, 0x01, 0x00, 0x00, 0x20, 0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01};
    // The view does not copy the bytes; the static array outlives it.
    const QByteArrayView bytes(reinterpret_cast<const char *>(bitmap), sizeof bitmap);

    const QImage asGiven = QImage::fromData(bytes, "BMP");
    ASSERT_FALSE(asGiven.isNull());
    // Guards the test's own premise: if Qt itself returned a complete table, the checks below
    // would prove nothing.
    ASSERT_GT(largestIndex(asGiven), asGiven.colorCount() - 1); // what the file gives

    const QImage image = images::fromData(bytes, "BMP");
    ASSERT_EQ(image.size(), asGiven.size());
    EXPECT_LT(largestIndex(image), image.colorCount());
    // Completing the table must not alter the two colours the file does give.
    EXPECT_EQ(image.color(0), asGiven.color(0));
    EXPECT_EQ(image.color(1), asGiven.color(1));
    EXPECT_FALSE(jpeg::encode(image).isEmpty());
    EXPECT_FALSE(jpeg::encode(asGiven).isEmpty()); // the encoder completes the table itself
}
