/*
 * Prints catalogue items from a code range, page by page, by filling named labels and drawing
 * their bands. The constructor opens the tables; SetCodeRange must then find rows before Execute
 * prints anything, since rangeEmpty_ starts out true. RunPages drives NextPage and DrawRow, which
 * share the cursor of TblHin and two numbers: classification_ belongs to the row under the cursor,
 * pageClassification_ to the page being filled. While they differ, rows stay blank until NextPage
 * takes over the new classification.
 */
#include "printing/ZMQr4.h"

#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "platform/db/Field.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQrItem.h"
#include "printing/ZMSys.h"

#include <QDateTime>

namespace {

// Only names the table; opening is left to the caller, as hme_ may never be needed.
void bindTable(Table &table, const char *session, QLatin1StringView alias, const char *tableName)
{
    table.SetSessionName(QString::fromLatin1(session));
    table.SetDatabaseName(alias.toString());
    table.SetTableName(QString::fromLatin1(tableName));
}

QString text(Table &t, const char *field)
{
    return t.FieldByName(field).AsString();
}

} // namespace

TFrmQr4::TFrmQr4(QObject *parent) : TFrmQr0(parent)
{
    setObjectName(QStringLiteral("FrmQr4"));
    ReportKind = 4;
    bindTable(TblHin, "Session2", ZMROHIN7, "Z9HINMEI.DB");
    bindTable(TblHin0, "Session2", ZMROHIN7, "Z9HINMEI.DB");
    // These two are bound but not opened here: readMaster opens hik_, and locateClassification
    // opens hme_ at its first call.
    bindTable(hme_, "Session2", ZMROHIN7, "Z9HIMST.DB");
    bindTable(hik_, "Session0", ZMROINI7, "Z9hink.DB");
    TblHin.Open();
    TblHin0.Open();
    readMaster();
}

TFrmQr4::~TFrmQr4()
{
    close();
}

// Runs at the end of Execute and again in the destructor, and also when hme_ was never opened, so
// closing a closed table has to be harmless.
void TFrmQr4::close()
{
    TblHin.Close();
    TblHin0.Close();
    hme_.Close();
    hik_.Close();
}

// The item master in use: its code from the settings and its name from the list of item
// masters (blank when the list lacks it), and the number of its items.
void TFrmQr4::readMaster()
{
    Table drv;
    bindTable(drv, "Session0", ZMROINI7, "Z9drv.DB");
    drv.Open();
    masterCode_ = drv.IsEmpty() ? QString() : text(drv, "fHikCD");
    hik_.Open();
    // A blank code skips the search; toInt would otherwise turn it into 0 and look for an item
    // master with that number.
    masterName_
        = !masterCode_.isEmpty() && hik_.Locate(QStringLiteral("fCD"), {masterCode_.toInt()})
        ? text(hik_, "fMei")
        : QString();
    // A table of its own without a range, so that RecordCount covers the whole master whatever
    // SetCodeRange does to the other two.
    Table all;
    bindTable(all, "Session2", ZMROHIN7, "Z9HINMEI.DB");
    all.Open();
    masterCount_ = all.RecordCount();
}

// Has to run before Execute. When no row lies in the range, rangeCount_ keeps its former value,
// which is not printed because NextPage then ends the run at once.
void TFrmQr4::SetCodeRange(int &from, int &to)
{
    if (to == 0)
        to = 99999;
    TblHin.SetRange({from}, {to});
    // Execute and NextPage read from wherever the cursor stands, so it must be on the first row of
    // the range.
    TblHin.First();
    rangeEmpty_ = TblHin.Eof();
    if (rangeEmpty_)
        return;
    TblHin0.SetRange({from}, {to});
    rangeCount_ = TblHin0.RecordCount();
}

// Whole-number division: code 12345 gives 12, code 999 gives 0.
int TFrmQr4::itemClassification()
{
    return TblHin.FieldByName("fCD").AsInteger() / 1000;
}

// A classification without a row shows blank name and kind, never the previous one's.
void TFrmQr4::locateClassification(int classification)
{
    if (!hme_.Active())
        hme_.Open();
    if (hme_.FindKey({classification})) {
        ClassificationName = text(hme_, "fMei");
        ClassificationKind = text(hme_, "fHinsyu");
    } else {
        ClassificationName.clear();
        ClassificationKind.clear();
    }
}

// Converts tenths of a millimetre to pixels and takes off the physical offset. The right edge is
// the page width; a negative height runs the rectangle down to the page bottom.
print::Rect TFrmQr4::clipRect(double left, int y, int height) const
{
    print::Rect r;
    r.left = TenthMmToPixelsX(DpiX, left) - PhysOffsetX;
    r.top = TenthMmToPixelsY(DpiY, y) - PhysOffsetY;
    r.right = PageWidth;
    r.bottom = height < 0 ? PageHeight : r.top + TenthMmToPixelsY(DpiY, height);
    return r;
}

