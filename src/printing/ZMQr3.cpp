/*
 * Prints the cost detail of an estimate, level by level, with the margin, ratio, factor and rate
 * figures of each line and the level's sums in the footer. StartLevel empties LevelSums, each row
 * adds to them while its items are filled, and the footer prints what has been gathered so far. A
 * line must therefore be filled exactly once, and in line order. Subtotal rows do not add to
 * LevelSums; their figures are gathered afresh from the lines they cover, through a second cursor,
 * into SubtotalSums.
 */
#include "printing/ZMQr3.h"

#include "core/FieldNumbers.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/Table.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMSys.h"

namespace {

// The breakdown fields in the order of the footer items 111-122 and 343-346 (and of the
// detail items 080-091 and 339-342).
constexpr const char *BreakdownFields[16]
    = {"fZai",   "fZGen",  "fRoumu", "fRGen", "fKeihi", "fKGen",  "fEKei1", "fEGen1",
       "fEKei2", "fEGen2", "fEKei",  "fEGen", "fEKei3", "fEGen3", "fEKei4", "fEGen4"};

// A percentage to one decimal, rounded as an amount's division rounds. Worked out in 128 bits:
// a price of 13 digits times 100 lies beyond an amount's range, and so may a ratio to a cost of
// almost nothing, which is then shown as near as a double holds it.
QString ratio(Fixed part, Fixed whole)
{
    using Wide = __int128;
    // The result carries the same four decimals as an amount. For 1 of 3 the raw values 10000 and
    // 30000 give q = 333333, which is 33.3333 and prints as 33.3.
    const Wide scaled = Wide(part.raw()) * 100 * Fixed::Scale;
    // The whole must not be zero, since integer division has no result then; the callers test for
    // it first.
    const Wide divisor = whole.raw();
    Wide q = scaled / divisor;
    const Wide r = scaled % divisor;
    const Wide twice = 2 * (r < 0 ? -r : r);
    const Wide size = divisor < 0 ? -divisor : divisor;
    // The division cuts toward zero, so the remainder decides whether to step away from it. An
    // exact half goes to the even neighbour: 2.5 units become 2 and 3.5 become 4. The direction
    // comes from the operands' signs because q itself may be 0.
    if (twice > size || (twice == size && q % 2 != 0))
        q += (scaled < 0) != (divisor < 0) ? -1 : 1;
    if (q > Wide(INT64_MAX) || q < Wide(INT64_MIN))
        return fmt::formatFloat(u"0.0", double(part.raw()) * 100.0 / double(whole.raw()));
    return fmt::formatScaled(u"0.0", qint64(q), 4);
}

} // namespace

TFrmQr3::TFrmQr3(const ReportEstimate &estimate, QObject *parent) : TFrmQrEstimate(estimate, parent)
{
    setObjectName(QStringLiteral("FrmQr3"));
    // The cost detail's cover page draws its ruled grids only.
    CoverDetailGrids = false;
}

// Defaulted here, where Table is a complete type, as deleting the cursor held in TblMei9 requires.
TFrmQr3::~TFrmQr3() = default;

// Rounds to whole units by the estimate's own rounding setting. Line figures are rounded before
// they are summed, so the footer equals the sum of the printed rows.
Fixed TFrmQr3::round(Fixed value) const
{
    return RoundValue(Estimate().amountRounding, 0, value);
}

void TFrmQr3::PrepareRun()
{
    // The captions come from the print header the table stands on: the first.
    Table &prh = FrmDbm->TblPrh;
    if (!prh.Active())
        prh.Open();
    prh.First();
}

bool TFrmQr3::StartLevel()
{
    RowInPage = 0;
    // For the cover page no level is entered and the sums are left alone; the first level is
    // entered by a later call.
    if (CoverPagePending)
        return true;
    if (!EnterLevel(false, 1))
        return false;
    // Reset only once a level has been entered, so its pages share one running sum and the next
    // level starts from zero.
    LevelSums = Sums();
    return true;
}

void TFrmQr3::DrawPageHeader(int y)
{
    PreviousItemName = QStringLiteral("?");
    FillPageNumbers();
    // The cost detail's captions: those of the estimate's first ten columns.
    if (!FrmDbm->TblPrh.IsEmpty())
        FillColumnCaptions(10);
    // The items above are filled even when the run has been stopped; only the drawing is left out.
    if (Tag != 0)
        return;
    DrawHeaderBands(y, false);
}

