// The workbook as a BIFF8 "Workbook" stream: the globals (fonts, number formats, cell
// formats, sheet list, drawing group, shared strings) and one substream per worksheet (page
// set-up, column widths, rows and cells, drawings, window, merged areas).

#include "platform/sheet/CompoundFile.h"
#include "platform/sheet/Workbook.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace sheet {
namespace {

// The most bytes of data BIFF8 allows in one record, not counting the four header bytes. writeSst
// splits the shared strings by it; the other writers keep their bodies short instead, for instance
// by capping the number of entries.
constexpr int MaxRecordData = 8224;
constexpr double DigitPixels = Workbook::DigitPixels;
constexpr double StandardRowHeight = Workbook::StandardRowHeight;

// Record numbers of BIFF8. The order of this list means nothing; the order in the stream comes
// from the calls in globals() and sheetStream().
enum Rec : quint16 {
    RecEof = 0x000A,
    RecCalcCount = 0x000C,
    RecCalcMode = 0x000D,
    RecPrecision = 0x000E,
    RecRefMode = 0x000F,
    RecIteration = 0x0011,
    RecPageBreaks = 0x001B,
    RecDateMode = 0x0022,
    RecLeftMargin = 0x0026,
    RecRightMargin = 0x0027,
    RecTopMargin = 0x0028,
    RecBottomMargin = 0x0029,
    RecPrintHeaders = 0x002A,
    RecPrintGrid = 0x002B,
    RecContinue = 0x003C,
    RecWindow1 = 0x003D,
    RecBackup = 0x0040,
    RecCodepage = 0x0042,
    RecDefColWidth = 0x0055,
    RecObj = 0x005D,
    RecColInfo = 0x007D,
    RecGuts = 0x0080,
    RecWsBool = 0x0081,
    RecGridSet = 0x0082,
    RecHCenter = 0x0083,
    RecVCenter = 0x0084,
    RecBoundSheet = 0x0085,
    RecCountry = 0x008C,
    RecHideObj = 0x008D,
    RecSetup = 0x00A1,
    RecMergedCells = 0x00E5,
    RecDrawingGroup = 0x00EB,
    RecDrawing = 0x00EC,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecDimensions = 0x0200,
    RecBlank = 0x0201,
    RecNumber = 0x0203,
    RecRow = 0x0208,
    RecDefaultRowHeight = 0x0225,
    RecWindow2 = 0x023E,
    RecStyle = 0x0293,
    RecBof = 0x0809,
    RecFont = 0x0031,
    RecFormat = 0x041E,
    RecXf = 0x00E0,
};

// Little-endian bytes.
struct Bytes {
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    // The bits of the double are copied into an integer first, so that the same byte swap serves
    // for it on a big-endian machine.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
    }
    void zeros(int n) { data.append(QByteArray(n, '\0')); }
};

// Tells whether each UTF-16 unit is below 0x100, in which case the string can be stored with one
// byte per character instead of two. An empty string counts as fitting.
bool fitsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Writes the characters without a length or flags, so that writeSst can call it for a piece of a
// string. With wide false the upper byte is dropped, so the caller must have checked the text with
// fitsLatin1.
void appendChars(Bytes &out, QStringView text, bool wide)
{
    for (QChar c : text) {
        if (wide)
            out.u16(c.unicode());
        else
            out.u8(quint8(c.unicode()));
    }
}

// A string with a two-byte length (formats) or a one-byte length (fonts, sheet names).
void unicodeString(Bytes &out, QStringView text, bool shortLength)
{
    // The length counts UTF-16 units, not bytes: a name of three kanji is written as length 3,
    // flag 1 and six bytes, while "ABC" is length 3, flag 0 and three bytes.
    const bool wide = !fitsLatin1(text);
    if (shortLength)
        out.u8(quint8(text.size()));
    else
        out.u16(quint16(text.size()));
    out.u8(wide ? 1 : 0);
    appendChars(out, text, wide);
}

// A growing run of records. Positions are byte offsets from the start of this buffer, so they
// equal positions in the finished workbook stream only for the buffer that globals() fills, as
// that one comes first.
class Stream {
public:
    QByteArray data;
    // Appends the id, the body's length and the body, and returns where the header starts; the
    // body lies four bytes further on. The length has two bytes and nothing is split here, so a
    // body must already be within MaxRecordData.
    qsizetype record(quint16 id, const QByteArray &body)
    {
        const qsizetype at = data.size();
        Bytes h;
        h.u16(id);
        h.u16(quint16(body.size()));
        data += h.data;
        data += body;
        return at;
    }
    qsizetype record(quint16 id, const Bytes &body) { return record(id, body.data); }
    qsizetype record(quint16 id) { return record(id, QByteArray()); }
    // Overwrites four bytes already written, for values known only later. The buffer keeps its
    // size, so positions taken earlier still hold.
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, data.data() + at); }
};

// Number formats the file knows by number.
int builtInFormat(const QString &code)
{
    static const std::pair<const char *, int> known[]
        = {{"General", 0}, {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4}, {"@", 49}};
    for (const auto &[text, number] : known) {
        if (code == QLatin1String(text))
            return number;
    }
    // No built-in number: formatFor then gives the code a number of its own. The comparison is
    // exact, so "0.0" ends here although "0" and "0.00" are known.
    return -1;
}

// One cell format record's worth of what a cell looks like.
struct XfKey {
    quint16 font; // font record number as cells refer to it
    quint16 format; // the file's number-format number
    // xfFor sets the style's own font size and format to 0, because font and format above already
    // hold what they resolve to.
    CellStyle style;
    bool operator==(const XfKey &o) const
    {
        return font == o.font && format == o.format && style == o.style;
    }
};

