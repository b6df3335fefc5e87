/*
 * Prints an estimate level by level from the shared tables of FrmDbm. The base class walks the
 * levels and their lines, and the report class fills the layout's items for each page, row and
 * footer. Execute hands the form to the page loop, which asks NextPage what comes next and then
 * calls the header, row and footer methods. The table cursors are the run's position: DrawRow
 * moves the line cursor, and the footer reads its end as the end of the level. The amounts summed
 * while rows are filled feed the brought-forward row and the footer, so each row has to be filled
 * exactly once and before its footer.
 */
#include "printing/ZMQr1.h"

#include "core/FieldNumbers.h"
#include "core/PrintHeader.h"
#include "core/ZMTbl.h"
#include "platform/db/Table.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMSys.h"

#include <QImage>

// ---- Tables of a run ------------------------------------------------------------------------

bool PrepareEstimateTables(TFrmDbm &dbm, const QString &key, int reportKind, bool onlyPrintedLevels)
{
    Table &ken = dbm.TblKen;
    Table &kbn = dbm.TblKbn;
    Table &mei = dbm.TblMei;
    if (!ken.Active())
        ken.Open();
    ken.FindKey({key});
    dbm.ClearFlagsByAncestors(key);
    dbm.OpenLevelsInPrintOrder(key,
                               onlyPrintedLevels ? QStringLiteral("(fFLG = 1) and (fPrtFlg = 0)")
                                                 : QStringLiteral("fFLG = 1"));
    // For kinds other than 2 the lines are narrowed to the first level in print order; with no
    // level selected this falls back to level 0.
    if (reportKind != 2) {
        const int first = kbn.Eof() ? 0 : kbn.FieldByName("fKouNo").AsInteger();
        mei.SetRange({key, first}, {key, first});
    }
    if (!dbm.TblPrh.Active())
        dbm.TblPrh.Open();
    if (!dbm.TblMem.Active())
        dbm.TblMem.Open();
    // The supplier table may already be in use elsewhere, so its earlier state is returned for
    // ReleaseEstimateTables to respect.
    const bool hatWasOpen = dbm.TblHat.Active();
    if (!hatWasOpen)
        dbm.TblHat.Open();
    return hatWasOpen;
}

// Counterpart of PrepareEstimateTables, whose return value belongs in supplierTableWasOpen:
// passing false for a table that was open before would close it under its other user. The level
// table also loses its index and filter, so that its next user does not inherit the print
// selection.
void ReleaseEstimateTables(TFrmDbm &dbm, bool supplierTableWasOpen)
{
    dbm.TblKen.Close();
    dbm.TblKbn.Close();
    dbm.TblKbn.SetIndexName(QString());
    dbm.TblKbn.SetFiltered(false);
    dbm.TblKbn.SetFilter(QString());
    dbm.TblMei.Close();
    dbm.TblPrh.Close();
    dbm.TblMem.Close();
    if (!supplierTableWasOpen)
        dbm.TblHat.Close();
}

// ---- Shared by the estimate reports ------------------------------------------------------

TFrmQrEstimate::TFrmQrEstimate(const ReportEstimate &estimate, QObject *parent)
    : TFrmQr0(parent), estimate_(estimate)
{
    // Read at construction so that EstimatePrintTitle has an answer before the run starts; Execute
    // reads again to pick up changes made since.
    readCover();
}

TFrmQrEstimate::~TFrmQrEstimate() = default;

Table &TFrmQrEstimate::levels() const
{
    return FrmDbm->TblKbn;
}

Table &TFrmQrEstimate::lines() const
{
    return FrmDbm->TblMei;
}

