/*
 * Prints the rows of a material summary page by page, taking them as ready text cells from its own
 * copy of the estimate. Execute hands control to the page loop, which calls back for the next
 * page, its header, its rows and its footer. Drawing a row first fills the label items for
 * GridRow, then draws band 2, then moves GridRow on, so GridRow alone holds the place in the list.
 * Drawing points to the row's cells only while that row is being drawn, and the negative colour
 * depends on it.
 */
#include "printing/ZMQr2.h"

#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "platform/db/Field.h"
#include "platform/text/NumberFormat.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMSys.h"

// ---- What both reports share ----------------------------------------------------------------

TFrmQrSummary::TFrmQrSummary(const ReportEstimate &estimate, QObject *parent)
    : TFrmQr0(parent), estimate_(estimate)
{
    // Without a data module, or when the key is not found, the print title stays 0. A table opened
    // here is left open.
    if (FrmDbm) {
        Table &ken = FrmDbm->TblKen;
        if (!ken.Active())
            ken.Open();
        if (ken.FindKey({estimate_.key}))
            printTitle_ = ken.FieldByName("fPHyo").AsString().trimmed().toInt();
    }
}

int TFrmQrSummary::EstimatePrintTitle() const
{
    return printTitle_;
}

// The leading :: is needed: inside the class the plain name finds this member and not the free
// function it passes the work to.
void TFrmQrSummary::FillEstimateHeaderItems(int band)
{
    ::FillEstimateHeaderItems(*this, ReportKind, BlankZeroAmount != 0, PrintSubmitDate, band,
                              estimate_);
}

const QStringList *TFrmQrSummary::Row(int gridRow) const
{
    // Grid row 1 is element 0 of the summary: with three rows, 1 to 3 give cells and 4 gives none.
    // The pointer leads into estimate_, so it holds only while summaryRows is unchanged.
    if (gridRow < 1 || gridRow > int(estimate_.summaryRows.size()))
        return nullptr;
    return &estimate_.summaryRows[size_t(gridRow - 1)];
}

namespace {

QString cell(const QStringList &cells, int column)
{
    // A row may have fewer cells than the items ask for; a missing cell reads as empty text.
    return column < cells.size() ? cells[column] : QString();
}

// A cell as fixed point; a cell that is no number counts 0.
qint64 cellValue(const QStringList &cells, int column)
{
    try {
        return TextToCurrency(cell(cells, column));
    } catch (...) {
        return 0;
    }
}

} // namespace

bool TFrmQrSummary::LineValueNegative(int which) const
{
    // Outside a row Drawing is null, so nothing in the header or footer counts as negative here.
    if (!Drawing)
        return false;
    const int column = which == 0 ? 2 : which == 1 ? 5 : 6;
    return cellValue(*Drawing, column) < 0;
}

int TFrmQrSummary::RowDesign() const
{
    // The result is both the design digit and part of the item numbers: design 2 makes
    // FillDetailItems write to block 22, so items and drawing must use the same value.
    return PageCounter > 1 && PageTwoBand2 ? 2 : 1;
}

int TFrmQrSummary::FooterDesign() const
{
    return PageCounter > 1 && PageTwoBand3 ? 2 : 1;
}

void TFrmQrSummary::BlankLabels(const QString &prefix)
{
    // The kind is tested before the cast because the component list is not made of labels alone.
    for (TQRPrintable *c : Components()) {
        if (c->Parent == QRContainer::Band2 && c->kind() == QRKind::Label
            && c->Name.startsWith(prefix))
            static_cast<TZMQRLabel *>(c)->Caption = QStringLiteral(" ");
    }
}

print::Rect TFrmQrSummary::ClipRect(double left, int y, int height) const
{
    print::Rect r;
    r.left = TenthMmToPixelsX(DpiX, left) - PhysOffsetX;
    r.top = TenthMmToPixelsY(DpiY, y) - PhysOffsetY;
    r.right = PageWidth;
    // The height is a length, so unlike the top it is converted without taking off the page
    // offset.
    r.bottom = height < 0 ? PageHeight : r.top + TenthMmToPixelsY(DpiY, height);
    return r;
}

QString TFrmQrSummary::WholeAmount(qint64 value) const
{
    return fmt::formatScaled(BlankZeroAmount != 0 ? u"#" : u"#0", value);
}

void TFrmQrSummary::DrawPageHeader(int y)
{
    // Repeated names are recognised within one page only.
    PreviousItemName = QStringLiteral("?");
    const QString number = PageNumberText(*this);
    if (!number.isEmpty()) {
        // Both designs of all three bands get the number (blocks 11, 12, 21, 22, 31 and 32), so it
        // is there whichever design the page uses.
        for (int band = 1; band <= 3; ++band) {
            for (int k = 1; k <= 2; ++k)
                SetItem(*this, band * 10 + k, 2, number);
        }
    }
    const int k = EffectivePageKind();
    const int d1 = DesignKind[1][k], d4 = DesignKind[4][k], d2 = DesignKind[2][k];
    // Brush and clip are touched only when the page really reaches a canvas and the run has not
    // been stopped; the band calls below are made in either case.
    const bool drawn = OutCanvas && !OutsidePrintRange() && Tag == 0;
    if (drawn) {
        OutCanvas->setBrush(print::Brush {});
        OutCanvas->setClip(ClipRect(Page.LeftMargin, y, Band1Height[d1] + Band4Height[d4]));
    }
    DrawBand(QRContainer::Band1, 1, y, d1);
    DrawBand(QRContainer::Band1, 4, CaptionBandTop(y), d4);
    if (drawn)
        OutCanvas->clearClip();
    // Done after the clip is lifted, as these backgrounds belong to band 2 and not to the header
    // area the clip covers.
    FillGridBackgrounds(2, d2, y);
}

