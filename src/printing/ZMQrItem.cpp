/*
 * Turns record fields into captions of a form's labels, which are found by a name built from band
 * kind and item code. Numbers travel as integers scaled by 10000. SetQuantityItem and SetPriceItem
 * choose the value and decide whether it stays blank, then SetNumberItem lays out its decimals.
 * FillEstimateHeaderItems gathers the estimate's record and its related tables and writes them to
 * seven designs of one band. An item without a label in the layout is passed over, so callers need
 * not know what the layout holds.
 */
#include "printing/ZMQrItem.h"

#include "core/CoverTax.h"
#include "core/FieldNumbers.h"
#include "core/Fixed.h"
#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/Table.h"
#include "platform/sys/Images.h"
#include "platform/sys/SettingsStore.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMQr0.h"
#include "printing/ZMSys.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

using engine::fixedOf;
using engine::intOf;

namespace {

// Band kind 21 and code 68 give KPr21068. Codes must stay below 1000, or they would run into the
// band kind.
QString labelName(int bandKind, int code)
{
    return QStringLiteral("KPr") + QString::number(bandKind * 1000 + code);
}

TZMQRLabel *label(TFrmQr0 &form, const QString &name)
{
    return form.Find<TZMQRLabel>(name);
}

// A missing label is ignored, and an empty text is stored as a single space.
void setCaption(TZMQRLabel *l, const QString &text)
{
    if (l)
        l->Caption = text.isEmpty() ? QStringLiteral(" ") : text;
}

// The value carries four decimals: 12500 stands for 1.25.
QString format(QStringView pattern, qint64 value)
{
    return fmt::formatScaled(pattern, value, 4);
}

qint64 power10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Whether the value has more decimals than `decimals`.
bool moreDecimals(qint64 value, int decimals)
{
    // Tests the digits beyond the allowed places. For 12500 (1.25) and one decimal, 12500 % 1000
    // leaves 500, so there are more; with two decimals, 12500 % 100 leaves 0.
    return decimals < 4 && value % power10(4 - decimals) != 0;
}

// Tells whether a line's price is left out because its quantity is exactly 1. UnitPriceBlank 1
// does so for any unit, 2 only for the unit 式. Forms other than FrmQr1 also require fGSu to be 1.
bool isOmittedPrice(TFrmQr0 &form, DataSet &line)
{
    if (form.UnitPriceBlank != 1 && form.UnitPriceBlank != 2)
        return false;
    if (FieldCurrency(line, "fMSu") != Fixed::Scale)
        return false;
    if (form.objectName() != QLatin1String("FrmQr1") && FieldCurrency(line, "fGSu") != Fixed::Scale)
        return false;
    if (form.UnitPriceBlank == 2) {
        // Leading blanks, half or full width, are dropped before the comparison.
        QString unit = line.FieldByName("fTani").AsString();
        while (unit.startsWith(u' ') || unit.startsWith(u'　'))
            unit.remove(0, 1);
        return unit == QStringLiteral("式");
    }
    return true;
}

} // namespace

// Commas are removed, so "1,234.5" gives 12345000. Any other character than a digit, minus or
// point makes the whole text 0. A text such as "1-2" passes this check and is left to strToFloat,
// so callers with free text should be ready for a failure, as cellValue in the purchase order is.
qint64 TextToCurrency(const QString &text)
{
    QString t = text.isEmpty() ? QStringLiteral("0") : text;
    t.remove(u',');
    for (QChar c : std::as_const(t)) {
        if (!(c >= u'0' && c <= u'9') && c != u'-' && c != u'.')
            return 0;
    }
    return Fixed::fromDouble(fmt::strToFloat(t)).raw();
}

qint64 FieldCurrency(DataSet &data, const char *field)
{
    return fixedOf(data.FieldByName(field)).raw();
}

void SetItem(TFrmQr0 &form, int bandKind, int code, const QString &text)
{
    setCaption(label(form, labelName(bandKind, code)), text);
}