// A second cursor on the line table, created on first use and ordered by the index MeiIX2. Lookups
// through it leave the range and position of lines() alone, which the run depends on. It shares
// the session of lines().
Table &TFrmQrEstimate::linesByCode()
{
    if (!byCode_) {
        byCode_ = std::make_unique<Table>(lines().DatabaseName(), lines().TableName(),
                                          QStringLiteral("MeiIX2"));
        byCode_->SetSessionName(lines().SessionName());
    }
    if (!byCode_->Active())
        byCode_->Open();
    return *byCode_;
}

// Without the database form or the estimate's record, both settings keep the values they had.
void TFrmQrEstimate::readCover()
{
    if (!FrmDbm)
        return;
    Table &ken = FrmDbm->TblKen;
    if (!ken.Active())
        ken.Open();
    if (ken.FindKey({estimate_.key})) {
        TaxMode = ken.FieldByName("fZSyori").AsString().trimmed().toInt();
        PrintTitle = ken.FieldByName("fPHyo").AsString().trimmed().toInt();
    }
}

int TFrmQrEstimate::EstimatePrintTitle() const
{
    return PrintTitle;
}

void TFrmQrEstimate::FillEstimateHeaderItems(int band)
{
    ::FillEstimateHeaderItems(*this, ReportKind, BlankZeroAmount != 0, PrintSubmitDate, band,
                              estimate_);
}

// Fixed point, value × 10000, like the sums it is added to. Tax mode 3 reads another amount field
// than the other modes.
qint64 TFrmQrEstimate::LineAmount() const
{
    return FieldCurrency(lines(), TaxMode == 3 ? "fSouKin" : "fKin");
}

bool TFrmQrEstimate::LineValueNegative(int which) const
{
    // On a blank row there is no current line, and on a brought-forward row the cursor already
    // stands on the line that prints next; the sign of that line must not colour this row.
    if (!RowIsLine)
        return false;
    switch (which) {
    case 0:
        return FieldCurrency(lines(), "fMSu") < 0;
    case 1:
        return FieldCurrency(lines(), TaxMode == 3 ? "fSouTan" : "fMTan") < 0;
    default:
        return LineAmount() < 0;
    }
}

// Gathers the band 2 items once, so that clearing a row does not search all components again.
// Names carry band, design and item number: band 2, design 1, item 26 is KPr21026. The first call
// must come after the layout is loaded, because the flag stays set even when nothing was found.
void TFrmQrEstimate::collectDetailComponents()
{
    if (detailCollected_)
        return;
    detailCollected_ = true;
    for (TQRPrintable *c : Components()) {
        if (c->Name.startsWith(QLatin1String("KPr2"))) {
            if (auto *l = dynamic_cast<TZMQRLabel *>(c))
                detailLabels_.push_back(l);
        } else if (c->Name.startsWith(QLatin1String("IPr2"))
                   && c->Name.endsWith(QLatin1String("293"))) {
            if (auto *p = dynamic_cast<TQRImage *>(c))
                detailPictures_.push_back(p);
        }
    }
}

// Each row starts blank, so an item that the row's kind leaves out cannot show the value of the
// row before.
void TFrmQrEstimate::ClearDetailItems()
{
    collectDetailComponents();
    for (TZMQRLabel *l : detailLabels_)
        l->Caption = QStringLiteral(" ");
    for (TQRImage *p : detailPictures_)
        p->Picture = QImage();
}

void TFrmQrEstimate::FillLevelName(int level)
{
    QString name;
    Table &byCode = linesByCode();
    // A level's name is stored in the line whose code is the level number as text, for example "3"
    // for level 3. When there is none, the items are set to an empty name, which removes that of
    // the previous level.
    if (byCode.FindKey({estimate_.key, QString::number(level)}))
        name = byCode.FieldByName("fMei").AsString();
    // The name is set once per level while the page kind can change within it, so the designs 1 to
    // 7 of bands 1 to 3 are all filled (11 to 17, 21 to 27, 31 to 37).
    for (int band = 1; band <= 3; ++band) {
        for (int k = 1; k <= 7; ++k)
            SetItem(*this, band * 10 + k, 35, name);
    }
}

