#pragma once

#include "platform/sheet/Workbook.h"

#include <cstdint>
#include <span>

// The sheet layouts of the spreadsheet output, as data: page set-up and column widths, the
// cover block's cells and formats, the seal boxes, and the values of the writing frame (where
// the detail starts, how many lines a page takes, where the page number, title and level name
// go, the detail columns, and how a finished page block is merged, sized and ruled). The eight
// entries of the dialog's list share six layouts; two of them split an item's name and
// specification into columns of their own.
namespace sheetlayout {

// What a cover cell shows.
enum class CoverText : std::uint8_t {
    Literal, // the entry's text
    PageNumber, // "P. 1", only with page breaks
    Title, // the cover's print title
    Date, // the submission date as the estimate window shows it
    CustomerUpper, // the customer's first line when there are two (or always, by the layout)
    CustomerLower, // the last line with the honorific
    EstimateNo,
    Sentence, // the dialog's sentence `index` (1 to 3)
    Amount, // the amount block, as numbers
    Tax,
    Total,
    CompanyName, // the own company's name line `index` (1 to 3)
    PostCode, // "〒" and the postal code
    Address, // address line `index` (1 or 2)
    Tel, // "TEL " and the telephone number
    Fax, // "FAX " and the fax number
    TelFax, // both in one cell, the entry's text between them
    Staff, // the person in charge
    ConditionName, // the cover's caption of condition `index` (1 to 6)
    ConditionValue, // its value
};

struct CoverCell {
    const char *cell;
    CoverText text;
    int index = 0;
    const char16_t *literal = nullptr;
};

// A format step of the cover, made after its cells are written.
enum class CoverStep : std::uint8_t {
    Size, // font size
    Align, // horizontal alignment
    AmountFormat, // the number format of the amount block
    Merge, // left out when the options ask for no merges
    MergeAlways, // made whatever the options say
    TextFormat, // the text format "@"
    TextFormatWithMerges, // the text format, only while merges are made
};

struct CoverFormat {
    const char *range;
    CoverStep step;
    double size = 0;
    sheet::HAlign align = sheet::HAlign::General;
    bool company = false; // only when the cover's own company is found
};

// A bottom edge under every cell of a range, as the spreadsheet's line style and weight give it.
struct CoverBorder {
    const char *range;
    int lineStyle;
    int weight;
};

struct RowHeight {
    int first;
    int last;
    double height;
};

// Columns count from 1 (A); 0 stands for none.
struct Layout {
    const char *name;

    // Every sheet: paper, margins in points, column widths from A in characters, and a font
    // size for all cells (0: the standard).
    int paperSize;
    bool landscape;
    double headerMargin, topMargin, leftMargin, rightMargin, footerMargin, bottomMargin;
    std::span<const double> columnWidths;
    double sheetFontSize;

    // The cover on the first sheet.
    double coverFontSize; // every cell of the first sheet, before the cover; 0: none
    std::span<const RowHeight> coverRows;
    std::span<const CoverCell> coverCells;
    std::span<const CoverFormat> coverFormats;
    std::span<const CoverBorder> coverBorders; // with borders only
    double sealTop;
    std::span<const double> sealLefts;
    bool customerAlwaysTwoRows; // the upper row always takes the first line
    int coverPageBreak; // a break above this row ends the cover's page, whatever the options say

    // The detail.
    int firstDetailRow; // the caption row under the cover, or the first title row
    bool titleUnderCover; // the first block gets its title block too
    int rowsUnderCover; // lines of the block under the cover
    int rowsOnPage; // lines of every other block
    int pageNumberColumn; // on the row above the title row
    int titleColumn;
    double titleSize;
    double titleRowHeight;
    int titleFrom, titleTo; // the title's merge
    int levelNameOffset; // rows from the title row to the level name; the caption row follows
    int levelNameTo; // the level name merged from B
    int specColumn, quantityColumn, unitColumn, priceColumn, amountColumn, remarksColumn;
    int lastColumn; // of the caption row and the block's rules
    double captionSize; // of the caption row, 0: none

    // A finished block: merges of every block row, heights, sizes, text formats.
    int nameTo, nameToSplit; // the name merged from B, by the split flag
    int remarksTo; // the remarks merged from the remarks column
    bool nameMergeThroughFooter; // the footer row takes the name merge; else the footer merge
    int footerTo; // the footer's text merged from B
    double footerTextSize, footerAmountSize, lineFontSize; // 0: none
    double blockRowHeight;
    bool heightBelowFooter; // the row after the footer gets the height too
    std::span<const int> textColumns;
    bool specIsText; // the 仕様 column takes the text format when split
    int verticalCenterTo; // the block centred vertically from B to this column
};

// The layout of an entry of the dialog's list (0 to 7) and whether it splits names.
struct Choice {
    const Layout *layout;
    bool split;
};
Choice layoutFor(int sheetLayout);

// The six layouts, in the order of the list's first use of each.
std::span<const Layout> layouts();

} // namespace sheetlayout
