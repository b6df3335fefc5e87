#pragma once

#include "platform/print/Canvas.h"

#include <QByteArray>
#include <QIODevice>

// Enhanced metafiles of our own making: the preview pages and the saved .emf file. The
// recorder writes the standard records (header, pens, brushes with hatches, fonts with the
// layout's face and the Shift-JIS character set, text with explicit character advances,
// lines, rectangles, ellipses, device-independent bitmaps, clipping, end of file), so that
// other programs read the pages too; the player draws those records back onto any surface.
namespace print {

namespace emr {
enum : quint32 {
    Header = 1,
    Eof = 14,
    SetBkMode = 18,
    SetTextAlign = 22,
    SetTextColor = 24,
    MoveToEx = 27,
    IntersectClipRect = 30,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    Ellipse = 42,
    Rectangle = 43,
    LineTo = 54,
    ExtSelectClipRgn = 75,
    StretchDIBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84,
};
constexpr quint32 Signature = 0x464D4520; // " EMF"
constexpr int HeaderSize = 108;
} // namespace emr

// What the header record of one page says.
struct EmfHeader {
    Rect bounds; // device pixels, inclusive
    Rect frame; // 0.01 mm, inclusive
    quint32 bytes = 0; // the page's whole length
    quint32 records = 0;
    quint16 handles = 0;
    QSize device; // reference device, pixels
    QSize millimeters; // reference device, millimetres
};

// The header of the page that starts at `offset`; false when the bytes there are no
// metafile header (or the page it announces does not fit in the data).
bool readEmfHeader(QByteArrayView data, qsizetype offset, EmfHeader *header);

// The largest page side a page file may announce, in pixels (a sheet of several metres at
// the screen's resolution).
constexpr int MaxPageSide = 1 << 14;

// Reads the page of a page file that starts at the device's position: the header is
// checked first, and the page's length it names must lie within what the file holds, so
// no count of the file decides an allocation; the page must start at 0, 0 and be no larger
// than MaxPageSide. On success the position is just after the page; otherwise it is left
// where it was.
bool readEmfPage(QIODevice &file, QByteArray *page, EmfHeader *header);

// Records one page at a resolution (the screen's for preview pages).
class EmfCanvas : public Canvas {
public:
    EmfCanvas(QSize pageSize, int dpiX = 96, int dpiY = 96);

    bool isMetafile() const override { return true; }

    // Ends the page (end-of-file record, header totals) and hands its bytes over; the
    // canvas then starts an empty page of the same size.
    QByteArray finish();

    void line(int x1, int y1, int x2, int y2) override;
    void fillRect(const Rect &rect) override;
    void rectangle(const Rect &rect) override;
    void ellipse(const Rect &rect) override;
    void image(const Rect &rect, const QImage &picture) override;
    void setClip(const Rect &rect) override;
    void clearClip() override;

protected:
    void glyphs(int x, int y, const QString &text, const QList<int> &advances,
                const Rect *clip) override;

private:
    void start();
    qsizetype beginRecord(quint32 type);
    void endRecord(qsizetype start);
    void put32(qint32 v);
    void putRect(const Rect &r);
    void simple(quint32 type, std::initializer_list<qint32> values);
    void syncPen(const Pen &pen);
    void syncBrush(const Brush &brush);
    void syncFont();

    QByteArray data_;
    quint32 records_ = 0;
    bool penSet_ = false;
    bool brushSet_ = false;
    bool fontSet_ = false;
    Pen pen_;
    Brush brush_;
    Font font_;
    QColor textColor_;
    int penSlot_ = 1;
    int brushSlot_ = 3;
    int fontSlot_ = 5;
};

// Draws the records of one page onto a surface; false (with a reason) for data that is no
// page of ours or is cut short. Records it does not know are passed over.
bool playEmf(QByteArrayView page, Canvas &target, QString *error = nullptr);

} // namespace print