// Splits a name at its underscores over the labels the layout has, and returns what is left for
// the main one. With both labels, "A_B_C" leaves "A", puts "B" in item 150 and "C" in item 323.
// With item 150 alone, that gets everything after the first underscore; with item 323 alone, "A_B"
// is left.
QString SplitItemName(TFrmQr0 &form, int bandKind, QString name)
{
    const bool has323 = form.FindComponent(labelName(bandKind, 323)) != nullptr;
    const bool has150 = form.FindComponent(labelName(bandKind, 150)) != nullptr;
    QString part150, part323;
    // Item 323 must be cut off first: item 150 takes all that follows the first underscore and
    // would swallow the third part.
    if (has323) {
        const qsizetype first = name.indexOf(u'_');
        const qsizetype second = first < 0 ? -1 : name.indexOf(u'_', first + 1);
        if (second >= 0) {
            part323 = name.mid(second + 1);
            name = name.left(second);
        }
    }
    if (has150) {
        const qsizetype first = name.indexOf(u'_');
        if (first >= 0) {
            part150 = name.mid(first + 1);
            name = name.left(first);
        }
    }
    // Only after the splitting, which needs the underscores.
    if (form.UnderscoreAsBlank) {
        name.replace(u'_', u' ');
        part150.replace(u'_', u' ');
        part323.replace(u'_', u' ');
    }
    // Both are written even when empty, which clears the parts of the row before.
    SetItem(form, bandKind, 150, part150);
    SetItem(form, bandKind, 323, part323);
    return name;
}

// Fits the picture into its frame label, keeping its proportions. When the picture, its frame or
// usable image data is missing, nothing changes, so the caller has to clear the old picture
// beforehand.
void ShowItemPicture(TFrmQr0 &form, int design, const QByteArray &jpeg)
{
    auto *picture = form.Find<TQRImage>(QStringLiteral("IPr2%1293").arg(design));
    auto *frame = form.Find<TZMQRLabel>(QStringLiteral("KPr2%1293").arg(design));
    if (!picture || !frame || jpeg.isEmpty())
        return;
    const QImage image = images::fromData(jpeg);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    picture->Picture = image;
    const double w = frame->Width, h = frame->Height;
    // Compares the frame's height with the height the image needs at full width. In a 100 x 50
    // frame, a 400 x 100 image needs 25 and fills the width; a 200 x 200 image would need 100, so
    // the height is set to 50 and the width becomes 50.
    if (h >= w / image.width() * image.height()) {
        picture->Width = w;
        picture->Height = RoundHalfAway(w / image.width() * image.height());
    } else {
        picture->Height = h;
        picture->Width = RoundHalfAway(h / image.height() * image.width());
    }
    // Alignment 1 puts the picture at the frame's right edge, 2 centres it with the half gap cut
    // to a whole number; otherwise its left position stays. The vertical position is not changed.
    if (frame->Alignment == 1)
        picture->Left = frame->Left + w - picture->Width;
    else if (frame->Alignment == 2)
        picture->Left = frame->Left + double(int(w - picture->Width) / 2);
}

QString PageNumberText(const TFrmQr0 &form)
{
    // Pages before PageNoFrom carry no number. With PageNoFrom 3 and PageNoStart 1, page 2 is
    // blank, page 3 shows 1 and page 5 shows 3.
    if (form.PageCounter < form.PageNoFrom)
        return {};
    const QString n = QString::number(form.PageCounter + form.PageNoStart - form.PageNoFrom);
    switch (form.PageNoStyle) {
    case 1:
        return QStringLiteral("(") + n + QStringLiteral(")");
    case 2:
        return QStringLiteral("-") + n + QStringLiteral("-");
    default:
        return n;
    }
}

// Writes a number either into one label or, when split, into a main label for the whole part and
// one with suffix B for the decimals; suffix C takes numbers with too many decimals. Labels not
// used for a value keep their content, so the caller must have blanked them.
void SetNumberItem(TFrmQr0 &form, int bandKind, int code, bool zeroBlank, int trimMode,
                   int decimals, bool split, qint64 value)
{
    if (zeroBlank && value == 0)
        return;
    const QString name = labelName(bandKind, code);
    TZMQRLabel *main = label(form, name);
    // Splitting needs a main label with Alignment 1 and at least one decimal; otherwise the number
    // goes into one label.
    if (split && main && main->Alignment == 1 && decimals > 0) {
        // With two decimals, 12350 (1.235) does not fit the split columns and goes as one text to
        // the C label, leaving the main and B labels alone.
        if (moreDecimals(value, decimals)) {
            setCaption(label(form, name + u'C'), format(u"#0.###", value));
            return;
        }
        // For -5000 (-0.5) the whole part is 0 and the fraction 5000; the sign would be lost
        // without the extra "-" that makes the main label "-0".
        const qint64 whole = value / Fixed::Scale; // toward zero
        const qint64 fraction = std::abs(value % Fixed::Scale);
        // A value between -1 and 0 keeps its sign on the whole part.
        setCaption(main,
                   (value < 0 && whole == 0 ? QStringLiteral("-") : QString())
                       + QString::number(whole));
        // Trim mode 1 leaves the B label untouched for a whole number, while other non-zero modes
        // write a blank into it.
        if (trimMode == 1 && fraction == 0)
            return;
        // For a fraction of 5000 and two decimals, mode 0 gives ".50" and the trimming modes give
        // ".5".
        QString part;
        if (trimMode != 0)
            part = fraction == 0 ? QString() : format(u".###", fraction);
        else
            part = format(QStringView(u".000").left(std::min(decimals, 3) + 1), fraction);
        setCaption(label(form, name + u'B'), part);
        return;
    }
    // Excess decimals are shown, up to three, rather than rounded away to the set places; trimming
    // uses the same pattern because it drops trailing zeros.
    if (trimMode != 0 || moreDecimals(value, decimals)) {
        setCaption(main, format(u"#0.###", value));
        return;
    }
    // No more than three places are padded: two decimals give the pattern "#0.00", so 15000 prints
    // as 1.50.
    const int places = std::clamp(decimals, 0, 3);
    setCaption(main,
               format(places == 0 ? QStringLiteral("#0")
                                  : QStringLiteral("#0") + QStringLiteral(".000").left(places + 1),
                      value));
}

