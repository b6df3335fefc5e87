/*
 * Tests the picture panel of the item window and the viewer it opens, using small generated
 * pictures instead of files kept with the tests. Panel actions change the current record, and the
 * tests post it before reading the stored bytes back through itemField. Answers for the file
 * dialog and the questions are queued before the click that needs them.
 */
#include "ItemMasterFixture.h"

#include "masters/ui/Image1.h"
#include "masters/ui/ZMHin.h"
#include "platform/sys/Jpeg.h"
#include "support/ModalDialogs.h"

#include "ui_Image1.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

QImage solidPicture(int width, int height)
{
    // A QImage of a given size starts with undefined pixels, so it has to be filled before it is
    // used.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

class ItemPictureTest : public ItemMasterFixture {
protected:
    // Joins without a separator, so folders.work has to end with a slash.
    QString file(const char *name) const { return folders.work + QString::fromLatin1(name); }
};

// The panel through its buttons: shown by 画像表示切替, a .bmp loaded and stored (as JPEG),
// then deleted after the question; the grid's column follows.
TEST_F(ItemPictureTest, PanelLoadsStoresAndDeletes)
{
    addClass(1, 100);
    addItem(1001);
    // 1001 has no picture and 1002 has one, which lets the test see the delete button in both
    // states.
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
    // SpGOk takes the picture into the record; the table holds it after this post.
    w.TblHin.Post();
    const QByteArray stored = itemField(1001, "fImage").toByteArray();
    // JPEG data begins with the bytes FF D8, so the bitmap was converted on its way in.
    EXPECT_TRUE(stored.startsWith("\xff\xd8"));
    EXPECT_EQ(w.TblHin.FieldByName("fImage").DisplayText(), QStringLiteral("○"));

    // On to 1002, the item that came with a picture.
    w.TblHin.Next();
    EXPECT_TRUE(button("SpGDel")->isEnabled());
    EXPECT_EQ(w.PictureSource, 0);
    dialogs.boxAnswers.append(ui::Answer::No);
    button("SpGDel")->click();
    // Answering No leaves the record out of edit, so there is nothing to post.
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
    // The expectations inside the callback run only if the viewer appears; this flag makes the
    // test fail when it does not.
    bool shown = false;
    testsupport::whenShown<TFrImage>([&shown](TFrImage *viewer) {
        shown = true;
        EXPECT_EQ(viewer->size(), QSize(320, 240));
        EXPECT_TRUE(viewer->ui->ToolBar1->isHidden());
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("品1001"));
        const QRect screen = viewer->screen()->availableGeometry();
        // Qt rounds the centre down: a 320 x 240 viewer has its centre at (159, 119), and its top
        // left corner lies that far from the screen's centre.
        EXPECT_EQ(viewer->pos(), screen.center() - viewer->rect().center());
        // Closes the viewer so that it does not outlive the test's use of it.
        viewer->reject();
    });
    testsupport::child<QToolButton>(&w, "SpGDsp")->click();
    EXPECT_TRUE(shown);
}

} // namespace