void TFrmQr3::DrawDetailRow(int y)
{
    // Runs for pages outside the print range as well, because the level's sums grow here; skipping
    // it would make later footers too small.
    FillDetailItems();
    const bool drawn = OutCanvas && !OutsidePrintRange();
    if (drawn) {
        OutCanvas->setClip(clipRect(Page.LeftMargin, y, RowPitch));
        if (Tag == 0)
            OutCanvas->setBrush(print::Brush {});
    }
    DrawDetailBand(QRContainer::Band2, 2, y, DesignKind[2][EffectivePageKind()]);
    if (drawn)
        OutCanvas->clearClip();
}

void TFrmQr3::FillDetailItems()
{
    // Items not set below stay blank, so each condition further down only has to decide whether to
    // fill.
    ClearDetailItems();
    RowIsLine = false;
    Table &ln = lines();
    // Past the level's last line the row stays blank and adds nothing to the sums.
    if (ln.Eof())
        return;
    RowIsLine = true;
    const int d2 = DesignKind[2][EffectivePageKind()];
    const int bk = 20 + d2;
    const QString f = BlankZeroAmount ? QStringLiteral("#") : QStringLiteral("#0");
    const auto amount = [&](Fixed v) { return fmt::formatScaled(f, v.raw(), 4); };
    const auto four = [](Fixed v) { return fmt::formatScaled(u"0.0000", v.raw(), 4); };
    const auto set = [&](int code, const QString &text) { SetItem(*this, bk, code, text); };
    const auto text = [&](const char *field) { return ln.FieldByName(field).AsString(); };
    const auto v = [&](const char *field) { return engine::fixedOf(ln.FieldByName(field)); };

    const int kind = ln.FieldByName("fGyoKu").AsInteger();
    // Codes above 999 are items and 1 to 999 are level rows; text that is no number gives 0, which
    // is neither.
    const qint64 code = text("fHinCD").trimmed().toLongLong();
    const bool itemLine = code > 999;
    const bool costKind = kind >= 0 && kind <= 3;
    const bool zeroNote = kind == 6 && v("fMSu").isZero();
    const bool notTaxNoteOrPayment = kind != 4 && kind != 6 && kind != 11;
    const bool notTaxSubNoteOrPayment = notTaxNoteOrPayment && kind != 5;

    set(24, text("fGyoNo"));
    // The lookup is made only when the layout has this item. The line's own value wins when above
    // 0; otherwise the code's thousands are the key, 12 for code 12345.
    if (FindComponent(QStringLiteral("KPr%1").arg(bk * 1000 + 67))) {
        const int sort = ln.FieldByName("fHinsyu").AsInteger();
        if (sort > 0) {
            set(67, QString::number(sort));
        } else {
            Table &hme = FrmDbm->TblHme;
            if (!hme.Active())
                hme.Open();
            if (hme.FindKey({int(code / 1000)}))
                set(67, hme.FieldByName("fHinsyu").AsString());
        }
    }
    Field &date = ln.FieldByName("fDate");
    if (!date.IsNull()) {
        const QDateTime d = date.AsDateTime();
        set(299, fmt::formatDateTime(DateFormat, d));
        set(302, fmt::formatDateTime(YearFormat, d));
        set(303, fmt::formatDateTime(u"mm", d));
        set(304, fmt::formatDateTime(u"dd", d));
    }
    set(68, QString::number(code));
    set(25, text("fHinban"));
    FillItemName(d2, GroupItemNames);
    set(28, text("fTani"));
    // A kind 6 line with a zero fMSu shows neither quantity nor price, so it prints as text alone.
    if ((costKind || kind == 6 || kind == 7 || kind == 11) && !zeroNote) {
        SetQuantityItem(*this, ln, bk, 27);
        SetQuantityItem(*this, ln, bk, 45);
    }
    if ((costKind || kind == 6 || kind == 11) && !zeroNote) {
        for (int c : {29, 46, 325})
            SetPriceItem(*this, ln, bk, c, 0);
    }
    if (costKind) {
        SetPriceItem(*this, ln, bk, 71, 0);
        // The price as a percentage of the cost: 120 against 80 gives 150.0. A null or zero cost
        // leaves the item blank.
        if (!ln.FieldByName("fMGen").IsNull() && !v("fMGen").isZero())
            set(72, ratio(v("fMTan"), v("fMGen")));
        if (itemLine) {
            SetPriceItem(*this, ln, bk, 94, 0);
            SetPriceItem(*this, ln, bk, 95, 0);
            // Quantity times the difference between the line's price and its master price: 10 at
            // 120 against 100 gives 200. The second figure does the same with the cost fields.
            const Fixed m1 = round(v("fMSu") * (v("fMTan") - v("fMasTan")));
            const Fixed m2 = round(v("fGSu") * (v("fMGen") - v("fMasGen")));
            set(96, amount(m1));
            set(97, amount(m2));
            LevelSums.margin1 += m1;
            LevelSums.margin2 += m2;
        }
    }
    // Kind 7 takes part in the quantity ratio, the master amounts and the factors, but not in the
    // margins above.
    if (costKind || kind == 7) {
        SetQuantityItem(*this, ln, bk, 69);
        if (!ln.FieldByName("fGSu").IsNull() && !v("fGSu").isZero())
            set(70, ratio(v("fMSu"), v("fGSu")));
        if (itemLine) {
            SetPriceItem(*this, ln, bk, 51, 0);
            SetPriceItem(*this, ln, bk, 52, 0);
            const Fixed a1 = round(v("fMSu") * v("fMasTan"));
            const Fixed a2 = round(v("fGSu") * v("fMasGen"));
            set(92, amount(a1));
            set(93, amount(a2));
            LevelSums.master1 += a1;
            LevelSums.master2 += a2;
        }
        // An item's factor is multiplied by each quantity, so 0.05 with 12 gives 0.6. Rows with
        // codes up to 999 are not multiplied: their values are read from fMKake4 and fMKake5, or
        // from fMasTan and fMasGen, as IncludeCompositeFactors chooses.
        Fixed f1, f2;
        if (itemLine) {
            f1 = RoundValue(1, 4, v("fKake") * v("fMSu"));
            f2 = RoundValue(1, 4, v("fKake") * v("fGSu"));
        } else if (IncludeCompositeFactors == 1) {
            f1 = v("fMKake4");
            f2 = v("fMKake5");
        } else {
            f1 = v("fMasTan");
            f2 = v("fMasGen");
        }
        set(74, four(f1));
        set(75, four(f2));
        LevelSums.factor1 += f1;
        LevelSums.factor2 += f2;
    }
    const Fixed kin = v("fKin"), gen = v("fGen"), tei = v("fTeiKin");
    // Must come before the net amount is worked out, which takes off SubtotalSums.tax. A subtotal
    // of 1100 holding 100 of tax has a net of 1000.
    if (kind == 5)
        SumSubtotalRange();
    // A level row's amount holds its level's tax lines (carried in its fMKake1), and a
    // subtotal's the tax of the lines it covers: that tax is no profit, neither in their
    // margins nor in the level's.
    const Fixed net = kind == 5    ? kin - SubtotalSums.tax
        : code >= 1 && code <= 999 ? kin - v("fMKake1")
                                   : kin;
    // A kind 6 line leaves zero amounts blank, where other kinds print them by the zero setting.
    if (!(kind == 6 && kin.isZero()))
        set(30, amount(kin));
    if (!(kind == 6 && gen.isZero()))
        set(47, amount(gen));
    if (!(kind == 6 && tei.isZero()))
        set(326, amount(tei));
    // Subtotal rows pass this test too. With a net of 1000 and a cost of 700 the profit is 300 and
    // the ratio 30.0; a zero net leaves the ratio blank.
    if (notTaxNoteOrPayment) {
        set(48, amount(net - gen));
        if (!net.isZero())
            set(49, ratio(net - gen, net));
        for (int i = 0; i < 12; ++i)
            set(80 + i, amount(v(BreakdownFields[i])));
        // The last four breakdown fields have their own number range: index 12 goes to item 339
        // and index 15 to 342.
        for (int i = 12; i < 16; ++i)
            set(339 + i - 12, amount(v(BreakdownFields[i])));
    }
    if (notTaxSubNoteOrPayment) {
        set(73, four(v("fKake")));
        set(76, amount(v("fRitsu1")));
        set(78, amount(v("fRitsu2")));
        // The rates are percentages of the full amount, not of the net: 3 on 10000 gives 300.
        // Subtotal rows are kept out, or their lines would count twice in the level's sums.
        const Fixed r1 = round(v("fRitsu1") * kin / Fixed::fromInt(100));
        const Fixed r2 = round(v("fRitsu2") * kin / Fixed::fromInt(100));
        set(77, amount(r1));
        set(79, amount(r2));
        LevelSums.rate1 += r1;
        LevelSums.rate2 += r2;
    }
    set(31, text("fBikou"));
    if (FindComponent(QStringLiteral("KPr%1").arg(bk * 1000 + 98))) {
        // No key is searched here: the item shows the record the table stands on.
        Table &drv = FrmDbm->TblDrv;
        if (!drv.Active())
            drv.Open();
        set(98, drv.FieldByName("fHikCD").AsString());
    }
    if (kind == 1 && FindComponent(QStringLiteral("KPr%1").arg(bk * 1000 + 99))) {
        Table &hsy = FrmDbm->TblHsy;
        if (!hsy.Active())
            hsy.Open();
        if (hsy.FindKey({ln.FieldByName("fHinsyu").AsInteger()}))
            set(99, hsy.FieldByName("fFTanCD").AsString());
    }
    if (kind == 7) {
        // For kind 7 the texts in fTanStr and fKinStr go to the labels whose names end in C; an
        // empty text becomes a blank.
        if (auto *c = Find<TZMQRLabel>(QStringLiteral("KPr%1C").arg(bk * 1000 + 29)))
            c->Caption = text("fTanStr").isEmpty() ? QStringLiteral(" ") : text("fTanStr");
        if (auto *c = Find<TZMQRLabel>(QStringLiteral("KPr%1C").arg(bk * 1000 + 30)))
            c->Caption = text("fKinStr").isEmpty() ? QStringLiteral(" ") : text("fKinStr");
    }
    ShowLinePicture(d2);
    set(306, text("fURL"));
    set(177, text("fExpCD1"));
    set(301, text("fExpCD2"));
    set(313, text("fBikou2"));
    set(290, text("fKake1"));
    set(291, text("fKaMei0"));
    set(277, fmt::formatScaled(u"0.##;;#", v("fHokyu").raw(), 4));
    set(142, text("fHatCD"));
    if (FindComponent(QStringLiteral("KPr%1").arg(bk * 1000 + 143))) {
        Table &hat = FrmDbm->TblHat;
        if (!hat.Active())
            hat.Open();
        set(143,
            hat.FindKey({ln.FieldByName("fHatCD").AsInteger()}) ? hat.FieldByName("fMei").AsString()
                                                                : QString());
    }
    set(333, text("fGyoKu"));

    // These items are still blank for a subtotal, as the steps above that fill them leave out kind
    // 5. The values come from the SumSubtotalRange call made earlier for this same row.
    if (kind == 5) {
        set(74, four(RoundValue(1, 4, SubtotalSums.factor1)));
        set(75, four(RoundValue(1, 4, SubtotalSums.factor2)));
        set(77, amount(round(SubtotalSums.rate1)));
        set(79, amount(round(SubtotalSums.rate2)));
        set(92, amount(round(SubtotalSums.master1)));
        set(93, amount(round(SubtotalSums.master2)));
        set(96, amount(round(SubtotalSums.margin1)));
        set(97, amount(round(SubtotalSums.margin2)));
    }
    // Tax lines of kind 4 count in this sum only. An item of 1000 and a tax line of 100 give 1100
    // here, while amount, the base of the footer's profit, stays 1000.
    if (kind >= 0 && kind <= 4)
        LevelSums.amountWithTax += kin;
    if (costKind) {
        LevelSums.amount += net;
        LevelSums.cost += gen;
        LevelSums.list += tei;
        for (int i = 0; i < 16; ++i)
            LevelSums.breakdown[i] += v(BreakdownFields[i]);
    }
}

