/*
 * Reads a layout file into positioned components and draws a report with them, page by page, to
 * the printer or into a preview page file. LayoutReader decodes the fixed-size records of either
 * format through slot tables; finishLoad then sorts the components and settles which page kind's
 * design each band uses. A run goes from BeginRun over the pages to EndRun, and RunPages drives
 * it, asking a ReportPages object for the content. The drawing methods share PageCounter,
 * PageKind, RowPitch and OutCanvas. Tag steers the run: 1 is a cancel, 4 a print wanted from the
 * preview.
 */
#include "printing/ZMQr0.h"

#include "core/ZMGlobals.h"
#include "platform/print/Emf.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/Images.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrtMsg.h"
#include "printing/QRLineGrid.h"
#include "printing/ZMHiroiGrid.h"
#include "printing/ZMMeisaiGridEx.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMSys.h"
#include "printing/prPrev2.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A rectangle (0) or a line (4 horizontal, 5 vertical) is drawn one screen pixel short of
// its stored size, as the layout editor showed it.
void trimShapeOutline(TQRShape &s, double pixel)
{
    // A vertical line loses width alone and a horizontal one height alone; shape codes other than
    // these three keep their stored size.
    if (s.Shape == 0 || s.Shape == 5)
        s.Width -= pixel;
    if (s.Shape == 0 || s.Shape == 4)
        s.Height -= pixel;
}

// All records of a file have one size, and byte 0 of a record gives its kind. Which of the two
// sizes applies is decided from the file's extension before a byte is read.
constexpr int CurrentRecordSize = 225;
constexpr int OldRecordSize = 193;

// Layouts come from the reports folder and from received estimates: a value outside what the
// layout editor can store refuses the layout, naming it.
[[noreturn]] void refuseValue(const QString &fileName, const QString &value)
{
    throw LayoutError(
        fileName,
        QStringLiteral("レポートファイル %1 に範囲外の値 %2 があります").arg(fileName, value));
}

// Old-format millimetres as 0.1 mm: within the current format's 16 bits.
int tenthMm(const QString &fileName, float millimetres)
{
    // The accepted range joins the signed and the unsigned 16-bit ranges. Infinities and NaN are
    // refused before rounding, since they have no integer value. 12.34 mm becomes 123.
    const double v = double(millimetres) * 10.0;
    if (!std::isfinite(v) || v < -32768.0 || v > 65535.0)
        refuseValue(fileName, QString::number(millimetres));
    return RoundHalfAway(v);
}

// The largest font size a layout may name, in points.
constexpr int MaxFontPoints = 1638;

