#include "platform/print/Emf.h"
#include "platform/print/RecordingCanvas.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace print;

namespace {

quint32 u32(const QByteArray &d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

// Every kind of primitive once, with state changes between them.
void drawSample(Canvas &c)
{
    Pen thick;
    thick.width = 3;
    thick.color = QColor(0x12, 0x34, 0x56);
    c.setPen(thick);
    c.line(10, 20, 300, 20);
    Pen dashed;
    dashed.style = PenStyle::Dash;
    c.setPen(dashed);
    c.line(10, 30, 10, 200);
    Brush hatch;
    hatch.style = BrushStyle::DiagonalCross;
    hatch.color = QColor(0xFF, 0, 0);
    c.setBrush(hatch);
    c.fillRect(Rect {40, 40, 80, 90});
    c.setPen(Pen());
    Brush clear;
    clear.style = BrushStyle::Clear;
    c.setBrush(clear);
    c.rectangle(Rect {100, 100, 200, 150});
    c.ellipse(Rect {210, 100, 260, 150});
    Font f;
    f.face = QStringLiteral("ＭＳ 明朝");
    f.height = 13;
    f.bold = true;
    f.color = QColor(0, 0, 0xFF);
    c.setFont(f);
    c.setCharExtra(2);
    c.textRect(Rect {20, 160, 180, 180}, 22, 162, QStringLiteral("見積書 No.12"));
    c.setClip(Rect {0, 0, 100, 100});
    c.setFont(Font());
    c.setCharExtra(0);
    c.drawText(Rect {20, 200, 120, 260}, QStringLiteral("折り返す長い名前の工事項目"),
               DtWordBreak | DtNoPrefix);
    c.clearClip();
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    c.image(Rect {300, 300, 330, 320}, picture);
}

} // namespace

TEST(EmfWriter, HeaderCountsTheWholePageAndItsRecords)
{
    EmfCanvas page(QSize(794, 1123), 96, 96);
    drawSample(page);
    const QByteArray bytes = page.finish();

    EmfHeader h;
    ASSERT_TRUE(readEmfHeader(bytes, 0, &h));
    EXPECT_EQ(u32(bytes, 0), 1u);
    EXPECT_EQ(u32(bytes, 4), quint32(emr::HeaderSize));
    EXPECT_EQ(h.bytes, quint32(bytes.size()));
    EXPECT_EQ(h.bounds, (Rect {0, 0, 793, 1122}));
    // 794 pixels at 96 dpi are 210.08 mm: the frame in 0.01 mm.
    EXPECT_EQ(h.frame, (Rect {0, 0, 21007, 29712}));
    EXPECT_EQ(h.device, QSize(794, 1123));
    EXPECT_EQ(h.millimeters, QSize(210, 297));
    EXPECT_GE(h.handles, 7);

    // Records follow one another to the end, each a multiple of four bytes; the last is
    // the end record, and the count in the header is right.
    qsizetype at = 0;
    quint32 records = 0;
    quint32 last = 0;
    while (at < bytes.size()) {
        const quint32 size = u32(bytes, at + 4);
        ASSERT_EQ(size % 4, 0u) << "record " << u32(bytes, at) << " at " << at;
        ASSERT_GE(size, 8u);
        last = u32(bytes, at);
        at += size;
        ++records;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(last, quint32(emr::Eof));
    EXPECT_EQ(records, h.records);
}

TEST(EmfWriter, PagesWrittenBackToBackAreFoundThroughTheirHeaders)
{
    EmfCanvas canvas(QSize(400, 600));
    QByteArray file;
    QList<qsizetype> starts;
    for (int page = 1; page <= 3; ++page) {
        starts.append(file.size());
        for (int i = 0; i < page; ++i)
            canvas.line(0, i, 100, i);
        file += canvas.finish();
    }
    qsizetype at = 0;
    for (int page = 0; page < 3; ++page) {
        EmfHeader h;
        ASSERT_TRUE(readEmfHeader(file, at, &h)) << "page " << page + 1;
        EXPECT_EQ(at, starts[page]);
        RecordingCanvas played;
        ASSERT_TRUE(playEmf(QByteArrayView(file).sliced(at, h.bytes), played));
        EXPECT_EQ(played.log.size(), page + 1);
        at += h.bytes;
    }
    EXPECT_EQ(at, file.size());
}

TEST(EmfPlayer, ReproducesTheRecordedPrimitives)
{
    RecordingCanvas direct(96, 96, QSize(794, 1123));
    drawSample(direct);

    EmfCanvas page(QSize(794, 1123), 96, 96);
    drawSample(page);
    RecordingCanvas played(96, 96, QSize(794, 1123));
    QString error;
    ASSERT_TRUE(playEmf(page.finish(), played, &error)) << error.toStdString();

    EXPECT_EQ(played.log.join(QLatin1Char('\n')).toStdString(),
              direct.log.join(QLatin1Char('\n')).toStdString());
}

TEST(EmfPlayer, RefusesPagesCutShort)
{
    EmfCanvas page(QSize(100, 100));
    drawSample(page);
    const QByteArray bytes = page.finish();
    RecordingCanvas sink;
    EXPECT_FALSE(playEmf(bytes.left(bytes.size() - 20), sink));
    EXPECT_FALSE(playEmf(QByteArray("not a metafile at all, not even close to "
                                    "one....................................................."),
                         sink));
    // A record whose size runs past the page.
    QByteArray broken = bytes;
    qToLittleEndian<quint32>(0x7FFFFFF0, broken.data() + emr::HeaderSize + 4);
    QString error;
    EXPECT_FALSE(playEmf(broken, sink, &error));
    EXPECT_FALSE(error.isEmpty());
}