// Leaves out the style's font size and format, which are 0 in the keys xfFor builds. The four
// border styles are packed four bits apart, so that the same line on different sides gives
// different values.
struct XfKeyHash {
    std::size_t operator()(const XfKey &k) const
    {
        const CellStyle &s = k.style;
        std::size_t h = k.font * 131u + k.format;
        h = h * 31 + std::size_t(s.hAlign) * 7 + std::size_t(s.vAlign) + (s.shrinkToFit ? 97 : 0);
        h = h * 31
            + (std::size_t(s.left) | std::size_t(s.right) << 4 | std::size_t(s.top) << 8
               | std::size_t(s.bottom) << 12);
        return h;
    }
};

// Column width in the file's unit: 1/256 of the widest digit, the cell padding included.
quint16 columnUnits(double characters)
{
    return quint16(
        std::clamp(std::lround(columnPixels(characters) / DigitPixels * 256), 0L, 65535L));
}

} // namespace

// Turns one workbook into the stream. The worksheets are built first: while their cells are
// written, fontFor, formatFor, xfFor and stringIndex hand out numbers and collect the entries
// behind them. globals() then writes those collected tables, and stream() puts the result in front
// of the sheets. The tables only grow, and a number once given out stands in records already
// written, so entries must not be reordered or removed. An object serves for one call of stream(),
// since a second call would add the drawings again.
class XlsWriter {
public:
    explicit XlsWriter(const Workbook &book) : book_(book) { }
    QByteArray stream();

private:
    quint16 fontFor(std::uint16_t twentieths);
    quint16 formatFor(std::uint16_t workbookFormat);
    quint16 xfFor(const Worksheet &sheet, const CellStyle &style);
    quint32 stringIndex(const QString &text);
    QByteArray sheetStream(const Worksheet &sheet, int index, int drawingId);
    void writeCells(Stream &out, const Worksheet &sheet);
    void writeDrawing(Stream &out, const Worksheet &sheet, int drawingId);
    QByteArray globals(const std::vector<QByteArray> &sheets,
                       std::vector<qsizetype> &sheetPositions);
    void writeSst(Stream &out);

    const Workbook &book_;
    // In twentieths of a point. The entry at i is font number i + 5.
    std::vector<std::uint16_t> fonts_; // sizes of the font records after the four standard ones
    // Number and code of each format outside the built-in list, in the order globals() writes
    // them.
    std::vector<std::pair<quint16, QString>> customFormats_;
    // From the workbook's own format number to the number used in the file.
    std::unordered_map<std::uint16_t, quint16> formatNumbers_;
    std::unordered_map<XfKey, quint16, XfKeyHash> xfIndex_;
    // The entry at i is cell format number i + 16. xfIndex_ finds the same number from the key, so
    // both must be extended together.
    std::vector<XfKey> xfs_; // cell formats after the sixteen standard ones
    QHash<QString, quint32> strings_;
    std::vector<QString> stringList_;
    // Counts the cells that refer to a string, repeats included; the string table's header needs
    // this next to the number of different strings. One text in three cells adds 3 here and 1 to
    // stringList_.
    quint32 stringUses_ = 0;
    std::vector<int> drawingShapes_; // rectangles of each drawing, by drawing id - 1
};

quint16 XlsWriter::fontFor(std::uint16_t twentieths)
{
    // Size 0 means that neither the cell nor the sheet sets one. Both cases use font 0, the first
    // of the four standard records.
    if (twentieths == 0 || twentieths == quint16(Workbook::StandardFontSize * 20))
        return 0;
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i] == twentieths)
            return quint16(i + 5); // font number 4 does not exist
    }
    fonts_.push_back(twentieths);
    // The size is taken after the push, so the first extra font gets 1 + 4 = 5, the same number
    // the loop above returns for i = 0.
    return quint16(fonts_.size() + 4);
}

quint16 XlsWriter::formatFor(std::uint16_t workbookFormat)
{
    const auto it = formatNumbers_.find(workbookFormat);
    if (it != formatNumbers_.end())
        return it->second;
    const QString code = book_.formatCode(workbookFormat);
    int number = builtInFormat(code);
    if (number < 0) {
        // Numbers below 164 are left to the built-in formats. The first custom code gets 164, the
        // next one 165, and so on.
        number = 164 + int(customFormats_.size());
        customFormats_.emplace_back(quint16(number), code);
    }
    formatNumbers_.emplace(workbookFormat, quint16(number));
    return quint16(number);
}

// Resolves a style to a cell format number, adding a format the first time a combination is seen.
// A cell's own font size goes before the sheet's standard size, which is why the sheet is needed
// as well as the style.
quint16 XlsWriter::xfFor(const Worksheet &sheet, const CellStyle &style)
{
    XfKey key {fontFor(style.fontSize ? style.fontSize : sheet.standardFontSize_),
               formatFor(style.format), style};
    // Both are now expressed by key.font and key.format. Clearing them lets a cell that names a
    // size explicitly share its format with one that gets the same size from its sheet, and lets
    // the comparison below recognise a plain cell.
    key.style.fontSize = 0;
    key.style.format = 0;
    // Number 15 is the default cell format, which globals() writes as the sixteenth XF record.
    if (key.font == 0 && key.format == 0 && key.style == CellStyle {})
        return 15;
    const auto it = xfIndex_.find(key);
    if (it != xfIndex_.end())
        return it->second;
    // Excel's .xls format has room for about 4000 cell formats in a workbook. Stopping with an
    // error here prevents a file whose cells refer to formats that cannot be loaded.
    if (xfs_.size() >= 4000)
        throw SheetError(QStringLiteral("セルの書式が多すぎるため、ファイルに出力できません。"));
    xfs_.push_back(key);
    // Taken after the push: the first added format is 15 + 1 = 16, directly behind the sixteen
    // standard ones.
    const quint16 index = quint16(15 + xfs_.size());
    xfIndex_.emplace(key, index);
    return index;
}

