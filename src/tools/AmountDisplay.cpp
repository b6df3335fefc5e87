/*
 * Turns a cover record into the captioned text rows of the amount display, in two steps.
 * AmountFigures::read copies the needed fields out of the datasets, and AmountDisplayRows computes
 * from that copy alone, so it needs no open table. Values stay Fixed until they are formatted,
 * except the profit rate, which is worked out in double.
 */
#include "tools/AmountDisplay.h"

#include "core/CoverTax.h"
#include "core/FieldNumbers.h"
#include "core/myLib50.h"
#include "platform/db/DataSet.h"
#include "platform/text/NumberFormat.h"

namespace {

QString amount(Fixed value)
{
    return fmt::formatScaled(u",0", value.raw());
}

QString factor(Fixed value)
{
    return fmt::formatScaled(u"0.####", value.raw());
}

} // namespace

// Reads the record each dataset stands on and moves neither. The amount rounding comes from the
// caller, not from the cover's field.
AmountFigures AmountFigures::read(DataSet &cover, DataSet &settings, int amountRounding)
{
    using engine::fixedOf;
    using engine::intOf;
    const auto c = [&cover](const char *name) { return fixedOf(cover.FieldByName(name)); };
    AmountFigures f;
    f.kin = c("fKin");
    f.zei = c("fZei");
    f.genka = c("fGenka");
    f.teiKin = c("fTeiKin");
    f.zai = c("fZai");
    f.rKin = c("fRKin");
    f.kKin = c("fKKin");
    f.ta0Kin = c("fTa0Kin");
    for (int i = 0; i < 4; ++i) {
        f.taKin[i] = c(QStringLiteral("fTa%1Kin").arg(i + 1).toLatin1().constData());
        // With the settings closed or empty the names stay blank, yet AmountDisplayRows still adds
        // the four category rows, with empty captions.
        if (settings.Active() && !settings.IsEmpty())
            f.categoryNames[i]
                = settings.FieldByName(QStringLiteral("fBunMei%1").arg(i + 1)).AsString();
    }
    f.souKin = c("fSouKin");
    f.buKin = c("fBuKin");
    f.buKin2 = c("fBuKin2");
    f.roumu1 = c("fRoumu1");
    f.zenSei = c("fZenSei");
    f.nyukin = c("fNyukin");
    f.taxMode = intOf(cover.FieldByName("fZSyori"));
    f.taxRate = intOf(cover.FieldByName("fZRitsu"));
    f.taxRounding = intOf(cover.FieldByName("fZHasu"));
    f.printTitle = intOf(cover.FieldByName("fPHyo"));
    f.amountRounding = amountRounding;
    return f;
}

std::vector<AmountDisplayRow> AmountDisplayRows(const AmountFigures &f)
{
    // Modes 1 and 3 take fKin as it is, mode 2 takes fZei off, and any other mode gives 0, which
    // makes the profit minus the cost. In mode 2, fKin 11000, fZei 1000 and fGenka 7000 give an
    // amount of 10000, a profit of 3000 and a percentage of 30.
    const Fixed v = f.taxMode == 1 || f.taxMode == 3 ? f.kin
        : f.taxMode == 2                             ? f.kin - f.zei
                                                     : Fixed();
    const Fixed profit = v - f.genka;
    QString rate;
    if (!f.kin.isZero()) {
        // An amount of 0 beside a cover amount that is not (all of it tax) has no rate.
        const double percent = v.isZero() ? 0.0 : profit.toDouble() / v.toDouble() * 100.0;
        rate = fmt::formatFloat(u"0.###%", percent);
    }
    // Without a split the tax and total rows stay in place with empty values, so the rows after
    // them keep their positions.
    const std::optional<TaxSplit> split
        = SplitCoverTax(f.taxMode, f.kin, f.souKin, f.zei, f.taxRate, f.taxRounding);

    std::vector<AmountDisplayRow> rows {
        {QStringLiteral("見積金額"), amount(v)},
        {QStringLiteral("見積原価"), amount(f.genka)},
        {QStringLiteral("定価金額"), amount(f.teiKin)},
        {QStringLiteral("粗利益"), amount(profit)},
        {QStringLiteral("利益率"), rate},
        {QStringLiteral("材料費"), amount(f.zai)},
        {QStringLiteral("労務費"), amount(f.rKin)},
        {QStringLiteral("経費"), amount(f.kKin)},
    };
    for (int i = 0; i < 4; ++i)
        rows.push_back({f.categoryNames[i], amount(f.taKin[i])});
    rows.push_back({QStringLiteral("その他"), amount(f.ta0Kin)});
    rows.push_back({QStringLiteral("消費税"), split ? amount(split->tax) : QString()});
    rows.push_back({QStringLiteral("税込金額"), split ? amount(split->total) : QString()});
    rows.push_back({QStringLiteral("歩掛合計"), factor(f.buKin)});
    rows.push_back({QStringLiteral("(複合含む）"), factor(f.buKin2)});
    rows.push_back(
        {QStringLiteral("労務費"), amount(RoundValue(f.amountRounding, 0, f.buKin * f.roumu1))});
    rows.push_back({QStringLiteral("(複合含む）"),
                    amount(RoundValue(f.amountRounding, 0, f.buKin2 * f.roumu1))});
    if (f.printTitle == 2) {
        // fZenSei 50000 less fNyukin 30000 carries 20000; with a split total of 11000 the new bill
        // is 31000. Without a split it is the carried amount alone.
        const Fixed carried = f.zenSei - f.nyukin;
        rows.push_back({QStringLiteral("前月請求額"), amount(f.zenSei)});
        rows.push_back({QStringLiteral("当月入金額"), amount(f.nyukin)});
        rows.push_back({QStringLiteral("前月繰越額"), amount(carried)});
        rows.push_back(
            {QStringLiteral("当月請求額"), amount(carried + (split ? split->total : Fixed()))});
    }
    return rows;
}
