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

namespace {

QImage blank()
{
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// A level or upright rule is cut at the clip rectangle by the canvas itself: it covers the
// pixels the painter's own clip left of it.
TEST(PainterCanvas, RulesCutAtTheClipCoverWhatTheClipLeft)
{
    struct Case {
        int width, x1, y1, x2, y2;
    };
    const Rect clip {10, 10, 60, 50};
    for (const Case c :
         {Case {1, 0, 30, 150, 30}, Case {1, 30, 0, 30, 70}, Case {1, 20, 20, 90, 20},
          Case {1, 40, 5, 40, 45}, Case {2, 0, 30, 150, 30}, Case {2, 30, 0, 30, 70},
          Case {4, 15, 25, 100, 25}, Case {1, 0, 50, 150, 50}, Case {1, 60, 0, 60, 70},
          Case {1, 0, 9, 150, 9}, Case {2, 70, 20, 90, 20}, Case {2, 0, 10, 150, 10},
          Case {4, 10, 0, 10, 70}, Case {4, 60, 5, 60, 45}, Case {2, 0, 50, 150, 50}}) {
        SCOPED_TRACE(testing::Message()
                     << c.width << ": " << c.x1 << ',' << c.y1 << " - " << c.x2 << ',' << c.y2);
        QImage cut = blank();
        {
            QPainter painter(&cut);
            PainterCanvas canvas(&painter, 96, 96, cut.size());
            Pen pen;
            pen.width = c.width;
            canvas.setPen(pen);
            canvas.setClip(clip);
            canvas.line(c.x1, c.y1, c.x2, c.y2);
        }
        QImage clipped = blank();
        {
            QPainter painter(&clipped);
            QPen pen(Qt::black, c.width <= 1 ? 0 : c.width, Qt::SolidLine, Qt::FlatCap);
            pen.setCosmetic(c.width <= 1);
            painter.setPen(pen);
            painter.setClipRect(QRect(QPoint(10, 10), QPoint(59, 49)));
            painter.drawLine(c.x1, c.y1, c.x2, c.y2);
        }
        EXPECT_EQ(cut, clipped);
    }
}

// Text goes out as one run of glyphs at the places the text layout gives: runs of the font's
// own advances from their start, the run after a character of another advance from its end.
TEST(PainterCanvas, GlyphRunsLieWhereTheLaidOutTextLies)
{
    Font font;
    font.height = 18;
    const auto metrics = FontMetrics::of(font);
    for (const QString &text : {QStringLiteral("Wa 12,345"), QStringLiteral("見積書 合計ｱｲｳ")}) {
        QList<int> natural;
        for (QChar ch : text)
            natural.append(metrics->advance(ch));
        QList<int> spread = natural;
        spread[2] += 7;
        spread[5] -= 3;
        for (const QList<int> &advances : {natural, spread}) {
            SCOPED_TRACE(
                qPrintable(text + (advances == natural ? QStringLiteral(" natural") : QString())));
            QImage run = blank();
            {
                QPainter painter(&run);
                PainterCanvas canvas(&painter, 96, 96, run.size());
                canvas.setFont(font);
                canvas.drawGlyphs(5, 20, text, advances, nullptr);
            }
            QImage laidOut = blank();
            {
                QPainter painter(&laidOut);
                painter.setRenderHint(QPainter::TextAntialiasing, true);
                painter.setFont(metrics->qfont());
                painter.setPen(Qt::black);
                const int baseline = 20 + metrics->ascent();
                int start = 0, runX = 5, pos = 5;
                for (int i = 0; i <= text.size(); ++i) {
                    if (i < text.size() && advances[i] == natural[i]) {
                        pos += advances[i];
                        continue;
                    }
                    const int end = std::min<int>(i + 1, text.size());
                    painter.drawText(QPoint(runX, baseline), text.mid(start, end - start));
                    if (i < text.size())
                        pos += advances[i];
                    start = end;
                    runX = pos;
                }
            }
            EXPECT_EQ(run, laidOut);
        }
    }
}