void TFrmQrSummary::DrawRow(int y)
{
    FillDetailItems();
    const bool drawn = OutCanvas && !OutsidePrintRange() && Tag == 0;
    if (drawn) {
        OutCanvas->setBrush(print::Brush {});
        OutCanvas->setClip(ClipRect(Page.LeftMargin, y, RowPitch));
    }
    DrawDetailBand(QRContainer::Band2, 2, y, RowDesign());
    if (drawn)
        OutCanvas->clearClip();
    // Cleared so that the footer does not take its negative colour from the last row. GridRow
    // moves on for blank rows too, which is how NextPage finds the end.
    Drawing = nullptr;
    ++GridRow;
}

void TFrmQrSummary::DrawPageFooter(int y)
{
    FillFooterItems();
    const bool drawn = OutCanvas && !OutsidePrintRange() && Tag == 0;
    if (drawn) {
        OutCanvas->setBrush(print::Brush {});
        OutCanvas->setClip(ClipRect(Page.LeftMargin, y, -1));
    }
    DrawDetailBand(QRContainer::Band2, 3, y, FooterDesign());
    if (drawn)
        OutCanvas->clearClip();
}

void TFrmQrSummary::Execute()
{
    // GridRow is not set here; the run starts from the value it has, 1 on a new object.
    PageKind = 1;
    RowInPage = 1;
    RunPages(*this);
}

void TFrmQrSummary::FillCodeAndName(int bk, const QStringList &cells)
{
    SetItem(*this, bk, 68, cell(cells, 0));
    if (!GroupItemNames)
        PreviousItemName = QStringLiteral("?");
    // A repeated name changes this label's alignment, so it is put back from Tag before each row
    // is decided.
    auto *label026 = Find<TZMQRLabel>(QStringLiteral("KPr%1").arg(bk * 1000 + 26));
    if (label026)
        label026->Alignment = label026->Tag; // the layout's own alignment, kept by the loader
    const QString name = SplitItemName(*this, bk, cell(cells, 1));
    // PreviousItemName stays as it is on a repeat, so three equal names in a row print as the
    // name, the mark and the mark.
    if (GroupItemNames && name == PreviousItemName) {
        SetItem(*this, bk, 26, RepeatMark);
        if (label026)
            label026->Alignment = 0;
    } else {
        SetItem(*this, bk, 26, name);
        if (GroupItemNames)
            PreviousItemName = name;
    }
}

void TFrmQrSummary::FillRowItems(int bk, const QStringList &cells, bool withList)
{
    // This setting covers quantities and prices alike; whole amounts follow BlankZeroAmount
    // through WholeAmount instead.
    const bool zeroBlank = BlankZeroQuantity != 0;
    const auto number = [&](int code, int column, int decimals) {
        SetNumberItem(*this, bk, code, zeroBlank, TrimDecimals, decimals, SplitDecimals,
                      cellValue(cells, column));
    };
    const auto whole = [&](int code, int column) {
        SetItem(*this, bk, code, WholeAmount(cellValue(cells, column)));
    };
    const auto text = [&](int code, int column) { SetItem(*this, bk, code, cell(cells, column)); };
    number(27, 2, SuSyo);
    number(45, 3, SuSyo);
    text(28, 4);
    number(29, 5, TanSyo);
    number(46, 7, TanSyo);
    whole(30, 6);
    whole(47, 8);
    whole(48, 9);
    text(49, 10);
    text(50, 11);
    number(51, 12, TanSyo);
    number(52, 13, TanSyo);
    text(25, 14);
    text(177, 15);
    text(301, 16);
    if (withList) {
        number(325, 17, TanSyo);
        whole(326, 18);
    }
}

// ---- The material-summary report -------------------------------------------------------------

TFrmQr2::TFrmQr2(const ReportEstimate &estimate, QObject *parent) : TFrmQrSummary(estimate, parent)
{
    setObjectName(QStringLiteral("FrmQr2"));
    ReportKind = 2;
}

void TFrmQr2::FillDetailItems()
{
    // The blanking below takes in blocks 21 and 22 together and comes before the early returns, so
    // blank rows and headings keep nothing of the row before.
    const int bk = 20 + RowDesign();
    BlankLabels(QStringLiteral("KPr2"));
    Drawing = Row(GridRow);
    if (!Drawing)
        return;
    const QStringList &cells = *Drawing;
    FillCodeAndName(bk, cells);
    // A heading row prints its code and name only.
    if (cells.value(2).isEmpty() && cells.value(5).isEmpty() && cells.value(6).isEmpty())
        return;
    FillRowItems(bk, cells, true);
}

// With 45 rows and 20 to a page, pages start at rows 1, 21 and 41, and 61 ends the run. With 40
// rows, 41 ends it without an empty page, and an empty summary prints no page at all.
ReportPages::Next TFrmQr2::NextPage()
{
    // The grid's end is not looked at inside a page: the last page ends in blank rows.
    if (GridRow > GridRowCount() - 1)
        return Next::None;
    PageKind = PageCounter > 1 ? 2 : 1;
    return Next::Rows;
}
