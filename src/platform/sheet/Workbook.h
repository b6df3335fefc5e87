#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// Our own workbook: the cells, formats, merges, borders, widths, heights, page set-up, page
// breaks and drawn rectangles the program writes, kept in memory and saved as a workbook file
// of the classic spreadsheet format (.xls: a compound file holding a BIFF8 "Workbook"
// stream). Operations are named after what a spreadsheet user does to a range of cells, so
// that the writers read as a sequence of such steps; the file is made once, at the end.
namespace sheet {

// A workbook that cannot be made or saved. message() is the text the error box shows.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    { }
    QString message() const { return message_; }

private:
    QString message_;
};

// The classic format's grid.
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;

// A rectangle of cells; rows and columns count from 1 (A1 is row 1, column 1).
struct Range {
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    static Range cell(int row, int column) { return {row, column, row, column}; }
    // The rectangle between two corner cells given in any order, as the spreadsheet takes a
    // range whose second corner lies above or left of its first.
    static Range between(int row1, int column1, int row2, int column2);
    // "B5:D5" or "H1"; a reference that is none throws SheetError.
    static Range parse(QStringView reference);

    bool contains(int row, int column) const
    {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool intersects(const Range &other) const
    {
        return top <= other.bottom && other.top <= bottom && left <= other.right
            && other.left <= right;
    }
    bool isSingleCell() const { return top == bottom && left == right; }
    friend bool operator==(const Range &, const Range &) = default;
};

// A column of that many characters in pixels at Workbook::DigitPixels, the cell padding
// included, as the spreadsheet lays it out.
double columnPixels(double characters);

// "A" is 1, "J" 10, "AA" 27; 0 for anything else.
int columnNumber(QStringView letters);
QString columnLetters(int column);
QString cellName(int row, int column); // "B5"

enum class HAlign : std::uint8_t { General, Left, Center, Right };
enum class VAlign : std::uint8_t { Bottom, Center, Top };
enum class Edge : std::uint8_t { Left, Right, Top, Bottom };

// The line of a cell edge, numbered as the file numbers them.
enum class Line : std::uint8_t {
    None = 0,
    Thin = 1,
    Medium = 2,
    Dashed = 3,
    Dotted = 4,
    Thick = 5,
    Double = 6,
    Hair = 7,
    MediumDashed = 8,
};

// The line for a spreadsheet line style and weight (xlContinuous 1, xlDash -4115, xlDot
// -4118, xlDouble -4119, xlLineStyleNone -4142; xlHairline 1, xlThin 2, xlMedium -4138,
// xlThick 4). The cover underlines of the estimate sheets pass line style 0 (a plain line)
// and 2 (a dashed line) and weight 3 (between thin and thick), which are drawn so.
Line lineFor(int lineStyle, int weight);

// What a cell looks like besides its value. Font sizes are in twentieths of a point, 0 for
// the sheet's standard size; the number format is an index of the workbook's formats, 0 for
// the general format.
struct CellStyle {
    std::uint16_t fontSize = 0;
    std::uint16_t format = 0;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    Line left = Line::None;
    Line right = Line::None;
    Line top = Line::None;
    Line bottom = Line::None;
    // The font shrinks where the value is wider than its cell, so that a number prints whole
    // instead of as "###" whatever font stands for the standard one.
    bool shrinkToFit = false;
    friend bool operator==(const CellStyle &, const CellStyle &) = default;
};

struct Cell {
    enum class Kind : std::uint8_t { Empty, Text, Number };
    Kind kind = Kind::Empty;
    bool styled = false; // a format was set on it (an empty styled cell is kept in the file)
    double number = 0;
    QString text;
    CellStyle style;
};

// Paper sizes as the spreadsheet numbers them.
constexpr int PaperA4 = 9;
constexpr int PaperB5 = 13;

// Margins in points.
struct PageSetup {
    int paperSize = PaperA4;
    bool landscape = false;
    double headerMargin = 21.6;
    double topMargin = 54;
    double leftMargin = 50.4;
    double rightMargin = 50.4;
    double footerMargin = 21.6;
    double bottomMargin = 54;
    int scale = 100; // print scale in percent
    friend bool operator==(const PageSetup &, const PageSetup &) = default;
};

// A drawn rectangle; position and size in points from the sheet's top left corner, colours
// as 0xRRGGBB.
struct Rectangle {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double lineWeight = 0.75;
    std::uint32_t lineColor = 0x000000;
    std::uint32_t fillColor = 0xFFFFFF;
};

class Workbook;

class Worksheet {
public:
    const QString &name() const { return name_; }
    void setName(const QString &name);

    // Values. An empty text leaves the cell without a value.
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);
    // A number as the program formatted it for the eye ("1,234", "-12.5", "0.125"): a number
    // cell shown exactly so (thousands separators and the decimals the text has), so that it
    // sums; an empty text leaves the cell empty and any other text is kept as text.
    void setNumberText(int row, int column, const QString &text);
    void clearValue(int row, int column);