// Returns the text's place in the shared string table, adding it when it is new. Call it once for
// each cell record written, since the call also counts the use.
quint32 XlsWriter::stringIndex(const QString &text)
{
    ++stringUses_;
    const auto it = strings_.constFind(text);
    if (it != strings_.constEnd())
        return it.value();
    const quint32 index = quint32(stringList_.size());
    strings_.insert(text, index);
    stringList_.push_back(text);
    return index;
}

// Writes the rows in blocks of 32: first the row records of the block, then its cells. The cells
// to be written are therefore collected with their formats before the row records, which need the
// first and last column. Values in merged areas are rearranged in copies, so the worksheet itself
// stays unchanged.
void XlsWriter::writeCells(Stream &out, const Worksheet &sheet)
{
    // A merged area shows its top left cell. When that cell is empty and one other cell of
    // the area holds a value (a title written into the middle of the area it is centred
    // over), that value and its formats move to the top left cell.
    std::unordered_map<quint64, Cell> moved;
    // The row's own cell list may end before the column of the area's top left cell, or the row
    // may have no cells at all. The loop over the columns below must still reach that column, so
    // the width needed is kept here.
    std::unordered_map<int, int> movedWidth; // rows whose moved cell lies beyond their cells
    // Row and column in one number, both counted from 1. The column has the low 16 bits, so row 2,
    // column 3 gives 2 * 65536 + 3 = 131075.
    const auto cellKey = [](int r, int c) { return (quint64(r) << 16) | quint64(c); };
    for (const Range &area : sheet.merges_) {
        const Cell *anchor = sheet.cell(area.top, area.left);
        if (anchor && anchor->kind != Cell::Kind::Empty)
            continue;
        const Cell *only = nullptr;
        int onlyRow = 0, onlyColumn = 0, count = 0;
        // The search stops at the second value: with two or more it is not clear which one to
        // show, and the area is left as it is.
        for (int r = area.top; r <= area.bottom && count < 2; ++r) {
            for (int c = area.left; c <= area.right && count < 2; ++c) {
                const Cell *x = sheet.cell(r, c);
                if (x && x->kind != Cell::Kind::Empty) {
                    only = x;
                    onlyRow = r;
                    onlyColumn = c;
                    ++count;
                }
            }
        }
        if (count != 1)
            continue;
        // Starts from the top left cell's own style, so its borders stay. From the value's cell
        // come those settings that differ from the defaults; a default there does not override
        // what the top left cell has.
        Cell top = anchor ? *anchor : Cell {};
        top.kind = only->kind;
        top.text = only->text;
        top.number = only->number;
        top.styled = true;
        const CellStyle &from = only->style;
        if (from.fontSize)
            top.style.fontSize = from.fontSize;
        if (from.format)
            top.style.format = from.format;
        if (from.hAlign != HAlign::General)
            top.style.hAlign = from.hAlign;
        if (from.vAlign != VAlign::Bottom)
            top.style.vAlign = from.vAlign;
        top.style.shrinkToFit = top.style.shrinkToFit || from.shrinkToFit;
        moved[cellKey(area.top, area.left)] = top;
        int &width = movedWidth[area.top];
        width = std::max(width, area.left);
        // The old place keeps its style, so borders inside the merged area are still written, as a
        // blank cell.
        Cell emptied = *only;
        emptied.kind = Cell::Kind::Empty;
        emptied.text.clear();
        moved[cellKey(onlyRow, onlyColumn)] = emptied;
    }

    struct Emit {
        int column;
        quint16 xf;
        const Cell *cell;
    };
    // Rows beyond the last cell count too when they have a height of their own; the heights are
    // ordered by row, so the last key is the greatest.
    const int lastRow = std::max(sheet.lastRow(),
                                 sheet.rowHeights_.empty() ? 0 : sheet.rowHeights_.rbegin()->first);

    // Holds pointers into the sheet's rows and into moved. Neither changes from here on, so the
    // pointers stay valid until the cells of the block are written.
    std::vector<std::vector<Emit>> block;
    for (int blockStart = 1; blockStart <= lastRow; blockStart += 32) {
        const int blockEnd = std::min(lastRow, blockStart + 31);
        block.assign(std::size_t(blockEnd - blockStart + 1), {});
        // The block's row records gather here, so that they go out together before the first cell
        // of the block.
        Stream rows;
        for (int r = blockStart; r <= blockEnd; ++r) {
            std::vector<Emit> &written = block[std::size_t(r - blockStart)];
            {
                static const std::vector<Cell> none;
                const std::vector<Cell> &row
                    = std::size_t(r) <= sheet.rows_.size() ? sheet.rows_[std::size_t(r - 1)] : none;
                std::size_t width = row.size();
                if (const auto w = movedWidth.find(r); w != movedWidth.end())
                    width = std::max(width, std::size_t(w->second));
                for (std::size_t c = 0; c < width; ++c) {
                    const Cell *x = c < row.size() ? &row[c] : nullptr;
                    // A moved entry takes the place of the sheet's cell, both for the filled top
                    // left cell and for the emptied one. Without this the value would appear in
                    // its old place, which the merged area covers.
                    if (!moved.empty()) {
                        const auto it = moved.find(cellKey(r, int(c) + 1));
                        if (it != moved.end())
                            x = &it->second;
                    }
                    if (!x || (x->kind == Cell::Kind::Empty && !x->styled))
                        continue;
                    const quint16 xf = xfFor(sheet, x->style);
                    // A blank cell in the default format says nothing that a missing cell does
                    // not, so no record is written for it.
                    if (x->kind == Cell::Kind::Empty && xf == 15)
                        continue;
                    written.push_back({int(c) + 1, xf, x});
                }
            }
            const auto height = sheet.rowHeights_.find(r);
            // A row record is needed for cells or for a height of its own; other rows are left
            // out.
            if (written.empty() && height == sheet.rowHeights_.end())
                continue;
            Bytes row;
            row.u16(quint16(r - 1));
            // First column counted from 0, and one past the last column. With cells in columns 2
            // to 5 the record holds 1 and 5; a row with only a height has 0 and 0.
            row.u16(written.empty() ? 0 : quint16(written.front().column - 1));
            row.u16(written.empty() ? 0 : quint16(written.back().column));
            const bool custom = height != sheet.rowHeights_.end();
            // Twentieths of a point: a height of 13.5 becomes 270.
            row.u16(custom ? quint16(std::lround(height->second * 20))
                           : quint16(StandardRowHeight * 20));
            row.u16(0);
            row.u16(0);
            // 0x0040 marks a height set by hand, and 0x0020 hides the row, which is how a height
            // of 0 is expressed. The upper half names the default cell format, 15.
            row.u32(0x0100 | (custom ? 0x0040 : 0) | (custom && height->second == 0 ? 0x0020 : 0)
                    | (15u << 16));
            rows.record(RecRow, row);
        }
        out.data += rows.data;
        for (std::size_t i = 0; i < block.size(); ++i) {
            const int r = blockStart + int(i);
            for (const Emit &e : block[i]) {
                Bytes b;
                b.u16(quint16(r - 1));
                b.u16(quint16(e.column - 1));
                b.u16(e.xf);
                switch (e.cell->kind) {
                case Cell::Kind::Text:
                    // The cell holds the string's index. globals() writes the table later, from
                    // the same list.
                    b.u32(stringIndex(e.cell->text));
                    out.record(RecLabelSst, b);
                    break;
                case Cell::Kind::Number:
                    b.f64(e.cell->number);
                    out.record(RecNumber, b);
                    break;
                case Cell::Kind::Empty:
                    out.record(RecBlank, b);
                    break;
                }
            }
        }
    }
}