// Walks the lines a subtotal covers and gathers their figures. It reads through a cursor of its
// own, so the lines table being printed keeps its position and range.
void TFrmQr3::SumSubtotalRange()
{
    SubtotalSums = Sums();
    Table &ln = lines();
    if (!TblMei9) {
        // The cursor is made once, on the same table and session as the printed lines, and kept
        // for later subtotals; only its open state ends with each call.
        TblMei9 = std::make_unique<Table>(ln.DatabaseName(), ln.TableName());
        TblMei9->SetSessionName(ln.SessionName());
    }
    Table &range = *TblMei9;
    if (!range.Active())
        range.Open();
    const QString &key = Estimate().key;
    // On a subtotal row fMSu and fGSu are not quantities but the first and last line of its range,
    // so their fixed-point values are cut down to whole numbers.
    const auto whole
        = [&](const char *field) { return int(FieldCurrency(ln, field) / Fixed::Scale); };
    range.SetRange({key, LevelNo, whole("fMSu")}, {key, LevelNo, whole("fGSu")});
    const auto v = [&](const char *field) { return engine::fixedOf(range.FieldByName(field)); };
    // The subtotal's amount holds the lines of its range up to its own row, tax lines and
    // the tax of level rows among them.
    const int ownRow = ln.FieldByName("fGyoNo").AsInteger();
    bool beforeOwnRow = true;
    for (range.First(); !range.Eof(); range.Next()) {
        const int kind = range.FieldByName("fGyoKu").AsInteger();
        const qint64 code = range.FieldByName("fHinCD").AsString().trimmed().toLongLong();
        // Turns false at the subtotal's own row and stays so, which relies on the range being read
        // in line order. It limits the tax sum only.
        beforeOwnRow = beforeOwnRow && range.FieldByName("fGyoNo").AsInteger() != ownRow;
        // Tax comes from tax lines and from the tax held inside level rows: a tax line of 100 and
        // a level row with 50 in fMKake1 make 150.
        if (beforeOwnRow && kind == 4)
            SubtotalSums.tax += v("fKin");
        else if (beforeOwnRow && kind >= 0 && kind <= 3 && code >= 1 && code <= 999)
            SubtotalSums.tax += v("fMKake1");
        // Tax lines, notes and subtotals, this row included, add nothing further, so nested
        // subtotals are not counted twice.
        if (!((kind >= 0 && kind <= 3) || kind == 7))
            continue;
        if (code <= 999) {
            SubtotalSums.factor1 += IncludeCompositeFactors == 1 ? v("fMKake4") : v("fMasTan");
            SubtotalSums.factor2 += IncludeCompositeFactors == 1 ? v("fMKake5") : v("fMasGen");
        } else {
            SubtotalSums.factor1 += RoundValue(1, 3, v("fKake") * v("fMSu"));
            SubtotalSums.factor2 += RoundValue(1, 3, v("fKake") * v("fGSu"));
            SubtotalSums.master1 += round(v("fMSu") * v("fMasTan"));
            SubtotalSums.master2 += round(v("fGSu") * v("fMasGen"));
            SubtotalSums.margin1 += round(v("fMSu") * (v("fMTan") - v("fMasTan")));
            SubtotalSums.margin2 += round(v("fGSu") * (v("fMGen") - v("fMasGen")));
        }
        const Fixed kin = v("fKin");
        // Each line's share is rounded before it is added, as the detail rows do, so the subtotal
        // agrees with the figures printed above it.
        SubtotalSums.rate1 += round(v("fRitsu1") * kin / Fixed::fromInt(100));
        SubtotalSums.rate2 += round(v("fRitsu2") * kin / Fixed::fromInt(100));
    }
    // Closed so that the next subtotal opens the cursor anew and sets its own range.
    range.Close();
}