void TFrmQrEstimate::FillPageNumbers()
{
    const QString text = PageNumberText(*this);
    for (int band = 1; band <= 3; ++band) {
        for (int k = 1; k <= 7; ++k)
            SetItem(*this, band * 10 + k, 2, text);
    }
}

// Fills the first count captions of the table below, so their order matters; a larger count stops
// at its end. The texts come from the current record of TblPrh, which LocatePrintHeader must have
// found first.
void TFrmQrEstimate::FillColumnCaptions(int count)
{
    static const std::pair<int, const char *> captions[]
        = {{133, "fGyoM"},   {134, "fHBanM"}, {135, "fHinM"},    {136, "fSuM"},     {137, "fTaniM"},
           {138, "fTanM"},   {139, "fKinM"},  {140, "fBiM"},     {294, "fImgM"},    {308, "fYMDM"},
           {314, "fKaMeiM"}, {315, "fURLM"},  {316, "fExpCD1M"}, {317, "fExpCD2M"}, {318, "fBi2M"},
           {181, "fHin2M"},  {324, "fHin3M"}, {331, "fTeiTanM"}, {332, "fTeiKinM"}};
    const int k = EffectivePageKind();
    const int d1 = DesignKind[1][k], d4 = DesignKind[4][k];
    Table &prh = FrmDbm->TblPrh;
    for (int i = 0; i < count && i < int(std::size(captions)); ++i) {
        const auto &[code, field] = captions[i];
        const QString text = prh.FieldByName(field).AsString();
        // A layout may hold the captions in band 1 or in band 4, and the two bands can use
        // different designs, so both are filled.
        SetItem(*this, 10 + d1, code, text);
        SetItem(*this, 40 + d4, code, text);
    }
}

void TFrmQrEstimate::DrawHeaderBands(int y, bool fillGrids)
{
    const int k = EffectivePageKind();
    const int d1 = DesignKind[1][k], d4 = DesignKind[4][k], d2 = DesignKind[2][k];
    const bool drawn = OutCanvas && !OutsidePrintRange();
    // The clip starts 1 mm left of the margin and is as high as both bands together: heights of
    // 300 and 80 give 38 mm from y.
    if (drawn)
        OutCanvas->setClip(clipRect(Page.LeftMargin - 10, y, Band1Height[d1] + Band4Height[d4]));
    if (fillGrids)
        FillGridBackgrounds(1, d1, y);
    DrawBand(QRContainer::Band1, 1, y, d1);
    DrawBand(QRContainer::Band1, 4, CaptionBandTop(y), d4);
    // The row backgrounds filled next lie below the header, so the clip must be gone by then.
    if (drawn)
        OutCanvas->clearClip();
    FillGridBackgrounds(2, d2, y);
}

void TFrmQrEstimate::ShowLinePicture(int d2)
{
    ShowItemPicture(*this, d2, lines().FieldByName("fImage").AsBytes());
}

void TFrmQrEstimate::FillItemName(int d2, bool groupNames)
{
    const int bk = 20 + d2;
    const QString name026 = QStringLiteral("KPr%1").arg(bk * 1000 + 26);
    auto *label026 = Find<TZMQRLabel>(name026);
    const QString name = SplitItemName(*this, bk, lines().FieldByName("fMei").AsString());
    // An earlier row may have set the alignment to 0 for the repeat mark.
    if (label026)
        label026->Alignment = label026->Tag; // the layout's own alignment, kept by the loader
    // Consecutive lines A, A, B print as A, the repeat mark, B. The name itself is remembered, not
    // the mark, so a third A would be marked too.
    if (groupNames && name == PreviousItemName) {
        SetItem(*this, bk, 26, RepeatMark);
        if (label026)
            label026->Alignment = 0;
    } else {
        SetItem(*this, bk, 26, name);
    }
    PreviousItemName = groupNames ? name : QStringLiteral("?");
}