// ---- Drawings --------------------------------------------------------------------------------

namespace {

// Puts the eight-byte header in front of the body. The length is passed separately because a
// container's header may have to count children that are appended afterwards or stand in later
// records. The version takes the low four bits and the instance the rest: version 3 with instance
// 5 gives 0x53. Version 0xF marks a container.
QByteArray escher(quint16 version, quint16 instance, quint16 type, const QByteArray &body,
                  quint32 length)
{
    Bytes h;
    h.u16(quint16(version | (instance << 4)));
    h.u16(type);
    h.u32(length);
    return h.data + body;
}

QByteArray escherAtom(quint16 version, quint16 instance, quint16 type, const QByteArray &body)
{
    return escher(version, instance, type, body, quint32(body.size()));
}

// Swaps red and blue, since the file wants red in the lowest byte: 0xFF8000 becomes 0x0080FF.
quint32 colorRef(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Where a point of the sheet lies: the cell and the offset in it, as the anchor counts it
// (1/1024 of the column's width, 1/256 of the row's height).
struct AnchorPoint {
    int column = 0; // from 0
    int dx = 0;
    int row = 0; // from 0
    int dy = 0;
};

// Walks along the columns and then the rows, taking off each width or height until the rest falls
// inside one. With columns 72 pixels wide, a left of 75 points is 100 pixels: column 1 counted
// from 0, rest 28, dx = 28 / 72 * 1024 = 398. Positions left of or above the sheet are moved to
// its edge, and those beyond the end stop in the last column or row.
AnchorPoint anchorAt(const Worksheet &sheet, double left, double top)
{
    AnchorPoint p;
    // Column widths are known in pixels and shapes in points; a pixel is 0.75 points, as at 96
    // pixels to the inch.
    double x = std::max(0.0, left) / 0.75; // pixels
    for (int c = 1; c <= MaxColumns; ++c) {
        const double w = columnPixels(sheet.columnWidth(c));
        if (x < w || c == MaxColumns) {
            p.column = c - 1;
            // The rest may exceed the width in the last column, hence the upper limit of 1023.
            // That column may also have width 0, which must not be divided by.
            p.dx = w > 0 ? int(std::clamp(x / w * 1024, 0.0, 1023.0)) : 0;
            break;
        }
        x -= w;
    }
    double y = std::max(0.0, top);
    for (int r = 1; r <= MaxRows; ++r) {
        double h = sheet.rowHeight(r);
        if (h == 0)
            h = StandardRowHeight;
        if (y < h || r == MaxRows) {
            p.row = r - 1;
            p.dy = int(std::clamp(y / h * 256, 0.0, 255.0));
            break;
        }
        y -= h;
    }
    return p;
}

} // namespace

// Writes the sheet's rectangles as one tree of nested containers, cut into one drawing record per
// shape. The containers are built first, because the headers at the front state the length of
// everything below them, including the parts that follow in later records.
void XlsWriter::writeDrawing(Stream &out, const Worksheet &sheet, int drawingId)
{
    const std::vector<Rectangle> &shapes = sheet.rectangles_;
    // Each drawing has its own range of 1024 shape ids. Drawing 2 starts at 2048: the group has
    // 2048 itself and the rectangles have 2049, 2050 and so on. globals() calculates with the same
    // ranges.
    const quint32 base = quint32(drawingId) * 1024;
    std::vector<QByteArray> containers;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Rectangle &s = shapes[i];
        Bytes sp;
        sp.u32(base + quint32(i) + 1);
        sp.u32(0x0A00); // has an anchor and a shape type
        // Properties go in ascending order of their number. There are five, and the instance 5
        // given to the 0xF00B atom below must match when one is added or removed.
        Bytes opt;
        opt.u16(0x0181); // fill colour
        opt.u32(colorRef(s.fillColor));
        opt.u16(0x01BF); // filled
        opt.u32(0x00100010);
        opt.u16(0x01C0); // line colour
        opt.u32(colorRef(s.lineColor));
        opt.u16(0x01CB); // line width in EMU
        // A point is 12700 EMU, so a line of 0.75 points is written as 9525.
        opt.u32(quint32(std::lround(s.lineWeight * 12700)));
        opt.u16(0x01FF); // has a line
        opt.u32(0x00080008);
        const AnchorPoint from = anchorAt(sheet, s.left, s.top);
        // The far corner is looked up on its own, so the rectangle ends in the right cell even
        // when it spans columns and rows of different sizes.
        const AnchorPoint to = anchorAt(sheet, s.left + s.width, s.top + s.height);
        Bytes anchor;
        anchor.u16(0);
        anchor.u16(quint16(from.column));
        anchor.u16(quint16(from.dx));
        anchor.u16(quint16(from.row));
        anchor.u16(quint16(from.dy));
        anchor.u16(quint16(to.column));
        anchor.u16(quint16(to.dx));
        anchor.u16(quint16(to.row));
        anchor.u16(quint16(to.dy));
        const QByteArray body = escherAtom(2, 1, 0xF00A, sp.data)
            + escherAtom(3, 5, 0xF00B, opt.data) + escherAtom(0, 0, 0xF010, anchor.data)
            + escherAtom(0, 0, 0xF011, {});
        containers.push_back(escher(0xF, 0, 0xF004, body, quint32(body.size())));
    }
    Bytes groupShape;
    groupShape.u32(base);
    groupShape.u32(0x0005); // the group that holds the sheet's shapes
    // The length 40 is two atoms with eight header bytes each: 8 + 16 for the group's coordinates
    // and 8 + 8 for its id and flags.
    const QByteArray group = escher(0xF, 0, 0xF004,
                                    escherAtom(1, 0, 0xF009, QByteArray(16, '\0'))
                                        + escherAtom(2, 0, 0xF00A, groupShape.data),
                                    40);
    quint32 groupLength = quint32(group.size());
    for (const QByteArray &c : containers)
        groupLength += quint32(c.size());
    Bytes dg;
    // The number of shapes, the group included, then the last id used. For three rectangles in
    // drawing 1 this gives 4 and 1027.
    dg.u32(quint32(shapes.size()) + 1);
    dg.u32(base + quint32(shapes.size()));
    const QByteArray fdg = escherAtom(0, quint16(drawingId), 0xF008, dg.data);
    // Only the header is made here. Its length covers the group and all the rectangles, although
    // the rectangles after the first stand in later drawing records.
    const QByteArray groupHeader = escher(0xF, 0, 0xF003, {}, groupLength);
    const QByteArray dgHeader
        = escher(0xF, 0, 0xF002, {}, quint32(fdg.size() + groupHeader.size()) + groupLength);