    // Formats of every cell of a range.
    void setFontSize(const Range &range, double points);
    void setHorizontalAlignment(const Range &range, HAlign align);
    void setVerticalAlignment(const Range &range, VAlign align);
    void setNumberFormat(const Range &range, const QString &code);
    void setShrinkToFit(const Range &range, bool shrink = true);
    // That edge of every cell of the range.
    void setBorder(const Range &range, Edge edge, Line line);
    // The outline of the range.
    void borderAround(const Range &range, Line line);
    // Merges the range into one cell. A range that overlaps merged areas takes them in: the
    // merged area becomes the smallest rectangle holding all of them, so areas never
    // overlap. A merged area shows the value of its top left cell; when that cell is empty
    // and one other cell of the area has a value, the file shows that value (with that
    // cell's font, alignment and number format) as the merged cell's.
    void merge(const Range &range);
    // Every cell of the sheet, written or not, takes this font size (before the cells get
    // sizes of their own).
    void setStandardFontSize(double points);

    // Widths in the spreadsheet's character units, heights in points.
    void setColumnWidth(int column, double characters);
    void setRowHeight(int firstRow, int lastRow, double points);
    // A manual page break above the row.
    void addPageBreak(int row);
    void addRectangle(const Rectangle &rectangle);
    PageSetup &pageSetup() { return pageSetup_; }

    // Reading back.
    const PageSetup &pageSetup() const { return pageSetup_; }
    const Cell *cell(int row, int column) const;
    // The value as the sheet shows it: a text, or a number in its cell's format.
    QString displayText(int row, int column) const;
    QString formatCode(int row, int column) const;
    double fontSize(int row, int column) const; // points
    double standardFontSize() const; // points
    double columnWidth(int column) const; // characters; the standard width when not set
    double rowHeight(int row) const; // points; 0 when not set
    const std::vector<Range> &merges() const { return merges_; }
    // The merged area holding the cell, or the cell itself.
    Range mergeAreaOf(int row, int column) const;
    const std::vector<int> &pageBreaks() const { return pageBreaks_; }
    const std::vector<Rectangle> &rectangles() const { return rectangles_; }
    int lastRow() const { return int(rows_.size()); }
    int lastColumn() const;
    // The largest print scale, from 10 to 100 percent, at which the columns that print (up to
    // the last with a cell or a rectangle) fit the paper's width between the left and right
    // margins in whatever font stands for the standard one where the file is opened: widths
    // are taken at Workbook::WidestDigitPoints. 100 for a paper of another size.
    int scaleToFitWidth() const;
    // The same, and every page that the manual breaks make (from its first row to its last row
    // with a cell) fits the paper's height between the top and bottom margins.
    int scaleToFitPages() const;

private:
    friend class Workbook;
    friend class XlsWriter;
    Worksheet(Workbook *book, QString name) : book_(book), name_(std::move(name)) { }

    Cell &at(int row, int column);
    template<class F>
    void forEach(const Range &range, F &&apply);

    Workbook *book_;
    QString name_;
    std::vector<std::vector<Cell>> rows_; // rows_[row - 1][column - 1]
    std::map<int, double> columnWidths_;
    std::map<int, double> rowHeights_;
    std::uint16_t standardFontSize_ = 0; // twentieths; 0: the workbook's
    std::vector<Range> merges_;
    std::vector<int> pageBreaks_;
    std::vector<Rectangle> rectangles_;
    PageSetup pageSetup_;
};

class Workbook {
public:
    // A new workbook holds one worksheet, as the spreadsheet's new one-sheet workbook.
    explicit Workbook(const QString &firstSheetName = QStringLiteral("Sheet1"));
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int sheetCount() const { return int(sheets_.size()); }
    Worksheet &sheet(int index) { return *sheets_.at(std::size_t(index)); }
    const Worksheet &sheet(int index) const { return *sheets_.at(std::size_t(index)); }
    // A new worksheet after the last one.
    Worksheet &addSheet(const QString &name);

    // The standard font of every cell: "ＭＳ Ｐゴシック", 11 points.
    static QString standardFontName();
    static constexpr double StandardFontSize = 11;
    // The height of a row without a height of its own, in points.
    static constexpr double StandardRowHeight = 13.5;
    // The standard font's widest digit in pixels (96 per inch): 8 for "ＭＳ Ｐゴシック" of 11
    // points, so the standard column of 8.38 characters is 72 pixels wide. The file keeps
    // column widths in 1/256 of it, and a spreadsheet program measures that unit in the font
    // that stands for the standard one where the file is opened.
    static constexpr double DigitPixels = 8;
    // The widest that digit comes out where the standard font is missing and another stands
    // for it (its digits about 0.64 of its size, as in the sans-serif fonts desktops fall back
    // to), in points.
    static constexpr double WidestDigitPoints = 0.65 * StandardFontSize;

    // The index of a number format code, made when new; 0 is the general format.
    std::uint16_t formatIndex(const QString &code);
    QString formatCode(std::uint16_t index) const;

    // The workbook file: a compound file with its "Workbook" stream.
    QByteArray toXls() const;
    // Writes the file through a work file renamed over it: the file is complete or as it was.
    // Failures are IoError naming the file.
    void save(const QString &fileName) const;

private:
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    std::vector<QString> formats_; // formats_[0] is the general format
};

} // namespace sheet