void TFrmQrEstimate::Execute()
{
    if (!FrmDbm)
        return;
    readCover();
    PrepareRun();
    levels().First();
    // Makes the first NextPage start a level instead of continuing one.
    inLevel_ = false;
    RunPages(*this);
}

ReportPages::Next TFrmQrEstimate::NextPage()
{
    if (inLevel_) {
        // The top level prints a page even without lines.
        if ((LevelNo == 0 && lineNo_ == 1) || lineCount_ >= lineNo_)
            return Next::Rows;
        inLevel_ = false;
        levels().Next();
    }
    if (!StartLevel())
        return Next::None;
    // A cover page uses up no level: inLevel_ stays false, so the next call starts a level without
    // moving the level cursor.
    if (CoverPagePending)
        return Next::Cover;
    BroughtForwardPending = false;
    lineNo_ = 1;
    inLevel_ = true;
    return Next::Rows;
}

void TFrmQrEstimate::DrawRow(int y)
{
    DrawDetailRow(y);
    // The brought-forward row shows no line: the line waits for the next row.
    if (!RowWasBroughtForward) {
        if (!lines().Eof())
            lines().Next();
        // Counted for blank rows too, which takes lineNo_ past lineCount_ once the last page of a
        // level is filled.
        ++lineNo_;
    }
    // Only the first row of a page can be the brought-forward row.
    BroughtForwardPending = false;
}

void TFrmQrEstimate::PageDone()
{
    // The next page of the level opens with the brought-forward row (the kinds without one
    // never read it).
    if (!BroughtForwardText.isEmpty())
        BroughtForwardPending = true;
    // Page kind 1 is for the opening page; the top level continues on kind 2.
    if (LevelNo == 0)
        PageKind = 2;
}

// Moves to the next level to print, sets its page kind and row pitch, and limits the lines to it.
// Levels without a line number 1 are skipped, except the top level when topLevelAlways is set.
// Returns false when no level is left, with the page state unchanged.
bool TFrmQrEstimate::EnterLevel(bool topLevelAlways, int topPageKind)
{
    Table &lv = levels();
    Table &ln = lines();
    // The search below looks across levels by estimate, level and line number, so the previous
    // level's range and any other index must be dropped first.
    ln.CancelRange();
    if (!ln.IndexName().isEmpty())
        ln.SetIndexName(QString());
    const QString &key = estimate_.key;
    if (!topLevelAlways || (!lv.Eof() && lv.FieldByName("fKouNo").AsInteger() != 0)) {
        while (!lv.Eof()) {
            if (ln.FindKey({key, lv.FieldByName("fKouNo").AsInteger(), 1}))
                break;
            lv.Next();
        }
    }
    if (lv.Eof())
        return false;
    LevelNo = lv.FieldByName("fKouNo").AsInteger();
    if (LevelNo == 0) {
        PageKind = topPageKind;
    } else {
        PageKind = lv.FieldByName("fLayout").AsInteger();
        // The kind indexes the design arrays, whose valid entries are 1 to 7; a stored 0 or 9
        // becomes 2.
        if (PageKind <= 0 || PageKind > 7)
            PageKind = 2;
    }
    RowPitch = RowHeight[DesignKind[2][PageKind]];
    if (LevelNo != 0)
        FillLevelName(LevelNo);
    ln.SetRange({key, LevelNo}, {key, LevelNo});
    ln.First();
    // Taken after the range is set, because NextPage compares it with the line number within this
    // level.
    lineCount_ = ln.RecordCount();
    return true;
}

// Takes 0.1 mm and returns device pixels counted from the printable area, hence the subtracted
// offsets. At 254 dpi, where 0.1 mm is one pixel, a left of 100 with an offset of 40 gives 60. A
// negative height reaches down to the page's bottom.
print::Rect TFrmQrEstimate::clipRect(double left, int y, int height) const
{
    print::Rect r;
    r.left = TenthMmToPixelsX(DpiX, left) - PhysOffsetX;
    r.top = TenthMmToPixelsY(DpiY, y) - PhysOffsetY;
    r.right = PageWidth;
    r.bottom = height < 0 ? PageHeight : r.top + TenthMmToPixelsY(DpiY, height);
    return r;
}