    // Each shape's part of the drawing is a record of its own, followed by its object record.
    for (std::size_t i = 0; i < containers.size(); ++i) {
        // The first record carries the opening headers and the group besides the first rectangle.
        // The object record must directly follow the part with its shape, as that order ties the
        // two together.
        const QByteArray part
            = i == 0 ? dgHeader + fdg + groupHeader + group + containers[i] : containers[i];
        out.record(RecDrawing, part);
        Bytes obj;
        obj.u16(0x0015); // common object data
        // Length of the data up to the end mark: type, number and flags with two bytes each, and
        // twelve zeros, 18 in all.
        obj.u16(0x0012);
        obj.u16(0x0002); // rectangle
        // Object numbers count from 1 within the sheet, independently of the shape ids.
        obj.u16(quint16(i + 1));
        obj.u16(0x6011); // locked, printed, automatic fill and line
        obj.zeros(12);
        obj.u32(0); // end
        out.record(RecObj, obj);
    }
}

// ---- Worksheets ------------------------------------------------------------------------------

QByteArray XlsWriter::sheetStream(const Worksheet &sheet, int index, int drawingId)
{
    Stream out;
    Bytes bof;
    bof.u16(0x0600);
    bof.u16(0x0010); // worksheet
    bof.u16(0x0DBB);
    bof.u16(0x07CC);
    bof.u32(0x000100C1);
    bof.u32(0x00000406);
    out.record(RecBof, bof);
    const auto u16Record = [&](quint16 id, quint16 v) {
        Bytes b;
        b.u16(v);
        out.record(id, b);
    };
    u16Record(RecCalcMode, 1);
    u16Record(RecCalcCount, 100);
    u16Record(RecRefMode, 1);
    u16Record(RecIteration, 0);
    u16Record(RecPrintHeaders, 0);
    u16Record(RecPrintGrid, 0);
    u16Record(RecGridSet, 1);
    {
        Bytes guts;
        guts.zeros(8);
        out.record(RecGuts, guts);
        Bytes dh;
        dh.u16(0);
        dh.u16(quint16(StandardRowHeight * 20));
        out.record(RecDefaultRowHeight, dh);
    }
    u16Record(RecWsBool, 0x04C1);
    if (!sheet.pageBreaks_.empty()) {
        // The file holds at most 1026 manual breaks, as the spreadsheet does.
        const std::size_t count = std::min<std::size_t>(sheet.pageBreaks_.size(), 1026);
        Bytes b;
        b.u16(quint16(count));
        for (std::size_t i = 0; i < count; ++i) {
            // Rows count from 0 in the file; 0 and 255 span the full width of an .xls sheet.
            b.u16(quint16(sheet.pageBreaks_[i] - 1));
            b.u16(0);
            b.u16(255);
        }
        out.record(RecPageBreaks, b);
    }
    u16Record(RecHCenter, 0);
    u16Record(RecVCenter, 0);
    const PageSetup &page = sheet.pageSetup_;
    const auto margin = [&](quint16 id, double points) {
        Bytes b;
        // The page set-up is in points and the file wants inches: 36 points become 0.5.
        b.f64(points / 72.0);
        out.record(id, b);
    };
    margin(RecLeftMargin, page.leftMargin);
    margin(RecRightMargin, page.rightMargin);
    margin(RecTopMargin, page.topMargin);
    margin(RecBottomMargin, page.bottomMargin);
    {
        Bytes s;
        s.u16(quint16(page.paperSize));
        s.u16(quint16(std::clamp(page.scale, 10, 400)));
        s.u16(1); // first page number
        s.u16(1);
        s.u16(1);
        // The bit stands for portrait, so landscape is written as 0.
        s.u16(page.landscape ? 0x0000 : 0x0002);
        s.u16(600);
        s.u16(600);
        s.f64(page.headerMargin / 72.0);
        s.f64(page.footerMargin / 72.0);
        s.u16(1); // copies
        out.record(RecSetup, s);
    }
    u16Record(RecDefColWidth, 8);

    // Column widths; on a sheet with a standard size of its own, every column carries it so
    // that cells typed later get it too.
    const quint16 columnXf = sheet.standardFontSize_ ? xfFor(sheet, CellStyle {}) : 15;
    const auto colInfo = [&](int first, int last, quint16 units, bool set) {
        Bytes b;
        b.u16(quint16(first - 1));
        b.u16(quint16(last - 1));
        b.u16(units);
        b.u16(columnXf);
        b.u16(set ? 0x0002 : 0x0000);
        b.u16(0);
        out.record(RecColInfo, b);
    };
    const int lastSet = sheet.columnWidths_.empty() ? 0 : sheet.columnWidths_.rbegin()->first;
    // A standard size needs column records up to the last possible column, not just up to the last
    // width that was set.
    const int lastInfo = sheet.standardFontSize_ ? MaxColumns : lastSet;
    for (int c = 1; c <= lastInfo;) {
        const bool set = sheet.columnWidths_.count(c) > 0;
        const quint16 units = columnUnits(sheet.columnWidth(c));
        int end = c;
        // Neighbouring columns with the same width, and alike in whether it was set, share one
        // record. If columns 1 to 3 are set to one width and 5 to another, the records cover 1 to
        // 3 and 5; column 4 gets one only when the sheet has its own standard size.
        while (end < lastInfo && sheet.columnWidths_.count(end + 1) == (set ? 1u : 0u)
               && columnUnits(sheet.columnWidth(end + 1)) == units)
            ++end;
        if (set || sheet.standardFontSize_)
            colInfo(c, end, units, set);
        c = end + 1;
    }

    {
        int firstRow = 0, lastRow = 0, lastColumn = 0;
        for (std::size_t r = 0; r < sheet.rows_.size(); ++r) {
            const std::vector<Cell> &row = sheet.rows_[r];
            if (row.empty())
                continue;
            // lastRow is at least 1 once a row with cells has been seen, so 0 means this is the
            // first one.
            if (lastRow == 0)
                firstRow = int(r);
            lastRow = int(r) + 1;
            lastColumn = std::max(lastColumn, int(row.size()));
        }
        Bytes d;
        // The first row counts from 0, while the last row and column are one past the end. Cells
        // in rows 3 to 5 and up to column 6 give 2, 5, 0 and 6; a sheet without cells gives zeros.
        d.u32(quint32(firstRow));
        d.u32(quint32(lastRow));
        d.u16(0);
        d.u16(quint16(lastColumn));
        d.u16(0);
        out.record(RecDimensions, d);
    }
    writeCells(out, sheet);
    if (!sheet.rectangles_.empty())
        writeDrawing(out, sheet, drawingId);

    {
        Bytes w;
        // The additional bits make the first sheet the selected and visible one, in keeping with
        // the window record in globals().
        w.u16(quint16(0x02B6 | (index == 0 ? 0x0600 : 0)));
        w.u16(0);
        w.u16(0);
        w.u32(64);
        w.u16(0);
        w.u16(0);
        w.u32(0);
        out.record(RecWindow2, w);
    }
    // Areas beyond 1026 go into further records. A full one has 2 + 1026 * 8 = 8210 bytes, which
    // stays below MaxRecordData.
    for (std::size_t first = 0; first < sheet.merges_.size(); first += 1026) {
        const std::size_t count = std::min<std::size_t>(1026, sheet.merges_.size() - first);
        Bytes m;
        m.u16(quint16(count));
        for (std::size_t i = first; i < first + count; ++i) {
            const Range &a = sheet.merges_[i];
            m.u16(quint16(a.top - 1));
            m.u16(quint16(a.bottom - 1));
            m.u16(quint16(a.left - 1));
            m.u16(quint16(a.right - 1));
        }
        out.record(RecMergedCells, m);
    }
    out.record(RecEof);
    return out.data;
}

