#include "platform/print/PainterCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace print;

namespace {

bool inked(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

bool inkedBetween(const QImage &image, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (inked(image, x, y))
                return true;
        }
    }
    return false;
}

// The canvas clips the painter only for what reaches beyond the clip rectangle; what is drawn
// is cut exactly as before, and nothing drawn after the clip is cleared is cut.
TEST(PainterCanvas, ClipsWhatReachesBeyondTheClip)
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterCanvas canvas(&painter, 96, 96, image.size());
    Pen thick;
    thick.width = 3;
    canvas.setPen(thick);
    canvas.setClip(Rect {10, 10, 60, 50});
    canvas.line(0, 30, 150, 30); // crosses the clip
    canvas.line(20, 15, 40, 15); // inside it
    Brush black;
    black.color = Qt::black;
    canvas.setBrush(black);
    canvas.fillRect(Rect {50, 40, 90, 45}); // half outside
    Font font;
    font.height = 20;
    canvas.setFont(font);
    canvas.textRect(Rect {12, 50, 40, 80}, 12, 52, QStringLiteral("WWWWWW")); // below the clip
    canvas.clearClip();
    canvas.line(0, 100, 150, 100);
    painter.end();

    EXPECT_TRUE(inked(image, 30, 30));
    EXPECT_FALSE(inked(image, 5, 30));
    EXPECT_FALSE(inked(image, 100, 30));
    EXPECT_TRUE(inked(image, 30, 15));
    EXPECT_TRUE(inked(image, 55, 42));
    EXPECT_FALSE(inked(image, 70, 42));
    EXPECT_FALSE(inkedBetween(image, 0, 200, 50, 90));
    EXPECT_TRUE(inked(image, 120, 100));
}

// A clip cleared lets go of the painter: a row of rules alone, clipped to its own rectangle
// after the previous row's, draws where it lies.
TEST(PainterCanvas, ClearedClipLeavesNoCutBehind)
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterCanvas canvas(&painter, 96, 96, image.size());
    canvas.setClip(Rect {10, 10, 190, 40});
    canvas.line(0, 20, 200, 20); // reaches beyond the first row's clip
    canvas.clearClip();
    canvas.setClip(Rect {10, 60, 190, 90});
    canvas.line(0, 70, 200, 70); // a blank row's rule, beyond its own clip too
    canvas.rectangle(Rect {5, 80, 100, 100}); // a box reaching below it
    canvas.clearClip();
    canvas.setClip(Rect {10, 60, 190, 90});
    canvas.line(20, 75, 180, 75); // inside
    painter.end();

    EXPECT_TRUE(inked(image, 100, 20));
    EXPECT_TRUE(inked(image, 100, 70));
    EXPECT_FALSE(inked(image, 5, 70));
    EXPECT_TRUE(inked(image, 50, 80));
    EXPECT_TRUE(inkedBetween(image, 97, 101, 84, 86));
    EXPECT_FALSE(inked(image, 5, 85));
    EXPECT_FALSE(inked(image, 50, 98));
    EXPECT_TRUE(inked(image, 100, 75));
}

// A text is cut at its own rectangle within the clip, and drawn whole where it fits.
TEST(PainterCanvas, CutsTextAtItsRectangle)
{
    QImage image(300, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterCanvas canvas(&painter, 96, 96, image.size());
    Font font;
    font.height = 20;
    canvas.setFont(font);
    canvas.setClip(Rect {0, 0, 300, 60});
    canvas.textRect(Rect {10, 5, 40, 30}, 10, 5, QStringLiteral("WWWWWW"));
    canvas.textRect(Rect {150, 5, 300, 30}, 150, 5, QStringLiteral("WW"));
    painter.end();
    EXPECT_TRUE(inkedBetween(image, 10, 40, 5, 30));
    EXPECT_FALSE(inkedBetween(image, 41, 140, 0, 60));
    EXPECT_TRUE(inkedBetween(image, 150, 200, 5, 30));
}

} // namespace