// ---- The estimate report -----------------------------------------------------------------

TFrmQr1::TFrmQr1(const ReportEstimate &estimate, QObject *parent) : TFrmQrEstimate(estimate, parent)
{
    setObjectName(QStringLiteral("FrmQr1"));
}

bool TFrmQr1::StartLevel()
{
    // The sums belong to one level and never carry into the next.
    PageAmount = PageListAmount = LevelAmount = LevelListAmount = 0;
    RowInPage = 0;
    BroughtForwardPending = false;
    if (CoverPagePending)
        return true;
    // A top level that starts after the first page opens with kind 2, as its later pages do.
    if (!EnterLevel(true, PageCounter > 1 ? 2 : 1))
        return false;
    // Needs LevelNo and the line cursor on the level's first line, both set by EnterLevel.
    LocatePrintHeader();
    return true;
}

void TFrmQr1::LocatePrintHeader()
{
    Table &ln = lines();
    std::optional<int> firstLine;
    if (!ln.IsEmpty())
        firstLine = engine::lineCode(ln.FieldByName("fHinCD").AsString());
    bool prefersSubLevel = false;
    // The preference is looked up only for a top level whose first line gives no code, or which
    // has no lines.
    if (firstLine == std::nullopt && LevelNo == 0) {
        Table &drv = FrmDbm->TblDrv;
        if (!drv.Active())
            drv.Open();
        prefersSubLevel = drv.FieldByName("fYusen").AsString().trimmed() == QLatin1String("1");
    }
    PrintHeaderFound = ::LocatePrintHeader(FrmDbm->TblPrh, levels().FieldByName("fPNo").AsInteger(),
                                           firstLine, LevelNo, prefersSubLevel);
}

void TFrmQr1::DrawPageHeader(int y)
{
    // No row at the top of a page shows the repeat mark: the first one prints its name in full.
    PreviousItemName = QStringLiteral("?");
    PageAmount = PageListAmount = 0;
    const int d1 = DesignKind[1][EffectivePageKind()];
    Table &prh = FrmDbm->TblPrh;
    // The first page's title is not set here; from the second page on TitleSource chooses it, and
    // an unknown source gives an empty title.
    if (PageCounter > 1) {
        QString title;
        switch (TitleSource) {
        case 1:
            title = TitleText;
            break;
        case 2:
            title = FrmDbm->TblKen.FindKey({Estimate().key})
                ? FrmDbm->TblKen.FieldByName("fHyodai").AsString()
                : QString();
            break;
        case 3:
            title = PrintHeaderFound ? prh.FieldByName("fHyoM").AsString() : QString();
            break;
        default:
            break;
        }
        SetItem(*this, 10 + d1, 0, title);
    }
    FillPageNumbers();
    if (PrintHeaderFound)
        FillColumnCaptions(19);
    if (Tag != 0)
        return;
    DrawHeaderBands(y, true);
}

void TFrmQr1::DrawDetailRow(int y)
{
    // Filling comes before drawing, and the result tells DrawRow whether the line cursor has to
    // stay.
    RowWasBroughtForward = FillDetailItems();
    if (Tag == 0 && OutCanvas)
        OutCanvas->setBrush(print::Brush {});
    DrawDetailBand(QRContainer::Band2, 2, y, DesignKind[2][EffectivePageKind()]);
}

