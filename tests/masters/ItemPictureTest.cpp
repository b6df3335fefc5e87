#include "ItemTablesFixture.h"

#include "masters/ItemPicture.h"
#include "platform/sys/IoError.h"
#include "platform/sys/Jpeg.h"

#include <QColor>
#include <QFile>
#include <QImage>

namespace {

QImage solidPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

class ItemPictureTest : public ItemTablesFixture {
protected:
    QString file(const char *name) const { return folders.work + QString::fromLatin1(name); }
};

// A .jpg (also ".JPG") is stored byte for byte; a .bmp becomes JPEG data; other files and
// missing ones load nothing; a header claiming a huge picture is refused.
TEST_F(ItemPictureTest, FilesToStoredJpeg)
{
    const QByteArray jpg = jpeg::encode(solidPicture(40, 30), 75);
    for (const char *name : {"a.jpg", "b.JPG"}) {
        SCOPED_TRACE(name);
        const auto chosen = picture::LoadFile(writeBytes(file(name), jpg));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->source, picture::JpegFile);
        EXPECT_EQ(picture::ToStore(*chosen), jpg);
    }
    ASSERT_TRUE(solidPicture(50, 20).save(file("c.bmp"), "BMP"));
    const auto bitmap = picture::LoadFile(file("c.bmp"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->source, picture::Bitmap);
    const QByteArray stored = picture::ToStore(*bitmap);
    EXPECT_TRUE(stored.startsWith("\xff\xd8"));
    EXPECT_EQ(picture::Decode(stored).size(), QSize(50, 20));

    EXPECT_FALSE(picture::LoadFile(writeBytes(file("d.png"), jpg)));
    EXPECT_FALSE(picture::LoadFile(file("missing.jpg")));

    // The frame header (SOF0) claims 65000 × 65000 pixels.
    QByteArray huge = jpg;
    const qsizetype sof = huge.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    for (int at : {5, 7}) {
        huge[sof + at] = char(0xFD);
        huge[sof + at + 1] = char(0xE8);
    }
    EXPECT_THROW(picture::LoadFile(writeBytes(file("huge.jpg"), huge)), IoError);
    EXPECT_THROW(picture::LoadFile(writeBytes(file("bad.jpg"), "not a picture")), IoError);

    // A bitmap wider than a JPEG picture can be is refused on loading, and a pasted one on
    // storing, instead of being shown as stored; the widest one is stored.
    ASSERT_TRUE(solidPicture(65501, 1).save(file("wide.bmp"), "BMP"));
    EXPECT_THROW(picture::LoadFile(file("wide.bmp")), IoError);
    picture::Chosen pasted;
    pasted.source = picture::Bitmap;
    pasted.image = solidPicture(2, 65501);
    EXPECT_THROW(picture::ToStore(pasted), IoError);
    ASSERT_TRUE(solidPicture(65500, 1).save(file("widest.bmp"), "BMP"));
    const auto widest = picture::LoadFile(file("widest.bmp"));
    ASSERT_TRUE(widest);
    EXPECT_EQ(picture::Decode(picture::ToStore(*widest)).size(), QSize(65500, 1));
}

} // namespace
