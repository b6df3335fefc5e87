#include "platform/print/Emf.h"
#include "platform/print/RecordingCanvas.h"

#include <QBuffer>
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

namespace {

// A page of our recorder with one more record put before its end record.
QByteArray pageWith(const QByteArray &record)
{
    QByteArray page = EmfCanvas(QSize(100, 100)).finish();
    page.insert(page.size() - 20, record);
    qToLittleEndian<quint32>(quint32(page.size()), page.data() + 48);
    qToLittleEndian<quint32>(u32(page, 52) + 1, page.data() + 52);
    return page;
}

QByteArray recordOf(quint32 type, std::initializer_list<qint32> values, int size = 0)
{
    QByteArray r(std::max<int>(size, 8 + 4 * int(values.size())), '\0');
    qToLittleEndian<quint32>(type, r.data());
    qToLittleEndian<quint32>(quint32(r.size()), r.data() + 4);
    int at = 8;
    for (qint32 v : values) {
        qToLittleEndian<qint32>(v, r.data() + at);
        at += 4;
    }
    return r;
}

// A picture record: destination x, y, cx, cy; bitmap info at offBmi, bits at offBits.
QByteArray pictureRecord(qint32 x, qint32 y, qint32 cx, qint32 cy, quint32 offBmi, qint32 width,
                         qint32 height, quint32 cbBits)
{
    QByteArray r = recordOf(emr::StretchDIBits, {}, 120 + 16);
    const auto put = [&r](int at, qint32 v) { qToLittleEndian<qint32>(v, r.data() + at); };
    put(24, x);
    put(28, y);
    put(48, qint32(offBmi));
    put(52, 40);
    put(56, 120);
    put(60, qint32(cbBits));
    put(72, cx);
    put(76, cy);
    put(80, 40);
    put(84, width);
    put(88, height);
    put(92, 1 | 24 << 16);
    return r;
}

struct HostilePage {
    const char *name;
    QByteArray record;
    bool plays; // false: refused as cut short
    const char *logged; // what the surface receives, or nullptr for nothing
};

} // namespace

// Records made to read outside themselves or to overflow: every offset and size is taken in
// 64 bits before anything is read, and coordinates beyond any page stop within reach of it.
class EmfHostile : public ::testing::TestWithParam<HostilePage> { };

TEST_P(EmfHostile, IsRefusedOrDrawnWithinItsBounds)
{
    const HostilePage &c = GetParam();
    RecordingCanvas sink(96, 96, QSize(100, 100));
    QString error;
    EXPECT_EQ(playEmf(pageWith(c.record), sink, &error), c.plays) << error.toStdString();
    if (c.logged) {
        ASSERT_EQ(sink.log.size(), 1) << sink.log.join(u'\n').toStdString();
        EXPECT_TRUE(sink.log[0].startsWith(QString::fromLatin1(c.logged)))
            << sink.log[0].toStdString();
    } else {
        EXPECT_TRUE(sink.log.isEmpty()) << sink.log.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, EmfHostile,
    ::testing::Values(HostilePage {"BitmapInfoOffsetNear2Pow32",
                                   pictureRecord(0, 0, 10, 10, 0xFFFFFFF0u, 1, 1, 4), false,
                                   nullptr},
                      HostilePage {"DestinationPastTheLargestInt",
                                   pictureRecord(INT32_MAX, 5, INT32_MAX, 1, 80, 1, 1, 4), true,
                                   "image 268435456,5,536870912,6 1x1"},
                      HostilePage {"RowWiderThanTheInts",
                                   pictureRecord(0, 0, 1, 1, 80, 0x2AAAAAAB, 1, 16), true, nullptr},
                      HostilePage {"RectangleRightAtTheSmallestInt",
                                   recordOf(emr::Rectangle, {0, 0, INT32_MIN, INT32_MIN}), true,
                                   "rect 0,0,-268435456,-268435456"},
                      // Without a pen a rectangle leaves out its right and bottom edge: one less.
                      HostilePage {"PenlessRectangleRightAtTheSmallestInt",
                                   recordOf(emr::SelectObject, {qint32(0x80000008u)})
                                       + recordOf(emr::Rectangle, {0, 0, INT32_MIN, INT32_MIN}),
                                   true, "fill 0,0,-268435457,-268435457"},
                      HostilePage {"LineToTheEnds", recordOf(emr::LineTo, {INT32_MIN, INT32_MAX}),
                                   true, "line 0,0--268435456,268435456"}),
    [](const auto &info) { return std::string(info.param.name); });

// Sums of advances and sides stay in range: a text whose advances pass the largest int, and
// a rectangle as wide as the ints reach.
TEST(EmfCanvas, SumsOfAdvancesAndSidesStopAtTheEndsOfTheInts)
{
    EXPECT_EQ((Rect {INT32_MIN, INT32_MIN, INT32_MAX, 0}).width(), INT32_MAX);
    EXPECT_EQ((Rect {INT32_MIN, INT32_MIN, INT32_MAX, 0}).height(), INT32_MAX);
    EXPECT_EQ((Rect {INT32_MAX, 0, INT32_MIN, 0}).width(), INT32_MIN);

    EmfCanvas page(QSize(100, 100));
    page.drawGlyphs(1000, 0, QStringLiteral("ab"), {INT32_MAX, INT32_MAX}, nullptr);
    const QByteArray bytes = page.finish();
    // The text record's bounds: the right edge where the ints end.
    qsizetype at = 0;
    qint32 right = 0;
    while (at < bytes.size()) {
        if (u32(bytes, at) == emr::ExtTextOutW)
            right = qFromLittleEndian<qint32>(bytes.constData() + at + 16);
        at += u32(bytes, at + 4);
    }
    EXPECT_EQ(right, INT32_MAX);
    RecordingCanvas played(96, 96, QSize(100, 100));
    EXPECT_TRUE(playEmf(bytes, played));
}

// A page file is read through its header, checked first: a length beyond the file, a page
// larger than any sheet or no header at all reads nothing and leaves the position.
TEST(EmfPageFile, HeadersAreCheckedBeforeTheirPagesAreRead)
{
    const QByteArray page = EmfCanvas(QSize(100, 100)).finish();
    QByteArray huge = page.left(88);
    qToLittleEndian<quint32>(0xFFFFFFFFu, huge.data() + 48);
    QByteArray wide = page;
    qToLittleEndian<qint32>(1 << 30, wide.data() + 16);
    for (const QByteArray &bad : {huge, wide, QByteArray(200, 'x'), page.left(100)}) {
        QByteArray file = page + bad;
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QByteArray read;
        EmfHeader h;
        ASSERT_TRUE(readEmfPage(buffer, &read, &h));
        EXPECT_EQ(read, page);
        EXPECT_EQ(buffer.pos(), page.size());
        EXPECT_FALSE(readEmfPage(buffer, &read, &h));
        EXPECT_EQ(buffer.pos(), page.size());
    }
}
