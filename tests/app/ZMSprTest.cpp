#include "app/ZMSpr.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SplashTest, HasTheComponentsAndTextsOfTheWindow)
{
    TFrmSpr splash;
    EXPECT_EQ(splash.size(), QSize(568, 266));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    const auto *picture = splash.findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(148, 250));
    EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("Label5"))->text(),
              QStringLiteral("ｻﾞﾑﾘｵ for Windows "));
    EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("LVersion"))->text(),
              QStringLiteral("Version 7.0.7"));
    for (const char *name : {"Bevel1", "Bevel3", "Shape1", "Shape2", "Shape3"})
        EXPECT_NE(splash.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

TEST(SplashTest, AClickClosesTheVersionBoxButNotTheSplash)
{
    TFrmSpr splash;
    splash.show();
    QWidget *shape = splash.findChild<QWidget *>(QStringLiteral("Shape1"));
    QTest::mousePress(shape, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(splash.isVisible());
    splash.hide();

    TFrmSpr versionBox;
    QTimer::singleShot(0, &versionBox, [&] {
        QTest::mousePress(versionBox.findChild<QWidget *>(QStringLiteral("Shape1")),
                          Qt::RightButton, {}, QPoint(20, 20));
    });
    EXPECT_EQ(versionBox.exec(), QDialog::Accepted);
}

} // namespace
