#include "ItemMasterFixture.h"

#include "masters/ItemPicture.h"
#include "masters/ui/Image1.h"
#include "masters/ui/ZMHin.h"
#include "platform/sys/IoError.h"
#include "platform/sys/Jpeg.h"
#include "support/ModalDialogs.h"

#include "ui_Image1.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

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

class ItemPictureTest : public ItemMasterFixture {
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

// The panel through its buttons: shown by 画像表示切替, a .bmp loaded and stored (as JPEG),
// then deleted after the question; the grid's column follows.
TEST_F(ItemPictureTest, PanelLoadsStoresAndDeletes)
{
    addClass(1, 100);
    addItem(1001);
    addItem(1002, {{"fImage", jpeg::encode(solidPicture(300, 200))}});
    ASSERT_TRUE(solidPicture(30, 20).save(file("p.bmp"), "BMP"));
    TFrmHin w;
    w.ShowPage(TFrmHin::Items);
    const auto button
        = [&w](const char *name) { return testsupport::child<QToolButton>(&w, name); };
    button("SpPic")->click();
    EXPECT_FALSE(button("SpGDel")->isEnabled()); // 1001 has no picture
    EXPECT_TRUE(button("SpGPaste")->isEnabled());
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {file("p.bmp")});
    button("SpGFile")->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].filter,
              QStringLiteral("画像ファイル (*.jpg;*.bmp)|*.jpg;*.bmp"));
    EXPECT_TRUE(button("SpGOk")->isEnabled());
    button("SpGOk")->click();
    EXPECT_FALSE(button("SpGOk")->isEnabled());
    w.TblHin.Post();
    const QByteArray stored = itemField(1001, "fImage").toByteArray();
    EXPECT_TRUE(stored.startsWith("\xff\xd8"));
    EXPECT_EQ(w.TblHin.FieldByName("fImage").DisplayText(), QStringLiteral("○"));

    w.TblHin.Next();
    EXPECT_TRUE(button("SpGDel")->isEnabled());
    EXPECT_EQ(w.PictureSource, 0);
    dialogs.boxAnswers.append(ui::Answer::No);
    button("SpGDel")->click();
    EXPECT_EQ(w.TblHin.State(), DataSetState::Browse);
    dialogs.boxAnswers.append(ui::Answer::Yes);
    button("SpGDel")->click();
    EXPECT_EQ(dialogs.boxTexts(),
              (QStringList {QStringLiteral("この画像を削除しますか？"),
                            QStringLiteral("この画像を削除しますか？")}));
    w.TblHin.Post();
    EXPECT_TRUE(itemField(1002, "fImage").toByteArray().isEmpty());
    EXPECT_EQ(w.TblHin.FieldByName("fImage").DisplayText(), QString());
}

// 実寸大 on the panel: the viewer without its tool bar, at the picture's size, centred on
// the screen, captioned with the item's name.
TEST_F(ItemPictureTest, ActualSizeViewer)
{
    addClass(1, 100);
    addItem(1001, {{"fImage", jpeg::encode(solidPicture(320, 240))}});
    TFrmHin w;
    w.ShowPage(TFrmHin::Items);
    testsupport::child<QToolButton>(&w, "SpPic")->click();
    bool shown = false;
    testsupport::whenShown<TFrImage>([&shown](TFrImage *viewer) {
        shown = true;
        EXPECT_EQ(viewer->size(), QSize(320, 240));
        EXPECT_TRUE(viewer->ui->ToolBar1->isHidden());
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("品1001"));
        const QRect screen = viewer->screen()->availableGeometry();
        EXPECT_EQ(viewer->pos(), screen.center() - viewer->rect().center());
        viewer->reject();
    });
    testsupport::child<QToolButton>(&w, "SpGDsp")->click();
    EXPECT_TRUE(shown);
}

} // namespace
