/*
 * Keeps a workbook in memory as sheets of sparsely grown cell rows, and answers questions about it
 * such as displayed text and fitting print scale. Setters reach cells through at(), which checks
 * the grid and creates what is missing, while readers go through cell(), which creates nothing.
 * Cells hold number formats as indexes into a list owned by the workbook, so a sheet needs its
 * book for both setting and showing numbers. Column widths, row heights, merges and page breaks
 * are stored per sheet beside the cells, and saving turns the whole into bytes before the file is
 * touched.
 */
#include "platform/sheet/Workbook.h"

#include "platform/sys/FileWrite.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sheet {
namespace {

// 10.5 points become 210. The lower bound of 20, one point, also keeps the result from being 0,
// which in a style means the sheet's standard size.
std::uint16_t twentieths(double points)
{
    return std::uint16_t(std::clamp(std::lround(points * 20), 20L, 8190L));
}

QString outOfGrid()
{
    return QStringLiteral(
               "ワークシートの行数(%1行)または列数(%2列)を超えるため、ファイルに出力できません。")
        .arg(MaxRows)
        .arg(MaxColumns);
}

void checkCell(int row, int column)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        throw SheetError(outOfGrid());
}

void checkRange(const Range &range)
{
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
}

// The format codes of the file take Excel's escapes: "\x" stands for the character x. The
// system's number formatter copies every character it does not know, so the escape only
// needs to become a quoted text.
QString patternOf(const QString &code)
{
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // The code #,##0\- becomes #,##0"-". A backslash at the very end has nothing to escape and
        // is copied as it is.
        if (code[i] == u'\\' && i + 1 < code.size()) {
            out += u'"';
            out += code[++i];
            out += u'"';
        } else {
            out += code[i];
        }
    }
    return out;
}

} // namespace

Range Range::between(int row1, int column1, int row2, int column2)
{
    return {std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
            std::max(column1, column2)};
}

// Letters are digits 1 to 26 in base 26, with no zero: "AB" is 1 * 26 + 2 = 28. The limit of three
// letters keeps the sum small, but a result may still lie beyond MaxColumns, which checkCell
// catches later.
int columnNumber(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        n = n * 26 + (u - u'A' + 1);
    }
    return n;
}

QString columnLetters(int column)
{
    QString s;
    while (column > 0) {
        // Taking 1 off first makes up for the missing zero digit: 28 gives 27 % 26 = 1, "B", then
        // 27 / 26 = 1 gives "A", so "AB". A column of 0 or less gives an empty text.
        const int d = (column - 1) % 26;
        s.prepend(QChar(u'A' + d));
        column = (column - 1) / 26;
    }
    return s;
}

QString cellName(int row, int column)
{
    return columnLetters(column) + QString::number(row);
}

Range Range::parse(QStringView reference)
{
    // Splits a corner into leading letters and a row number. A missing or unusable part on either
    // side throws, but the grid's upper limits are left to the methods that use the range.
    const auto corner = [&](QStringView part, int &row, int &column) {
        qsizetype i = 0;
        while (i < part.size() && part[i].isLetter())
            ++i;
        column = columnNumber(part.left(i));
        bool ok = false;
        row = part.mid(i).toInt(&ok);
        if (!ok || column == 0 || row < 1)
            throw SheetError(QStringLiteral("セル範囲 '%1' が正しくありません。").arg(reference));
    };
    const qsizetype colon = reference.indexOf(u':');
    int r1 = 0, c1 = 0;
    if (colon < 0) {
        corner(reference, r1, c1);
        return cell(r1, c1);
    }
    int r2 = 0, c2 = 0;
    corner(reference.left(colon), r1, c1);
    corner(reference.mid(colon + 1), r2, c2);
    return between(r1, c1, r2, c2);
}