// One fixed-size record of a layout file. Every read is checked against the record's bytes:
// a read beyond them refuses the file, so no offset of a slot table reaches past a record.
class Record {
public:
    // The record owns its bytes but keeps just the address of the file name, so the string passed
    // here has to outlive the record.
    Record(QByteArray bytes, const QString &fileName) : b(std::move(bytes)), file(&fileName) { }
    int kind() const { return u8(0); }
    int u8(int at) const { return quint8(*bytes(at, 1)); }
    int i8(int at) const { return qint8(*bytes(at, 1)); }
    int i16(int at) const { return qFromLittleEndian<qint16>(bytes(at, 2)); }
    int u16(int at) const { return qFromLittleEndian<quint16>(bytes(at, 2)); }
    qint32 i32(int at) const { return qFromLittleEndian<qint32>(bytes(at, 4)); }
    float f32(int at) const
    {
        // The four bytes are brought into host order as an integer and then copied into the float;
        // reading them through a float pointer would break the aliasing rules and could be
        // misaligned.
        const quint32 bits = qFromLittleEndian<quint32>(bytes(at, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Old-format millimetres as 0.1 mm.
    int mm(int at) const { return tenthMm(*file, f32(at)); }
    // A font size in points.
    int points(int at) const
    {
        // Negative and zero sizes pass here; checkLayout later lists a label with such a size as a
        // warning.
        const qint32 v = i32(at);
        if (v < -MaxFontPoints || v > MaxFontPoints)
            refuseValue(*file, QString::number(v));
        return v;
    }
    QString text(int at, int width) const
    {
        return cp932::fromField(QByteArrayView(bytes(at, width), width));
    }
    QChar ch(int at) const { return QChar(quint8(*bytes(at, 1))); }

private:
    const char *bytes(int at, int width) const
    {
        // The sum is formed in qsizetype, so a large offset cannot overflow int before the
        // comparison. In a 225-byte record, offset 224 is good for one byte and refused for two.
        if (at < 0 || width < 0 || qsizetype(at) + width > b.size())
            throw LayoutError(
                *file, QStringLiteral("レポートファイル %1 のレコードが壊れています").arg(*file));
        return b.constData() + at;
    }

    QByteArray b;
    const QString *file;
};

// Reads a file of fixed-size records; a file that ends inside a record is refused.
QList<Record> readRecords(const QString &fileName, int size)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(fileName,
                          QStringLiteral("レポートファイル %1 を開けません").arg(fileName));
    const QByteArray all = f.readAll();
    // At 225 bytes a record, 450 bytes give two records and 451 are refused. An empty file leaves
    // no remainder and gives an empty list.
    if (all.size() % size != 0)
        throw LayoutError(
            fileName,
            QStringLiteral("レポートファイル %1 の読み込み中にファイルの終わりに達しました")
                .arg(fileName));
    QList<Record> records;
    for (qsizetype at = 0; at < all.size(); at += size)
        records.append(Record(all.mid(at, size), fileName));
    return records;
}

// A report-kind or title-source character: a digit, NUL read as 1.
int digitOf(const QString &fileName, QChar c)
{
    if (c.unicode() == 0)
        return 1;
    if (!c.isDigit() || c.unicode() > 127)
        throw LayoutError(fileName, QStringLiteral("'%1' は有効な整数値ではありません").arg(c));
    return c.digitValue();
}

print::Pen penOf(int width, int style)
{
    print::Pen p;
    p.width = width;
    // A style number outside the enumeration falls back to a solid pen instead of being cast to a
    // value without an enumerator.
    p.style = style >= 0 && style <= 6 ? print::PenStyle(style) : print::PenStyle::Solid;
    return p;
}

print::Brush brushOf(qint32 color, int style)
{
    print::Brush b;
    b.color = print::colorFromTColor(color);
    b.style = style >= 0 && style <= 7 ? print::BrushStyle(style) : print::BrushStyle::Solid;
    return b;
}

TFrmQr0::PreviewShower &previewShower()
{
    // The default shower opens the preview window modally on the page file and returns true when
    // it was closed with mrRetry, which EndRun turns into Tag 4. It lives in a function-local
    // static so that setPreviewShower can exchange it.
    static TFrmQr0::PreviewShower shower = [](const QStringList &offsets, const TFrmQr0 &form) {
        TFrmPrv2 window;
        window.SetPaper(form.PageWidth, form.PageHeight);
        window.PageOffsets = offsets;
        window.OpenPages(TFrmQr0::PreviewFilePath());
        return window.exec() == TFrmPrv2::mrRetry;
    };
    return shower;
}

TFrmQr0::PrintSurface &printSurface()
{
    // Empty unless setPrintSurface fills it. While one is set, BeginRun draws a print run on the
    // canvas it returns and does not call begin on the print job.
    static TFrmQr0::PrintSurface surface;
    return surface;
}

bool isQuantityItem(int code)
{
    // decimalSplit takes the number of decimals for these codes from SuSyo and for its other codes
    // from TanSyo.
    return code == 27 || code == 45 || code == 69;
}

} // namespace

bool IsCommaItemCode(int code)
{
    // items uses this list and the yen list for old layouts before version 200, whose records hold
    // no such options; for later layouts the stored flags decide.
    return (code >= 11 && code <= 14) || code == 27 || code == 29 || code == 30 || code == 33
        || code == 34 || (code >= 44 && code <= 48) || (code >= 51 && code <= 65) || code == 69
        || code == 71 || code == 74 || code == 75 || code == 77 || (code >= 79 && code <= 97)
        || (code >= 103 && code <= 126) || code == 141;
}

bool IsYenItemCode(int code)
{
    // Each code listed here is in the comma list too, so an old item with a yen mark also gets its
    // thousands separators.
    return (code >= 11 && code <= 14) || code == 44 || (code >= 53 && code <= 65);
}

bool IsCurrentLayoutFile(const QString &path)
{
    // The extension alone decides, in upper or lower case. A name with some other extension, or
    // with none, is read as the old format.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("rp6") || ext == QLatin1String("rp5") || ext == QLatin1String("rp4")
        || ext == QLatin1String("rp2");
}

LayoutHeader PeekLayoutHeader(const QString &path)
{
    LayoutHeader h;
    h.oldFormat = !IsCurrentLayoutFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(path, QStringLiteral("レポートファイル %1 を開けません").arg(path));
    // Only the first record is read, and it is taken to be the settings record without a look at
    // its kind byte, so that record has to open the file.
    const int size = h.oldFormat ? OldRecordSize : CurrentRecordSize;
    const QByteArray bytes = f.read(size);
    if (bytes.size() < size)
        throw LayoutError(
            path,
            QStringLiteral("レポートファイル %1 の読み込み中にファイルの終わりに達しました")
                .arg(path));
    const Record r(bytes, path);
    if (h.oldFormat) {
        h.paperCode = r.i16(1);
        // mm gives tenths of a millimetre, so the division returns to millimetres: a stored 210.0
        // becomes 2100 and then 210.0 again. The current format stores the 2100 itself.
        h.customWidth = r.mm(3) / 10.0;
        h.customLength = r.mm(7) / 10.0;
        h.reportKind = r.ch(138);
        h.version = r.u16(139);
    } else {
        h.reportKind = r.ch(3);
        h.paperCode = r.i16(4);
        h.customWidth = r.u16(6) / 10.0;
        h.customLength = r.u16(8) / 10.0;
    }
    return h;
}

// ---- Form -------------------------------------------------------------------------------

TFrmQr0::TFrmQr0(QObject *parent) : QObject(parent), Printer(print::currentPrinter())
{
    RowInPage = 0;
    CoverPagePending = false;
    FitPrinterPaper = false;
    ImageOutput = false;
    PageKind = 1;
    UnderscoreAsBlank
        = SettingsStore(SettingsStore::ReadOnly).readBool(QStringLiteral("HinUBFlg"), true);
}

TFrmQr0::~TFrmQr0()
{
    // A form destroyed in the middle of a run, for instance while an exception unwinds, counts as
    // cancelled: with Tag 1, EndRun aborts the print job and neither writes the last preview page
    // nor opens the preview.
    if (running_) {
        Tag = 1;
        EndRun();
    }
}

TQRPrintable *TFrmQr0::FindComponent(const QString &name) const
{
    return byName_.value(name, nullptr);
}

template<class T>
T *TFrmQr0::add(std::unique_ptr<T> component)
{
    // Three containers share a component: owned_ keeps it alive, order_ is the drawing order and
    // byName_ the lookup. The name must be final before this call because it becomes the key.
    T *c = component.get();
    // The exception carries an empty file name since the form does not know the file here; readAll
    // catches it and adds the name.
    if (byName_.contains(c->Name))
        throw LayoutError(
            QString(),
            QStringLiteral("%1 という名前のコンポーネントは既に存在します").arg(c->Name));
    byName_.insert(c->Name, c);
    order_.push_back(c);
    owned_.push_back(std::move(component));
    return c;
}

void TFrmQr0::addSorted(const TQRPrintable *c, int band, int zOrder)
{
    // Components of z-order 1000 or more keep their creation order.
    if (zOrder >= 1000)
        return;
    // Band 2 with z-order 15 gives "2015" and then the name. The zero padding lets a text sort act
    // as a number sort, and finishLoad cuts the four digits off again, which presumes a band of
    // one digit.
    sortList_.append(QStringLiteral("%1").arg(band * 1000 + zOrder, 4, 10, QLatin1Char('0'))
                     + c->Name);
}

TZMQRLabel &TFrmQr0::addCompanion(const TZMQRLabel &label, QChar letter, bool copyOptions)
{
    // A companion starts with its label's box and font and the one-blank caption that drawBand
    // skips, so it does not show until it is given a text. The added letter is how finishLoad
    // finds it and places it behind its label.
    auto c = std::make_unique<TZMQRLabel>();
    c->Name = label.Name + letter;
    c->Parent = label.Parent;
    c->Left = label.Left;
    c->Top = label.Top;
    c->Width = label.Width;
    c->Height = label.Height;
    c->Transparent = true;
    c->AutoSize = false;
    c->Caption = QStringLiteral(" ");
    c->Alignment = label.Alignment;
    c->Font = label.Font;
    if (copyOptions) {
        c->ZMuto = label.ZMuto;
        c->YenMark = label.YenMark;
        c->ThousandsSeparator = label.ThousandsSeparator;
        c->CharSpacing = label.CharSpacing;
    }
    return *add(std::move(c));
}

void TFrmQr0::decimalSplit(TZMQRLabel &label, int code)
{
    static const int splitCodes[] = {27, 29, 45, 46, 69, 71, 106};
    // Only right-aligned labels are split, because only there does the whole-number part end at a
    // fixed edge against which the decimals can be set.
    if (!SplitDecimals || label.Alignment != 1
        || std::find(std::begin(splitCodes), std::end(splitCodes), code) == std::end(splitCodes))
        return;
    const bool quantity = isQuantityItem(code);
    const int decimals = quantity ? SuSyo : TanSyo;
    if (decimals <= 0)
        return;
    // items has already given code 29 its C companion, and add would refuse a second one of that
    // name. C is made before the label is changed below, so it keeps the full, unsplit box.
    if (code != 29)
        addCompanion(label, QLatin1Char('C'), true);
    // The decimal part's width in the label's font on the screen the layout was made on.
    print::MeasureCanvas screen(ScreenDpi, ScreenDpi, QSize());
    screen.setFont(label.Font.at(ScreenDpi));
    // A quantity with 2 decimals is measured as ".00", one with 5 as ".000"; the other codes are
    // measured as ".0" whatever TanSyo says.
    const QString sample = quantity
        ? QStringLiteral(".") + QString(std::min(decimals, 3), QLatin1Char('0'))
        : QStringLiteral(".0");
    // An inch has 254 tenths of a millimetre, so 24 pixels at 96 dpi give a width of 63.5.
    const double w = screen.textWidth(sample) * 254.0 / ScreenDpi;
    TZMQRLabel &b = addCompanion(label, QLatin1Char('B'), false);
    b.Alignment = 0;
    // Either way the label's right edge moves left by w and B fills the gap. With Left 100, Width
    // 200 and w 30, the label ends at 270 and B reaches from 270 to the old edge at 300. A label
    // whose width follows its text is moved; a fixed one is narrowed.
    if (label.ZMuto)
        label.Left -= w;
    else
        label.Width -= w;
    b.Left = label.Left + label.Width;
    b.Width = w;
    b.Top = label.Top;
    b.Height = label.Height;
}

void TFrmQr0::applyPaper(int code, double customWidth, double customLength)
{
    // Both loaders pass the custom size in tenths of a millimetre. If no valid size comes back,
    // Page.Paper stays as it was.
    const QPageSize size = print::pageSizeForPaperCode(code, int(customWidth), int(customLength));
    if (size.isValid())
        Page.Paper = size;
    Page.Landscape = print::paperCodeIsLandscape(code);

    // A printer without a valid page size is treated as loaded with A4, so the comparisons below
    // have real numbers.
    const QPageSize printerPaper
        = Printer.pageSize.isValid() ? Printer.pageSize : QPageSize(QPageSize::A4);
    const QSizeF printerSize = printerPaper.size(QPageSize::Millimeter);
    const bool printerLandscape = Printer.orientation == QPageLayout::Landscape;
    const double printerWidth = printerLandscape ? printerSize.height() : printerSize.width();
    const double printerHeight = printerLandscape ? printerSize.width() : printerSize.height();
    // Dropping Page.Paper leaves the printer's own size in place further down, and it also makes
    // checkLayout skip its checks, as there is no paper to measure against.
    if (FitPrinterPaper) {
        Page.Paper = QPageSize();
        Page.Landscape = printerLandscape;
    }
    // This catches a sheet defined wider than high. A size of 297 × 210 on a landscape printer
    // becomes 210 × 297 after the swap above, so the run is switched to portrait and keeps the
    // printer's paper.
    if (printerLandscape && printerWidth < printerHeight) {
        Page.Paper = QPageSize();
        Page.Landscape = false;
    }
    // Here the sheet of a portrait printer is already wider than high, so a landscape layout fits
    // without being turned.
    if (!printerLandscape && printerWidth > printerHeight && Page.Landscape)
        Page.Landscape = false;
    // The layout's paper and orientation go to this run's copy of the printer only: a
    // portrait layout prints portrait whatever the printer was set to.
    if (Page.Paper.isValid())
        Printer.pageSize = Page.Paper;
    Printer.orientation = Page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void TFrmQr0::LoadLayoutFile(const QString &fileName, int designDpi)
{
    if (IsCurrentLayoutFile(fileName))
        LoadLayout(fileName, designDpi);
    else
        LoadOldLayout(fileName, designDpi);
}

// ---- Layout files -----------------------------------------------------------------------

namespace {

// Where a format keeps the fields of a kind of component record, slot 0: slot i of a field
// lies i fields further on. Positions and sizes are 2-byte 0.1 mm in the current format,
// 4-byte millimetres in the old one; -1 marks a field the format lacks.
struct Bounds {
    int left, top, width, height;
};

struct ShapeSlots {
    int count, pageKind;
    Bounds bounds;
    int brushColor, brushStyle, penWidth, penStyle, penColor, shape, zOrder;
};
// The band of slot i is read at byte 1 + i, ahead of these fields. For shape slot 2, the left edge
// is at 15 + 2 × 2 = 19 and the brush colour, 4 bytes wide, at 71 + 2 × 4 = 79.
constexpr ShapeSlots CurrentShapes {7, 8, {15, 29, 43, 57}, 71, 99, 141, 134, 106, 148, 155};
constexpr ShapeSlots OldShapes {6, 7, {13, 37, 61, 85}, 109, 133, 169, 163, 139, 175, 181};

struct PictureSlots {
    int count, pageKind;
    Bounds bounds;
    int file, autoSize, stretch, zOrder;
};
// File names take 32 bytes a slot: four of them from 41 end where autoSize begins, at 41 + 4 × 32
// = 169.
constexpr PictureSlots CurrentPictures {4, 5, {9, 17, 25, 33}, 41, 169, 173, 177};
constexpr PictureSlots OldPictures {3, 4, {7, 19, 31, 43}, 55, 151, 154, 157};

struct FontSlots {
    int name, size, style, color;
};

// A fixed text: one to a record.
struct TextSlots {
    Bounds bounds;
    int caption, alignment;
    FontSlots font;
    int zOrder;
};
// The caption fills 128 bytes from 11, which puts the alignment at 139. A change to one offset has
// to be checked against its neighbours in this way.
constexpr TextSlots CurrentText {{3, 5, 7, 9}, 11, 139, {140, 172, 176, 180}, 177};
constexpr TextSlots OldText {{3, 7, 11, 15}, 19, 147, {148, 180, 184, -1}, 185};

// Data items: three to a record. The code is 2 bytes in the current format, 1 in the old;
// the suffix tells two labels of one item apart (current format only).
struct ItemSlots {
    int pageKind, code, suffix;
    Bounds bounds;
    int alignment;
    FontSlots font;
    int zMuto, yenMark, thousands, charSpacing, wordWrap, zOrder;
};
// The values follow the order of the members, not of the bytes: zOrder comes last here but lies at
// 151, ahead of the option flags. The three font names from 40 end at 136, where the sizes start.
constexpr ItemSlots CurrentItems {
    4, 31, 190, {7, 13, 19, 25}, 37, {40, 136, 148, 172}, 157, 160, 163, 166, 169, 151};
constexpr ItemSlots OldItems {4,   55,  -1, {7, 19, 31, 43}, 58, {61, 157, 169, -1}, 178, 181, 184,
                              187, 190, 172};

// Ruled grids: two to a record. Each pen is a width and, two bytes on, a style; the next
// pen follows four bytes on.
struct LineGridSlots {
    Bounds bounds;
    int brushColor, brushStyle, pens, colCount, rowCount, zOrder, columnLines;
};
// The pens of the two grids interleave: grid 0 has its left pen's width at 39 and style at 41,
// grid 1 at 40 and 42, and the top pens follow from 43. Six pens of four bytes end at 63, the
// column count.
constexpr LineGridSlots CurrentLineGrids {{5, 9, 13, 17}, 21, 29, 39, 63, 65, 67, 71};
constexpr LineGridSlots OldLineGrids {{5, 13, 21, 29}, 37, 45, 55, 79, 81, 83, 87};

// Where a format keeps each kind of the components both formats hold.
struct FormatSlots {
    ShapeSlots shapes;
    PictureSlots pictures;
    TextSlots text;
    ItemSlots items;
    LineGridSlots lineGrids;
};
constexpr FormatSlots CurrentFormat {CurrentShapes, CurrentPictures, CurrentText, CurrentItems,
                                     CurrentLineGrids};
constexpr FormatSlots OldFormat {OldShapes, OldPictures, OldText, OldItems, OldLineGrids};

// The six pens of a grid (left, top, right, bottom, horizontal, vertical): pen k's width at
// `at` + k × `step`, its style `styleAfter` bytes after its width.
template<class Grid>
void readPens(Grid &g, const Record &r, int at, int styleAfter, int step)
{
    // The order of this list is the order of the pens in the record, so rearranging it would give
    // the sides each other's pens. Width and style are set; the colour keeps the pen's default.
    for (print::Pen *pen :
         {&g.LeftPen, &g.TopPen, &g.RightPen, &g.BottomPen, &g.HorPen, &g.VerPen}) {
        *pen = penOf(r.u8(at), r.u8(at + styleAfter));
        at += step;
    }
}

// The brush, pens and counts of a detail or take-off grid.
template<class Grid>
void readGridFrame(Grid &g, const Record &r)
{
    // In these grids the pens are packed as width and style pairs from 21: six pairs end at 32,
    // and the counts follow at 33 and 34.
    g.Brush = brushOf(r.i32(12), r.u8(16));
    readPens(g, r, 21, 1, 2);
    // The counts are set before any column width, since LoadLayout compares against ColCount when
    // it assigns the widths.
    g.SetColCount(r.u8(33));
    g.SetRowCount(r.u8(34));
}

} // namespace

// Reads the records of a layout file into a form: the components that both formats hold,
// each from the places its format keeps them (the slot tables above).
class LayoutReader {
public:
    // designDpi: the resolution the layout was made at, which measures the column lines of
    // old layouts before version 202.
    LayoutReader(TFrmQr0 &form, const QString &fileName, bool old, int designDpi)
        : form_(form), fileName_(fileName), old_(old), designDpi_(designDpi),
          slots_(old ? OldFormat : CurrentFormat)
    { }

    // The settings case of LoadOldLayout fills this in, and items and the line grids test it, so
    // in an old file the settings record has to come before the components. For current layouts it
    // stays 0.
    int Version = 0; // of an old layout, from its settings record

    // Clears what the previous layout left, reads every record through `read` and finishes
    // the form. A record that cannot be read ends the load with the file's name.
    void readAll(const std::function<void(const Record &)> &read)
    {
        for (auto &band : form_.OwnDesign)
            std::fill(std::begin(band), std::end(band), false);
        for (QString &s : form_.CompanyName)
            s.clear();
        form_.sortList_.clear();
        // The whole file is split into records before the first one is decoded, so a truncated
        // file is refused before a component has been made from it.
        const QList<Record> records
            = readRecords(fileName_, old_ ? OldRecordSize : CurrentRecordSize);
        try {
            for (const Record &r : records)
                read(r);
        } catch (const LayoutError &e) {
            // Errors from a Record already name the file and pass through unchanged; those from
            // add come without a name and are thrown again with it.
            if (!e.fileName().isEmpty())
                throw;
            throw LayoutError(fileName_, e.message());
        }
        form_.finishLoad(old_);
    }

    // The page numbering and the blanks of the settings record, from `at`.
    void numberingAndBlanks(const Record &r, int at)
    {
        form_.PageNoFrom = r.u16(at);
        form_.PageNoStart = r.u16(at + 2);
        form_.PageNoStyle = r.u16(at + 4);
        // The byte at offset 6 is passed over. The blank settings are signed, so a stored 0xFF
        // reads as -1, while the split flag between them is a plain yes or no.
        form_.UnitPriceBlank = r.i8(at + 7);
        form_.TrimDecimals = r.i8(at + 8);
        form_.SplitDecimals = r.u8(at + 9) != 0;
        form_.BlankZeroQuantity = r.i8(at + 10);
        form_.BlankZeroPrice = r.i8(at + 11);
        form_.BlankZeroAmount = r.i8(at + 12);
    }

    // The rows of the first and the following pages, from `at`: no rows on the first page
    // make it a cover page.
    void rowsPerPage(const Record &r, int at)
    {
        form_.RowsPerPage[1] = r.u16(at);
        form_.RowsPerPage[2] = r.u16(at + 2);
        form_.CoverPagePending = form_.RowsPerPage[1] == 0;
    }

    // The texts of the carried-forward, level-total and brought-forward rows, from `at`.
    void rowTexts(const Record &r, int at)
    {
        form_.CarryForwardText = r.text(at, 30);
        form_.LevelTotalText = r.text(at + 30, 30);
        form_.BroughtForwardText = r.text(at + 60, 30);
    }

    // Records 4 to 8: shapes, pictures, fixed texts, data items and ruled grids. False for
    // any other record.
    bool components(const Record &r)
    {
        switch (r.kind()) {
        case 4:
            shapes(r, slots_.shapes);
            return true;
        case 5:
            pictures(r, slots_.pictures);
            return true;
        case 6:
            text(r, slots_.text);
            return true;
        case 7:
            items(r, slots_.items);
            return true;
        case 8:
            lineGrids(r, slots_.lineGrids, old_ && Version < 202 ? designDpi_ : 96);
            return true;
        // Both loaders ignore this result, so a record of an unknown kind is skipped without an
        // error.
        default:
            return false;
        }
    }

    // Records 1 to 3: the company names of the print title of the same number.
    void companyNames(const Record &r)
    {
        if (form_.EstimatePrintTitle() != r.kind())
            return;
        // items copies these names into the captions of codes 7 to 9 while it reads, so a name
        // record that came after the item would no longer reach its label.
        form_.CompanyName[0] = r.text(1, 64);
        form_.CompanyName[1] = r.text(65, 64);
        form_.CompanyName[2] = r.text(129, 64);
    }

private:
    void shapes(const Record &r, const ShapeSlots &s)
    {
        // The first slot with band 0 ends the record; slots behind it are not looked at even if
        // they hold data.
        for (int i = 0; i < s.count && r.u8(1 + i) != 0; ++i) {
            const int band = r.u8(1 + i);
            const int pk = r.u8(s.pageKind + i);
            auto c = std::make_unique<TQRShape>();
            c->Name = name("SPr", band, pk);
            place(*c, r, s.bounds, i, band, pk);
            c->Brush = brushOf(r.i32(s.brushColor + 4 * i), r.u8(s.brushStyle + i));
            c->Pen = penOf(r.u8(s.penWidth + i), r.u8(s.penStyle + i));
            c->Pen.color = print::colorFromTColor(r.i32(s.penColor + 4 * i));
            c->Shape = r.u8(s.shape + i);
            // At 96 dpi a screen pixel is 254 / 96, about 2.65 tenths of a millimetre.
            trimShapeOutline(*c, 254.0 / form_.ScreenDpi);
            form_.addSorted(form_.add(std::move(c)), band, r.u16(s.zOrder + 2 * i));
        }
    }

    void pictures(const Record &r, const PictureSlots &s)
    {
        for (int i = 0; i < s.count && r.u8(1 + i) != 0; ++i) {
            const int band = r.u8(1 + i);
            const int pk = r.u8(s.pageKind + i);
            auto c = std::make_unique<TQRImage>();
            c->Name = name("IPr", band, pk);
            place(*c, r, s.bounds, i, band, pk);
            // loadPicture may give the component another name, so it has to run before add enters
            // the name in the lookup.
            loadPicture(*c, r.text(s.file + 32 * i, 32));
            c->AutoSize = r.u8(s.autoSize + i) != 0;
            c->Stretch = r.u8(s.stretch + i) != 0;
            form_.addSorted(form_.add(std::move(c)), band, r.u16(s.zOrder + 2 * i));
        }
    }

    void text(const Record &r, const TextSlots &s)
    {
        const int band = r.u8(1);
        const int pk = r.u8(2);
        auto c = std::make_unique<TZMQRLabel>();
        c->Name = name("LPr", band, pk);
        place(*c, r, s.bounds, 0, band, pk);
        c->Caption = r.text(s.caption, 128);
        c->Alignment = r.u8(s.alignment);
        readFont(c->Font, r, s.font, 0);
        // Fixed texts are set not to wrap, whatever the record holds; a data item takes its
        // wrapping from its own option.
        c->WordWrap = false;
        form_.addSorted(form_.add(std::move(c)), band, r.u16(s.zOrder));
    }

    // The data items; old layouts before version 200 do not store the items' options, which
    // follow the item.
    void items(const Record &r, const ItemSlots &s)
    {
        for (int i = 0; i < 3 && r.u8(1 + i) != 0; ++i) {
            const int band = r.u8(1 + i);
            const int pk = r.u8(s.pageKind + i);
            const int code = old_ ? r.u8(s.code + i) : r.u16(s.code + 2 * i);
            auto c = std::make_unique<TZMQRLabel>();
            // Band 2, page kind 1 and code 27 give KPr21027. The factor 1000 keeps the code at
            // three digits, and drawBand relies on that when it compares characters 5 to 7 with
            // "027".
            c->Name = QStringLiteral("KPr%1%2").arg(band).arg(pk * 1000 + code);
            // A second label for the same item, band and page kind would be refused by add as a
            // duplicate name; the suffix, appended behind the code digits, keeps the names apart.
            // 0 means no suffix.
            if (const int suffix = s.suffix < 0 ? 0 : r.u16(s.suffix + 2 * i))
                c->Name += QString::number(suffix);
            place(*c, r, s.bounds, i, band, pk);
            c->Caption = QStringLiteral(" ");
            c->Alignment = r.u8(s.alignment + i);
            if (code == 26)
                c->Tag = c->Alignment;
            readFont(c->Font, r, s.font, i);
            // These old records take commas and the yen mark from the code lists and wrap their
            // text; ZMuto and the character spacing keep their defaults.
            if (old_ && Version < 200) {
                c->YenMark = IsYenItemCode(code);
                c->ThousandsSeparator = IsCommaItemCode(code);
                c->WordWrap = true;
            } else {
                c->ZMuto = r.u8(s.zMuto + i) != 0;
                c->YenMark = r.u8(s.yenMark + i) != 0;
                c->ThousandsSeparator = r.u8(s.thousands + i) != 0;
                c->CharSpacing = r.i8(s.charSpacing + i);
                const int wrap = r.u8(s.wordWrap + i);
                // In the current format 0 and 2 mean no wrapping, while 1 and values from 3 up
                // mean wrapping. In the old format any value but 0 wraps.
                c->WordWrap = old_ ? wrap != 0 : wrap == 1 || wrap >= 3;
            }
            if (code >= 7 && code <= 9)
                c->Caption = form_.CompanyName[code - 7];
            TZMQRLabel *label = form_.add(std::move(c));
            form_.addSorted(label, band, r.u16(s.zOrder + 2 * i));
            // This companion has to exist before decimalSplit runs, which leaves out its own C for
            // code 29 for that reason.
            if (code == 29 || code == 30)
                form_.addCompanion(*label, QLatin1Char('C'), false);
            form_.decimalSplit(*label, code);
        }
    }

    // The ruled grids; `dpi`: the resolution the column lines were measured in.
    void lineGrids(const Record &r, const LineGridSlots &s, int dpi)
    {
        for (int i = 0; i < 2 && r.u8(1 + i) != 0; ++i) {
            const int band = r.u8(1 + i);
            const int pk = r.u8(3 + i);
            auto g = std::make_unique<TQRLineGrid>();
            g->Name = name("GPr", band, pk);
            g->Left = measure(r, s.bounds.left, i);
            g->Top = measure(r, s.bounds.top, i);
            g->Width = measure(r, s.bounds.width, i);
            g->Height = measure(r, s.bounds.height, i);
            g->Brush = brushOf(r.i32(s.brushColor + 4 * i), r.u8(s.brushStyle + i));
            readPens(*g, r, s.pens + i, 2, 4);
            g->SetColCount(r.u8(s.colCount + i));
            g->SetRowCount(r.u8(s.rowCount + i));
            // The last column has no line of its own, so a grid of 5 columns reads 4 positions.
            // Each grid has 38 bytes for them, room for 19 lines.
            for (int c = 0; c < g->ColCount() - 1; ++c) {
                const int x = r.u16(s.columnLines + 38 * i + 2 * c);
                g->SetColPixels(c, x);
                // The line is kept both in pixels and in tenths of a millimetre: 96 pixels at 96
                // dpi are 25.4 mm and are stored as 254.
                g->SetColTenthMm(c, float(RoundHalfAway(PixelsToMm(x, dpi) * 10.0)));
            }
            if (old_)
                placeOldLineGrid(*g, band, pk);
            else
                placeLineGrid(*g, band, pk);
            form_.addSorted(form_.add(std::move(g)), band, r.u16(s.zOrder + 2 * i));
        }
    }

    // A component's name: its kind's prefix, band, page kind and a number of the load.
    QString name(const char *prefix, int band, int pk)
    {
        // The running number makes the name unique. The digits right after the prefix are the band
        // and the page kind, which the drawing and finishLoad read back from the name, so this
        // layout of the name must not change.
        return QLatin1String(prefix) + QString::number(band) + QString::number(pk)
            + QString::number(form_.sequence_++);
    }

    double measure(const Record &r, int at, int slot) const
    {
        // Current positions are signed 2-byte values, so a component may begin left of or above
        // its container; old ones are 4-byte floats, hence the different slot widths.
        return old_ ? r.mm(at + 4 * slot) : r.i16(at + 2 * slot);
    }

    // The container of a band: bands 1 and 4 (the column captions; current format only)
    // sit in band 1's, 2 and 3 in band 2's.
    QRContainer container(int band) const
    {
        if (band == 1 || (band == 4 && !old_))
            return QRContainer::Band1;
        // A band that fits neither test gets no container; checkLayout reports such a component as
        // never drawn.
        return band == 2 || band == 3 ? QRContainer::Band2 : QRContainer::None;
    }

    // A band-4 component of the current format sits below band 1 of its page kind, as far
    // as the records read so far have set that band's height.
    double band4Shift(int band, int pk) const
    {
        return !old_ && band == 4 && pk >= 1 && pk <= 7 ? form_.Band1Height[pk] : 0;
    }

    void place(TQRPrintable &c, const Record &r, const Bounds &b, int slot, int band, int pk)
    {
        c.Parent = container(band);
        c.Left = measure(r, b.left, slot);
        c.Top = measure(r, b.top, slot) + band4Shift(band, pk);
        c.Width = measure(r, b.width, slot);
        c.Height = measure(r, b.height, slot);
    }

    void readFont(ReportFont &f, const Record &r, const FontSlots &s, int slot) const
    {
        f.Name = r.text(s.name + 32 * slot, 32);
        f.Size = r.points(s.size + 4 * slot);
        f.Style = r.u8(s.style + slot);
        // Old fixed texts and data items have no colour field (-1 in their tables), so their font
        // keeps its default colour.
        if (s.color >= 0)
            f.Color = print::colorFromTColor(r.i32(s.color + 4 * slot));
    }

    // The picture file beside the layout: an old layout names a bitmap without its
    // extension; a current one a bitmap, else the JPEG of the same name, or the line
    // picture's frame ("KPr<band><page kind>293"), which names the component instead.
    void loadPicture(TQRImage &p, const QString &file) const
    {
        if (file.isEmpty())
            return;
        const QString path = QFileInfo(fileName_).absolutePath() + QLatin1Char('/') + file;
        if (old_) {
            if (QFileInfo::exists(path + QStringLiteral(".bmp")))
                p.Picture = images::load(path + QStringLiteral(".bmp"));
            return;
        }
        // The eight characters are the prefix, two digits for band and page kind, and the code
        // 293. KPr21293 renames the picture to IPr21293, under which finishLoad finds it and
        // copies its size to the label.
        if (file.size() == 8 && file.startsWith(QStringLiteral("KPr"))
            && file.endsWith(QStringLiteral("293"))) {
            p.Name = QStringLiteral("IPr") + file.mid(3, 2) + QStringLiteral("293");
        } else if (QFileInfo::exists(path)
                   && QFileInfo(path).suffix().toLower() == QLatin1String("bmp")) {
            p.Picture = images::load(path);
        } else {
            // completeBaseName removes only the last extension, so "a.b.bmp" leads to "a.b.jpg".
            // If that file does not exist either, the component stays without a picture and the
            // load goes on.
            const QString jpg = QFileInfo(path).path() + QLatin1Char('/')
                + QFileInfo(path).completeBaseName() + QStringLiteral(".jpg");
            if (QFileInfo::exists(jpg))
                p.Picture = images::load(jpg, "JPEG");
        }
    }

    // Current format: grids of the column captions' band, and of the rows in the estimate,
    // sit on the page below the header of their page kind.
    void placeLineGrid(TQRLineGrid &g, int band, int pk) const
    {
        TFrmQr0 &f = form_;
        g.Top += band4Shift(band, pk);
        if (band == 2)
            g.Parent = f.ReportKind == 1 ? QRContainer::Page : QRContainer::Band2;
        else if (band == 3)
            g.Parent = QRContainer::Band2;
        else
            g.Parent = QRContainer::Band1;
        // drawBand adds the left margin for components inside a band, but page grids are drawn
        // with an x offset of 0, so the margin goes into Left here. The stored Top is replaced,
        // not shifted: the grid starts where the rows start.
        if (g.Parent == QRContainer::Page && pk >= 1 && pk <= 7) {
            g.Left += f.Page.LeftMargin;
            g.Top = RoundHalfAway(f.Page.TopMargin + f.Band1Height[pk] + f.Band4Height[pk]);
        }
    }

    // Old format: the estimate's grids sit on the page, clipped to their band's area.
    void placeOldLineGrid(TQRLineGrid &g, int band, int pk) const
    {
        TFrmQr0 &f = form_;
        if (f.ReportKind != 1) {
            g.Parent = band == 2 || band == 3 ? QRContainer::Band2 : QRContainer::Band1;
            return;
        }
        g.Parent = band == 4 || band > 4 || band < 1 ? QRContainer::None : QRContainer::Page;
        g.Left += f.Page.LeftMargin;
        // The old format has one design for the first page and one for the following pages, so
        // page kinds other than 1 are placed like kind 2.
        const int k = pk == 1 ? 1 : 2;
        const double headerBottom = k == 1
            ? RoundHalfAway(f.Page.TopMargin) + RoundHalfAway(f.QRBand1Height)
            : RoundHalfAway(f.Page.TopMargin) + f.Band1Height[2];
        if (band == 1) {
            g.Top += f.Page.TopMargin;
            g.ClipBottom = headerBottom;
        } else if (band == 2) {
            g.Top = headerBottom;
        } else if (band == 3) {
            // A totals grid is stored relative to the end of the rows. pageAreaBottom_ holds that
            // position from the settings record, and clipping there keeps the grid from reaching
            // up into the rows.
            g.Top = RoundHalfAway(g.Top) + f.pageAreaBottom_[k];
            g.ClipTop = f.pageAreaBottom_[k];
        }
    }

    TFrmQr0 &form_;
    QString fileName_;
    bool old_;
    int designDpi_;
    const FormatSlots &slots_;
};

void TFrmQr0::LoadLayout(const QString &fileName, int /*designDpi*/)
{
    // These defaults stand when the date byte of the settings record is above 3; a 3 replaces
    // DateFormat alone, and 0 to 2 replace both.
    DateFormat = QStringLiteral("yy/mm/dd");
    YearFormat = QStringLiteral("mm/dd");
    TZMMeisaiGridEx *detailGrid = nullptr;
    int detailColumn = 0;
    LayoutReader reader(*this, fileName, false, 96);
    reader.readAll([&](const Record &r) {
        switch (r.kind()) {
        case 0: {
            // ReportKind, the margins and the heights read here are used while later records are
            // placed, so this record has to be the first of the file.
            ReportKind = digitOf(fileName, r.ch(3));
            // A left margin of 0 keeps the value the page already has; the other margins are taken
            // as stored, also when they are 0.
            if (r.u16(10) != 0)
                Page.LeftMargin = r.u16(10);
            Page.TopMargin = r.u16(12);
            Page.RightMargin = r.u16(14);
            Page.BottomMargin = r.u16(16);
            reader.numberingAndBlanks(r, 41);
            reader.rowsPerPage(r, 35);
            const bool band4 = r.u8(34) != 0;
            Band1Height[1] = r.u16(18);
            Band1Height[2] = r.u16(20);
            // With the caption band switched off its stored heights are dropped, so sums of band 1
            // and band 4 can be formed everywhere without asking for the flag.
            Band4Height[1] = band4 ? r.u16(22) : 0;
            Band4Height[2] = band4 ? r.u16(24) : 0;
            RowHeight[1] = r.u16(26);
            RowHeight[2] = r.u16(28);
            Band3Height[1] = r.u16(30);
            Band3Height[2] = r.u16(32);
            // The first index is the band and the second the page kind. The file keeps the bands
            // in the order 1, 4, 2, 3, here and in record 15.
            OwnDesign[1][2] = r.u8(194) != 0;
            OwnDesign[4][2] = r.u8(195) != 0;
            OwnDesign[2][2] = r.u8(196) != 0;
            OwnDesign[3][2] = r.u8(197) != 0;
            QRBand2Height = RowHeight[1];
            RowPitch = RowHeight[1];
            QRBand1Height = Band1Height[1] + Band4Height[1];
            reader.rowTexts(r, 54);
            TitleSource = digitOf(fileName, r.ch(180));
            TitleText = r.text(181, 12);
            TotalAtLevelEnd = r.u8(193);
            applyPaper(r.i16(4), r.u16(6), r.u16(8));
            QString sep = r.u8(199) == 0 ? QStringLiteral("/") : QString(r.ch(199));
            switch (r.u8(198)) {
            case 0:
            case 1:
            case 2: {
                static const char *years[] = {"yyyy", "yy", "ee"};
                // With value 1 and a zero separator byte, YearFormat becomes "yy" and DateFormat
                // "yy/mm/dd".
                YearFormat = QString::fromLatin1(years[r.u8(198)]);
                DateFormat = YearFormat + sep + QStringLiteral("mm") + sep + QStringLiteral("dd");
                break;
            }
            case 3:
                DateFormat = QStringLiteral("mm") + sep + QStringLiteral("dd");
                break;
            default:
                break;
            }
            break;
        }
        case 1:
        case 2:
        case 3:
            // The item lists and the subject list have no estimate window's title.
            if (ReportKind != 4 && ReportKind != 6)
                reader.companyNames(r);
            // Three names of 64 bytes from offset 1 end at 192, and record 1 carries the repeat
            // mark behind them. It is read for all report kinds, also for the two that skip the
            // names.
            if (r.kind() == 1)
                RepeatMark = r.text(193, 32);
            break;
        case 10:
            // Byte 1 tells the two uses of this kind apart: 0 opens a new detail grid, other
            // values bring up to three more column widths for the grid opened last. Such a record
            // before the first grid is ignored.
            if (r.u8(1) == 0) {
                const int band = r.u8(2);
                const int pk = r.u8(3);
                auto g = std::make_unique<TZMMeisaiGridEx>();
                g->Name = QStringLiteral("MPr%1%2%3").arg(band).arg(pk).arg(sequence_++);
                readGridFrame(*g, r);
                g->Size.Left = qint16(r.i16(4));
                g->Size.Top = qint16(r.i16(6));
                g->Size.Width = qint16(r.i16(8));
                g->Size.Height = qint16(r.i16(10));
                if (band == 4 && pk >= 1 && pk <= 7)
                    g->Size.Top = qint16(g->Size.Top + Band1Height[pk]);
                g->Parent = QRContainer::Band1;
                if (band == 2) {
                    g->Parent = QRContainer::Page;
                    g->Size.Left = qint16(RoundHalfAway(Page.LeftMargin) + g->Size.Left);
                    // The page kind indexes the height arrays, so a value outside 1 to 7 is placed
                    // like kind 1.
                    const int k = pk >= 1 && pk <= 7 ? pk : 1;
                    g->Size.Top
                        = qint16(RoundHalfAway(Page.TopMargin + Band1Height[k] + Band4Height[k]));
                } else if (band == 3) {
                    g->Parent = QRContainer::Band2;
                }
                detailGrid = add(std::move(g));
                detailColumn = 0;
                addSorted(detailGrid, band, r.u16(35));
            } else if (detailGrid) {
                for (int j = 0; j < 3; ++j) {
                    // A number above 999 ends the list. The widths go to the columns in the order
                    // they arrive, not by the number read here, and those beyond the column count
                    // are dropped.
                    if (r.u16(2 + 2 * j) > 999)
                        break;
                    if (detailColumn < detailGrid->ColCount())
                        detailGrid->SetColumnWidth(detailColumn, r.u16(8 + 2 * j));
                    ++detailColumn;
                }
            }
            break;
        case 12: {
            const int band = r.u8(2);
            const int pk = r.u8(3);
            auto g = std::make_unique<TZMHiroiGrid>();
            g->Name = QStringLiteral("HPr%1%2%3").arg(band).arg(pk).arg(sequence_++);
            readGridFrame(*g, r);
            g->Size.Left = r.i16(4) + Page.LeftMargin;
            g->Size.Width = r.i16(8);
            g->Size.Height = r.i16(10);
            const double top = r.i16(6);
            const double band1 = RoundHalfAway(QRBand1Height);
            const double margin = RoundHalfAway(Page.TopMargin);
            switch (band) {
            case 1:
                g->Size.Top = Page.TopMargin + top;
                break;
            case 2:
                // On page kind 1 the grid starts under the header band; on the others it starts
                // directly at the top margin.
                g->Size.Top = pk == 1 ? band1 + margin : margin;
                break;
            case 3:
                g->Size.Top = RoundHalfAway(top) + margin + (pk == 1 ? band1 : 0);
                break;
            case 4:
                g->Size.Top = Page.TopMargin + top + (pk == 1 ? Band1Height[1] : 0);
                break;
            default:
                g->Size.Top = top;
                break;
            }
            g->Parent = QRContainer::Page;
            // From column 2 on, even columns take the width at 45 and odd ones the width at 47;
            // columns 0 and 1 keep what the grid gave them.
            for (int c = 2; c <= g->ColCount() - 1; ++c)
                g->SetColumnWidth(c, c % 2 == 0 ? r.i16(45) : r.i16(47));
            // Without an entry in the sort list, finishLoad leaves this grid ahead of the sorted
            // components.
            add(std::move(g));
            break;
        }
        case 15:
            for (int j = 0; j < 5; ++j) {
                const int k = j + 3;
                // The five entries describe page kinds 3 to 7, and an entry with an empty 24-byte
                // text is unused. It takes over the sizes of kind 2, and its OwnDesign flags stay
                // false from the reset in readAll.
                if (!r.text(1 + 24 * j, 24).isEmpty()) {
                    Band1Height[k] = r.u16(121 + 2 * j);
                    Band4Height[k] = r.u16(131 + 2 * j);
                    RowHeight[k] = r.u16(141 + 2 * j);
                    Band3Height[k] = r.u16(151 + 2 * j);
                    RowsPerPage[k] = r.u16(161 + 2 * j);
                    OwnDesign[1][k] = r.u8(176 + j) != 0;
                    OwnDesign[4][k] = r.u8(181 + j) != 0;
                    OwnDesign[2][k] = r.u8(186 + j) != 0;
                    OwnDesign[3][k] = r.u8(191 + j) != 0;
                } else {
                    Band1Height[k] = Band1Height[2];
                    Band4Height[k] = Band4Height[2];
                    RowHeight[k] = RowHeight[2];
                    Band3Height[k] = Band3Height[2];
                    RowsPerPage[k] = RowsPerPage[2];
                }
            }
            break;
        default:
            reader.components(r);
            break;
        }
    });
}

void TFrmQr0::LoadOldLayout(const QString &fileName, int designDpi)
{
    DateFormat.clear();
    YearFormat.clear();
    LayoutReader reader(*this, fileName, true, designDpi);
    reader.readAll([&](const Record &r) {
        switch (r.kind()) {
        case 0: {
            if (r.mm(11) != 0)
                Page.LeftMargin = r.mm(11);
            Page.TopMargin = r.mm(15);
            reader.numberingAndBlanks(r, 19);
            reader.rowsPerPage(r, 32);
            // The old format has a single row height, which serves the first and the following
            // pages.
            RowHeight[1] = RowHeight[2] = r.mm(36);
            QRBand2Height = RowHeight[1];
            RowPitch = RowHeight[1];
            Band1Height[1] = r.mm(40);
            QRBand1Height = Band1Height[1];
            Band1Height[2] = r.mm(44);
            Band4Height[1] = Band4Height[2] = 0;
            reader.rowTexts(r, 48);
            ReportKind = digitOf(fileName, r.ch(138));
            reader.Version = r.u16(139);
            TitleSource = digitOf(fileName, r.ch(177));
            TitleText = r.text(178, 12);
            // This is where the rows of the first page end: a margin of 100, a header of 500 and
            // 20 rows of 80 give 2200. It needs the margin, the heights and the row count read
            // above, and placeOldLineGrid uses it for totals grids.
            pageAreaBottom_[1] = Page.TopMargin + QRBand1Height + RowsPerPage[1] * RowHeight[1];
            pageAreaBottom_[2] = Page.TopMargin + Band1Height[2] + RowsPerPage[2] * RowHeight[1];
            applyPaper(r.i16(1), r.mm(3), r.mm(7));
            break;
        }
        case 1:
        case 2:
        case 3:
            reader.companyNames(r);
            break;
        case 9:
            TotalAtLevelEnd = r.u8(1);
            break;
        default:
            reader.components(r);
            break;
        }
    });
}

void TFrmQr0::checkLayout()
{
    // Without a paper size there is nothing to compare with, and the font and band checks below
    // are skipped as well. What this method finds goes into Warnings; it does not stop the load.
    if (!Page.Paper.isValid())
        return;
    QSizeF paper = Page.Paper.size(QPageSize::Millimeter) * 10.0;
    if (Page.Landscape)
        paper.transpose();
    for (int k = 1; k <= 2; ++k) {
        // The row height comes from the design that page kind uses, the same choice RunPages makes
        // for its row pitch. DesignKind must therefore be settled before this check.
        const double bottom = Page.TopMargin + Band1Height[k] + Band4Height[k]
            + double(RowsPerPage[k]) * RowHeight[DesignKind[2][k]] + Band3Height[k];
        // The half unit, 0.05 mm, absorbs rounding so that a layout filling the paper exactly is
        // not reported.
        if (bottom > paper.height() + 0.5)
            Warnings.append(
                QStringLiteral("page kind %1: the rows and footer end %2 mm below the paper")
                    .arg(k)
                    .arg((bottom - paper.height()) / 10.0));
    }
    for (const TQRPrintable *c : order_) {
        if (c->kind() == QRKind::Label) {
            const auto *l = static_cast<const TZMQRLabel *>(c);
            if (l->Font.Size <= 0 || l->Font.Name.isEmpty())
                Warnings.append(c->Name + QStringLiteral(": no font"));
        }
        if (c->Parent == QRContainer::None)
            Warnings.append(c->Name + QStringLiteral(": in no band, never drawn"));
        // Page grids already carry the left margin in Left; for the other components it has to be
        // added to reach the paper's coordinates.
        const double right
            = (c->Parent == QRContainer::Page ? 0 : Page.LeftMargin) + c->Left + c->Width;
        if (c->kind() != QRKind::DetailGrid && c->kind() != QRKind::TakeOffGrid
            && right > paper.width() + 0.5)
            Warnings.append(c->Name + QStringLiteral(": beyond the paper's right edge"));
    }
}

void TFrmQr0::finishLoad(bool oldFormat)
{
    if (ReportKind != 6) {
        FillEstimateHeaderItems(1);
        FillEstimateHeaderItems(3);
    }
    if (!oldFormat) {
        for (int k = 1; k <= 7; ++k) {
            TQRImage *picture = Find<TQRImage>(QStringLiteral("IPr2%1293").arg(k));
            TZMQRLabel *frame = Find<TZMQRLabel>(QStringLiteral("KPr2%1293").arg(k));
            // The label of code 293 takes the size of the picture component of its page kind,
            // which loadPicture renamed so that it can be found here. If one of the two is absent,
            // nothing changes.
            if (picture && frame) {
                frame->Width = picture->Width;
                frame->Height = picture->Height;
            }
        }
    }

    // Z-order: by band and z-order, each component followed by its companions.
    sortList_.sort();
    for (const QString &entry : std::as_const(sortList_)) {
        const QString name = entry.mid(4);
        for (const QString &n : {name, name + QLatin1Char('B'), name + QLatin1Char('C')}) {
            TQRPrintable *c = FindComponent(n);
            if (!c)
                continue;
            auto it = std::find(order_.begin(), order_.end(), c);
            // Moving the sorted components to the end one after another leaves the unsorted ones
            // in front, so those are drawn first, in the order they were created.
            order_.erase(it);
            order_.push_back(c);
        }
    }

    PageTwoBand1 = PageTwoBand4 = PageTwoBand2 = PageTwoBand3 = false;
    for (const TQRPrintable *c : order_) {
        // Characters 3 and 4 are the band and the page kind: "42" is the caption band on page kind
        // 2.
        const QString digits = c->Name.mid(3, 2);
        if (oldFormat) {
            // Old files have no flags for a separate second-page design, so it is inferred: a
            // component of page kind 2 in a band means the band has its own.
            if (c->pageKindDigit() != 2)
                continue;
            const bool onPage = c->Parent == QRContainer::Page;
            if ((c->Parent == QRContainer::Band1 && c->bandDigit() != 4)
                || (onPage && c->bandDigit() == 1))
                PageTwoBand1 = true;
            if (c->bandDigit() == 2 && (c->Parent == QRContainer::Band2 || onPage))
                PageTwoBand2 = true;
            if (c->bandDigit() == 3 && (c->Parent == QRContainer::Band2 || onPage))
                PageTwoBand3 = true;
        } else if (c->Parent == QRContainer::Page) {
            PageTwoBand1 |= digits == QLatin1String("12");
            PageTwoBand4 |= digits == QLatin1String("42");
            PageTwoBand2 |= digits == QLatin1String("22");
            PageTwoBand3 |= digits == QLatin1String("32");
        }
    }
    PageTwoDesign = PageTwoBand1 || PageTwoBand4 || PageTwoBand2 || PageTwoBand3;

    // The array is indexed by band number, so entry 2, the rows, is RowHeight. The loops below can
    // then treat the four bands alike.
    std::array<int, 8> *heights[5]
        = {nullptr, &Band1Height, &RowHeight, &Band3Height, &Band4Height};
    if (oldFormat) {
        OwnDesign[1][2] = PageTwoBand1;
        OwnDesign[2][2] = PageTwoBand2;
        OwnDesign[3][2] = PageTwoBand3;
        for (int b = 1; b <= 4; ++b) {
            DesignKind[b][1] = 1;
            DesignKind[b][2] = OwnDesign[b][2] ? 2 : 1;
            for (int k = 3; k <= 7; ++k) {
                DesignKind[b][k] = DesignKind[b][2];
                (*heights[b])[k] = (*heights[b])[2];
            }
        }
        if (RowsPerPage[2] == 0)
            RowsPerPage[2] = RowsPerPage[1];
        for (int k = 3; k <= 7; ++k)
            RowsPerPage[k] = RowsPerPage[2];
        checkLayout();
        return;
    }
    // Kind 2 has to be settled before kinds 3 to 7, which inherit its result. If neither kind 2
    // nor kind 5 has its own header, DesignKind[1][5] becomes 1 and Band1Height[5] the height of
    // the first page.
    for (int b = 1; b <= 4; ++b) {
        DesignKind[b][1] = 1;
        DesignKind[b][2] = OwnDesign[b][2] ? 2 : 1;
        if (!OwnDesign[b][2])
            (*heights[b])[2] = (*heights[b])[1];
        for (int k = 3; k <= 7; ++k) {
            if (OwnDesign[b][k]) {
                DesignKind[b][k] = k;
            } else {
                DesignKind[b][k] = DesignKind[b][2];
                (*heights[b])[k] = (*heights[b])[2];
            }
        }
    }
    // A row count of 0 means the same as the page kind before it in the chain. If kinds 1 and 2
    // are both 0 the zero stays, and CheckDetailRows refuses the run.
    if (RowsPerPage[2] == 0)
        RowsPerPage[2] = RowsPerPage[1];
    for (int k = 3; k <= 7; ++k) {
        if (RowsPerPage[k] == 0)
            RowsPerPage[k] = RowsPerPage[2];
    }
    checkLayout();
}

// ---- Page drawing -------------------------------------------------------------------------

int TFrmQr0::EffectivePageKind() const
{
    // Kinds 1 and 2 follow the page count: 1 on the first page becomes 2 from the second on, while
    // 3 to 7 stay as set. The clamp keeps the result a valid index of the per-kind arrays.
    const int k = std::clamp(PageKind, 1, 7);
    return PageCounter >= 2 && k <= 2 ? 2 : k;
}

bool TFrmQr0::OutsidePrintRange() const
{
    // Pages before the first wanted one are still laid out, so that row and page counts stay
    // right, but the drawing methods leave early. A first page of 0 means no limit, and a preview
    // ignores the range.
    return !PreviewMode && Page.FirstPage > 0 && PageNo < Page.FirstPage;
}

bool TFrmQr0::PastLastPage() const
{
    return !PreviewMode && Page.LastPage > 0 && PageNo > Page.LastPage;
}

void TFrmQr0::StartPage()
{
    // With a first page of 3, the call for page 3 makes no page break, because the job is still on
    // its empty first sheet; page 4 is the first to cause one.
    if (PreviewMode || Page.FirstPage <= 0 || PageNo > Page.FirstPage)
        NewPage();
}

print::Canvas &TFrmQr0::PrinterCanvas()
{
    if (!measure_) {
        // Before a run, a print job is made just to learn the resolution and the paper. The canvas
        // is then kept, so later changes to Printer do not show in it until BeginRun builds a new
        // one.
        print::PrintJob probe(Printer);
        measure_ = std::make_unique<print::MeasureCanvas>(probe.dpiX(), probe.dpiY(),
                                                          probe.physicalPageSize());
    }
    return *measure_;
}

void TFrmQr0::drawBand(QRContainer band, int bandDigit, int y, int designKind, bool detail)
{
    if (OutsidePrintRange() || !OutCanvas)
        return;
    // Band digit 2 with design kind 1 gives "21", compared with the two digits behind the prefix
    // in each name. A page that borrows another kind's design passes that kind here.
    const QString key = QString::number(bandDigit * 10 + designKind);
    const double x = RoundHalfAway(Page.LeftMargin);
    // The setting packs two digits: 12 means shrink 1 and colour mode 2. Mode 1 marks the whole
    // row if one of its three values is negative; mode 2 marks just the label of the negative
    // value.
    const int shrink = (NegativeColorMode / 10) % 10;
    const int colourMode = NegativeColorMode % 10;
    bool wholeLine = false;
    if (detail && colourMode == 1)
        wholeLine = LineValueNegative(0) || LineValueNegative(1) || LineValueNegative(2);
    for (TQRPrintable *c : order_) {
        // A cancel can arrive while the band is being drawn, so Tag is looked at before each
        // component.
        if (Tag == 1)
            break;
        if (c->Parent != band || QStringView(c->Name).mid(3, 2) != key)
            continue;
        const QStringView prefix = QStringView(c->Name).left(3);
        if (prefix == QLatin1String("KPr") || prefix == QLatin1String("LPr")) {
            const auto *label = static_cast<TZMQRLabel *>(c);
            if (label->Caption == QLatin1String(" "))
                continue;
            if (!detail) {
                DrawLabel(*this, *OutCanvas, *label, 0, y, x);
                continue;
            }
            int flag = wholeLine ? 1 : 0;
            if (colourMode == 2) {
                flag = 0;
                const QString code = c->Name.mid(5, 3);
                if (prefix == QLatin1String("KPr")) {
                    if (code == QLatin1String("027"))
                        flag = LineValueNegative(0);
                    else if (code == QLatin1String("029"))
                        flag = LineValueNegative(1);
                    else if (code == QLatin1String("030"))
                        flag = LineValueNegative(2);
                }
            }
            // The mode repeats the packing: shrink in the tens and the negative flag in the ones,
            // so shrink 2 on a negative value is 21. Fixed texts get the flag without the shrink
            // digit.
            const int mode = prefix == QLatin1String("KPr") ? shrink * 10 + flag : flag;
            DrawDetailLabel(*this, *OutCanvas, *label, NegativeColor, mode, 0, y, x);
        } else if (prefix == QLatin1String("SPr")) {
            DrawShape(*this, *OutCanvas, *static_cast<TQRShape *>(c), y, x);
        } else if (prefix == QLatin1String("IPr")) {
            DrawImage(*this, *OutCanvas, *static_cast<TQRImage *>(c), y, x);
        } else if (prefix == QLatin1String("GPr")) {
            DrawLineGrid(*this, *OutCanvas, *static_cast<TQRLineGrid *>(c), true, y, x);
        } else if (prefix == QLatin1String("MPr")) {
            DrawDetailGrid(*this, *OutCanvas, *static_cast<TZMMeisaiGridEx *>(c), true, y, x);
        }
    }
}

void TFrmQr0::DrawBand(QRContainer band, int bandDigit, int y, int designKind)
{
    drawBand(band, bandDigit, y, designKind, false);
}

void TFrmQr0::DrawDetailBand(QRContainer band, int bandDigit, int y, int designKind)
{
    drawBand(band, bandDigit, y, designKind, true);
}

// The y shift of a page grid of band `band` and page kind `pk` on a later page of kind k,
// or -1 when the grid is not drawn on this page.
double TFrmQr0::gridShift(int band, int pk, int k, bool forDetail) const
{
    const int d1 = DesignKind[1][k], d4 = DesignKind[4][k], d2 = DesignKind[2][k],
              d3 = DesignKind[3][k];
    switch (band) {
    case 1:
        return pk == d1 ? 0 : -1;
    case 4:
        // Line grids of the caption band are placed inside the band or nowhere, not on the page,
        // so only detail grids need a position here.
        if (!forDetail || pk != d4)
            return -1;
        // A grid borrowed from page kind 1 was placed under the first page's header, whose full
        // height is QRBand1Height; the difference to this page's header moves it to the right
        // place.
        return d4 == 1 ? RoundHalfAway(Band1Height[d1] + Band4Height[d4] - QRBand1Height) : 0;
    case 2:
        // A grid made for this page kind already stands right. A borrowed one moves by the
        // difference between the two pages' header and caption heights.
        if (pk != d2)
            return -1;
        return OwnDesign[2][k]
            ? 0
            : RoundHalfAway(Band1Height[k] + Band4Height[k] - Band1Height[d2] - Band4Height[d2]);
    case 3: {
        if (pk != d3)
            return -1;
        if (d3 != 1)
            return 0;
        // A borrowed totals grid moves with the header and with the number of rows above it. Going
        // from 20 to 25 rows at a pitch of 80, with equal headers, puts it 400 lower.
        const int r = k == 2 ? 1 : 2;
        return RoundHalfAway(Band1Height[d1] + Band4Height[d4] - QRBand1Height
                             + double(RowsPerPage[k] - RowsPerPage[r]) * RowPitch);
    }
    default:
        return -1;
    }
}

namespace {

// The two grid classes keep their height in different members, the detail grid as a 16-bit value
// in Size; the specialisations give the callers one way to set it.
template<class Grid>
void setRows(Grid &g, int rows, double height);
template<>
void setRows(TQRLineGrid &g, int rows, double height)
{
    g.SetRowCount(rows);
    g.Height = height;
}
template<>
void setRows(TZMMeisaiGridEx &g, int rows, double height)
{
    g.SetRowCount(rows);
    g.Size.Height = qint16(height);
}

} // namespace

void TFrmQr0::drawPageGrids(QRKind kind)
{
    if (OutsidePrintRange() || !OutCanvas)
        return;
    const int k = EffectivePageKind();
    const bool detail = kind == QRKind::DetailGrid;
    for (TQRPrintable *c : order_) {
        if (c->Parent != QRContainer::Page || c->kind() != kind)
            continue;
        double shift = 0;
        // The first page draws the grids of page kind 1 where they were placed, with no shift.
        if (PageCounter < 2) {
            if (c->pageKindDigit() != 1)
                continue;
        } else {
            shift = gridShift(c->bandDigit(), c->pageKindDigit(), k, detail);
            if (shift == -1)
                continue;
            // A borrowed row grid still has the row count of its own design or of the last page
            // drawn. The change is made in the component itself, so it has to be repeated for each
            // page.
            if (c->bandDigit() == 2 && !OwnDesign[2][k]) {
                const double height = double(RowsPerPage[k]) * RowPitch;
                if (detail)
                    setRows(*static_cast<TZMMeisaiGridEx *>(c), RowsPerPage[k], height);
                else
                    setRows(*static_cast<TQRLineGrid *>(c), RowsPerPage[k], height);
            }
        }
        if (Tag == 1)
            break;
        if (detail)
            DrawPageDetailGrid(*this, *OutCanvas, *static_cast<TZMMeisaiGridEx *>(c), false, shift,
                               0);
        else
            DrawLineGrid(*this, *OutCanvas, *static_cast<TQRLineGrid *>(c), false, shift, 0);
    }
}

void TFrmQr0::DrawPageDetailGrids()
{
    drawPageGrids(QRKind::DetailGrid);
}

void TFrmQr0::DrawPageLineGrids()
{
    drawPageGrids(QRKind::LineGrid);
}

int TFrmQr0::CaptionBandTop(int y) const
{
    const int k = EffectivePageKind();
    // Captions of the current format already include their own design's header height in Top. If
    // that was 800 and this page's header is 500, the band starts 300 higher and the captions land
    // right under the shorter header.
    if (PageCounter > 1 && !OwnDesign[4][k])
        return RoundHalfAway(Page.TopMargin + Band1Height[k] - Band1Height[DesignKind[4][k]]);
    return y;
}

void TFrmQr0::DrawTotalsBand(int y, const print::Rect &clip)
{
    const int d3 = DesignKind[3][EffectivePageKind()];
    const bool drawn = OutCanvas && !OutsidePrintRange();
    if (drawn) {
        // The clip stays on the canvas until it is lifted, so the matching clearClip below is
        // needed or the following page parts would be cut to this area.
        OutCanvas->setClip(clip);
        if (Tag == 0)
            OutCanvas->setBrush(print::Brush {});
    }
    FillGridBackgrounds(3, d3, y);
    DrawDetailBand(QRContainer::Band2, 3, y, d3);
    if (drawn)
        OutCanvas->clearClip();
}

void TFrmQr0::FillGridBackgrounds(int bandDigit, int designKind, int y)
{
    if (OutsidePrintRange() || !OutCanvas)
        return;
    const int k = EffectivePageKind();
    for (TQRPrintable *c : order_) {
        // Callers fill the backgrounds before they draw the band's texts; the other way round the
        // fill would cover them.
        if (c->Parent != QRContainer::Page
            || (c->kind() != QRKind::LineGrid && c->kind() != QRKind::DetailGrid)
            || c->bandDigit() != bandDigit || c->pageKindDigit() != designKind)
            continue;
        double shift = 0;
        if (PageCounter >= 2) {
            const bool detail = c->kind() == QRKind::DetailGrid;
            const double s = gridShift(bandDigit, designKind, k, detail);
            shift = s < 0 ? 0 : s;
            if (bandDigit == 2) {
                const double height = double(RowHeight[DesignKind[2][k]]) * RowsPerPage[k];
                if (detail)
                    setRows(*static_cast<TZMMeisaiGridEx *>(c), RowsPerPage[k], height);
                else
                    setRows(*static_cast<TQRLineGrid *>(c), RowsPerPage[k], height);
            }
        }
        if (Tag == 1)
            break;
        if (c->kind() == QRKind::DetailGrid)
            FillDetailGridBackground(*this, *OutCanvas, *static_cast<TZMMeisaiGridEx *>(c), y,
                                     shift, 0);
        else
            FillLineGridBackground(*this, *OutCanvas, *static_cast<TQRLineGrid *>(c), y, shift, 0);
    }
}

void TFrmQr0::writePreviewPage()
{
    // The position is noted before the bytes go out, so each entry is the start of a page. EndRun
    // hands this list to the preview as the index into the file.
    PageList.append(QString::number(previewStream_->pos()));
    const QByteArray page = metafile_->finish();
    if (!filewrite::writeWhole(*previewStream_, page))
        throw LayoutError(
            previewStream_->fileName(),
            QStringLiteral("プレビューファイル ")
                + filewrite::writeFailure(previewStream_->fileName(), *previewStream_));
}

void TFrmQr0::NewPage()
{
    if (Tag == 1)
        return;
    if (PreviewMode) {
        // The page written here is the finished one, not the one about to start. The last page has
        // no NewPage after it and is written by EndRun.
        writePreviewPage();
    } else if (job_ && !job_->aborted()) {
        job_->newPage();
    }
    if (OutCanvas) {
        print::Brush white;
        OutCanvas->setBrush(white);
        OutCanvas->fillRect(print::Rect {0, 0, PageWidth, PageHeight});
    }
    // RunPages raises PageNo before it asks for the new page, so the window shows the page now
    // beginning.
    if (FrmPMsg2)
        FrmPMsg2->ShowPageNo(PageNo);
}

// ---- Run shape ------------------------------------------------------------------------------

namespace {

// The finished page file under the name the user chose: the former file of that name stays
// as it was until the copy is whole.
void copyPageFile(const QString &pages, const QString &target)
{
    QFile source(pages);
    const QString failed = QStringLiteral("ファイル %1 に出力できません").arg(target);
    if (!source.open(QIODevice::ReadOnly))
        throw IoError(target, failed);
    filewrite::WorkFile out(target);
    // Pieces of 1 MiB keep a long report out of memory. An empty piece can mean the end of the
    // file or a read error, which is why the error state is asked for after the loop and before
    // the target is replaced.
    for (QByteArray chunk; !(chunk = source.read(1 << 20)).isEmpty();)
        out.write(chunk);
    if (source.error() != QFileDevice::NoError)
        throw IoError(target, failed);
    out.finish();
    out.replace();
}

} // namespace

QString TFrmQr0::PreviewFilePath()
{
    return AppFolders::programDir() + QStringLiteral("prv.dat");
}

TFrmQr0::PrintSurface TFrmQr0::setPrintSurface(PrintSurface surface)
{
    // The former function is returned so that the caller can put it back when done.
    PrintSurface previous = printSurface();
    printSurface() = std::move(surface);
    return previous;
}

TFrmQr0::PreviewShower TFrmQr0::setPreviewShower(PreviewShower shower)
{
    PreviewShower previous = previewShower();
    previewShower() = std::move(shower);
    return previous;
}

bool TFrmQr0::CheckDetailRows()
{
    // A cover page has no detail rows by definition, so with one the test starts at kind 2.
    // finishLoad has filled kinds 2 to 7 by inheritance, so the layout must be loaded first.
    const int first = CoverPagePending ? 2 : 1;
    for (int k = first; k <= 7; ++k) {
        if (RowsPerPage[k] <= 0) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("\r\nﾚｲｱｳﾄの明細行数が0のため印刷できません。"),
                      ui::BoxKind::Warning);
            return false;
        }
    }
    // Rows that begin below the paper's bottom edge never show on any page.
    print::Canvas &printer = PrinterCanvas();
    // Device pixels become tenths of a millimetre: 7016 pixels at 600 dpi are about 2970. The
    // lower bound of 1 avoids a division by zero, and a height of 0 switches the test below off.
    const double paperHeight = printer.pageSize().height() * 254.0 / std::max(1, printer.dpiY());
    for (int k = first; k <= 7; ++k) {
        const double top = Page.TopMargin + Band1Height[k] + Band4Height[k];
        if (paperHeight > 0 && top >= paperHeight) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("\r\nﾚｲｱｳﾄの明細行が用紙に収まらないため印刷できません。"),
                      ui::BoxKind::Warning);
            return false;
        }
    }
    return true;
}