// Item 69 is the difference of the two quantities. A code other than 27, 45 or 69 counts as 0.
void SetQuantityItem(TFrmQr0 &form, DataSet &line, int bandKind, int code)
{
    qint64 value = 0;
    switch (code) {
    case 27:
        value = FieldCurrency(line, "fMSu");
        break;
    case 45:
        value = FieldCurrency(line, "fGSu");
        break;
    case 69:
        value = FieldCurrency(line, "fMSu") - FieldCurrency(line, "fGSu");
        break;
    default:
        break;
    }
    // Returns without writing, so the label has to be blank already.
    if (form.BlankZeroQuantity == 1 && value == 0)
        return;
    SetNumberItem(form, bandKind, code, false, form.TrimDecimals, SuSyo, form.SplitDecimals, value);
}

// Picks or computes the price for a code; an unknown code counts as 0. The amount is checked for
// blanking first, then the line's quantity and unit, and only then is the label written.
void SetPriceItem(TFrmQr0 &form, DataSet &line, int bandKind, int code, int taxMode)
{
    const auto v = [&](const char *field) { return FieldCurrency(line, field); };
    qint64 value = 0;
    switch (code) {
    case 29:
        // Tax mode 3 changes the source for item 29 alone; the differences in items 71 and 94 use
        // fMTan in every mode.
        value = taxMode == 3 ? v("fSouTan") : v("fMTan");
        break;
    case 46:
        value = v("fMGen");
        break;
    case 51:
        value = v("fMasTan");
        break;
    case 52:
        value = v("fMasGen");
        break;
    case 71:
        value = v("fMTan") - v("fMGen");
        break;
    case 94:
        value = v("fMTan") - v("fMasTan");
        break;
    case 95:
        value = v("fMGen") - v("fMasGen");
        break;
    case 325:
        value = v("fTeiTan");
        break;
    default:
        break;
    }
    if (form.BlankZeroPrice == 1 && value == 0)
        return;
    // Applies to each code handled here, so a line of quantity 1 can lose its cost and difference
    // figures along with the price.
    if (isOmittedPrice(form, line))
        return;
    SetNumberItem(form, bandKind, code, false, form.TrimDecimals, TanSyo, form.SplitDecimals,
                  value);
}