Line lineFor(int lineStyle, int weight)
{
    enum { Continuous = 1, Plain = 0, Dashed = 2, Dash = -4115, Dot = -4118, Double = -4119 };
    enum { Hairline = 1, ThinWeight = 2, Between = 3, ThickWeight = 4, MediumWeight = -4138 };
    // Weight 3 is drawn as medium. A continuous line of unknown weight falls through to thin, and
    // dotted and double lines ignore the weight.
    const bool heavy = weight == Between || weight == MediumWeight;
    switch (lineStyle) {
    case Continuous:
    case Plain:
        if (weight == Hairline)
            return Line::Hair;
        if (heavy)
            return Line::Medium;
        if (weight == ThickWeight)
            return Line::Thick;
        return Line::Thin;
    case Dashed:
    case Dash:
        return heavy || weight == ThickWeight ? Line::MediumDashed : Line::Dashed;
    case Dot:
        return Line::Dotted;
    case Double:
        return Line::Double;
    default:
        return Line::None;
    }
}

// ---- Worksheet -------------------------------------------------------------------------------

void Worksheet::setName(const QString &name)
{
    name_ = name;
}

// Storage grows just as far as needed: at(3, 2) on an empty sheet makes three rows, of which only
// the third has cells, two of them. Since lastRow() is the number of rows held, even clearing a
// value far down extends the sheet. The reference lasts until a later call grows the same storage.
Cell &Worksheet::at(int row, int column)
{
    checkCell(row, column);
    if (rows_.size() < std::size_t(row))
        rows_.resize(std::size_t(row));
    std::vector<Cell> &cells = rows_[std::size_t(row - 1)];
    if (cells.size() < std::size_t(column))
        cells.resize(std::size_t(column));
    return cells[std::size_t(column - 1)];
}

// Returns null for a cell that was never created, so looking does not extend the sheet.
const Cell *Worksheet::cell(int row, int column) const
{
    if (row < 1 || column < 1 || std::size_t(row) > rows_.size())
        return nullptr;
    const std::vector<Cell> &cells = rows_[std::size_t(row - 1)];
    if (std::size_t(column) > cells.size())
        return nullptr;
    return &cells[std::size_t(column - 1)];
}

int Worksheet::lastColumn() const
{
    std::size_t last = 0;
    for (const auto &cells : rows_)
        last = std::max(last, cells.size());
    return int(last);
}

namespace {

// The paper's width and height in points, as it lies; 0 for a paper of another size.
std::pair<double, double> paperPoints(const PageSetup &page)
{
    // Starts as 0 by 0, so for an unknown paper the margins leave no room and the scale methods
    // return 100.
    std::pair<double, double> upright;
    if (page.paperSize == PaperA4)
        upright = {595.28, 841.89};
    else if (page.paperSize == PaperB5)
        upright = {515.91, 728.5};
    return page.landscape ? std::pair {upright.second, upright.first} : upright;
}

// Rounded down so that the scaled content still fits: 494.48 points of room for 514.8 used gives
// 96. The first test also keeps a width or height of 0 out of the division.
int percentFor(double room, double used)
{
    if (used <= room)
        return 100;
    return std::max(10, int(std::floor(room / used * 100)));
}

} // namespace

double columnPixels(double characters)
{
    constexpr double digit = Workbook::DigitPixels;
    if (characters <= 0)
        return 0;
    // Below one character the padding shrinks along with the width: 0.5 gives 0.5 * 13 = 6.5,
    // rounded to 7. Both formulas give 13 at exactly 1, and the standard 8.38 gives 72.
    if (characters < 1)
        return std::round(characters * (digit + 5));
    return std::round(characters * digit + 5);
}

int Worksheet::scaleToFitWidth() const
{
    const double room
        = paperPoints(pageSetup_).first - pageSetup_.leftMargin - pageSetup_.rightMargin;
    if (room <= 0)
        return 100;
    // The last column that prints: the last with a cell, or one a rectangle reaches into.
    int last = lastColumn();
    for (const Rectangle &r : rectangles_) {
        // Walks the columns from the left until the rectangle's right edge falls inside one. An
        // edge at 100 points is 133.3 pixels; less a standard column of 72 that leaves 61.3, so
        // column 2 is reached. An edge exactly on a boundary counts for the column left of it.
        double x = (r.left + r.width) / 0.75; // pixels
        int c = 1;
        for (; c < MaxColumns && x > columnPixels(columnWidth(c)); ++c)
            x -= columnPixels(columnWidth(c));
        last = std::max(last, c);
    }
    // Each column is rounded to pixels first, then converted to digits and to the widest digit's
    // points: a standard column is 72 / 8 = 9 digits, or 64.35 points.
    double digits = 0; // the width in digits of the standard font
    for (int c = 1; c <= last; ++c)
        digits += columnPixels(columnWidth(c)) / Workbook::DigitPixels;
    return percentFor(room, digits * Workbook::WidestDigitPoints);
}