bool TFrmQr0::BeginRun(const QString &title)
{
    Printer.title = title;
    // R1: the printer's page, with the layout's orientation.
    job_ = std::make_unique<print::PrintJob>(Printer);
    const QSize physical = job_->physicalPageSize();
    PageWidth = physical.width();
    PageHeight = physical.height();
    PhysOffsetX = PhysOffsetY = 0;
    measure_ = std::make_unique<print::MeasureCanvas>(job_->dpiX(), job_->dpiY(), physical);
    PageList.clear();
    if (PreviewMode) {
        // R2: pages at the screen's resolution into the preview page file.
        const int screen = ScreenDpi;
        // The printer's page is scaled to the screen's resolution: 7016 pixels at 600 dpi become
        // 1123 at 96 dpi.
        PageWidth = RoundHalfAway(double(PageWidth) * screen / job_->dpiY());
        PageHeight = RoundHalfAway(double(PageHeight) * screen / job_->dpiY());
        previewStream_ = std::make_unique<QFile>(PreviewFilePath());
        // Unbuffered: a page the disk does not take fails at its own write, not unseen at
        // the close.
        if (!previewStream_->open(QIODevice::WriteOnly | QIODevice::Truncate
                                  | QIODevice::Unbuffered)) {
            ui::alert(
                ui::Beep::Error,
                QStringLiteral("プレビューファイル %1 を作成できません").arg(PreviewFilePath()),
                ui::BoxKind::Error);
            previewStream_.reset();
            job_.reset();
            return false;
        }
        metafile_
            = std::make_unique<print::EmfCanvas>(QSize(PageWidth, PageHeight), screen, screen);
        OutCanvas = metafile_.get();
        // The preview needed the job for the paper size and resolution alone. Text can still be
        // measured at the printer's resolution, because measure_ is a canvas of its own.
        job_.reset();
    }
    // R3: start.
    PageCounter = 1;
    PageNo = 1;
    PreviousItemName = QStringLiteral("?");
    if (!PreviewMode && printSurface()) {
        OutCanvas = printSurface()();
    } else if (!PreviewMode) {
        if (!job_->begin()) {
            // A job that was cancelled or has told the user already gets no second message; the
            // run fails either way.
            if (!job_->cancelled() && !job_->told())
                ui::alert(ui::Beep::Error,
                          QStringLiteral("\r\nﾌﾟﾘﾝﾀ %1 に印刷できません。").arg(Printer.name),
                          ui::BoxKind::Error);
            job_.reset();
            return false;
        }
        OutCanvas = job_->canvas();
    }
    // The resolution is taken from the canvas really drawn on: the screen's in a preview,
    // otherwise that of the printer or of the print surface.
    DpiX = OutCanvas->dpiX();
    DpiY = OutCanvas->dpiY();
    print::Brush white;
    OutCanvas->setBrush(white);
    OutCanvas->fillRect(print::Rect {0, 0, PageWidth, PageHeight});
    // Set last, so that after one of the failed starts above EndRun and the destructor find no run
    // to close.
    running_ = true;
    return true;
}