// Fills the items of one header or footer band. Without the data module or the estimate's record
// it returns before writing anything, so the labels keep what they held.
void FillEstimateHeaderItems(TFrmQr0 &form, int reportKind, bool blankZeroAmount,
                             bool printSubmitDate, int band, const ReportEstimate &estimate)
{
    if (!FrmDbm)
        return;
    Table &ken = FrmDbm->TblKen;
    if (!ken.Active())
        ken.Open();
    // Moves the cursor of the shared table. The field reads from ken below depend on it staying on
    // this record.
    if (!ken.FindKey({estimate.key}))
        return;
    // Both patterns give whole units; they differ only for zero, which "#" leaves blank and "#0"
    // prints as 0.
    const QString f = blankZeroAmount ? QStringLiteral("#") : QStringLiteral("#0");
    const auto amount = [&](Fixed value) { return format(f, value.raw()); };

    const int taxMode = intOf(ken.FieldByName("fZSyori"));
    const Fixed kin = fixedOf(ken.FieldByName("fKin"));
    const Fixed souKin = fixedOf(ken.FieldByName("fSouKin"));
    const Fixed zei = fixedOf(ken.FieldByName("fZei"));
    Fixed tax, total, net;
    // When the tax cannot be split, item 11 falls back to fKin, while tax and total keep their
    // initial values.
    if (reportKind != 4) {
        if (const std::optional<TaxSplit> split = SplitCoverTax(ken)) {
            tax = split->tax;
            total = split->total;
            net = split->exclusive;
        } else {
            net = kin;
        }
    }

    // The own company and the memo pages, read once for every page kind.
    QString company[10];
    bool companyFound = false;
    if (reportKind != 4) {
        OpenedTable opened(FrmDbm->TblSya);
        Table &sya = *opened;
        if (sya.FindKey({intOf(ken.FieldByName("fSyaCD"))})) {
            companyFound = true;
            int i = 0;
            for (const char *name : {"fMei1", "fMei2", "fMei3", "fAdd1", "fAdd2", "fYubin", "fTel1",
                                     "fTel2", "fMail", "fURL"})
                company[i++] = sya.FieldByName(name).AsString();
        }
    }
    QString memo[2];
    {
        OpenedTable mem(FrmDbm->TblMem);
        // Pages 0 and 1 go to items 144 and 336; a page without a record leaves its text empty.
        for (int page = 0; page < 2; ++page) {
            if (mem->FindKey({estimate.key, page}))
                memo[page] = mem->FieldByName("fMemo").AsString();
        }
    }
    QString bunMei[4];
    {
        Table &drv = FrmDbm->TblDrv;
        if (!drv.Active())
            drv.Open();
        for (int i = 0; i < 4; ++i)
            bunMei[i] = drv.FieldByName(QStringLiteral("fBunMei%1").arg(i + 1)).AsString();
    }
    const SettingsStore registry(SettingsStore::ReadOnly);
    const QString memoCaption1
        = registry.readString(QStringLiteral("Memo1Str"), QStringLiteral("メモ1"));
    const QString memoCaption2
        = registry.readString(QStringLiteral("Memo2Str"), QStringLiteral("メモ2"));
    // Read once, so the date parts of all seven designs agree even if midnight passes meanwhile.
    const QDateTime now = QDateTime::currentDateTime();

    // The level names of the material summary's choice.
    QString summaryLevels;
    if (reportKind == 2 || reportKind == 5) {
        // No chosen level stands for the whole work and gets a fixed text instead of a list of
        // names.
        if (estimate.summaryLevels.isEmpty()) {
            summaryLevels = QStringLiteral("全工事");
        } else {
            Table lines(AliasDir(QStringLiteral("ZMROINI7")), QStringLiteral("Z9MEISAI.DB"),
                        QStringLiteral("MeiIX2"));
            lines.Open();
            QStringList names;
            for (const QString &level : estimate.summaryLevels) {
                // A level without a line adds an empty name, so the others keep their place: "A",
                // none and "C" print as "A ,  , C".
                if (lines.FindKey({estimate.key, level.trimmed()}))
                    names.append(lines.FieldByName("fMei").AsString());
                else
                    names.append(QString());
            }
            summaryLevels = names.join(QStringLiteral(" , "));
        }
    }

    // Item 0 is the title: design 1 takes it from the record, design 2 has a fixed one. The other
    // designs get none here.
    SetItem(form, band * 10 + 1, 0, ken.FieldByName("fHyodai").AsString());
    SetItem(form, band * 10 + 2, 0, QStringLiteral("内 訳 明 細 書"));
    // All designs are filled without asking which one the page uses; labels the layout lacks are
    // passed over.
    for (int k = 1; k <= 7; ++k) {
        const int bk = band * 10 + k;
        const auto set = [&](int code, const QString &text) { SetItem(form, bk, code, text); };
        const auto field
            = [&](int code, const char *name) { set(code, ken.FieldByName(name).AsString()); };

        set(39, fmt::formatDateTime(u"ggg", now));
        // The year of the era makes sense only beside the era name in item 39. A layout without
        // that label gets the four-digit year and a blank, such as "2024 ".
        if (form.FindComponent(labelName(bk, 39)))
            set(40, fmt::formatDateTime(u"e", now));
        else
            set(40, QStringLiteral("%1 ").arg(now.date().year(), 4, 10, QLatin1Char('0')));
        set(41, QString::number(now.date().month()));
        set(42, QString::number(now.date().day()));
        field(1, "fMisNo2");
        field(3, "fNengo2");
        if (printSubmitDate) {
            const int yy = intOf(ken.FieldByName("fYY2"));
            if (yy != 0) {
                // A filled fWa2 is the offset between the calendar year and the era year: 2024
                // with 2018 gives 6. A year of 0 leaves item 36 unwritten.
                const bool era = !ken.FieldByName("fWa2").IsNull();
                set(36, QString::number(era ? yy - intOf(ken.FieldByName("fWa2")) : yy));
            }
            set(37, fmt::formatFloat(u"##", intOf(ken.FieldByName("fMM2"))));
            set(38, fmt::formatFloat(u"##", intOf(ken.FieldByName("fDD2"))));
        }
        field(100, "fTeiCD");
        field(4, "fTei1");
        field(5, "fTei2");
        field(283, "fTAdd1");
        field(284, "fTAdd2");
        field(285, "fTTel1");
        field(286, "fTTel2");
        field(287, "fTYubin");
        field(319, "fGrpMei");
        field(6, "fKeisyo");
        field(66, "fTanCD");
        field(10, "fTMei");
        set(11, amount(net));
        if (reportKind != 4) {
            set(12, amount(tax));
            set(13, amount(total));
        }
        set(14, amount(taxMode == int(TaxMode::Included) ? souKin : kin));
        set(327, amount(fixedOf(ken.FieldByName("fTeiKin"))));
        // With fZenSei 1000, fNyukin 600 and a total of 500, item 307 shows 400 and item 298 shows
        // 900. These four are written with toString, so blankZeroAmount has no effect on them.
        const Fixed zenSei = fixedOf(ken.FieldByName("fZenSei"));
        const Fixed nyukin = fixedOf(ken.FieldByName("fNyukin"));
        set(296, zenSei.toString());
        set(297, nyukin.toString());
        set(298, (zenSei - nyukin + total).toString());
        set(307, (zenSei - nyukin).toString());
        field(15, "fKMei");
        field(16, "fKBasyo");
        field(17, "fKigen");
        field(18, "fBikou");
        field(184, "fGaiyo");
        field(185, "fHarai");
        field(19, "fJyo1");
        field(20, "fJyo2");
        field(21, "fJyo3");
        field(22, "fJyo4");
        field(182, "fJyo5");
        field(183, "fJyo6");
        field(23, "fMemo");
        field(43, "fTRitsu");
        set(101, bunMei[0]);
        set(102, bunMei[1]);
        set(337, bunMei[2]);
        set(338, bunMei[3]);
        // Must follow the general item 14 above: the last text written wins, so the summary's own
        // amount replaces the estimate's.
        if (reportKind == 2 || reportKind == 5) {
            set(14, amount(Fixed::fromRaw(TextToCurrency(estimate.summaryAmount))));
            set(44, amount(Fixed::fromRaw(TextToCurrency(estimate.summaryCost))));
            set(169, summaryLevels);
        }
        // Replaces item 14 in the same way. Item 53 is what remains after tax and cost: 1100 less
        // 100 and 700 gives 300.
        if (reportKind == 3) {
            set(14, amount(kin));
            set(44, amount(fixedOf(ken.FieldByName("fGenka"))));
            set(53, amount(kin - zei - fixedOf(ken.FieldByName("fGenka"))));
        }
        if (reportKind == 1 || reportKind == 3) {
            // The codes do not run on with the fields: fTa0Kin and fTa0Gen go to 64 and 65,
            // fTa1Kin starts at 60, and the last four jump to 347. Keep the pairs explicit.
            const std::pair<int, const char *> breakdown[]
                = {{54, "fZai"},     {55, "fZGen"},    {56, "fRKin"},    {57, "fRGen"},
                   {58, "fKKin"},    {59, "fKGen"},    {64, "fTa0Kin"},  {65, "fTa0Gen"},
                   {60, "fTa1Kin"},  {61, "fTa1Gen"},  {62, "fTa2Kin"},  {63, "fTa2Gen"},
                   {347, "fTa3Kin"}, {348, "fTa3Gen"}, {349, "fTa4Kin"}, {350, "fTa4Gen"}};
            for (const auto &[code, name] : breakdown)
                set(code, amount(fixedOf(ken.FieldByName(name))));
        }
        // Without a company record these items are left alone instead of being overwritten with
        // blanks.
        if (reportKind != 4 && companyFound) {
            // Same order as the field names read into company above, with gaps in the numbering:
            // fAdd2 goes to 149, fYubin to 151, fMail to 320. A change to one list needs the same
            // change in the other.
            const int codes[] = {145, 146, 147, 148, 149, 151, 152, 153, 320, 321};
            for (int i = 0; i < 10; ++i)
                set(codes[i], company[i]);
        }
        set(144, memo[0]);
        set(336, memo[1]);
        set(334, memoCaption1);
        set(335, memoCaption2);
        set(351, QString::number(intOf(ken.FieldByName("fZRitsu"))));
    }
}