// Returns true only for the brought-forward row. For a line it also adds to the page and level
// sums, so a second call for the same row would count the line twice.
bool TFrmQr1::FillDetailItems()
{
    ClearDetailItems();
    RowIsLine = false;
    Table &ln = lines();
    // Past the last line the row stays as cleared, which gives the blank rows that fill the page.
    if (ln.Eof())
        return false;
    const int d2 = DesignKind[2][EffectivePageKind()];
    const int bk = 20 + d2;
    const QString wholeFormat = BlankZeroAmount ? QStringLiteral("#") : QStringLiteral("0");
    // The brought-forward row needs the name item to show its text; without it the row
    // shows the line as any other row, so that no line is printed and summed twice.
    if (BroughtForwardPending && !BroughtForwardText.isEmpty()
        && FindComponent(QStringLiteral("KPr%1").arg(bk * 1000 + 26))) {
        SetItem(*this, bk, 26, BroughtForwardText);
        // The sum of the level's lines on the pages before; 1234.5 is held as 12345000, hence the
        // scale of 4.
        SetItem(*this, bk, 30, fmt::formatScaled(wholeFormat, LevelAmount, 4));
        SetItem(*this, bk, 326, fmt::formatScaled(wholeFormat, LevelListAmount, 4));
        return true;
    }
    RowIsLine = true;
    // The kind decides what a line shows. Kinds below 4 have quantity, price and amount; 4 and 5
    // only the amount; 6 leaves out zeros; 7 takes price and amount as text; 11 shows an amount
    // alone. Other kinds show no figures of this group.
    const int kind = ln.FieldByName("fGyoKu").AsInteger();
    const auto text = [&](const char *field) { return ln.FieldByName(field).AsString(); };
    const QString f = BlankZeroAmount ? QStringLiteral("#") : QStringLiteral("#0");

    SetItem(*this, bk, 24, text("fGyoNo"));
    SetItem(*this, bk, 25, text("fHinban"));
    FillItemName(d2, GroupItemNames);
    // Such a line still shows its unit; its amounts are tested for zero separately below.
    const bool zeroNote = kind == 6 && FieldCurrency(ln, "fMSu") == 0;
    if (kind < 4 || kind == 6 || kind == 7) {
        if (!zeroNote)
            SetQuantityItem(*this, ln, bk, 27);
        SetItem(*this, bk, 28, text("fTani"));
        if (kind != 7 && !zeroNote) {
            SetPriceItem(*this, ln, bk, 29, TaxMode);
            SetPriceItem(*this, ln, bk, 325, TaxMode);
        }
    }
    if (kind < 7 || kind == 11) {
        const qint64 amount = LineAmount();
        const qint64 list = FieldCurrency(ln, "fTeiKin");
        if (!(kind == 6 && amount == 0))
            SetItem(*this, bk, 30, fmt::formatScaled(wholeFormat, amount, 4));
        if (!(kind == 6 && list == 0))
            SetItem(*this, bk, 326, fmt::formatScaled(wholeFormat, list, 4));
    }
    if (kind == 7) {
        // The text goes to the companion label with the suffix C, for example KPr21029C beside
        // item 29.
        if (auto *c = Find<TZMQRLabel>(QStringLiteral("KPr%1C").arg(bk * 1000 + 29)))
            c->Caption = text("fTanStr").isEmpty() ? QStringLiteral(" ") : text("fTanStr");
        if (auto *c = Find<TZMQRLabel>(QStringLiteral("KPr%1C").arg(bk * 1000 + 30)))
            c->Caption = text("fKinStr").isEmpty() ? QStringLiteral(" ") : text("fKinStr");
    }
    SetItem(*this, bk, 31, text("fBikou"));
    SetItem(*this, bk, 313, text("fBikou2"));
    // The supplier is searched only when the layout has the item, which saves a lookup per row.
    if (FindComponent(QStringLiteral("KPr%1").arg(bk * 1000 + 143))) {
        Table &hat = FrmDbm->TblHat;
        if (!hat.Active())
            hat.Open();
        const int supplier = ln.FieldByName("fHatCD").AsInteger();
        SetItem(*this, bk, 143,
                hat.FindKey({supplier}) ? hat.FieldByName("fMei").AsString() : QString());
    }
    SetItem(*this, bk, 76, fmt::formatScaled(f, FieldCurrency(ln, "fRitsu1"), 4));
    SetItem(*this, bk, 78, fmt::formatScaled(f, FieldCurrency(ln, "fRitsu2"), 4));
    Field &date = ln.FieldByName("fDate");
    if (!date.IsNull()) {
        const QDateTime d = date.AsDateTime();
        SetItem(*this, bk, 299, fmt::formatDateTime(DateFormat, d));
        SetItem(*this, bk, 302, fmt::formatDateTime(YearFormat, d));
        SetItem(*this, bk, 303, fmt::formatDateTime(u"mm", d));
        SetItem(*this, bk, 304, fmt::formatDateTime(u"dd", d));
    }
    SetItem(*this, bk, 290, text("fKake1"));
    SetItem(*this, bk, 291, text("fKaMei0"));
    SetItem(*this, bk, 306, text("fURL"));
    SetItem(*this, bk, 177, text("fExpCD1"));
    SetItem(*this, bk, 301, text("fExpCD2"));
    ShowLinePicture(d2);
    // Only kinds 0 to 4 are summed. Kinds 5, 6 and 11 show an amount without adding it: a kind 0
    // line of 1000 followed by a kind 5 line of 1000 leaves the sums at 1000. This does not depend
    // on the print range, so totals include pages that are only laid out.
    if (kind >= 0 && kind <= 4) {
        const qint64 amount = LineAmount();
        const qint64 list = FieldCurrency(ln, "fTeiKin");
        PageAmount += amount;
        LevelAmount += amount;
        PageListAmount += list;
        LevelListAmount += list;
    }
    return false;
}

