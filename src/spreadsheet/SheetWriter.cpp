/*
 * Builds the workbook of an estimate from the data module's tables: a cover on the first sheet,
 * then the detail lines level by level in page blocks. WriteEstimateSheets creates the book and
 * saves it after SheetWriter::write has filled it; write opens the tables, sets up the sheet,
 * writes the cover and calls writeLevel for each record of the level table, which calls
 * writePageBlock until the level's lines run out. The methods share a position (ws_, row_,
 * pageRowCount_, pageNumber_) and the level's running total. The cover has to come before the
 * levels, because it sets where the first block starts and how many lines it takes.
 */
#include "spreadsheet/SheetWriter.h"

#include "core/CoverTax.h"
#include "core/FieldNumbers.h"
#include "core/PrintHeader.h"
#include "core/ZMTbl.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/text/NumberFormat.h"
#include "spreadsheet/SheetLayouts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using sheet::HAlign;
using sheet::Range;
using sheetlayout::CoverStep;
using sheetlayout::CoverText;
using sheetlayout::Layout;

// Names, level names and footer texts start in column B; columns count from 1.
constexpr int B = 2;

QString textOf(const Field &f)
{
    return f.IsNull() ? QString() : f.AsString();
}

using engine::intOf;

// A quantity, price or amount field. An empty one is 0, so that a line without a quantity
// writes an empty cell instead of ending the run; any other text that is no number is refused
// with the system's message.
Fixed numberOf(const Field &f)
{
    return engine::num(f);
}

