#include "document/LineRules.h"

#include "core/FieldNumbers.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/Cp932.h"

// Small rules that read and write fields of the row the given DataSet stands on; nothing is kept
// between calls. None of them calls Edit or Post, so opening the row for change and storing it are
// left to the caller. CompleteLineForStore is the last step before a store, since it fills the key
// and the figures still empty.
void FollowEstimateQuantity(DataSet &line, bool costQuantityShown)
{
    Field &cost = line.FieldByName("fGSu");
    if (!costQuantityShown || cost.AsString().isEmpty())
        cost.SetAsString(line.FieldByName("fMSu").AsString());
}

void CompleteLineForStore(DataSet &line, const QString &key, int level)
{
    line.FieldByName("fKouNo").SetAsInteger(level);
    line.FieldByName("fMisNo").SetAsString(key);
    engine::zeroNullNumbers(line);
    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        Field &figure = line.FieldByName(name);
        if (figure.AsString().isEmpty())
            figure.SetAsString(QStringLiteral("0"));
    }
    line.FieldByName("fSHin").SetAsInteger(engine::lineCode(line.FieldByName("fHinCD").AsString()));
}

void TakeNumberedFactor(DataSet &line)
{
    // The range check also guards the array index: fKake1 = 3 copies the field named by
    // FactorFields[3], and entry 0 is not used here.
    const int number = line.FieldByName("fKake1").AsInteger();
    if (number >= 1 && number <= 5)
        line.FieldByName("fKake").SetValue(line.FieldByName(engine::FactorFields[number]).Value());
}

bool PriceTextFits(const QString &text)
{
    // Bytes count, not characters: a kanji takes two bytes in CP932, so six kanji fit and a
    // seventh does not.
    return cp932::byteLength(text) <= 12;
}

void PutPriceText(DataSet &line, bool unitPrice, const QString &text)
{
    line.FieldByName(unitPrice ? "fTanStr" : "fKinStr").SetAsString(text);
    engine::put(line.FieldByName("fSouTan"), Fixed());
    for (const char *name : {"fMTan", "fMGen", "fTeiTan"})
        line.FieldByName(name).SetAsString(QStringLiteral("0"));
}

void PutLineKind(DataSet &line, LineKind kind)
{
    Field &kindField = line.FieldByName("fGyoKu");
    // The old kind has to be read before fGyoKu is overwritten below; afterwards the change away
    // from PriceText could no longer be seen.
    if (kind != LineKind::PriceText && engine::intOf(kindField) == int(LineKind::PriceText)) {
        for (const char *name : {"fTanStr", "fKinStr"}) {
            Field &text = line.FieldByName(name);
            if (!text.IsNull())
                text.Clear();
        }
    }
    kindField.SetAsInteger(int(kind));
}
