/*
 * Walks through one estimate on the data module's shared tables and turns the fields of the
 * current records into export texts. Constructing an EstimateWalk opens the tables, each nextLevel
 * call moves to a level and ranges its lines, and the destructor closes everything. The line
 * functions read whatever record the line table stands on, so nextLevel has to succeed before they
 * are used. Two walks on the same TFrmDbm would move each other's records.
 */
#include "exchange/EstimateExport.h"

#include "core/CoverTax.h"
#include "core/FieldNumbers.h"
#include "core/ZMTbl.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"

namespace {

using engine::intOf;

Fixed numberOf(const Field &f)
{
    return engine::num(f);
}

} // namespace

ExportCoverAmounts ExportAmountsOf(Table &cover)
{
    const int taxMode = intOf(cover.FieldByName("fZSyori"));
    // Every handling but the automatic one writes the amount as including the stored tax.
    const TaxSplit split
        = *SplitCoverTax(taxMode == 1 ? 1 : 2, numberOf(cover.FieldByName("fKin")), Fixed(),
                         numberOf(cover.FieldByName("fZei")), intOf(cover.FieldByName("fZRitsu")),
                         intOf(cover.FieldByName("fZHasu")));
    // Filled by position, so the order must stay that of ExportCoverAmounts: net, tax, gross.
    return {split.exclusive, split.tax, split.total};
}

// ---- The walk --------------------------------------------------------------------------------

EstimateWalk::EstimateWalk(TFrmDbm &dbm, const QString &key) : dbm_(dbm), key_(key)
{
    // A constructor that throws gets no destructor call, so the tables opened so far are released
    // here before the error goes on.
    try {
        Table &hat = dbm_.TblHat;
        supplierWasOpen_ = hat.Active();
        if (!supplierWasOpen_)
            hat.Open();
        dbm_.OpenLevelsInPrintOrder(key_);
    } catch (...) {
        release();
        throw;
    }
}

EstimateWalk::~EstimateWalk()
{
    release();
}

void EstimateWalk::release()
{
    // No error may leave this function: it runs in the destructor, where a throw would end the
    // program, and in the constructor's handler, where it would replace the first error.
    try {
        dbm_.TblKen.Close();
        dbm_.TblKbn.Close();
        dbm_.TblKbn.SetIndexName(QString());
        dbm_.TblKbn.SetFilter(QString());
        dbm_.TblKbn.SetFiltered(false);
        dbm_.TblMei.Close();
        if (!supplierWasOpen_)
            dbm_.TblHat.Close();
    } catch (...) {
        // A table that cannot be closed keeps the error that ended the walk in front.
    }
}

Table &EstimateWalk::cover() const
{
    return dbm_.TblKen;
}

Table &EstimateWalk::levels() const
{
    return dbm_.TblKbn;
}

Table &EstimateWalk::lines() const
{
    return dbm_.TblMei;
}

bool EstimateWalk::nextLevel()
{
    Table &kbn = dbm_.TblKbn;
    // Calling Next on the first pass would skip the first level.
    if (!started_) {
        kbn.First();
        started_ = true;
    } else {
        kbn.Next();
    }
    if (kbn.Eof())
        return false;
    // This counts positions, not level codes: levels with fKouNo 0, 7 and 3 are numbered 1, 2 and
    // 3.
    ++levelNumber_;
    const int level = intOf(kbn.FieldByName("fKouNo"));
    // Only estimate and level are bounded, which admits every line number of the level.
    dbm_.TblMei.SetRange({key_, level}, {key_, level});
    dbm_.TblMei.First();
    return true;
}

QString EstimateWalk::supplierName(const QString &code) const
{
    bool ok = false;
    // A code that is empty or no whole number leaves ok false and gives an empty name instead of
    // an error.
    const int number = code.trimmed().toInt(&ok);
    Table &hat = dbm_.TblHat;
    if (!ok || !hat.FindKey({number}))
        return {};
    return hat.FieldByName("fMei").AsString();
}

ExportCoverAmounts EstimateWalk::coverAmounts() const
{
    return ExportAmountsOf(dbm_.TblKen);
}

// ---- Values ----------------------------------------------------------------------------------

QString ExportCoverValue(Table &cover, const QString &field, const ExportWindowTexts &texts,
                         const ExportCoverAmounts &amounts, QString (*amountText)(Fixed))
{
    // The entries point into the caller's texts without copying them, so the array is built anew
    // on each call.
    const std::pair<const char *, const QString *> shown[]
        = {{"fNengo2", &texts.submissionDate}, {"fHasu", &texts.rounding},
           {"fJyuKu", &texts.orderStatus},     {"fZSyori", &texts.taxHandling},
           {"fZHasu", &texts.taxRounding},     {"fSyaCD", &texts.ownCompany},
           {"fTanKu", &texts.priceBasis}};
    for (const auto &[name, text] : shown) {
        if (field == QLatin1String(name))
            return *text;
    }
    // These three names give the computed amounts, not the stored fields: fKin is written without
    // tax, and fGenka gives the total with tax.
    if (field == u"fKin")
        return amountText(amounts.net);
    if (field == u"fGenka")
        return amountText(amounts.gross);
    if (field == u"fZei")
        return amountText(amounts.tax);
    const Field &f = cover.FieldByName(field);
    return f.IsNull() ? QString() : f.AsString();
}

bool ExportLineIsLevelRow(Table &lines)
{
    // Code 999 still marks a level row, 1000 no longer does.
    return fmt::strToInt(lines.FieldByName("fHinCD").AsString().trimmed()) < 1000;
}

QString ExportLineValue(EstimateWalk &walk, const QString &field, bool levelRow)
{
    Table &lines = walk.lines();
    // The name is looked up through the line's fHatCD, so fHatMei must be caught before the field
    // access below.
    if (field == u"fHatMei")
        return walk.supplierName(lines.FieldByName("fHatCD").AsString());
    static const char *const levelRowZeros[]
        = {"fKake", "fMasTan", "fMasGen", "fMKake1", "fMKake2", "fRitsu1", "fSouTan", "fSouKin"};
    if (levelRow) {
        for (const char *name : levelRowZeros) {
            if (field == QLatin1String(name))
                return QStringLiteral("0");
        }
    }
    const Field &f = lines.FieldByName(field);
    return f.IsNull() ? QString() : f.AsString();
}

Fixed ExportNumberOf(Table &table, const QString &field)
{
    return numberOf(table.FieldByName(field));
}