// The system's trimming: blanks and control characters at both ends (a full-width blank stays).
QString trimmed(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

// Restores the data module's tables as the rest of the program opens them: closed, the level
// table without its order and filter. Runs at the end of a run, also when an error ends it.
class TablesRestored {
public:
    explicit TablesRestored(TFrmDbm &dbm) : dbm_(dbm) { }
    ~TablesRestored()
    {
        try {
            dbm_.TblKen.Close();
            dbm_.TblKbn.Close();
            dbm_.TblKbn.SetIndexName(QString());
            dbm_.TblKbn.SetFilter(QString());
            dbm_.TblKbn.SetFiltered(false);
            dbm_.TblMei.Close();
            dbm_.TblPrh.Close();
        } catch (...) {
            // A table that cannot be closed keeps the error that ended the run in front.
        }
    }

private:
    TFrmDbm &dbm_;
};

// Raises every row from `first` to `last` that is lower than its largest text needs, and
// returns how far a point `at` points below the top of row `first` moves down with the rows above
// it. The layouts' heights suit the standard font; the faces that stand in for it where it is
// missing (a Latin face with the Japanese glyphs from another) reach higher, and in a row of 13.5
// points an 11-point text would touch the rule above it. A row keeps 4 points over its largest
// text, in steps of 0.75 points (a pixel of the spreadsheet's screen).
double fitRowsToText(sheet::Worksheet &ws, int first, int last, double at = 0)
{
    // `top` adds up the heights as they were before any change, since `at` is measured in those.
    double top = 0;
    double moved = 0;
    for (int r = first; r <= last; ++r) {
        double largest = 0;
        for (int c = 1; c <= sheet::MaxColumns; ++c) {
            const sheet::Cell *x = ws.cell(r, c);
            if (!x)
                break;
            // Cells that carry only a format do not raise the row.
            if (x->kind != sheet::Cell::Kind::Empty)
                largest = std::max(largest, ws.fontSize(r, c));
        }
        // A row height of 0 stands for a row with no height of its own.
        const double height
            = ws.rowHeight(r) > 0 ? ws.rowHeight(r) : sheet::Workbook::StandardRowHeight;
        // An 11-point text needs 15 points, which is exactly 20 steps; a 12-point text needs 16,
        // which rounds up to 22 steps or 16.5 points.
        const double needed = largest > 0 ? std::ceil((largest + 4) / 0.75) * 0.75 : 0;
        if (height < needed) {
            ws.setRowHeight(r, r, needed);
            // A row wholly above the point passes on its full growth, the row holding the point
            // only a share. If a row grows from 13.5 to 15 points and the point lies 9 points into
            // it, the point moves by 1.5 * 9 / 13.5 = 1 point.
            if (at > top)
                moved += (needed - height) * std::min(1.0, (at - top) / height);
        }
        top += height;
    }
    return moved;
}

class SheetWriter {
public:
    SheetWriter(TFrmDbm &dbm, const SheetRun &run, sheet::Workbook &book);
    void write();

private:
    void prepareTables();
    void setUp(sheet::Worksheet &ws);
    void writeCover();
    QString coverText(const sheetlayout::CoverCell &cell, bool &skip) const;
    void writeLevel();
    void writePageBlock();
    void writeTitleBlock();
    void writeCaptionRow(int row);
    void writeLine();
    void finishBlock(int captionRow, int firstLineRow, int footerRow);
    QString cover(const char *field) const { return textOf(ken_.FieldByName(field)); }
    QString header(const char *field) const;
    Range columns(int row1, int column1, int row2, int column2) const
    {
        return Range::between(row1, column1, row2, column2);
    }

    const SheetRun &run_;
    const SheetOptions &options_;
    const Layout &layout_;
    const bool split_;
    TFrmDbm &dbm_;
    Table &ken_;
    Table &kbn_;
    Table &mei_;
    Table &prh_;
    sheet::Workbook &book_;
    sheet::Worksheet *ws_;

    int taxMode_ = 0;
    SheetAmounts amounts_;
    bool companyFound_ = false;

    int row_ = 1; // the next row to write
    // The value 99 makes the next block go without a title block; 0 and 90 merely differ from it
    // and so call for one. Inside a block it counts from 1 the line about to be written.
    int pageRowCount_ = 99;
    // The lines a block may take: rowsUnderCover for the first block, rowsOnPage once a title
    // block has been written.
    int rowsAllowed_ = 0;
    int pageNumber_ = 1;
    // The sum of the current level's amounts, kept across its page blocks and reset by writeLevel.
    Fixed runningTotal_;
    QString levelName_;
    bool printHeaderFound_ = false;

    // The line table's fields, found once.
    Field *gyoKu_ = nullptr, *name_ = nullptr, *mSu_ = nullptr, *tani_ = nullptr, *mTan_ = nullptr,
          *kin_ = nullptr, *souTan_ = nullptr, *souKin_ = nullptr, *bikou_ = nullptr,
          *tanStr_ = nullptr, *kinStr_ = nullptr;
};

// The writer keeps references to the run and its options, so both must outlive it. Members are
// initialised in the order of their declaration, which is why dbm_ has to be declared before the
// tables taken from it.
SheetWriter::SheetWriter(TFrmDbm &dbm, const SheetRun &run, sheet::Workbook &book)
    : run_(run), options_(run.options), layout_(*sheetlayout::layoutFor(run.options.layout).layout),
      split_(sheetlayout::layoutFor(run.options.layout).split), dbm_(dbm), ken_(dbm_.TblKen),
      kbn_(dbm_.TblKbn), mei_(dbm_.TblMei), prh_(dbm_.TblPrh), book_(book), ws_(&book.sheet(0))
{ }

QString SheetWriter::header(const char *field) const
{
    // Without a print header the headings come out as empty texts and the run goes on.
    if (!prh_.Active() || prh_.IsEmpty())
        return {};
    return textOf(prh_.FieldByName(field));
}

void SheetWriter::prepareTables()
{
    Table &sya = dbm_.TblSya;
    if (!sya.Active())
        sya.Open();
    if (!ken_.Active())
        ken_.Open();
    // This also places the table on the estimate's record, from which cover() reads for the rest
    // of the run.
    if (!ken_.FindKey({run_.key}))
        throw sheet::SheetError(QStringLiteral("見積書 %1 が見つかりません。").arg(run_.key));
    dbm_.OpenLevelsInPrintOrder(run_.key);
    if (!prh_.Active())
        prh_.Open();

    // The fields belong to the table and not to a record, so they give the values of whichever
    // line the table stands on.
    gyoKu_ = &mei_.FieldByName("fGyoKu");
    name_ = &mei_.FieldByName("fMei");
    mSu_ = &mei_.FieldByName("fMSu");
    tani_ = &mei_.FieldByName("fTani");
    mTan_ = &mei_.FieldByName("fMTan");
    kin_ = &mei_.FieldByName("fKin");
    souTan_ = &mei_.FieldByName("fSouTan");
    souKin_ = &mei_.FieldByName("fSouKin");
    bikou_ = &mei_.FieldByName("fBikou");
    tanStr_ = &mei_.FieldByName("fTanStr");
    kinStr_ = &mei_.FieldByName("fKinStr");
}

void SheetWriter::setUp(sheet::Worksheet &ws)
{
    sheet::PageSetup &page = ws.pageSetup();
    page.paperSize = layout_.paperSize;
    page.landscape = layout_.landscape;
    page.headerMargin = layout_.headerMargin;
    page.topMargin = layout_.topMargin;
    page.leftMargin = layout_.leftMargin;
    page.rightMargin = layout_.rightMargin;
    page.footerMargin = layout_.footerMargin;
    page.bottomMargin = layout_.bottomMargin;
    if (layout_.sheetFontSize > 0)
        ws.setStandardFontSize(layout_.sheetFontSize);
    for (std::size_t i = 0; i < layout_.columnWidths.size(); ++i)
        ws.setColumnWidth(int(i) + 1, layout_.columnWidths[i]);
}

void SheetWriter::write()
{
    // Declared before the tables are opened, so that an error while opening them restores them
    // too.
    TablesRestored restore(dbm_);
    prepareTables();
    taxMode_ = intOf(ken_.FieldByName("fZSyori"));
    amounts_ = SheetCoverAmounts(
        taxMode_, numberOf(ken_.FieldByName("fKin")), intOf(ken_.FieldByName("fZRitsu")),
        intOf(ken_.FieldByName("fZHasu")), numberOf(ken_.FieldByName("fZei")),
        numberOf(ken_.FieldByName("fSouKin")));
    setUp(*ws_);
    writeCover();
    for (kbn_.First(); !kbn_.Eof(); kbn_.Next())
        writeLevel();
    // The layouts' columns are wider than the paper, and their row heights make pages a little
    // taller than it takes between the margins: each sheet prints smaller, so that every page
    // is one sheet of paper wide and ends at its break.
    for (int i = 0; i < book_.sheetCount(); ++i) {
        sheet::Worksheet &ws = book_.sheet(i);
        // Row heights must be final before the scale is taken from them. Rows of the cover that
        // were raised earlier are high enough by now and stay as they are.
        fitRowsToText(ws, 1, ws.lastRow());
        // With page breaks the height of the pages counts as well; without them only the width has
        // to fit.
        ws.pageSetup().scale = options_.pageBreaks ? ws.scaleToFitPages() : ws.scaleToFitWidth();
    }
}

// ---- Cover -----------------------------------------------------------------------------------

QString SheetWriter::coverText(const sheetlayout::CoverCell &cell, bool &skip) const
{
    static const char *const conditionNames[]
        = {"fJyo1", "fJyo2", "fJyo3", "fJyo4", "fJyo5", "fJyo6"};
    // Caption and value of a condition share an index, so both lists must keep the same order.
    static const char *const conditionValues[]
        = {"fKMei", "fKBasyo", "fKigen", "fBikou", "fGaiyo", "fHarai"};
    Table &sya = dbm_.TblSya;
    const auto company = [&](const char *field) {
        // A missing company record makes the caller leave the cell unwritten, including fixed
        // parts such as "TEL " that are added around the empty text.
        skip = !companyFound_;
        return companyFound_ ? textOf(sya.FieldByName(field)) : QString();
    };
    const QString honorific = cover("fKeisyo");
    switch (cell.text) {
    case CoverText::Literal:
        return QString::fromUtf16(cell.literal);
    case CoverText::PageNumber:
        skip = !options_.pageBreaks;
        return QStringLiteral("P. %1").arg(pageNumber_);
    case CoverText::Title:
        return cover("fHyodai");
    case CoverText::Date:
        return run_.date;
    case CoverText::CustomerUpper:
        // With fTei2 empty and no fixed two rows, the upper cell is left out and the lower one
        // shows fTei1 followed by the honorific, so a single name stands on the lower row.
        if (!layout_.customerAlwaysTwoRows && cover("fTei2").isEmpty())
            skip = true;
        return cover("fTei1");
    case CoverText::CustomerLower:
        if (!layout_.customerAlwaysTwoRows && cover("fTei2").isEmpty())
            return cover("fTei1") + u' ' + honorific;
        return cover("fTei2") + u' ' + honorific;
    case CoverText::EstimateNo:
        return cover("fMisNo2");
    case CoverText::Sentence:
        // An entry without an index has 0, which the clamp turns into the first sentence.
        return options_.sentences[std::clamp(cell.index, 1, 3) - 1];
    case CoverText::Amount:
    case CoverText::Tax:
    case CoverText::Total:
        return {}; // numbers, written by the caller
    case CoverText::CompanyName: {
        static const char *const names[] = {"fMei1", "fMei2", "fMei3"};
        return company(names[std::clamp(cell.index, 1, 3) - 1]);
    }
    case CoverText::PostCode: {
        // A company without a postal code gets the mark followed by blanks, as room for the
        // number.
        const QString code = company("fYubin");
        return code.isEmpty() ? QStringLiteral("〒        ") : QStringLiteral("〒") + code;
    }
    case CoverText::Address:
        return company(cell.index == 2 ? "fAdd2" : "fAdd1");
    case CoverText::Tel:
        return QStringLiteral("TEL ") + company("fTel1");
    case CoverText::Fax:
        return QStringLiteral("FAX ") + company("fTel2");
    case CoverText::TelFax:
        return QStringLiteral("TEL ") + company("fTel1") + QString::fromUtf16(cell.literal)
            + QStringLiteral("FAX ") + company("fTel2");
    case CoverText::Staff:
        return cover("fTMei");
    case CoverText::ConditionName:
        return cover(conditionNames[std::clamp(cell.index, 1, 6) - 1]);
    case CoverText::ConditionValue:
        return cover(conditionValues[std::clamp(cell.index, 1, 6) - 1]);
    }
    return {};
}

void SheetWriter::writeCover()
{
    sheet::Worksheet &ws = *ws_;
    // This size is for the cover's sheet alone; sheets added later get only what setUp gives them.
    if (layout_.coverFontSize > 0)
        ws.setStandardFontSize(layout_.coverFontSize);
    for (const sheetlayout::RowHeight &h : layout_.coverRows)
        ws.setRowHeight(h.first, h.last, h.height);
    // Besides the flag, this sets the company record that coverText reads, so it has to come
    // before the cells.
    companyFound_ = dbm_.TblSya.FindKey({intOf(ken_.FieldByName("fSyaCD"))});

    for (const sheetlayout::CoverCell &cell : layout_.coverCells) {
        const Range at = Range::parse(QString::fromLatin1(cell.cell));
        switch (cell.text) {
        case CoverText::Amount:
            // The amounts are stored as numbers and not as text, so that the currency format below
            // applies to them.
            ws.setNumber(at.top, at.left, amounts_.amount.toDouble());
            continue;
        case CoverText::Tax:
            ws.setNumber(at.top, at.left, amounts_.tax.toDouble());
            continue;
        case CoverText::Total:
            ws.setNumber(at.top, at.left, amounts_.total.toDouble());
            continue;
        default:
            break;
        }
        bool skip = false;
        const QString text = coverText(cell, skip);
        if (!skip)
            ws.setText(at.top, at.left, text);
    }

    for (const sheetlayout::CoverFormat &f : layout_.coverFormats) {
        if (f.company && !companyFound_)
            continue;
        const Range range = Range::parse(QString::fromLatin1(f.range));
        switch (f.step) {
        case CoverStep::Size:
            ws.setFontSize(range, f.size);
            break;
        case CoverStep::Align:
            ws.setHorizontalAlignment(range, f.align);
            break;
        case CoverStep::AmountFormat:
            // The yen currency format; the file keeps the yen mark as a quoted text, which is
            // what "\#,##0;\-#,##0" shows on Japanese systems. An amount wider than its cell
            // (13 digits, or a wider font standing in for the standard one) prints smaller
            // instead of as "###".
            ws.setNumberFormat(range, QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0"));
            ws.setShrinkToFit(range);
            break;
        case CoverStep::Merge:
            if (!options_.noMerges)
                ws.merge(range);
            break;
        case CoverStep::MergeAlways:
            ws.merge(range);
            break;
        case CoverStep::TextFormat:
            ws.setNumberFormat(range, QStringLiteral("@"));
            break;
        case CoverStep::TextFormatWithMerges:
            if (!options_.noMerges)
                ws.setNumberFormat(range, QStringLiteral("@"));
            break;
        }
    }

    // The seal boxes keep their place among the cover's rows, as a spreadsheet moves a shape with
    // the cells it lies on.
    const double sealTop = layout_.sealTop + fitRowsToText(ws, 1, ws.lastRow(), layout_.sealTop);
    for (double left : layout_.sealLefts)
        ws.addRectangle({left, sealTop, 37, 37, 1.0, 0x000000, 0xFFFFFF});
    if (options_.borders) {
        for (const sheetlayout::CoverBorder &b : layout_.coverBorders)
            ws.setBorder(Range::parse(QString::fromLatin1(b.range)), sheet::Edge::Bottom,
                         sheet::lineFor(b.lineStyle, b.weight));
    }
    if (layout_.coverPageBreak)
        ws.addPageBreak(layout_.coverPageBreak);

    row_ = layout_.firstDetailRow;
    // A layout whose first block needs its title starts with 0; otherwise 99 puts the caption row
    // straight under the cover.
    pageRowCount_ = layout_.titleUnderCover ? 0 : 99;
    rowsAllowed_ = layout_.rowsUnderCover;
}

// ---- Levels and page blocks ------------------------------------------------------------------

void SheetWriter::writeLevel()
{
    runningTotal_ = Fixed();
    const int level = intOf(kbn_.FieldByName("fKouNo"));
    // Lines of level 0 get no sheet of their own and go to the current one.
    if (options_.sheetPerLevel && level > 0) {
        ws_ = &book_.addSheet(QStringLiteral("Sheet%1").arg(book_.sheetCount() + 1));
        setUp(*ws_);
        // Starting on row 2 leaves row 1 for the page number, which writeTitleBlock puts above the
        // title. The 90 makes sure that the title block is written.
        row_ = 2;
        pageRowCount_ = 90;
    }
    if (level != 0) {
        // The line that names a level is looked up by its own fHinCD and may lie outside the range
        // of the previous level, so the range is lifted for the search and set again afterwards.
        mei_.CancelRange();
        levelName_
            = mei_.Locate(QStringLiteral("fMisNo;fHinCD"), {run_.key, QString::number(level)})
            ? textOf(*name_)
            : QString();
    }
    // The same key at both ends limits the table to the lines of this level.
    mei_.SetRange({run_.key, level}, {run_.key, level});
    mei_.First();

    std::optional<int> firstLine;
    // A level without lines passes no line code on, and the loop at the end then writes no block
    // for it.
    if (!mei_.Eof())
        firstLine = engine::lineCode(textOf(mei_.FieldByName("fHinCD")));
    const bool prefersSubLevel
        = textOf(dbm_.TblDrv.FieldByName("fYusen")).trimmed() == QLatin1String("1");
    // This places prh_ on the record that header() reads, so it has to run before the level's
    // first block, whose captions and title come from there.
    printHeaderFound_ = LocatePrintHeader(prh_, intOf(kbn_.FieldByName("fPNo")), firstLine, level,
                                          prefersSubLevel);

    while (!mei_.Eof())
        writePageBlock();
}

void SheetWriter::writeTitleBlock()
{
    sheet::Worksheet &ws = *ws_;
    // On row 1 there is no row above the title, so the number is left out.
    if (options_.pageBreaks && row_ > 1) {
        ws.setText(row_ - 1, layout_.pageNumberColumn, QStringLiteral("P. %1").arg(pageNumber_));
        ws.setHorizontalAlignment(Range::cell(row_ - 1, layout_.pageNumberColumn), HAlign::Right);
    }
    // This text remains only for a title source outside 0 to 2.
    QString title = QStringLiteral("内訳明細書");
    switch (options_.titleSource) {
    case 0:
        title = options_.title;
        break;
    case 1:
        title = cover("fHyodai");
        break;
    case 2:
        title = header("fHyoM");
        break;
    default:
        break;
    }
    const Range titleCell = Range::cell(row_, layout_.titleColumn);
    ws.setText(row_, layout_.titleColumn, title);
    ws.setFontSize(titleCell, layout_.titleSize);
    ws.setRowHeight(row_, row_, layout_.titleRowHeight);
    if (!options_.noMerges)
        ws.merge(columns(row_, layout_.titleFrom, row_, layout_.titleTo));
    ws.setHorizontalAlignment(titleCell, HAlign::Center);

    // With the title on row 2 and an offset of 2, the level name goes to row 4 and the caption row
    // to row 5.
    const int levelRow = row_ + layout_.levelNameOffset;
    ws.setText(levelRow, B, levelName_);
    if (!options_.noMerges)
        ws.merge(columns(levelRow, B, levelRow, layout_.levelNameTo));
    row_ = levelRow + 1;
    rowsAllowed_ = layout_.rowsOnPage;
}

void SheetWriter::writeCaptionRow(int row)
{
    sheet::Worksheet &ws = *ws_;
    ws.setText(row, B, header("fHinM"));
    if (split_ && layout_.specColumn)
        ws.setText(row, layout_.specColumn, QStringLiteral("仕 様"));
    ws.setText(row, layout_.quantityColumn, header("fSuM"));
    ws.setText(row, layout_.unitColumn, header("fTaniM"));
    ws.setText(row, layout_.priceColumn, header("fTanM"));
    ws.setText(row, layout_.amountColumn, header("fKinM"));
    if (layout_.remarksColumn)
        ws.setText(row, layout_.remarksColumn, header("fBiM"));
    const Range captions = columns(row, B, row, layout_.lastColumn);
    ws.setHorizontalAlignment(captions, HAlign::Center);
    // Unmerged, the heading would be centred in column B alone and not over the whole name area,
    // so it is put to the left.
    if (options_.noMerges)
        ws.setHorizontalAlignment(Range::cell(row, B), HAlign::Left);
    if (options_.borders)
        ws.borderAround(captions, sheet::lineFor(1, 2));
    if (layout_.captionSize > 0)
        ws.setFontSize(captions, layout_.captionSize);
}

void SheetWriter::writePageBlock()
{
    sheet::Worksheet &ws = *ws_;
    if (pageRowCount_ != 99)
        writeTitleBlock();
    const int captionRow = row_;
    writeCaptionRow(row_);
    ++row_;
    pageRowCount_ = 1;
    const int firstLineRow = row_;

    // The first block of a level has a total of zero and gets no such row. Where the row is
    // written it uses up one of the block's lines: of 20 allowed, 19 are left for details.
    if (!options_.broughtForward.isEmpty() && !runningTotal_.isZero()) {
        ws.setText(row_, B, options_.broughtForward);
        ws.setHorizontalAlignment(Range::cell(row_, B), HAlign::Center);
        ws.setNumberText(row_, layout_.amountColumn,
                         SheetNumberText(QStringLiteral(",#"), runningTotal_));
        ++pageRowCount_;
        ++row_;
    }
    // Without page breaks the count stands still here, so one block takes all the lines of the
    // level however many there are.
    while (!mei_.Eof() && pageRowCount_ <= rowsAllowed_) {
        writeLine();
        mei_.Next();
        ++row_;
        if (options_.pageBreaks)
            ++pageRowCount_;
    }
    // With page breaks the footer stands on the same row of every page of its kind.
    if (options_.pageBreaks)
        row_ = row_ + rowsAllowed_ - pageRowCount_ + 1;
    // With page breaks this is firstLineRow + rowsAllowed_ whatever the number of lines: with 20
    // allowed, a first line on row 10 and 5 lines written, row_ is 15 and the count 6, so 15 + 20
    // - 6 + 1 = 30.
    const int footerRow = row_;

    // Asked after the lines are written, so a level that fills its page exactly ends with the
    // total and not with a carry to an empty page.
    const bool levelEnd = mei_.Eof();
    QString text = levelEnd ? options_.total : options_.carriedForward;
    // Texts of the print header, where filled in, take precedence over those of the options.
    if (printHeaderFound_) {
        const QString own = header(levelEnd ? "fMoji2" : "fMoji1");
        if (!own.isEmpty())
            text = own;
    }
    // Layouts that run the name merge through the footer have this row merged in finishBlock;
    // doing it here as well would make two merges overlap.
    if (!options_.noMerges && !layout_.nameMergeThroughFooter)
        ws.merge(columns(footerRow, B, footerRow, layout_.footerTo));
    ws.setText(footerRow, B, text);
    ws.setHorizontalAlignment(Range::cell(footerRow, B), HAlign::Center);
    if (layout_.footerTextSize > 0)
        ws.setFontSize(Range::cell(footerRow, B), layout_.footerTextSize);
    ws.setNumberText(footerRow, layout_.amountColumn,
                     SheetNumberText(QStringLiteral(",#"), runningTotal_));
    if (layout_.footerAmountSize > 0)
        ws.setFontSize(Range::cell(footerRow, layout_.amountColumn), layout_.footerAmountSize);

    finishBlock(captionRow, firstLineRow, footerRow);
    if (options_.pageBreaks) {
        // With the footer on row 30 the break lies above row 32; the next page number goes to row
        // 32 and the title to row 33, so both open the new page.
        ws.addPageBreak(footerRow + 2);
        ++pageNumber_;
    }
    row_ = footerRow + 3;
}

void SheetWriter::finishBlock(int captionRow, int firstLineRow, int footerRow)
{
    sheet::Worksheet &ws = *ws_;
    const sheet::Line thin = sheet::lineFor(1, 2);
    const sheet::Line hair = sheet::lineFor(1, 1);
    const int last = layout_.lastColumn;
    // The last column with a rule on its left: the remarks, or the amount in layouts without
    // remarks.
    const int ruledTo = layout_.remarksColumn ? layout_.remarksColumn : layout_.amountColumn;
    if (options_.borders) {
        ws.borderAround(columns(footerRow, B, footerRow, last), thin);
        ws.setBorder(columns(footerRow, layout_.amountColumn, footerRow, ruledTo),
                     sheet::Edge::Left, hair);
    }
    if (!options_.noMerges) {
        // Stops above the footer when writePageBlock has already merged that row over its own
        // width.
        const int mergedTo = layout_.nameMergeThroughFooter ? footerRow : footerRow - 1;
        const int nameTo = split_ ? layout_.nameToSplit : layout_.nameTo;
        for (int r = captionRow; r <= mergedTo; ++r) {
            ws.merge(columns(r, B, r, nameTo));
            if (layout_.remarksTo)
                ws.merge(columns(r, layout_.remarksColumn, r, layout_.remarksTo));
        }
    }
    ws.setRowHeight(captionRow, footerRow + (layout_.heightBelowFooter ? 1 : 0),
                    layout_.blockRowHeight);
    // The range ends above the footer, whose text and amount may have been given sizes of their
    // own.
    if (layout_.lineFontSize > 0)
        ws.setFontSize(columns(firstLineRow, B, footerRow - 1, last), layout_.lineFontSize);
    if (options_.borders) {
        ws.setBorder(columns(firstLineRow, B, footerRow - 1, B), sheet::Edge::Left, thin);
        const int ruledFrom
            = split_ && layout_.specColumn ? layout_.specColumn : layout_.quantityColumn;
        // A left edge on each cell of the range draws the upright lines between the columns, from
        // the caption row to the last line.
        ws.setBorder(columns(captionRow, ruledFrom, footerRow - 1, ruledTo), sheet::Edge::Left,
                     hair);
        ws.setBorder(columns(firstLineRow, last, footerRow - 1, last), sheet::Edge::Right, thin);
        // A block of one row between caption and footer reaches back to the caption row.
        ws.setBorder(columns(firstLineRow, B, footerRow - 2, last), sheet::Edge::Bottom, hair);
    }
    // A number too wide for its column prints smaller instead of as "###".
    for (int column : {layout_.quantityColumn, layout_.priceColumn, layout_.amountColumn})
        ws.setShrinkToFit(columns(firstLineRow, column, footerRow, column));
    ws.setVerticalAlignment(columns(captionRow, B, footerRow, layout_.verticalCenterTo),
                            sheet::VAlign::Center);
    // In the text format the spreadsheet keeps an entry such as "1-2" as typed and does not make a
    // date of it.
    for (int column : layout_.textColumns)
        ws.setNumberFormat(columns(captionRow, column, footerRow, column), QStringLiteral("@"));
    if (split_ && layout_.specIsText)
        ws.setNumberFormat(columns(captionRow, layout_.specColumn, footerRow, layout_.specColumn),
                           QStringLiteral("@"));
}

void SheetWriter::writeLine()
{
    sheet::Worksheet &ws = *ws_;
    // The kind decides what a line shows and counts: 8 and above write only the name, 4 and 5 have
    // no quantity, unit or price, 5 and 6 stay out of the running total, and 7 shows texts in
    // place of price and amount.
    const int kind = intOf(*gyoKu_);
    QString name = textOf(*name_);
    const qsizetype underscore = name.indexOf(u'_');
    // The first underscore parts name and specification: "A_B_C" gives the name "A" and the
    // specification "B_C". Without a column of its own for the specification, that underscore
    // becomes a blank if the run asks for it.
    if (split_ && layout_.specColumn) {
        if (underscore >= 0) {
            ws.setText(row_, layout_.specColumn, name.mid(underscore + 1));
            name.truncate(underscore);
        }
    } else if (run_.underscoreAsBlank && underscore >= 0) {
        name[underscore] = u' ';
    }
    ws.setText(row_, B, name);
    if (kind >= 8)
        return;

    // In tax mode 3 both amount and unit price come from the fSou fields, so the lines and the
    // running total stay on the same basis.
    const bool taxIncluded = taxMode_ == 3;
    const Fixed amount = numberOf(taxIncluded ? *souKin_ : *kin_);
    ws.setNumberText(row_, layout_.amountColumn, SheetNumberText(QStringLiteral(",#"), amount));
    if (layout_.remarksColumn)
        ws.setText(row_, layout_.remarksColumn, textOf(*bikou_));
    if (kind != 4 && kind != 5) {
        const Fixed quantity = numberOf(*mSu_);
        const QString unit = textOf(*tani_);
        ws.setNumberText(row_, layout_.quantityColumn,
                         SheetNumberText(QStringLiteral(",#.###"), quantity));
        ws.setText(row_, layout_.unitColumn, unit);
        // The unit is trimmed first, so "式" with blanks around it still counts.
        const bool lumpSum
            = options_.blankLumpSumPrice && quantity == Fixed::fromInt(1) && trimmed(unit) == u"式";
        if (!lumpSum)
            ws.setNumberText(
                row_, layout_.priceColumn,
                SheetNumberText(QStringLiteral(",#.#"), numberOf(taxIncluded ? *souTan_ : *mTan_)));
    }
    // Added after the brought-forward row and before the footer, so the footer's figure includes
    // each counted line of this block.
    if (kind != 5 && kind != 6)
        runningTotal_ += amount;
    // These texts replace the numbers written above, while the numeric amount has already gone
    // into the running total.
    if (kind == 7) {
        ws.setText(row_, layout_.priceColumn, textOf(*tanStr_));
        ws.setText(row_, layout_.amountColumn, textOf(*kinStr_));
    }
}

} // namespace

SheetAmounts SheetCoverAmounts(int taxMode, Fixed kin, int rate, int taxRounding, Fixed zei,
                               Fixed souKin)
{
    const std::optional<TaxSplit> split
        = SplitCoverTax(taxMode, kin, souKin, zei, rate, taxRounding);
    // Where no split comes back, the cover gets the default amounts.
    if (!split)
        return {};
    return {split->exclusive, split->tax, split->total};
}

QString SheetNumberText(const QString &pattern, Fixed value)
{
    // The raw value carries four decimals, so 1.5 is passed as 15000. Zero gives an empty text,
    // which keeps the cells of lines without a figure blank.
    return fmt::formatScaledBlankZero(pattern, value.raw(), 4);
}

void BuildEstimateSheets(TFrmDbm &dbm, const SheetRun &run, sheet::Workbook &book)
{
    // The writer lives for this one statement and uses the book's first sheet, so the book must
    // already have one. When the call returns the tables are closed again.
    SheetWriter(dbm, run, book).write();
}

void WriteEstimateSheets(TFrmDbm &dbm, const SheetRun &run)
{
    sheet::Workbook book(QStringLiteral("Sheet1"));
    // An error while building leaves before the save, so no half-filled workbook is written.
    BuildEstimateSheets(dbm, run, book);
    book.save(run.fileName);
}
