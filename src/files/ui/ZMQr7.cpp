/*
 * Draws the subject list: a page header with the filter's texts, one row per estimate file, and
 * the totals. Execute resets the position and starts RunPages; NextPage tells whether rows remain.
 * Each DrawRow reads one file into the shared work tables under the key zzz, copies the cover's
 * values into the row's items, adds them to Totals and deletes the table rows again before
 * drawing. ListRow, counted from 1, is the position all of this shares. DrawTotals needs the
 * finished sums, so its place is after the last row.
 */
#include "files/ui/ZMQr7.h"

#include "core/CoverTax.h"
#include "core/FieldNumbers.h"
#include "core/Fixed.h"
#include "core/LineVocabulary.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "files/EstimateReaders.h"
#include "files/Zmio7.h"
#include "platform/db/Field.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Dialogs.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQrItem.h"
#include "printing/ZMSys.h"

#include <QDateTime>

#include <optional>

using namespace estlist;

namespace {

// Only one estimate lies under this key at a time. No estimate of the user's may use it, since its
// rows are deleted before and after each file.
const QString ListKey = QStringLiteral("zzz");

// The estimate kinds the subject list prints, by extension in upper case.
bool isEstimateExtension(const QString &fileName)
{
    const QString ext = fileName.mid(fileName.lastIndexOf(u'.')).toUpper();
    for (const char *e : {".ZKA", ".ZXE", ".ZK3", ".ZK4", ".ZK5", ".ZK6", ".ZK7"}) {
        if (ext == QLatin1StringView(e))
            return true;
    }
    return false;
}

// The rows of "zzz" go from every work table when the row is done, whatever happened.
class ListKeyRows {
public:
    // Clears at the start too, so rows left from a run that broke off cannot mix with this file's.
    explicit ListKeyRows(TFrmDbm &dbm) : dbm_(dbm) { clear(); }
    ~ListKeyRows() { clear(); }
    ListKeyRows(const ListKeyRows &) = delete;
    ListKeyRows &operator=(const ListKeyRows &) = delete;

private:
    void clear() { dbm_.DeleteEstimateRows(ListKey); }
    TFrmDbm &dbm_;
};

// Files of the earlier versions may leave numbers of the cover empty; they print as 0, and
// their memo starts on its first page.
void zeroEmptyNumbers(Table &cover, Table &memo)
{
    // Works on the current row, so loadRow has to have located the cover first.
    cover.Edit();
    for (int i = 0; i < cover.FieldCount(); ++i) {
        Field &f = cover.Fields(i);
        switch (f.DataType()) {
        case FieldType::Short:
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Currency:
            // A value already there is kept; fields of the other types may stay empty.
            if (f.IsNull())
                f.SetAsInteger(0);
            break;
        default:
            break;
        }
    }
    cover.Post();
    if (!memo.Active())
        memo.Open();
    if (memo.Locate(QStringLiteral("fMisNo"), {ListKey})) {
        memo.Edit();
        memo.FieldByName("fPage").SetAsInteger(0);
        memo.Post();
    }
}

// One index serves this array, the two item arrays and Totals.categories. Index 6, for example, is
// fTa0Kin, printed in row item 64 and summed in totals item 121; an entry moved in one array must
// move in all.
constexpr const char *CategoryFields[16]
    = {"fZai",    "fZGen",   "fRKin",   "fRGen",   "fKKin",   "fKGen",   "fTa0Kin", "fTa0Gen",
       "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fTa3Kin", "fTa3Gen", "fTa4Kin", "fTa4Gen"};
// The row items of the categories, in the order of CategoryFields.
constexpr int CategoryRowItems[16]
    = {54, 55, 56, 57, 58, 59, 64, 65, 60, 61, 62, 63, 347, 348, 349, 350};
// The totals items of the categories.
constexpr int CategoryTotalItems[16]
    = {111, 112, 113, 114, 115, 116, 121, 122, 117, 118, 119, 120, 343, 344, 345, 346};

// Amounts print whole ("#" or "#0"): the value rounded half away from zero.
void setAmount(TFrmQr0 &form, int bandKind, int code, qint64 value)
{
    // 1234.5 prints as 1235 and -1234.5 as -1235.
    const qint64 whole = RoundValue(RoundingKind::HalfUp, 0, Fixed::fromRaw(value)).raw();
    SetNumberItem(form, bandKind, code, form.BlankZeroAmount != 0, 0, 0, false, whole);
}

// A profit rate with one decimal ("0.0;;#"): nothing for a zero rate or a zero base.
void setProfitRate(TFrmQr0 &form, int bandKind, int code, qint64 profit, qint64 base)
{
    if (base == 0)
        return;
    // Multiplied before dividing, so the division's rounding is not enlarged a hundredfold: a
    // profit of 250 on 1000 is 25000 / 1000 = 25.0.
    const Fixed rate = Fixed::fromRaw(profit) * Fixed::fromInt(100) / Fixed::fromRaw(base);
    SetNumberItem(form, bandKind, code, true, 0, 1, false,
                  RoundValue(RoundingKind::HalfUp, 1, rate).raw());
}

} // namespace