int Worksheet::scaleToFitPages() const
{
    const double room
        = paperPoints(pageSetup_).second - pageSetup_.topMargin - pageSetup_.bottomMargin;
    if (room <= 0)
        return 100;
    // A cell that merely exists does not count; it needs a value or a format.
    const auto used = [this](int row) {
        for (const Cell &c : rows_[std::size_t(row - 1)]) {
            if (c.kind != Cell::Kind::Empty || c.styled)
                return true;
        }
        return false;
    };
    double tallest = 0;
    int first = 1;
    // A break names the first row of the next page, so the row after the last one serves as the
    // end of the final page. The loop depends on addPageBreak keeping the breaks in ascending
    // order.
    std::vector<int> ends = pageBreaks_;
    ends.push_back(lastRow() + 1);
    for (const int next : ends) {
        double height = 0;
        double page = 0;
        for (int r = first; r < next && r <= lastRow(); ++r) {
            const double h = rowHeight(r);
            // rowHeight gives 0 both for a row without a height and for one set to 0, so the map
            // itself is asked which it is.
            height += rowHeights_.count(r) ? h : Workbook::StandardRowHeight;
            // The page's height is taken over only at used rows, so blank rows at its end add
            // nothing while blank rows in between do.
            if (used(r))
                page = height;
        }
        tallest = std::max(tallest, page);
        first = next;
    }
    // Height and width share one scale, so the smaller wins. On upright A4 with the default
    // margins, 60 filled rows of 13.5 points are 810 points for 733.89 of room, which gives 90 at
    // most.
    return std::min(percentFor(room, tallest), scaleToFitWidth());
}

// The whole range is checked before the first cell is touched, so a range outside the grid throws
// without changing part of it. Cells are created as needed and marked styled even when the format
// applied equals the default. The callback must not grow the sheet, as it holds a reference into
// the rows.
template<class F>
void Worksheet::forEach(const Range &range, F &&apply)
{
    checkRange(range);
    for (int r = range.top; r <= range.bottom; ++r) {
        for (int c = range.left; c <= range.right; ++c) {
            Cell &x = at(r, c);
            x.styled = true;
            apply(x, r, c);
        }
    }
}

void Worksheet::setText(int row, int column, const QString &text)
{
    Cell &x = at(row, column);
    // The cell's style stays, so borders and alignment survive the loss of the text.
    if (text.isEmpty()) {
        x.kind = Cell::Kind::Empty;
        x.text.clear();
        return;
    }
    x.kind = Cell::Kind::Text;
    // The file holds at most 32767 characters in a cell.
    x.text = text.left(32767);
}

void Worksheet::setNumber(int row, int column, double value)
{
    Cell &x = at(row, column);
    x.kind = Cell::Kind::Number;
    x.text.clear();
    x.number = value;
}

void Worksheet::setNumberText(int row, int column, const QString &text)
{
    if (text.isEmpty()) {
        clearValue(row, column);
        return;
    }
    // Sign, digits grouped by commas, decimals.
    qsizetype i = 0;
    // The sign is kept apart from the digits and put back after the conversion. A lone "-" leaves
    // nothing to scan and ends up as text.
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++i;
    QString digits;
    bool grouped = false;
    // Stays at -1 until a point is met, then counts the digits after it. That one value also
    // rejects a second point and a comma among the decimals.
    int decimals = -1;
    bool valid = i < text.size();
    for (; i < text.size() && valid; ++i) {
        const QChar c = text[i];
        // isDigit accepts digits of other scripts too, full-width ones included; the range test
        // limits the number to ASCII, and the rest is kept as text.
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
            if (decimals >= 0)
                ++decimals;
        } else if (c == u',' && decimals < 0 && !digits.isEmpty()) {
            grouped = true;
        } else if (c == u'.' && decimals < 0) {
            decimals = 0;
            digits += c;
        } else {
            valid = false;
        }
    }
    bool ok = false;
    const double magnitude = valid ? digits.toDouble(&ok) : 0;
    if (!ok) {
        setText(row, column, text);
        return;
    }
    setNumber(row, column, negative ? -magnitude : magnitude);
    // "1,234.50" is stored as 1234.5 with the code "#,##0.00", and "-12.5" as -12.5 with "0.0".
    // Whole numbers without commas take the general format.
    QString code = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        code += u'.' + QString(decimals, u'0');
    // Fetched only after setNumber, which may have created the cell and moved the storage.
    Cell &x = at(row, column);
    x.style.format = book_->formatIndex(code == u"0" ? QStringLiteral("General") : code);
}

