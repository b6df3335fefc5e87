/*
 * Records drawing calls as an enhanced metafile in memory and plays such bytes back onto another
 * Canvas. In EmfCanvas, start writes the header, each drawing method brings the pen, brush or font
 * it needs up to date before it appends its own record, and finish closes the page, fills in the
 * header's totals and starts the next one. readEmfPage takes one page from a file's current
 * position. playEmf walks the records with a pen, brush, font, position and clip of its own, so
 * the byte offsets it reads must match those the recorder writes.
 */
#include "platform/print/Emf.h"

#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <variant>

namespace print {

namespace {

// The high bit marks a stock object, which needs no create record. playEmf tests it to tell such a
// handle from a slot number.
constexpr quint32 StockObject = 0x80000000;
constexpr quint32 StockNullBrush = StockObject | 5;
constexpr quint32 StockBlackPen = StockObject | 7;
constexpr quint32 StockNullPen = StockObject | 8;
constexpr quint32 StockWhiteBrush = StockObject | 0;
constexpr qint32 Transparent = 1;
constexpr qint32 EtoClipped = 0x4;
constexpr qint32 RgnCopy = 5;
constexpr qint32 ShiftJisCharset = 128;

// Red lies in the lowest byte: pure red is 0x0000FF and pure blue 0xFF0000. Alpha is not stored.
quint32 colorRef(const QColor &c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QColor fromColorRef(quint32 v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Reads at any alignment and on any byte order, but checks no bounds: the caller must have made
// sure that 4 bytes lie at the offset. The same goes for the readers built on it.
qint32 i32(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<qint32>(d.data() + at);
}

quint32 u32(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.data() + at);
}

// A coordinate of a recorded page, held within reach of the page (a hostile page may
// hold any number).
int coordAt(QByteArrayView d, qsizetype at)
{
    return boundedCoordinate(i32(d, at));
}

// The numbers as they stand, for the header, where readEmfPage must see an out-of-range value to
// refuse it. Drawing records go through boundedRectAt instead.
Rect rectAt(QByteArrayView d, qsizetype at)
{
    return Rect {i32(d, at), i32(d, at + 4), i32(d, at + 8), i32(d, at + 12)};
}

Rect boundedRectAt(QByteArrayView d, qsizetype at)
{
    return Rect {coordAt(d, at), coordAt(d, at + 4), coordAt(d, at + 8), coordAt(d, at + 12)};
}

// The largest character height a recorded page may set, in pixels: more than any
// report's, less than would take the font machinery minutes.
constexpr int MaxFontHeight = 4096;
// Pens wider than a page draw nothing more.
constexpr int MaxPenWidth = 1 << 16;

} // namespace

// ---- Header ---------------------------------------------------------------------------

bool readEmfHeader(QByteArrayView data, qsizetype offset, EmfHeader *header)
{
    // 88 bytes reach just past the last field read below. Subtracting the offset, instead of
    // adding to it, cannot overflow.
    if (offset < 0 || data.size() - offset < 88)
        return false;
    const QByteArrayView d = data.sliced(offset);
    if (u32(d, 0) != emr::Header || u32(d, 40) != emr::Signature)
        return false;
    const quint32 size = u32(d, 4);
    const quint32 bytes = u32(d, 48);
    // The page's length must cover at least its own header record and end within the data, since
    // playEmf cuts the page to that length unchecked.
    if (size < 88 || size % 4 != 0 || bytes < size || bytes > quint64(d.size()))
        return false;
    // A null header asks for the check alone; on failure the caller's header stays untouched.
    if (header) {
        header->bounds = rectAt(d, 8);
        header->frame = rectAt(d, 24);
        header->bytes = bytes;
        header->records = u32(d, 52);
        header->handles = qFromLittleEndian<quint16>(d.data() + 56);
        header->device = QSize(i32(d, 72), i32(d, 76));
        header->millimeters = QSize(i32(d, 80), i32(d, 84));
    }
    return true;
}

// On success the file stands just behind the page, ready for the next one; on failure it stands
// where it was. The two results are written on success only, and either may be null.
bool readEmfPage(QIODevice &file, QByteArray *page, EmfHeader *header)
{
    const qint64 start = file.pos();
    const qint64 left = file.size() - start;
    if (left < emr::HeaderSize)
        return false;
    const QByteArray head = file.read(emr::HeaderSize);
    if (head.size() != emr::HeaderSize || u32(head, 0) != emr::Header
        || u32(head, 40) != emr::Signature) {
        file.seek(start);
        return false;
    }
    const quint32 bytes = u32(head, 48);
    const Rect bounds = rectAt(head, 8);
    // The length is compared with what the file still holds before that much is read into memory.
    // The right and bottom of the bounds are inclusive, so a side of exactly MaxPageSide pixels
    // has its last at MaxPageSide - 1 and passes.
    if (bytes < emr::HeaderSize || qint64(bytes) > left || bounds.left != 0 || bounds.top != 0
        || bounds.right < 0 || bounds.bottom < 0 || bounds.right >= MaxPageSide
        || bounds.bottom >= MaxPageSide) {
        file.seek(start);
        return false;
    }
    file.seek(start);
    QByteArray whole = file.read(bytes);
    EmfHeader h;
    // A read can come back short, and the first look did not test the header record's own size, so
    // the whole page is checked once more.
    if (whole.size() != qsizetype(bytes) || !readEmfHeader(whole, 0, &h)) {
        file.seek(start);
        return false;
    }
    if (page)
        *page = std::move(whole);
    if (header)
        *header = h;
    return true;
}

// ---- Recorder -------------------------------------------------------------------------

EmfCanvas::EmfCanvas(QSize pageSize, int dpiX, int dpiY) : Canvas(dpiX, dpiY, pageSize)
{
    start();
}

void EmfCanvas::put32(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    data_.append(b, 4);
}

void EmfCanvas::putRect(const Rect &r)
{
    put32(r.left);
    put32(r.top);
    put32(r.right);
    put32(r.bottom);
}

// Leaves the size at 0 for endRecord to fill in. The start is returned as an offset, not a
// pointer, because data_ may move while it grows. Records cannot be nested: one must be ended
// before the next begins.
qsizetype EmfCanvas::beginRecord(quint32 type)
{
    const qsizetype at = data_.size();
    put32(qint32(type));
    put32(0);
    return at;
}

void EmfCanvas::endRecord(qsizetype start)
{
    // Records must be multiples of 4 bytes long, and playEmf refuses others. The padding comes
    // before the size is written because it counts in it.
    while (data_.size() % 4 != 0)
        data_.append('\0');
    qToLittleEndian<quint32>(quint32(data_.size() - start), data_.data() + start + 4);
    ++records_;
}

// For records made of 32-bit values alone: one value gives 8 + 4 = 12 bytes, the length playEmf
// asks of a SelectObject.
void EmfCanvas::simple(quint32 type, std::initializer_list<qint32> values)
{
    const qsizetype at = beginRecord(type);
    for (qint32 v : values)
        put32(v);
    endRecord(at);
}

void EmfCanvas::start()
{
    data_.clear();
    data_.reserve(64 * 1024);
    records_ = 0;
    // Each page must play on its own, so nothing selected on the page before counts as set, and
    // the first use creates the object anew. The invalid text colour likewise differs from any
    // valid one and makes the first text write its colour.
    penSet_ = brushSet_ = fontSet_ = false;
    textColor_ = QColor();
    const int w = pageSize().width();
    const int h = pageSize().height();
    const qsizetype at = beginRecord(emr::Header);
    // The last pixel is included, hence the 1 taken off: a page 600 wide has its right at 599.
    putRect(Rect {0, 0, w - 1, h - 1});
    // In hundredths of a millimetre, 2540 to the inch: 600 pixels at 300 dpi are 5080, so the
    // right is 5079. The same width is 51 below in whole millimetres and 50800 in micrometres.
    const int frameW = int(std::lround(double(w) * 2540.0 / dpiX()));
    const int frameH = int(std::lround(double(h) * 2540.0 / dpiY()));
    putRect(Rect {0, 0, frameW - 1, frameH - 1});
    put32(qint32(emr::Signature));
    put32(0x10000); // version
    put32(0); // bytes, set by finish
    put32(0); // records, set by finish
    put32(0); // handles (16 bits) and reserved
    put32(0); // description length
    put32(0); // description offset
    put32(0); // palette entries
    put32(w); // reference device, pixels
    put32(h);
    put32(int(std::lround(double(w) * 25.4 / dpiX()))); // reference device, millimetres
    put32(int(std::lround(double(h) * 25.4 / dpiY())));
    put32(0); // pixel format size
    put32(0); // pixel format offset
    put32(0); // no OpenGL records
    put32(int(std::lround(double(w) * 25400.0 / dpiX()))); // micrometres
    put32(int(std::lround(double(h) * 25400.0 / dpiY())));
    endRecord(at);
    // Text is set without a background box of its own; where one is wanted, textRect fills it with
    // the brush first.
    simple(emr::SetBkMode, {Transparent});
    simple(emr::SetTextAlign, {0}); // top left
}

QByteArray EmfCanvas::finish()
{
    const qsizetype at = beginRecord(emr::Eof);
    put32(0); // palette entries
    put32(16); // their offset
    // Type, size and these three values make 5 × 4 = 20 bytes, so the repeated size agrees with
    // the one endRecord writes.
    put32(20); // this record's size, repeated
    endRecord(at);
    // Must follow the end record, which counts in both totals. The offsets are those readEmfHeader
    // reads: 48 for the bytes, 52 for the records, 56 for the handles.
    qToLittleEndian<quint32>(quint32(data_.size()), data_.data() + 48);
    qToLittleEndian<quint32>(records_, data_.data() + 52);
    qToLittleEndian<quint16>(7, data_.data() + 56); // slot 0 and our six object slots
    QByteArray page;
    // Takes the bytes without copying and leaves data_ empty. The canvas can be drawn on again at
    // once, as the next page.
    page.swap(data_);
    start();
    return page;
}

// Objects live in two slots per kind: the new one is created in the free slot and
// selected, then the old one is deleted, so a selected object is never deleted.
void EmfCanvas::syncPen(const Pen &pen)
{
    // pen_ is what the page has selected, as against pen(), which the caller set. The two may
    // differ, since fillRect selects a clear pen without changing the caller's.
    if (penSet_ && pen_ == pen)
        return;
    // With slot 1 in use the records are create 2, select 2, delete 1, and the next change goes
    // back to 1. The first pen of a page has no forerunner to delete.
    const int slot = penSlot_ == 1 ? 2 : 1;
    simple(emr::CreatePen,
           {slot, int(pen.style), std::max(0, pen.width), 0, qint32(colorRef(pen.color))});
    simple(emr::SelectObject, {slot});
    if (penSet_)
        simple(emr::DeleteObject, {penSlot_});
    penSlot_ = slot;
    pen_ = pen;
    penSet_ = true;
}

void EmfCanvas::syncBrush(const Brush &brush)
{
    if (brushSet_ && brush_ == brush)
        return;
    const int slot = brushSlot_ == 3 ? 4 : 3;
    qint32 style = 0; // solid
    qint32 hatch = 0;
    if (brush.style == BrushStyle::Clear) {
        style = 1;
    } else if (brush.style != BrushStyle::Solid) {
        style = 2; // hatched; the hatches are numbered as the layouts' styles from 2 on
        // Horizontal, style 2, becomes hatch 0 and DiagonalCross, style 7, hatch 5; playEmf adds
        // the 2 again.
        hatch = int(brush.style) - 2;
    }
    simple(emr::CreateBrushIndirect, {slot, style, qint32(colorRef(brush.color)), hatch});
    simple(emr::SelectObject, {slot});
    if (brushSet_)
        simple(emr::DeleteObject, {brushSlot_});
    brushSlot_ = slot;
    brush_ = brush;
    brushSet_ = true;
}

void EmfCanvas::syncFont()
{
    const Font &f = font();
    // The colour is not compared here: the metafile sets it by a record of its own, so text that
    // changes only its colour needs no new font.
    if (!fontSet_ || f.face != font_.face || f.height != font_.height || f.bold != font_.bold
        || f.italic != font_.italic || f.underline != font_.underline
        || f.strikeOut != font_.strikeOut) {
        const int slot = fontSlot_ == 5 ? 6 : 5;
        const qsizetype at = beginRecord(emr::ExtCreateFontIndirectW);
        put32(slot);
        // A negative number means the height of the characters themselves, as Font counts it; a
        // positive one would mean the cell with its internal leading.
        put32(-f.height); // character height
        put32(0); // width
        put32(0); // escapement
        put32(0); // orientation
        put32(f.bold ? 700 : 400);
        const char flags[8] = {char(f.italic),
                               char(f.underline),
                               char(f.strikeOut),
                               char(ShiftJisCharset),
                               0,
                               0,
                               0,
                               0};
        data_.append(flags, 8);
        char16_t face[32] = {};
        // The field holds 32 units, and the last stays zero to end the name, so a longer face is
        // cut at 31.
        const QString name = f.face.left(31);
        for (int i = 0; i < name.size(); ++i)
            qToLittleEndian<quint16>(name[i].unicode(), &face[i]);
        data_.append(reinterpret_cast<const char *>(face), sizeof face);
        endRecord(at);
        simple(emr::SelectObject, {slot});
        if (fontSet_)
            simple(emr::DeleteObject, {fontSlot_});
        fontSlot_ = slot;
        font_ = f;
        fontSet_ = true;
    }
    // Tested apart from the font, so it also catches a new colour on an unchanged one.
    if (textColor_ != f.color) {
        simple(emr::SetTextColor, {qint32(colorRef(f.color))});
        textColor_ = f.color;
    }
}

void EmfCanvas::line(int x1, int y1, int x2, int y2)
{
    syncPen(pen());
    // The start is written for each line, so no line depends on where the one before ended.
    simple(emr::MoveToEx, {x1, y1});
    simple(emr::LineTo, {x2, y2});
}

void EmfCanvas::fillRect(const Rect &rect)
{
    // Leaves before the pen is touched: without an inside to paint, the records would draw
    // nothing.
    if (brush().style == BrushStyle::Clear)
        return;
    // A rectangle drawn without a pen leaves out its right and bottom edge.
    Pen none;
    none.style = PenStyle::Clear;
    syncPen(none);
    syncBrush(brush());
    // One more on the far sides makes up for that: a right of 20 is written as 21, and playEmf
    // takes the 1 off again before it calls fillRect.
    simple(emr::Rectangle, {rect.left, rect.top, rect.right + 1, rect.bottom + 1});
}

void EmfCanvas::rectangle(const Rect &rect)
{
    // Without an outline the far edges would be lost in the same way, so fillRect with its
    // correction takes over.
    if (pen().style == PenStyle::Clear) {
        fillRect(rect);
        return;
    }
    syncPen(pen());
    syncBrush(brush());
    simple(emr::Rectangle, {rect.left, rect.top, rect.right, rect.bottom});
}

void EmfCanvas::ellipse(const Rect &rect)
{
    syncPen(pen());
    syncBrush(brush());
    simple(emr::Ellipse, {rect.left, rect.top, rect.right, rect.bottom});
}

void EmfCanvas::image(const Rect &rect, const QImage &picture)
{
    if (picture.isNull())
        return;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    // Rows are padded to multiples of 4 bytes: 5 pixels are 15 bytes and take 16.
    const int stride = (w * 3 + 3) & ~3;
    const qsizetype at = beginRecord(emr::StretchDIBits);
    putRect(rect);
    put32(rect.left);
    put32(rect.top);
    put32(0);
    put32(0);
    put32(w);
    put32(h);
    // The fields up to here and the next seven fill 80 bytes, the bitmap header takes 40 and the
    // pixels start at 120. Adding or dropping a field would shift all three numbers.
    put32(80); // bitmap info offset
    put32(40); // its size
    put32(120); // bits offset
    put32(stride * h);
    put32(0); // RGB colours
    put32(0x00CC0020); // copy
    put32(rect.width());
    put32(rect.height());
    // Bitmap info header.
    put32(40);
    put32(w);
    put32(h); // rows bottom up
    put32(1 | 24 << 16); // planes, bits per pixel
    put32(0); // no compression
    put32(stride * h);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // Starts as zeros and the loop writes the pixels alone, so the padding at the end of each row
    // stays zero.
    QByteArray row(stride, '\0');
    // The positive height above promises the lowest row first, so the picture is walked from its
    // last row up.
    for (int y = h - 1; y >= 0; --y) {
        const uchar *src = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The bitmap stores blue, green, red, while Format_RGB888 has red first; the first and
            // third bytes change places.
            row[x * 3] = char(src[x * 3 + 2]);
            row[x * 3 + 1] = char(src[x * 3 + 1]);
            row[x * 3 + 2] = char(src[x * 3]);
        }
        data_.append(row);
    }
    endRecord(at);
}

void EmfCanvas::setClip(const Rect &rect)
{
    // Intersecting can only narrow a clip, so the old one is lifted first; otherwise a second
    // setClip would leave just the overlap of both. A copy with no region data means no clip.
    simple(emr::ExtSelectClipRgn, {0, RgnCopy});
    simple(emr::IntersectClipRect, {rect.left, rect.top, rect.right, rect.bottom});
}

void EmfCanvas::clearClip()
{
    simple(emr::ExtSelectClipRgn, {0, RgnCopy});
}

void EmfCanvas::glyphs(int x, int y, const QString &text, const QList<int> &advances,
                       const Rect *clip)
{
    // Before the text record is begun, because it may append records of its own, which must not
    // land inside an open one.
    syncFont();
    const qsizetype at = beginRecord(emr::ExtTextOutW);
    qint64 width = 0;
    for (int a : advances)
        width += a;
    // Unclipped text states the box it covers: the sum of its advances wide and one line high.
    putRect(clip ? *clip : Rect {x, y, saturated(x + width), saturated(qint64(y) + textHeight())});
    put32(1); // compatible graphics mode
    put32(0); // scales
    put32(0);
    const int n = int(text.size());
    // Rounded up so that the advances start on a multiple of 4: 3 characters are 6 bytes and take
    // 8, which puts the advances at 76 + 8 = 84.
    const int stringBytes = (n * 2 + 3) & ~3;
    put32(x);
    put32(y);
    put32(n);
    put32(76); // string offset
    put32(clip ? EtoClipped : 0);
    putRect(clip ? *clip : Rect {});
    put32(76 + stringBytes); // advances offset
    const qsizetype s = data_.size();
    data_.resize(s + stringBytes);
    std::memset(data_.data() + s, 0, stringBytes);
    for (int i = 0; i < n; ++i)
        qToLittleEndian<quint16>(text[i].unicode(), data_.data() + s + 2 * i);
    // Writes exactly one advance per character, with 0 where the list is too short, since the
    // reader expects as many as there are characters.
    for (int i = 0; i < n; ++i)
        put32(i < advances.size() ? advances[i] : 0);
    endRecord(at);
}

// ---- Player ---------------------------------------------------------------------------

bool playEmf(QByteArrayView page, Canvas &target, QString *error)
{
    // What was drawn before the faulty record stays on the target; the caller learns of it by the
    // false and, when it passed an error string, by the reason.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    EmfHeader header;
    if (!readEmfHeader(page, 0, &header))
        return fail(QStringLiteral("no metafile header"));
    // Bytes behind the length the header states are no part of the page and are not looked at.
    const QByteArrayView d = page.first(header.bytes);

    using Object = std::variant<Pen, Brush, Font>;
    // The objects by slot number. Selecting copies one into pen, brush or font, so a later delete
    // or a reuse of the slot does not change what is selected.
    QHash<quint32, Object> objects;
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor = Qt::black;
    int curX = 0;
    int curY = 0;
    bool clipped = false;
    Rect clip;

    qsizetype at = 0;
    while (at + 8 <= d.size()) {
        const quint32 type = u32(d, at);
        const quint32 size = u32(d, at + 4);
        // A size of 0 would keep the loop on the same record for ever. The sum is formed in 64
        // bits, so a huge size cannot wrap round and pass.
        if (size < 8 || size % 4 != 0 || quint64(at) + size > quint64(d.size()))
            return fail(QStringLiteral("record at %1 is cut short").arg(at));
        const QByteArrayView r = d.sliced(at, size);
        // A known record too short for its fields is passed over without an error; text and
        // pictures whose data run past the record end the playing instead.
        auto need = [&](quint32 bytes) { return size >= bytes; };
        switch (type) {
        // The one way to succeed: a page that runs out without this record is reported as a
        // failure.
        case emr::Eof:
            return true;
        case emr::SetTextColor:
            if (need(12))
                textColor = fromColorRef(u32(r, 8));
            break;
        case emr::CreatePen:
            if (need(28)) {
                Pen p;
                // Held to 0 to 6, the numbers PenStyle has, so that the cast yields a named style.
                p.style = PenStyle(std::clamp<qint32>(i32(r, 12), 0, 6));
                p.width = std::clamp(i32(r, 16), 0, MaxPenWidth);
                p.color = fromColorRef(u32(r, 24));
                objects.insert(u32(r, 8), p);
            }
            break;
        case emr::CreateBrushIndirect:
            if (need(24)) {
                Brush b;
                const quint32 style = u32(r, 12);
                b.color = fromColorRef(u32(r, 16));
                // Style 1 is clear and 2 hatched, where hatch 0 gives 2, Horizontal. Any other
                // style leaves the brush solid.
                if (style == 1)
                    b.style = BrushStyle::Clear;
                else if (style == 2)
                    b.style = BrushStyle(2 + std::clamp<qint32>(i32(r, 20), 0, 5));
                objects.insert(u32(r, 8), b);
            }
            break;
        case emr::ExtCreateFontIndirectW:
            if (need(104)) {
                Font f;
                // The sign is dropped, as both kinds of height are taken alike. In 64 bits because
                // the lowest qint32 has no positive counterpart.
                f.height = int(std::min<qint64>(std::abs(qint64(i32(r, 12))), MaxFontHeight));
                // The recorder writes 700 or 400; weights between them, from other writers, count
                // as bold from 600 on.
                f.bold = i32(r, 28) >= 600;
                f.italic = r[32] != 0;
                f.underline = r[33] != 0;
                f.strikeOut = r[34] != 0;
                QString face;
                for (int i = 0; i < 32; ++i) {
                    // The name ends at its first zero, or after 32 units when there is none.
                    const quint16 c = qFromLittleEndian<quint16>(r.data() + 40 + 2 * i);
                    if (c == 0)
                        break;
                    face.append(QChar(c));
                }
                f.face = face;
                objects.insert(u32(r, 8), f);
            }
            break;
        case emr::SelectObject:
            if (need(12)) {
                const quint32 ih = u32(r, 8);
                if (ih & StockObject) {
                    // The null pen and null brush change the style alone and keep width and
                    // colour; the black pen and white brush are the defaults of Pen and Brush.
                    // Other stock objects leave the selection as it is.
                    if (ih == StockNullPen) {
                        pen.style = PenStyle::Clear;
                    } else if (ih == StockBlackPen) {
                        pen = Pen();
                    } else if (ih == StockNullBrush) {
                        brush.style = BrushStyle::Clear;
                    } else if (ih == StockWhiteBrush) {
                        brush = Brush();
                    }
                } else if (auto it = objects.constFind(ih); it != objects.constEnd()) {
                    if (const Pen *p = std::get_if<Pen>(&*it))
                        pen = *p;
                    else if (const Brush *b = std::get_if<Brush>(&*it))
                        brush = *b;
                    else if (const Font *f = std::get_if<Font>(&*it))
                        font = *f;
                }
            }
            break;
        case emr::DeleteObject:
            if (need(12))
                objects.remove(u32(r, 8));
            break;
        case emr::MoveToEx:
            if (need(16)) {
                curX = coordAt(r, 8);
                curY = coordAt(r, 12);
            }
            break;
        case emr::LineTo:
            if (need(16)) {
                target.setPen(pen);
                target.line(curX, curY, coordAt(r, 8), coordAt(r, 12));
                // A line ends where the next LineTo starts, so a run of them draws a connected
                // path after a single MoveToEx.
                curX = coordAt(r, 8);
                curY = coordAt(r, 12);
            }
            break;
        case emr::Rectangle:
            if (need(24)) {
                const Rect box = boundedRectAt(r, 8);
                target.setBrush(brush);
                if (pen.style == PenStyle::Clear) {
                    // Takes off the 1 that EmfCanvas::fillRect added, so the target fills what the
                    // recording canvas was asked to. The coordinates are bounded, so the
                    // subtraction cannot overflow.
                    target.fillRect(Rect {box.left, box.top, box.right - 1, box.bottom - 1});
                } else {
                    target.setPen(pen);
                    target.rectangle(box);
                }
            }
            break;
        case emr::Ellipse:
            if (need(24)) {
                target.setPen(pen);
                target.setBrush(brush);
                target.ellipse(boundedRectAt(r, 8));
            }
            break;
        case emr::ExtSelectClipRgn:
            // Only a copy with no region data is acted on: it lifts the clip. Other region
            // operations are passed over.
            if (need(16) && i32(r, 12) == RgnCopy && u32(r, 8) == 0 && clipped) {
                clipped = false;
                target.clearClip();
            }
            break;
        case emr::IntersectClipRect:
            if (need(24)) {
                Rect c = boundedRectAt(r, 8);
                // The record narrows the clip in force: 0 to 100 met by 50 to 200 leaves 50 to
                // 100. The target is handed the finished result.
                if (clipped)
                    c = Rect {std::max(c.left, clip.left), std::max(c.top, clip.top),
                              std::min(c.right, clip.right), std::min(c.bottom, clip.bottom)};
                clip = c;
                clipped = true;
                target.setClip(c);
            }
            break;
        case emr::ExtTextOutW:
            if (need(76)) {
                const int x = coordAt(r, 36);
                const int y = coordAt(r, 40);
                const quint32 n = u32(r, 44);
                const quint32 offString = u32(r, 48);
                const quint32 options = u32(r, 52);
                const quint32 offDx = u32(r, 72);
                // Checked before memory is reserved, so the count can ask for no more than the
                // record itself could hold. A zero offset means that the text brings no advances.
                if (quint64(offString) + 2ull * n > size
                    || (offDx && quint64(offDx) + 4ull * n > size))
                    return fail(QStringLiteral("text record at %1 is cut short").arg(at));
                QString text;
                text.reserve(n);
                QList<int> dx;
                dx.reserve(n);
                for (quint32 i = 0; i < n; ++i) {
                    text.append(QChar(qFromLittleEndian<quint16>(r.data() + offString + 2 * i)));
                    if (offDx)
                        dx.append(std::clamp(i32(r, offDx + 4 * i), -CoordinateLimit / 4,
                                             CoordinateLimit / 4));
                }
                // The metafile keeps the text colour apart from the font, while Canvas wants it
                // inside; a copy leaves the selected font unchanged.
                Font f = font;
                f.color = textColor;
                target.setFont(f);
                // Recorded advances already contain the character extra, because Canvas::advances
                // adds it. The target's own would count it twice, or widen the text measured
                // below.
                target.setCharExtra(0);
                if (!offDx)
                    dx = target.advances(text);
                const Rect c = boundedRectAt(r, 56);
                target.drawGlyphs(x, y, text, dx, (options & EtoClipped) ? &c : nullptr);
            }
            break;
        case emr::StretchDIBits:
            if (need(80)) {
                const int x = coordAt(r, 24);
                const int y = coordAt(r, 28);
                // The last two values are a width and a height. With each part held within 1 <<
                // 28, the sums stay inside int.
                const Rect dest {x, y, x + coordAt(r, 72), y + coordAt(r, 76)};
                // Every offset and size in 64 bits: a hostile record may name any.
                const quint64 offBmi = u32(r, 48);
                const quint64 offBits = u32(r, 56);
                const quint64 cbBits = u32(r, 60);
                if (offBmi + 40 > size || offBits + cbBits > size)
                    return fail(QStringLiteral("picture record at %1 is cut short").arg(at));
                const qint64 w = i32(r, offBmi + 4);
                const qint64 h = i32(r, offBmi + 8);
                const int bits = qFromLittleEndian<quint16>(r.data() + offBmi + 14);
                // Pictures of another depth are left out and playing goes on. A negative height is
                // allowed: it says that the rows run from the top down.
                if (bits == 24 && w > 0 && h != 0) {
                    const qint64 rows = h < 0 ? -h : h;
                    const qint64 stride = (w * 3 + 3) & ~qint64(3);
                    // The pixels must really be there before an image of the stated size is
                    // created. Both factors come from 32-bit numbers, so the product fits into 64
                    // bits.
                    if (quint64(stride) * quint64(rows) <= cbBits) {
                        QImage img(int(w), int(rows), QImage::Format_RGB888);
                        // Leaves the switch, not the loop: a picture that cannot be allocated is
                        // skipped and the next record follows.
                        if (img.isNull())
                            break;
                        for (qint64 y = 0; y < rows; ++y) {
                            // With 3 rows stored from the bottom up, the top row 0 is read from
                            // stored row 2.
                            const qint64 srcRow = h > 0 ? rows - 1 - y : y;
                            const uchar *src = reinterpret_cast<const uchar *>(r.data()) + offBits
                                + srcRow * stride;
                            uchar *dst = img.scanLine(int(y));
                            for (qint64 x = 0; x < w; ++x) {
                                // Turns the stored blue, green, red back into red, green, blue,
                                // undoing the exchange in EmfCanvas::image.
                                dst[x * 3] = src[x * 3 + 2];
                                dst[x * 3 + 1] = src[x * 3 + 1];
                                dst[x * 3 + 2] = src[x * 3];
                            }
                        }
                        target.image(dest, img);
                    }
                }
            }
            break;
        // Unknown records are stepped over by their size, so pages with other kinds still play as
        // far as they are understood.
        default:
            break;
        }
        at += size;
    }
    return fail(QStringLiteral("the page has no end record"));
}

} // namespace print