// ---- Items ----------------------------------------------------------------------------------

void TFrmQr4::FillPageItems(int band, int design)
{
    // Band 1 with design 2 gives 12, so item 39 goes to the label KPr12039.
    const int bk = band * 10 + design;
    const QDateTime now = QDateTime::currentDateTime();
    SetItem(*this, bk, 39, fmt::formatDateTime(u"ggg", now));
    SetItem(*this, bk, 40, fmt::formatDateTime(u"e", now));
    SetItem(*this, bk, 41, QString::number(now.date().month()));
    SetItem(*this, bk, 42, QString::number(now.date().day()));
    SetItem(*this, bk, 2, PageNumberText(*this));
    SetItem(*this, bk, 98, masterCode_);
    // NextPage has set both texts before the page is drawn, so a classification that runs over
    // several pages repeats them on each.
    SetItem(*this, bk, 127, ClassificationName);
    SetItem(*this, bk, 128, ClassificationKind);
    SetItem(*this, bk, 131, QString::number(rangeCount_) + u'/' + QString::number(masterCount_));
    SetItem(*this, bk, 132, masterName_);
}

// The blank case leaves the label as it is, so it relies on DrawDetailRow having cleared the row's
// labels first.
void TFrmQr4::SetItemNumber(int bandKind, int code, qint64 value)
{
    if (BlankZeroPrice != 0 && value == 0)
        return;
    SetNumberItem(*this, bandKind, code, false, TrimDecimals, TanSyo, SplitDecimals, value);
}

void TFrmQr4::FillDetailItems(int design)
{
    const int bk = 20 + design;
    Table &t = TblHin;
    // Only the items the layout holds are read and formatted: a list runs to many pages.
    if (itemCodes_.isEmpty()) {
        // Collected once for all designs. The five digits after KPr are band kind and code:
        // KPr21029 gives 21029, and so does the split label KPr21029B, as its suffix is cut off.
        for (const TQRPrintable *c : Components()) {
            bool ok = false;
            const int number = QStringView(c->Name).mid(3, 5).toInt(&ok);
            if (c->Name.startsWith(u"KPr2") && ok)
                itemCodes_.insert(number);
        }
    }
    const auto put = [&](int code, auto &&value) {
        if (itemCodes_.contains(bk * 1000 + code))
            value(code);
    };
    const auto textItem = [&](int code, const char *field) {
        put(code, [&](int c) { SetItem(*this, bk, c, text(t, field)); });
    };
    const auto numberItem = [&](int code, const char *field) {
        put(code, [&](int c) { SetItemNumber(bk, c, FieldCurrency(t, field)); });
    };
    const auto formatted = [&](int code, const char *field, const char16_t *pattern) {
        put(code, [&](int c) {
            SetItem(*this, bk, c, fmt::formatScaled(pattern, FieldCurrency(t, field)));
        });
    };
    textItem(68, "fCD");
    textItem(25, "fHinban");
    // SplitItemName also writes items 150 and 323, so a layout without item 26 gets neither of
    // them.
    put(26, [&](int c) { SetItem(*this, bk, c, SplitItemName(*this, bk, text(t, "fMei"))); });
    textItem(28, "fTani");
    numberItem(27, "fHinSu1");
    numberItem(29, "fTanka");
    numberItem(46, "fGenka");
    numberItem(325, "fTeika");
    textItem(67, "fHinsyu");
    // The third section of the pattern applies to zero, so a factor of 0 prints as blank.
    formatted(129, "fKake1", u"0.0000;;#");
    formatted(130, "fKake2", u"0.0000;;#");
    formatted(174, "fKake3", u"0.0000;;#");
    formatted(175, "fKake4", u"0.0000;;#");
    formatted(300, "fKake5", u"0.0000;;#");
    formatted(76, "fRi1", u"#");
    formatted(78, "fRi2", u"#");
    formatted(277, "fHokyu", u"0.##;;#");
    put(176, [&](int c) {
        const QString flag = text(t, "fSetFlg");
        SetItem(*this, bk, c,
                flag == u"1"       ? QStringLiteral("ｾｯﾄ")
                    : flag == u"2" ? QStringLiteral("子品番")
                                   : QString());
    });
    put(293, [&](int) { ShowItemPicture(*this, design, t.FieldByName("fImage").AsBytes()); });
    textItem(306, "fURL");
    textItem(305, "fTiiki");
    textItem(177, "fExpCD1");
    textItem(301, "fExpCD2");
}