void TFrmQr0::Cancel()
{
    Tag = 1;
    // In a preview the job has already been dropped, so Tag alone stops the run. When printing,
    // the job's canvas must not be used after the abort, and drawing still under way goes to the
    // measuring canvas instead.
    if (job_ && job_->isActive()) {
        job_->abort();
        OutCanvas = measure_.get();
    }
}

void TFrmQr0::Poll()
{
    // The window answers within a few milliseconds; looking at it between every two rows
    // would cost a long list more than its rows.
    if (!FrmPMsg2 || (polled_.isValid() && polled_.elapsed() < 20))
        return;
    // The timer is restarted before the window is asked, so the 20 ms count from the start of this
    // call.
    polled_.start();
    FrmPMsg2->Poll();
}

void TFrmQr0::EndRun()
{
    if (!running_)
        return;
    // Cleared at once, so a second call, for example from the destructor, does nothing.
    running_ = false;
    if (PreviewMode) {
        if (Tag != 1 && metafile_ && previewStream_)
            writePreviewPage();
        // OutCanvas points into metafile_, so it is cleared before the metafile is destroyed.
        OutCanvas = nullptr;
        metafile_.reset();
        if (previewStream_)
            previewStream_->close();
        previewStream_.reset();
        if (Tag == 1)
            return;
        // For image output the finished page file is copied to the chosen name and no preview
        // opens. A failed copy is reported here and does not leave the method as an exception.
        if (ImageOutput) {
            try {
                copyPageFile(PreviewFilePath(), ImageFileName);
            } catch (const IoError &e) {
                ui::alert(ui::Beep::Error, e.message(), ui::BoxKind::Error);
            }
            return;
        }
        // The progress window goes away before the preview takes over modally.
        TFrmPMsg2::Release();
        if (previewShower()(PageList, *this))
            Tag = 4;
        return;
    }
    OutCanvas = nullptr;
    if (job_) {
        // A cancelled job is aborted, a good one is ended, and one that has aborted by itself is
        // left alone before it is destroyed.
        if (Tag == 1)
            job_->abort();
        else if (!job_->aborted())
            job_->end();
    }
    job_.reset();
}