// ---- Globals ---------------------------------------------------------------------------------

void XlsWriter::writeSst(Stream &out)
{
    // The shared strings, continued in further records where one record is full; a string's
    // length and flags never part, and a string cut between records starts the next one with
    // its flags again. The index record names where every eighth (or more) string starts.
    const std::size_t count = stringList_.size();
    // Rounded up so that there are at most 128 index entries. Up to 1024 strings the step is 8;
    // with 2000 it is 2127 / 128 = 16, which makes 125 entries.
    const std::size_t perBucket = std::max<std::size_t>(8, (count + 127) / 128);
    struct Bucket {
        quint32 position;
        quint16 offset;
    };
    std::vector<Bucket> buckets;

    QByteArray body;
    Bytes head;
    head.u32(stringUses_);
    head.u32(quint32(count));
    body = head.data;
    quint16 recordId = RecSst;
    // Where the header of the record now being filled will stand. This is correct because nothing
    // else is added to out until flush writes that record.
    qsizetype recordStart = out.data.size();
    // Writes the body collected so far under its own id and starts an empty one. The first record
    // is the SST and those after it are CONTINUE records.
    const auto flush = [&](quint16 nextId) {
        out.record(recordId, body);
        body.clear();
        recordId = nextId;
        recordStart = out.data.size();
    };
    for (std::size_t i = 0; i < count; ++i) {
        const QString &text = stringList_[i];
        const bool wide = !fitsLatin1(text);
        const int charSize = wide ? 2 : 1;
        // Three bytes for length and flags and at least one character must still fit, otherwise
        // the string starts in a new record. Such a record begins with the string's length, not
        // with repeated flags.
        if (body.size() + 3 + charSize > MaxRecordData)
            flush(RecContinue);
        // Two positions for the same string: from the start of the workbook stream, and from the
        // start of its record, header included. The first relies on the globals standing at the
        // front of the stream.
        if (i % perBucket == 0)
            buckets.push_back({quint32(recordStart + 4 + body.size()), quint16(4 + body.size())});
        Bytes s;
        s.u16(quint16(text.size()));
        s.u8(wide ? 1 : 0);
        body += s.data;
        qsizetype done = 0;
        while (done < text.size()) {
            // Whole characters only, so a two-byte character is not cut; an odd byte left at the
            // end stays unused. A first string of 10000 one-byte characters has 8224 - 11 = 8213
            // in the first record and, after the flag byte, the other 1787 in the next.
            const qsizetype room = (MaxRecordData - body.size()) / charSize;
            if (room <= 0) {
                flush(RecContinue);
                body.append(char(wide ? 1 : 0));
                continue;
            }
            const qsizetype n = std::min(room, text.size() - done);
            Bytes chars;
            appendChars(chars, QStringView(text).mid(done, n), wide);
            body += chars.data;
            done += n;
        }
    }
    // Writes the last record. With no strings at all this is still the SST, holding just its two
    // counts.
    flush(RecContinue);
    Bytes ext;
    ext.u16(quint16(perBucket));
    for (const Bucket &b : buckets) {
        ext.u32(b.position);
        ext.u16(b.offset);
        ext.u16(0);
    }
    out.record(RecExtSst, ext);
}