// Unlike removing the cell, this keeps its style and its place, so lastRow() does not shrink.
void Worksheet::clearValue(int row, int column)
{
    Cell &x = at(row, column);
    x.kind = Cell::Kind::Empty;
    x.text.clear();
    x.number = 0;
}

void Worksheet::setFontSize(const Range &range, double points)
{
    const std::uint16_t size = twentieths(points);
    forEach(range, [&](Cell &x, int, int) { x.style.fontSize = size; });
}

void Worksheet::setHorizontalAlignment(const Range &range, HAlign align)
{
    forEach(range, [&](Cell &x, int, int) { x.style.hAlign = align; });
}

void Worksheet::setVerticalAlignment(const Range &range, VAlign align)
{
    forEach(range, [&](Cell &x, int, int) { x.style.vAlign = align; });
}

void Worksheet::setNumberFormat(const Range &range, const QString &code)
{
    const std::uint16_t format = book_->formatIndex(code);
    forEach(range, [&](Cell &x, int, int) { x.style.format = format; });
}

void Worksheet::setShrinkToFit(const Range &range, bool shrink)
{
    forEach(range, [&](Cell &x, int, int) { x.style.shrinkToFit = shrink; });
}

// Sets the edge on the cells of the range alone; the neighbour that shares the edge keeps its own
// setting.
void Worksheet::setBorder(const Range &range, Edge edge, Line line)
{
    forEach(range, [&](Cell &x, int, int) {
        switch (edge) {
        case Edge::Left:
            x.style.left = line;
            break;
        case Edge::Right:
            x.style.right = line;
            break;
        case Edge::Top:
            x.style.top = line;
            break;
        case Edge::Bottom:
            x.style.bottom = line;
            break;
        }
    });
}

// Four strips one cell wide, so a corner cell gets two edges and edges inside the range stay as
// they were.
void Worksheet::borderAround(const Range &range, Line line)
{
    setBorder({range.top, range.left, range.top, range.right}, Edge::Top, line);
    setBorder({range.bottom, range.left, range.bottom, range.right}, Edge::Bottom, line);
    setBorder({range.top, range.left, range.bottom, range.left}, Edge::Left, line);
    setBorder({range.top, range.right, range.bottom, range.right}, Edge::Right, line);
}

void Worksheet::merge(const Range &range)
{
    checkRange(range);
    if (range.isSingleCell())
        return;
    // One pass is not enough, since taking in an area can make the rectangle reach one already
    // skipped. With A4:C4 and C2:D3 merged, in that order, merging D3:D4 first grows to C2:D4, and
    // only the second pass finds A4:C4, giving A2:D4.
    Range area = range;
    // Take in every merged area the growing rectangle touches, until none is left.
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = merges_.begin(); it != merges_.end();) {
            if (!it->intersects(area)) {
                ++it;
                continue;
            }
            area = Range::between(std::min(area.top, it->top), std::min(area.left, it->left),
                                  std::max(area.bottom, it->bottom),
                                  std::max(area.right, it->right));
            it = merges_.erase(it);
            grown = true;
        }
    }
    merges_.push_back(area);
}

Range Worksheet::mergeAreaOf(int row, int column) const
{
    // The first match is the only one, because merge() keeps the areas apart.
    for (const Range &area : merges_) {
        if (area.contains(row, column))
            return area;
    }
    return Range::cell(row, column);
}

void Worksheet::setStandardFontSize(double points)
{
    standardFontSize_ = twentieths(points);
}