bool TFrmQr0::RunPages(ReportPages &pages)
{
    if (!CheckDetailRows())
        return false;
    if (!BeginRun(Printer.title))
        return false;
    const int top = RoundHalfAway(Page.TopMargin);
    // Tag has to be 0 when this method is called; with a value left from an earlier run no page
    // would be drawn.
    while (Tag == 0) {
        Poll();
        // Poll can let the user's cancel through, which changes Tag between the loop test and this
        // one.
        if (Tag != 0)
            break;
        // NextPage comes first because it may change PageKind, and the header, row pitch and row
        // count below all depend on it.
        const ReportPages::Next next = pages.NextPage();
        if (next == ReportPages::Next::None || PastLastPage())
            break;
        // BeginRun has already opened the first page, so only later ones need a page start.
        if (PageCounter > 1)
            StartPage();
        const int k = EffectivePageKind();
        RowPitch = RowHeight[DesignKind[2][k]];
        pages.DrawPageHeader(top);
        if (next == ReportPages::Next::Cover) {
            DrawPageLineGrids();
            if (CoverDetailGrids)
                DrawPageDetailGrids();
            // A cover page has no rows and no footer and does not call PageDone. Clearing the flag
            // makes the next page an ordinary one, and the counters go on, so that page counts as
            // a following page.
            CoverPagePending = false;
            ++PageCounter;
            ++PageNo;
            continue;
        }
        int y = top + Band1Height[k] + Band4Height[k];
        // RowInPage is a member counted from 1, so code drawing a row can read its place on the
        // page. A cancel ends the loop between two rows.
        for (RowInPage = 1; RowInPage <= RowsPerPage[k] && Tag == 0; ++RowInPage) {
            Poll();
            pages.DrawRow(y);
            y += RowPitch;
        }
        if (Tag != 0)
            break;
        pages.DrawPageFooter(y);
        // The grid lines are drawn after the rows, so they lie on top of the texts and fills.
        DrawPageLineGrids();
        DrawPageDetailGrids();
        ++PageCounter;
        ++PageNo;
        pages.PageDone();
    }
    EndRun();
    // True means that the run was started, also when it was cancelled on the way; Tag tells how it
    // ended.
    return true;
}