// ---- Bands ----------------------------------------------------------------------------------

void TFrmQr4::DrawPageHeader(int y)
{
    const int k = EffectivePageKind();
    const int d1 = DesignKind[1][k], d4 = DesignKind[4][k], d2 = DesignKind[2][k];
    FillPageItems(1, d1);
    const bool drawn = OutCanvas && !OutsidePrintRange() && Tag == 0;
    // The clip starts 1 mm left of the margin and covers bands 1 and 4 together; it is lifted
    // before band 4 is drawn.
    if (drawn)
        OutCanvas->setClip(clipRect(Page.LeftMargin - 10, y, Band1Height[d1] + Band4Height[d4]));
    DrawBand(QRContainer::Band1, 1, y, d1);
    if (drawn)
        OutCanvas->clearClip();
    DrawBand(QRContainer::Band1, 4, CaptionBandTop(y), d4);
    FillGridBackgrounds(2, d2, y);
}

void TFrmQr4::DrawDetailRow(int y, int classification, int pageClassification)
{
    const int d2 = DesignKind[2][EffectivePageKind()];
    // Labels and pictures keep their content from row to row. Without this reset a blank row, or
    // an item lacking a value, would repeat what the row above showed.
    for (TQRPrintable *c : Components()) {
        if (c->Parent != QRContainer::Band2)
            continue;
        // In a picture name such as IPr21293 the design digit is followed by the item code, so 293
        // starts at position 5.
        if (c->kind() == QRKind::Label && c->Name.startsWith(u"KPr2"))
            static_cast<TZMQRLabel *>(c)->Caption = QStringLiteral(" ");
        else if (c->kind() == QRKind::Image && c->Name.startsWith(u"IPr2")
                 && QStringView(c->Name).mid(5, 3) == u"293")
            static_cast<TQRImage *>(c)->Picture = QImage();
    }
    SetItem(*this, 20 + d2, 24, QString::number(RowInPage));
    // After the last item, or once the cursor has reached the next classification, the current
    // record does not belong on this page.
    if (!TblHin.Eof() && classification == pageClassification)
        FillDetailItems(d2);
    const bool drawn = OutCanvas && !OutsidePrintRange() && Tag == 0;
    if (drawn) {
        OutCanvas->setBrush(print::Brush {});
        // One row pitch high, so that long text cannot run into the row below.
        OutCanvas->setClip(clipRect(Page.LeftMargin, y, RowPitch));
    }
    DrawBand(QRContainer::Band2, 2, y, d2);
    if (drawn)
        OutCanvas->clearClip();
}

void TFrmQr4::DrawPageFooter(int y)
{
    const int d3 = DesignKind[3][EffectivePageKind()];
    FillPageItems(3, d3);
    const bool drawn = OutCanvas && !OutsidePrintRange() && Tag == 0;
    if (drawn)
        OutCanvas->setClip(clipRect(Page.LeftMargin, y, -1));
    // The footer's labels sit in the same container as the detail row's; band number 3 tells them
    // apart.
    FillGridBackgrounds(3, d3, y);
    DrawBand(QRContainer::Band2, 3, y, d3);
    if (drawn)
        OutCanvas->clearClip();
}

// ---- The run ----------------------------------------------------------------------------------

void TFrmQr4::Execute()
{
    // A guard object, so the tables are closed even when RunPages throws. Nothing in this class
    // opens the item tables again, so a form serves one run.
    struct Closing {
        TFrmQr4 &form;
        ~Closing() { form.close(); }
    } closing {*this};
    PageKind = 1;
    classification_ = rangeEmpty_ || TblHin.Eof() ? 0 : itemClassification();
    // No classification of a non-negative code is -1, so the first NextPage is sure to look up the
    // name and kind.
    pageClassification_ = -1;
    RunPages(*this);
}

ReportPages::Next TFrmQr4::NextPage()
{
    if (rangeEmpty_ || TblHin.Eof())
        return Next::None;
    if (classification_ != pageClassification_) {
        locateClassification(classification_);
        pageClassification_ = classification_;
    }
    PageKind = PageCounter > 1 ? 2 : 1;
    return Next::Rows;
}

void TFrmQr4::DrawRow(int y)
{
    DrawDetailRow(y, classification_, pageClassification_);
    // The cursor moves only after a printed item. When 1999 is followed by 2000, classification_
    // becomes 2 while the page stays at 1: the remaining rows are blank, and item 2000 waits for
    // the next page.
    if (!TblHin.Eof() && classification_ == pageClassification_) {
        TblHin.Next();
        if (!TblHin.Eof())
            classification_ = itemClassification();
    }
}