double Worksheet::standardFontSize() const
{
    return standardFontSize_ ? standardFontSize_ / 20.0 : Workbook::StandardFontSize;
}

void Worksheet::setColumnWidth(int column, double characters)
{
    checkCell(1, column);
    columnWidths_[column] = std::clamp(characters, 0.0, 255.0);
}

double Worksheet::columnWidth(int column) const
{
    const auto it = columnWidths_.find(column);
    return it == columnWidths_.end() ? 8.38 : it->second;
}

void Worksheet::setRowHeight(int firstRow, int lastRow, double points)
{
    // The rows may come in either order, and both are checked before a height is stored.
    const Range rows = Range::between(firstRow, 1, lastRow, 1);
    checkRange(rows);
    const double height = std::clamp(points, 0.0, 409.0);
    for (int r = rows.top; r <= rows.bottom; ++r)
        rowHeights_[r] = height;
}

double Worksheet::rowHeight(int row) const
{
    const auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? 0 : it->second;
}

void Worksheet::addPageBreak(int row)
{
    checkCell(row, 1);
    // A break above the first row divides nothing.
    if (row < 2)
        return;
    // Inserting at the lower bound keeps the list sorted and free of duplicates: breaks added at
    // 10, 5 and 10 leave 5, 10.
    const auto it = std::lower_bound(pageBreaks_.begin(), pageBreaks_.end(), row);
    if (it == pageBreaks_.end() || *it != row)
        pageBreaks_.insert(it, row);
}

void Worksheet::addRectangle(const Rectangle &rectangle)
{
    rectangles_.push_back(rectangle);
}

QString Worksheet::formatCode(int row, int column) const
{
    const Cell *x = cell(row, column);
    return book_->formatCode(x ? x->style.format : 0);
}

double Worksheet::fontSize(int row, int column) const
{
    const Cell *x = cell(row, column);
    // Falls back twice: a missing cell or a size of 0 takes the sheet's standard size, which in
    // turn may be the workbook's.
    return x && x->style.fontSize ? x->style.fontSize / 20.0 : standardFontSize();
}

QString Worksheet::displayText(int row, int column) const
{
    const Cell *x = cell(row, column);
    if (!x || x->kind == Cell::Kind::Empty)
        return {};
    if (x->kind == Cell::Kind::Text)
        return x->text;
    const QString code = book_->formatCode(x->style.format);
    // These codes give the formatter no digit pattern to follow, so the number is written out
    // plainly.
    if (code.isEmpty() || code == u"General" || code == u"@")
        return fmt::floatToStr(x->number);
    return fmt::formatFloat(patternOf(code), x->number);
}

// ---- Workbook --------------------------------------------------------------------------------

Workbook::Workbook(const QString &firstSheetName)
{
    // The general format must be entry 0 before any other is added: new cells start with index 0,
    // and formatIndex begins its search at 1.
    formats_.push_back(QStringLiteral("General"));
    addSheet(firstSheetName);
}

Worksheet &Workbook::addSheet(const QString &name)
{
    // Each sheet is allocated on its own, so references handed out earlier stay valid when the
    // list grows. The constructor is private and open to this class as a friend, which rules out
    // make_unique.
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, name)));
    return *sheets_.back();
}

QString Workbook::standardFontName()
{
    return QStringLiteral("ＭＳ Ｐゴシック");
}

std::uint16_t Workbook::formatIndex(const QString &code)
{
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return 0;
    // Other codes must match exactly, case included. Codes are only appended, so an index stored
    // in a cell keeps its meaning.
    for (std::size_t i = 1; i < formats_.size(); ++i) {
        if (formats_[i] == code)
            return std::uint16_t(i);
    }
    formats_.push_back(code);
    return std::uint16_t(formats_.size() - 1);
}

QString Workbook::formatCode(std::uint16_t index) const
{
    // An unknown index gives an empty code, which displayText treats as the general format.
    return index < formats_.size() ? formats_[index] : QString();
}

void Workbook::save(const QString &fileName) const
{
    // The bytes are complete before replaceFile is called, so a failure while making them leaves
    // the target file alone.
    filewrite::replaceFile(fileName, toXls());
}

} // namespace sheet