void TFrmQr3::DrawPageFooter(int y)
{
    FillFooterItems();
    const int d3 = DesignKind[3][EffectivePageKind()];
    if (Tag == 0 && OutCanvas && !OutsidePrintRange()) {
        OutCanvas->setBrush(print::Brush {});
        // The fill reaches to the page's bottom and has to come before the grid backgrounds and
        // the band, which it would otherwise cover.
        OutCanvas->fillRect(clipRect(Page.LeftMargin, y, -1));
    }
    FillGridBackgrounds(3, d3, y);
    DrawDetailBand(QRContainer::Band2, 3, y, d3);
}

// Prints LevelSums as they stand, so a page before the level's last shows the total up to that
// page. The profit is taken from the amount without tax, and its ratio is left empty when that
// amount is zero.
void TFrmQr3::FillFooterItems()
{
    const int bk = 30 + DesignKind[3][EffectivePageKind()];
    const QString f = BlankZeroAmount ? QStringLiteral("#") : QStringLiteral("#0");
    const auto amount = [&](Fixed v) { return fmt::formatScaled(f, v.raw(), 4); };
    const auto four = [](Fixed v) { return fmt::formatScaled(u"0.0000", v.raw(), 4); };
    const auto set = [&](int code, const QString &text) { SetItem(*this, bk, code, text); };
    const Sums &s = LevelSums;
    set(103, amount(s.amountWithTax));
    set(104, amount(s.cost));
    set(105, amount(s.amount - s.cost));
    set(106, s.amount.isZero() ? QString() : ratio(s.amount - s.cost, s.amount));
    set(107, four(s.factor1));
    set(108, four(s.factor2));
    set(109, amount(s.rate1));
    set(110, amount(s.rate2));
    for (int i = 0; i < 12; ++i)
        set(111 + i, amount(s.breakdown[i]));
    set(123, amount(s.master1));
    set(124, amount(s.master2));
    set(125, amount(s.margin1));
    set(126, amount(s.margin2));
    set(328, amount(s.list));
    // Index 12 goes to item 343 and index 15 to 346, apart from the first twelve, which fill 111
    // to 122.
    for (int i = 12; i < 16; ++i)
        set(343 + i - 12, amount(s.breakdown[i]));
}