void TFrmQr1::DrawPageFooter(int y)
{
    FillFooterItems();
    // Clipped from 0.5 mm left of the margin down to the bottom of the page.
    DrawTotalsBand(y, clipRect(Page.LeftMargin - 5, y, -1));
}

void TFrmQr1::FillFooterItems()
{
    const int bk = 30 + DesignKind[3][EffectivePageKind()];
    // DrawRow has already moved past the printed rows, so the end of the lines here means that
    // this is the level's last page.
    const bool levelEnd = lines().Eof();
    Table &prh = FrmDbm->TblPrh;
    QString text;
    if (levelEnd) {
        text = LevelTotalText;
        // A text in the print header record replaces the layout's own only when it is not empty.
        if (PrintHeaderFound && !prh.FieldByName("fMoji2").AsString().isEmpty())
            text = prh.FieldByName("fMoji2").AsString();
    } else {
        text = CarryForwardText;
        if (PrintHeaderFound && !prh.FieldByName("fMoji1").AsString().isEmpty())
            text = prh.FieldByName("fMoji1").AsString();
    }
    SetItem(*this, bk, 32, text);
    const QString f = BlankZeroAmount ? QStringLiteral("#") : QStringLiteral("#0");
    const auto amount = [&](qint64 v) { return fmt::formatScaled(f, v, 4); };
    // With page sums of 300 and 200, the level items show 300 and then 500, the page items 300 and
    // 200, and the level-end items nothing and then 500. TotalAtLevelEnd 1 also blanks the level
    // items until the last page.
    const bool running = levelEnd || TotalAtLevelEnd != 1;
    SetItem(*this, bk, 33, running ? amount(LevelAmount) : QString());
    SetItem(*this, bk, 328, running ? amount(LevelListAmount) : QString());
    SetItem(*this, bk, 34, amount(PageAmount));
    SetItem(*this, bk, 329, amount(PageListAmount));
    SetItem(*this, bk, 141, levelEnd ? amount(LevelAmount) : QString());
    SetItem(*this, bk, 330, levelEnd ? amount(LevelListAmount) : QString());
}