namespace {

// A report of plain rows: one run of rows over as many pages as they take, the last page
// filled with blank rows; a cover page first when the layout has one.
class PlainRows final : public ReportPages {
public:
    // fill is kept as a reference, so the function must live as long as this object; in RunRows
    // both last until RunPages returns.
    PlainRows(TFrmQr0 &form, int count, const std::function<void(int)> &fill)
        : form_(form), count_(count), fill_(fill)
    { }

    Next NextPage() override
    {
        if (form_.PageCounter > 1)
            form_.PageKind = 2;
        if (form_.CoverPagePending && form_.PageCounter == 1)
            return Next::Cover;
        // rowsDrawn_ makes a list with no rows still give one page of blank rows. With 45 rows and
        // 20 to a page there are three pages, the last with 15 blanks.
        return rowsDrawn_ && next_ >= count_ ? Next::None : Next::Rows;
    }

    void DrawPageHeader(int y) override
    {
        const int k = form_.EffectivePageKind();
        const int d1 = form_.DesignKind[1][k];
        form_.FillGridBackgrounds(1, d1, y);
        form_.DrawBand(QRContainer::Band1, 1, y, d1);
        form_.DrawBand(QRContainer::Band1, 4, form_.CaptionBandTop(y), form_.DesignKind[4][k]);
        // The background of the rows is left out on a cover page, which has none.
        if (!(form_.CoverPagePending && form_.PageCounter == 1))
            form_.FillGridBackgrounds(2, form_.DesignKind[2][k], y);
    }

    void DrawRow(int y) override
    {
        // A -1 asks the caller to blank its fields for a filler row; otherwise the labels would
        // still show the last real row. next_ stays at the row count from then on.
        fill_(next_ < count_ ? next_ : -1);
        form_.DrawDetailBand(QRContainer::Band2, 2, y,
                             form_.DesignKind[2][form_.EffectivePageKind()]);
        if (next_ < count_)
            ++next_;
    }

    void DrawPageFooter(int y) override
    {
        const int d3 = form_.DesignKind[3][form_.EffectivePageKind()];
        form_.FillGridBackgrounds(3, d3, y);
        form_.DrawDetailBand(QRContainer::Band2, 3, y, d3);
        // Set in the footer, which a cover page does not reach, so a cover alone does not count as
        // the report's first page of rows.
        rowsDrawn_ = true;
    }

private:
    TFrmQr0 &form_;
    const int count_;
    const std::function<void(int)> &fill_;
    int next_ = 0;
    bool rowsDrawn_ = false;
};

} // namespace

bool TFrmQr0::RunRows(int rowCount, const std::function<void(int row)> &fillRow)
{
    PlainRows rows(*this, rowCount, fillRow);
    return RunPages(rows);
}
