/*
 * Prints an order from the grid rows of a material summary, sorting them into headings, items and
 * rows to skip. passOverRows brings GridRow to an item row before each page and each row, keeping
 * the code of the last heading passed. FillDetailItems then fills the labels and adds the row to
 * the running totals, so the footer has to be filled after the rows of its page.
 */
#include "printing/ZMQr6.h"

#include "core/ZMTbl.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"
#include "printing/QRComponents.h"
#include "printing/ZMSys.h"

namespace {

// A row may be shorter than the columns asked for; a missing cell reads as empty.
QString cell(const QStringList &cells, int column)
{
    return column < cells.size() ? cells[column] : QString();
}

// A text that cannot be parsed counts as 0, so one odd cell does not stop the printing.
qint64 cellValue(const QStringList &cells, int column)
{
    try {
        return TextToCurrency(cell(cells, column));
    } catch (...) {
        return 0;
    }
}

} // namespace

TFrmQr6::TFrmQr6(const ReportEstimate &estimate, QObject *parent) : TFrmQrSummary(estimate, parent)
{
    setObjectName(QStringLiteral("FrmQr6"));
    ReportKind = 5;
}

TFrmQr6::~TFrmQr6() = default;

// Columns 2 and 5 decide first: with both empty the row is a heading, even when it is blank
// throughout. With a figure but no code in column 0 it is skipped.
TFrmQr6::RowKind TFrmQr6::KindOf(const QStringList &cells)
{
    const bool figures = !cell(cells, 2).isEmpty() || !cell(cells, 5).isEmpty();
    if (!figures)
        return RowKind::Heading;
    return cell(cells, 0).trimmed().isEmpty() ? RowKind::Skipped : RowKind::Item;
}

bool TFrmQr6::itemRowsAfter(int gridRow) const
{
    for (int r = gridRow; r <= GridRowCount() - 1; ++r) {
        if (KindOf(*Row(r)) == RowKind::Item)
            return true;
    }
    return false;
}

QByteArray TFrmQr6::pictureOf(const QString &code)
{
    if (!FrmDbm || code.trimmed().isEmpty())
        return {};
    // Opened at the first code asked for and kept for later rows. Its own cursor leaves the
    // position of the shared TblMei alone.
    if (!byCode_) {
        byCode_ = std::make_unique<Table>();
        byCode_->SetSessionName(FrmDbm->TblMei.SessionName());
        byCode_->SetDatabaseName(FrmDbm->TblMei.DatabaseName());
        byCode_->SetTableName(FrmDbm->TblMei.TableName());
        byCode_->SetIndexName(QStringLiteral("MeiIX2"));
        byCode_->Open();
    }
    if (!byCode_->FindKey({Estimate().key, code.trimmed()}))
        return {};
    return byCode_->FieldByName("fImage").AsBytes();
}

void TFrmQr6::FillDetailItems()
{
    const int d2 = RowDesign();
    const int bk = 20 + d2;
    const int number = LineNumber++;
    // The footer's items share the container: only FillFooterItems fills them again.
    BlankLabels(QStringLiteral("KPr"));
    // Past the end of the grid there is no row, and the labels just blanked make an empty line.
    Drawing = Row(GridRow);
    if (!Drawing)
        return;
    const QStringList &cells = *Drawing;
    SetItem(*this, bk, 24, QString::number(number));
    if (KindCode != 0)
        SetItem(*this, bk, 67, QString::number(KindCode));
    FillCodeAndName(bk, cells);
    if (cell(cells, 2).isEmpty() && cell(cells, 5).isEmpty() && cell(cells, 6).isEmpty())
        return;
    FillRowItems(bk, cells, false);
    // The row's own item picture, or none.
    if (auto *picture = Find<TQRImage>(QStringLiteral("IPr2%1293").arg(d2)))
        picture->Picture = QImage();
    // Leaves the image untouched when there is no picture data, hence the reset just before.
    ShowItemPicture(*this, d2, pictureOf(cell(cells, 0)));
    // Each row may pass here only once, as filling it again would add its figures to the totals
    // twice.
    AmountTotal += cellValue(cells, 6);
    CostTotal += cellValue(cells, 8);
    LabourTotal += cellValue(cells, 11);
}

void TFrmQr6::FillFooterItems()
{
    const int bk = 30 + FooterDesign();
    SetItem(*this, bk, 103, WholeAmount(AmountTotal));
    SetItem(*this, bk, 104, WholeAmount(CostTotal));
    SetItem(*this, bk, 105, WholeAmount(AmountTotal - CostTotal));
    // Avoids dividing by zero. An amount of 1000 with a cost of 750 gives 25.0.
    if (AmountTotal != 0) {
        const double ratio = double(AmountTotal - CostTotal) / double(AmountTotal) * 100.0;
        SetItem(*this, bk, 106, fmt::formatFloat(u"0.0", ratio));
    }
    SetItem(*this, bk, 107,
            fmt::formatScaled(BlankZeroAmount != 0 ? u"0.0000;;#" : u"0.0000", LabourTotal));
    // The order's own totals: the last page closes them, the others carry them on.
    SetItem(*this, bk, 32, itemRowsAfter(GridRow) ? CarryForwardText : LevelTotalText);
    SetItem(*this, bk, 33, WholeAmount(AmountTotal));
    SetItem(*this, bk, 34, WholeAmount(CostTotal));
}

void TFrmQr6::DrawPageHeader(int y)
{
    // The supplier: its code and name, when the supplier master has it.
    if (FrmDbm && Estimate().supplierCode > 0) {
        OpenedTable opened(FrmDbm->TblHat);
        Table &hat = *opened;
        if (hat.Locate(QStringLiteral("fCD"), {Estimate().supplierCode})) {
            const int d1 = DesignKind[1][EffectivePageKind()];
            for (int design : {d1}) {
                SetItem(*this, 10 + design, 142, hat.FieldByName("fCD").AsString());
                SetItem(*this, 10 + design, 143, hat.FieldByName("fMei").AsString());
            }
        }
    }
    TFrmQrSummary::DrawPageHeader(y);
}

// Stops at an item row without moving on, so calling it from both NextPage and DrawRow skips
// nothing.
void TFrmQr6::passOverRows()
{
    for (const QStringList *cells = Row(GridRow); cells; cells = Row(++GridRow)) {
        const RowKind kind = KindOf(*cells);
        if (kind == RowKind::Item)
            return;
        // A heading whose code is not a number gives 0, and FillDetailItems then leaves item 67
        // blank.
        if (kind == RowKind::Heading)
            KindCode = cell(*cells, 0).trimmed().toInt();
    }
}

ReportPages::Next TFrmQr6::NextPage()
{
    passOverRows();
    // Checked after the skipping, so headings left at the end of the grid do not open an empty
    // page.
    if (GridRow > GridRowCount() - 1)
        return Next::None;
    PageKind = PageCounter > 1 ? 2 : 1;
    return Next::Rows;
}

void TFrmQr6::DrawRow(int y)
{
    passOverRows();
    TFrmQrSummary::DrawRow(y);
}