// Writes the workbook part from the tables that the sheets have filled, then enters each sheet's
// position. The positions depend on the length of this part, which is known only at the end, so
// the sheet list is first written with zeros.
QByteArray XlsWriter::globals(const std::vector<QByteArray> &sheets,
                              std::vector<qsizetype> &sheetPositions)
{
    Stream out;
    Bytes bof;
    bof.u16(0x0600);
    bof.u16(0x0005); // workbook globals
    bof.u16(0x0DBB);
    bof.u16(0x07CC);
    bof.u32(0x000100C1);
    bof.u32(0x00000406);
    out.record(RecBof, bof);
    const auto u16Record = [&](quint16 id, quint16 v) {
        Bytes b;
        b.u16(v);
        out.record(id, b);
    };
    u16Record(RecCodepage, 1200);
    {
        Bytes w;
        w.u16(0x0168);
        w.u16(0x001E);
        w.u16(0x3A5C);
        w.u16(0x23BE);
        w.u16(0x0038);
        w.u16(0);
        w.u16(0);
        w.u16(1);
        w.u16(0x0258);
        out.record(RecWindow1, w);
    }
    u16Record(RecBackup, 0);
    u16Record(RecHideObj, 0);
    u16Record(RecDateMode, 0);
    u16Record(RecPrecision, 1);

    const auto font = [&](std::uint16_t twentieths) {
        Bytes f;
        f.u16(twentieths);
        f.u16(0);
        f.u16(0x7FFF); // automatic colour
        f.u16(400); // normal weight
        f.u16(0);
        f.u8(0);
        // Swiss family: where the font is missing, a proportional sans-serif face stands in for
        // it, as the font is one. The modern family asks for a fixed-pitch face, whose commas
        // and yen marks are as wide as its digits.
        f.u8(2);
        f.u8(128); // Shift-JIS character set
        f.u8(0);
        unicodeString(f, Workbook::standardFontName(), true);
        out.record(RecFont, f);
    };
    // Numbers 0 to 3. The records in fonts_ follow directly but count from 5, because number 4 is
    // skipped in the file's numbering.
    for (int i = 0; i < 4; ++i)
        font(std::uint16_t(Workbook::StandardFontSize * 20));
    for (std::uint16_t size : fonts_)
        font(size);
    for (const auto &[number, code] : customFormats_) {
        Bytes f;
        f.u16(number);
        unicodeString(f, code, false);
        out.record(RecFormat, f);
    }

    // Writes one XF record. The fixed records and xfs_ must come out in exactly this order, as
    // cells refer to them by position alone.
    const auto xf = [&](quint16 fontNumber, quint16 format, quint16 flags, const CellStyle &s,
                        quint16 used) {
        Bytes x;
        x.u16(fontNumber);
        x.u16(format);
        x.u16(flags);
        const quint8 horizontal = s.hAlign == HAlign::Left ? 1
            : s.hAlign == HAlign::Center                   ? 2
            : s.hAlign == HAlign::Right                    ? 3
                                                           : 0;
        const quint8 vertical = s.vAlign == VAlign::Top ? 0 : s.vAlign == VAlign::Center ? 1 : 2;
        // Horizontal in the low bits, vertical from the fourth bit up: centred both ways gives 2 |
        // 1 << 4 = 0x12.
        x.u8(quint8(horizontal | (vertical << 4)));
        x.u8(0);
        x.u16(quint16(used | (s.shrinkToFit ? 0x0010 : 0)));
        const auto color = [](Line l) { return l == Line::None ? 0u : 8u; };
        // Four bits of line style per side, then seven bits of colour for left and right; the
        // colours of top and bottom follow in the next value. A side without a line has colour 0.
        x.u32(quint32(s.left) | quint32(s.right) << 4 | quint32(s.top) << 8
              | quint32(s.bottom) << 12 | color(s.left) << 16 | color(s.right) << 23);
        x.u32(color(s.top) | color(s.bottom) << 7);
        x.u16(0x20C0); // no fill: automatic pattern colours
        out.record(RecXf, x);
    };
    // Fifteen style formats, 0 to 14, and then the default cell format, 15. This count is what the
    // 15 in xfFor and in the row and column records rests on.
    xf(0, 0, 0xFFF5, CellStyle {}, 0x0000);
    for (int i = 1; i < 15; ++i)
        xf(0, 0, 0xFFF5, CellStyle {}, 0xF400);
    xf(0, 0, 0x0001, CellStyle {}, 0x0000);
    for (const XfKey &k : xfs_)
        xf(k.font, k.format, 0x0001, k.style, 0xFC00);
    {
        Bytes s;
        s.u16(0x8000);
        s.u8(0);
        s.u8(0xFF);
        out.record(RecStyle, s);
    }

    std::vector<qsizetype> patches;
    for (int i = 0; i < book_.sheetCount(); ++i) {
        Bytes b;
        b.u32(0);
        b.u8(0); // visible
        b.u8(0); // worksheet
        // Excel allows 31 characters in a sheet name; the cut also keeps the length within its
        // single byte.
        unicodeString(b, book_.sheet(i).name().left(31), true);
        // The sheet's position is the first field of the body, four bytes after the start of the
        // record.
        patches.push_back(out.record(RecBoundSheet, b) + 4);
    }
    {
        Bytes c;
        c.u16(81);
        c.u16(81);
        out.record(RecCountry, c);
    }

    if (!drawingShapes_.empty()) {
        Bytes dgg;
        quint32 shapes = 0;
        // One more per drawing for the group shape that holds the rectangles.
        for (int n : drawingShapes_)
            shapes += quint32(n) + 1;
        // One past the highest shape id in use: with two drawings, the last having three
        // rectangles, 2 * 1024 + 3 + 1 = 2052.
        dgg.u32(quint32(drawingShapes_.size()) * 1024 + quint32(drawingShapes_.back()) + 1);
        dgg.u32(quint32(drawingShapes_.size()) + 1);
        dgg.u32(shapes);
        dgg.u32(quint32(drawingShapes_.size()));
        for (std::size_t i = 0; i < drawingShapes_.size(); ++i) {
            dgg.u32(quint32(i) + 1);
            dgg.u32(quint32(drawingShapes_[i]) + 2);
        }
        Bytes opt;
        opt.u16(0x00BF);
        opt.u32(0x00080008);
        opt.u16(0x0181);
        opt.u32(0x08000041);
        opt.u16(0x01C0);
        opt.u32(0x08000040);
        Bytes colors;
        colors.u32(0x0800000D);
        colors.u32(0x0800000C);
        colors.u32(0x08000017);
        colors.u32(0x100000F7);
        const QByteArray body = escherAtom(0, 0, 0xF006, dgg.data)
            + escherAtom(3, 3, 0xF00B, opt.data) + escherAtom(0, 4, 0xF11E, colors.data);
        out.record(RecDrawingGroup, escher(0xF, 0, 0xF000, body, quint32(body.size())));
    }
    writeSst(out);
    out.record(RecEof);

    // The sheets follow the globals without a gap, in workbook order. With globals of 5000 bytes
    // and sheets of 300 and 700, the positions are 5000 and 5300. Anything put between them in
    // stream() would make these wrong.
    qsizetype position = out.data.size();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        out.patch32(patches[i], quint32(position));
        sheetPositions.push_back(position);
        position += sheets[i].size();
    }
    return out.data;
}

// The sheets come first in the building and last in the output, since the globals need the tables
// the sheets fill and the sizes of their substreams.
QByteArray XlsWriter::stream()
{
    std::vector<QByteArray> sheets;
    int drawingId = 0;
    for (int i = 0; i < book_.sheetCount(); ++i) {
        const Worksheet &s = book_.sheet(i);
        if (!s.rectangles_.empty()) {
            drawingShapes_.push_back(int(s.rectangles_.size()));
            // Drawing ids count only the sheets that have rectangles: if the first and third do,
            // they get 1 and 2. The id less one is the place in drawingShapes_, so both advance
            // together.
            ++drawingId;
        }
        sheets.push_back(sheetStream(s, i, s.rectangles_.empty() ? 0 : drawingId));
    }
    std::vector<qsizetype> positions;
    QByteArray out = globals(sheets, positions);
    for (const QByteArray &s : sheets)
        out += s;
    return out;
}

// A new writer for each call, so its tables start empty. The stream is stored under the name
// "Workbook", by which readers find BIFF8 data in a compound file.
QByteArray Workbook::toXls() const
{
    return compoundFile(QStringLiteral("Workbook"), XlsWriter(*this).stream());
}

} // namespace sheet