TFrmQr7::TFrmQr7(TFrmDbm &dbm, SubjectListSource source, QObject *parent)
    : TFrmQr0(parent), dbm_(dbm), source_(std::move(source))
{
    ReportKind = 6;
}

TFrmQr7::~TFrmQr7() = default;

// Takes y and height in tenths of a millimetre and gives pixels. The physical offset is subtracted
// because the canvas starts at the printable area, not at the paper's edge. A negative height
// reaches to the bottom of the page.
print::Rect TFrmQr7::clipRect(int y, int height) const
{
    print::Rect r;
    r.left = TenthMmToPixelsX(DpiX, Page.LeftMargin) - PhysOffsetX;
    r.top = TenthMmToPixelsY(DpiY, y) - PhysOffsetY;
    r.right = PageWidth;
    r.bottom = height < 0 ? PageHeight : r.top + TenthMmToPixelsY(DpiY, height);
    return r;
}

// ---- Page header ----------------------------------------------------------------------

void TFrmQr7::FillPageHeaderItems()
{
    const QDateTime now = QDateTime::currentDateTime();
    const ListFilter &f = source_.filter;
    // The name of a filter code in its master; none when the master lacks the code.
    const auto masterName = [](Table &table, const char *key, int code, const char *name,
                               const char *orElse) -> std::optional<QString> {
        if (!table.Active())
            table.Open();
        // No match leaves the item as it is, because named then sets nothing.
        if (!table.Locate(QString::fromLatin1(key), {code}))
            return std::nullopt;
        QString text = table.FieldByName(name).AsString();
        if (text.isEmpty() && orElse)
            text = table.FieldByName(orElse).AsString();
        return text;
    };
    // 20240503 becomes 2024/5/3, without leading zeros.
    const auto dateText = [](qint32 v) {
        return QStringLiteral("%1/%2/%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
    };
    static const char16_t *const statuses[] = {u"全て", u"未定", u"受注", u"失注"};
    static const char16_t *const kinds[] = {u"全て", u"見積", u"請求", u"その他"};
    const bool current = source_.kinds.contains(QLatin1StringView("zk7"));
    const bool older = source_.kinds.contains(QLatin1StringView("zk6"));
    // Both kinds wanted and neither wanted give the same text, the one for all.
    const QString kindText = current && !older ? QStringLiteral("V7(.zk7)")
        : older && !current ? QStringLiteral("V1～V6(.zxe;.zka;.zk3;.zk4;.zk5;.zk6)")
                            : QStringLiteral("全て(.zxe;.zka;.zk3;.zk4;.zk5;.zk6;.zk7)");
    // Both designs are filled, as band kinds 11 and 12, since this runs once before the pages and
    // a page may draw either.
    for (int k = 1; k <= 2; ++k) {
        const int bk = 10 + k;
        SetItem(*this, bk, 39, fmt::formatDateTime(u"ggg", now));
        SetItem(*this, bk, 40, fmt::formatDateTime(u"e", now));
        SetItem(*this, bk, 41, QString::number(now.date().month()));
        SetItem(*this, bk, 42, QString::number(now.date().day()));
        SetItem(*this, bk, 158, source_.folderText);
        if (f.jyuKu >= 0 && f.jyuKu <= 3)
            SetItem(*this, bk, 154, QString::fromUtf16(statuses[f.jyuKu]));
        if (f.pHyo >= 0 && f.pHyo <= 3)
            SetItem(*this, bk, 155, QString::fromUtf16(kinds[f.pHyo]));
        const auto named = [&](int code, int item, Table TFrmDbm::*table, const char *key,
                               const char *name, const char *orElse) {
            if (code == 0) {
                SetItem(*this, bk, item, QStringLiteral("全て"));
            } else if (const auto text = masterName(dbm_.*table, key, code, name, orElse)) {
                SetItem(*this, bk, item, *text);
            }
        };
        named(f.teiCD, 156, &TFrmDbm::TblTis, "fTeiCD", "fTei1", "fTei2");
        named(f.tanCD, 157, &TFrmDbm::TblTnt, "fTanCD", "fTMei", nullptr);
        named(f.syaCD, 292, &TFrmDbm::TblSya, "fCD", "fMei1", nullptr);
        // The start alone decides: the filter dialog accepts a range with both ends or with none.
        SetItem(*this, bk, 165,
                f.from == 0 ? QStringLiteral("全て")
                            : dateText(f.from) + QStringLiteral("～") + dateText(f.to));
        Table &drv = dbm_.TblDrv;
        if (!drv.Active())
            drv.Open();
        const int items[] = {101, 102, 337, 338};
        for (int i = 0; i < 4; ++i)
            SetItem(*this, bk, items[i],
                    drv.FieldByName(QStringLiteral("fBunMei%1").arg(i + 1)).AsString());
        SetItem(*this, bk, 295, kindText);
    }
}

void TFrmQr7::DrawPageHeader(int y)
{
    const int k = EffectivePageKind();
    if (PageCounter >= PageNoFrom) {
        // The first numbered page gets PageNoStart: with PageNoFrom 2 and PageNoStart 1, page 3
        // prints 3 + 1 - 2 = 2, as (2) in style 1 and -2- in style 2.
        const QString n = QString::number(PageCounter + PageNoStart - PageNoFrom);
        const QString text = PageNoStyle == 1 ? u'(' + n + u')'
            : PageNoStyle == 2                ? u'-' + n + u'-'
                                              : n;
        // Every design a page may draw: a later page without designs of its own draws
        // those of the first.
        for (int band = 1; band <= 3; ++band) {
            for (int kind = 1; kind <= 2; ++kind)
                SetItem(*this, band * 10 + kind, 2, text);
        }
    }
    const int d1 = DesignKind[1][k], d4 = DesignKind[4][k];
    const bool drawn = OutCanvas && !OutsidePrintRange();
    if (drawn) {
        OutCanvas->setClip(clipRect(y, Band1Height[d1] + Band4Height[d4]));
        if (Tag == 0)
            OutCanvas->setBrush(print::Brush {});
    }
    FillGridBackgrounds(1, d1, y);
    DrawBand(QRContainer::Band1, 1, y, d1);
    DrawBand(QRContainer::Band1, 4, CaptionBandTop(y), d4);
    if (drawn)
        OutCanvas->clearClip();
    // Left until the clip is off, since the header's rectangle would cut the backgrounds of band
    // 2.
    FillGridBackgrounds(2, DesignKind[2][k], y);
}

// ---- Rows -----------------------------------------------------------------------------

// Reads the row's file under "zzz"; true when its cover row is current in TblKen. A file
// its reader refuses shows the reader's message and prints an empty row.
bool TFrmQr7::loadRow(const SubjectListSource::Row &row)
{
    QString folder = row.folder;
    // A drive root such as C:/ has three characters and its slash already; a longer D:/Est becomes
    // D:/Est/.
    if (folder.size() > 3 && !folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + row.fileName;
    const zmio::EstimateReader reader = zmio::ReaderForFile(path);
    if (!reader)
        return false;
    for (Table *t : {&dbm_.TblKen, &dbm_.TblMei, &dbm_.TblKbn}) {
        if (!t->Active())
            t->Open();
    }
    int version = 0;
    try {
        version = reader(dbm_, path, ListKey, nullptr, nullptr, nullptr);
    } catch (const zmio::EstimateFileRefused &refused) {
        ui::alert(ui::Beep::Information, refused.message(), ui::BoxKind::Warning,
                  refused.reason() == zmio::EstimateFileRefused::NotAnEstimateFile
                      ? ui::Buttons::Yes
                      : ui::Buttons::Ok);
        return false;
    }
    // Versions below 100 print as an empty row, like a file that leaves no cover row.
    if (version < 100)
        return false;
    Table &ken = dbm_.TblKen;
    if (!ken.Locate(QStringLiteral("fMisNo"), {ListKey}))
        return false;
    if (version < 700)
        zeroEmptyNumbers(ken, dbm_.TblMem);
    return true;
}

void TFrmQr7::DrawRow(int y)
{
    // Files of other kinds take no line of their own. The test of the bounds comes first, so the
    // end of the list stops the search.
    while (ListRow <= source_.rows.size()
           && !isEstimateExtension(source_.rows[ListRow - 1].fileName))
        ++ListRow;
    const int k = EffectivePageKind();
    const int d2 = DesignKind[2][k];
    // A row that sets fewer items than the one before, or none after a refused file, would
    // otherwise show the earlier texts.
    for (TQRPrintable *c : Components()) {
        if (c->Parent == QRContainer::Band2 && c->Name.startsWith(u"KPr2")) {
            if (auto *label = dynamic_cast<TZMQRLabel *>(c))
                label->Caption = QStringLiteral(" ");
        }
    }
    if (ListRow >= 1 && ListRow <= source_.rows.size()) {
        // Lives through loading and filling; the table rows are gone before the band is drawn,
        // which needs only the filled items.
        ListKeyRows rows(dbm_);
        if (loadRow(source_.rows[ListRow - 1]))
            FillRowItems(d2);
    }
    const bool drawn = OutCanvas && !OutsidePrintRange();
    if (drawn) {
        print::Rect clip = clipRect(y, RowHeight[d2]);
        clip.bottom += 2;
        OutCanvas->setClip(clip);
        if (Tag == 0)
            OutCanvas->setBrush(print::Brush {});
    }
    DrawDetailBand(QRContainer::Band2, 2, y, d2);
    if (drawn)
        OutCanvas->clearClip();
    ++ListRow;
}

void TFrmQr7::FillRowItems(int k)
{
    const int bk = 20 + k;
    const SubjectListSource::Row &row = source_.rows[ListRow - 1];
    SetItem(*this, bk, 161, row.fileName);
    // Only the part below the list's folder is shown: D:/Est/2024 under D:/Est gives /2024. A file
    // in the folder itself sets nothing.
    if (row.folder != source_.folder && row.folder.startsWith(source_.folder))
        SetItem(*this, bk, 159, row.folder.mid(source_.folder.size()));
    ReportEstimate estimate;
    estimate.key = ListKey;
    ::FillEstimateHeaderItems(*this, 6, BlankZeroAmount != 0, true, 2, estimate);
    Table &ken = dbm_.TblKen;
    // Located again, so the reads below do not depend on where the call above left the table.
    ken.Locate(QStringLiteral("fMisNo"), {ListKey});
    static const char16_t *const kinds[] = {u"見積", u"請求", u"その他"};
    static const char16_t *const statuses[] = {u"未定", u"受注", u"失注"};
    const int pHyo = engine::intOf(ken.FieldByName("fPHyo"));
    const int jyuKu = engine::intOf(ken.FieldByName("fJyuKu"));
    // The cover uses the filter's numbers without the 0 for all, hence the shift by one; other
    // values set nothing.
    if (pHyo >= 1 && pHyo <= 3)
        SetItem(*this, bk, 163, QString::fromUtf16(kinds[pHyo - 1]));
    if (jyuKu >= 1 && jyuKu <= 3)
        SetItem(*this, bk, 162, QString::fromUtf16(statuses[jyuKu - 1]));

    // A cover without a tax mode lists its amount and stored tax, and no split.
    Fixed amount = engine::fixedOf(ken.FieldByName("fKin"));
    Fixed tax = engine::fixedOf(ken.FieldByName("fZei"));
    Fixed exclusive, inclusive;
    if (const std::optional<TaxSplit> split = SplitCoverTax(ken)) {
        tax = split->tax;
        exclusive = split->exclusive;
        inclusive = split->total;
        if (engine::intOf(ken.FieldByName("fZSyori")) == int(TaxMode::Included))
            amount = split->total;
    }
    const qint64 genka = FieldCurrency(ken, "fGenka");
    // The sums take the unrounded values: two costs of 10.4 print as 10 each and total 21. They
    // grow while rows are drawn, so a row drawn twice would count twice.
    Totals.amount += amount.raw();
    Totals.cost += genka;
    Totals.exclusive += exclusive.raw();
    Totals.inclusive += inclusive.raw();
    Totals.tax += tax.raw();

    setAmount(*this, bk, 44, genka);
    for (size_t i = 0; i < 16; ++i) {
        const qint64 v = FieldCurrency(ken, CategoryFields[i]);
        setAmount(*this, bk, CategoryRowItems[i], v);
        Totals.categories[i] += v;
    }
    // Profit and its rate are taken on the amount without tax: 1000 with a cost of 750 gives 250
    // and 25.0.
    setAmount(*this, bk, 53, exclusive.raw() - genka);
    setProfitRate(*this, bk, 49, exclusive.raw() - genka, exclusive.raw());
    SetItem(*this, bk, 23, ken.FieldByName("fMemo").AsString());
    SetItem(*this, bk, 18, ken.FieldByName("fBikou").AsString());
    const qint64 zenSei = FieldCurrency(ken, "fZenSei");
    const qint64 nyukin = FieldCurrency(ken, "fNyukin");
    setAmount(*this, bk, 296, zenSei);
    setAmount(*this, bk, 297, nyukin);
    // With 5000 in fZenSei and 3000 in fNyukin this is 2000, and a tax-inclusive total of 1100
    // makes the next item 3100.
    setAmount(*this, bk, 307, zenSei - nyukin);
    setAmount(*this, bk, 298, inclusive.raw() + zenSei - nyukin);
    Totals.zenSei += zenSei;
    Totals.nyukin += nyukin;
}

// ---- Totals ---------------------------------------------------------------------------

void TFrmQr7::FillTotalItems(int k)
{
    const int bk = 30 + k;
    const RunningTotals &t = Totals;
    SetItem(*this, bk, 160, QString::number(source_.rows.size()));
    setAmount(*this, bk, 103, t.amount);
    setAmount(*this, bk, 104, t.cost);
    for (size_t i = 0; i < 16; ++i)
        setAmount(*this, bk, CategoryTotalItems[i], t.categories[i]);
    setAmount(*this, bk, 105, t.exclusive - t.cost);
    // The rate comes from the sums, not from the rows' rates: 100 on 1000 and 900 on 3000 give
    // 1000 on 4000, 25.0, where the average would be 20.0.
    setProfitRate(*this, bk, 106, t.exclusive - t.cost, t.exclusive);
    setAmount(*this, bk, 166, t.exclusive);
    setAmount(*this, bk, 167, t.tax);
    setAmount(*this, bk, 168, t.inclusive);
    setAmount(*this, bk, 309, t.zenSei);
    setAmount(*this, bk, 310, t.nyukin);
    setAmount(*this, bk, 311, t.zenSei - t.nyukin);
    setAmount(*this, bk, 312, t.zenSei - t.nyukin + t.inclusive);
}

void TFrmQr7::DrawTotals(int y)
{
    // Filled only now, when the rows have been added up.
    FillTotalItems(DesignKind[3][EffectivePageKind()]);
    DrawTotalsBand(y, clipRect(y, -1));
}

// ---- The run --------------------------------------------------------------------------

void TFrmQr7::Execute()
{
    PageKind = 1;
    ListRow = 1;
    RunPages(*this);
}

ReportPages::Next TFrmQr7::NextPage()
{
    // An empty list ends here at once, as ListRow 1 is above 0 rows.
    if (ListRow > source_.rows.size())
        return Next::None;
    // The first page has kind 1 and later ones kind 2.
    PageKind = PageCounter > 1 ? 2 : 1;
    return Next::Rows;
}
