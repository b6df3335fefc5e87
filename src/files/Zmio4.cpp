#include "Zmio4.h"

#include "Zmio5.h"
#include "Zmio6.h"
#include "Zmio7.h"

#include <cstring>

namespace zmio {

namespace {

// Grid records of the window's shown columns: no layout kind, colours written but never
// taken back. The title alignment is a byte in version 4, a signed byte in version 3.
RecordLayout windowGridLayout(Enc alignment)
{
    using E = Enc;
    return RecordLayout(GridSchema(), 17,
                        {{"fFldName", 1, 8, E::Text},
                         {"fWidth", 137, 2, E::Int16},
                         {"fRead", 171, 1, E::Flag},
                         {"fCColor", 188, 4, E::Int32, WriteOnly},
                         {"fFColor", 256, 4, E::Int32, WriteOnly},
                         {"fTAlign", 324, 1, alignment}});
}

// Version 3 knows tax handling 1 and 2: a higher one is written as 1.
QList<FieldSlot> taxHandlingUpTo2(QList<FieldSlot> fields)
{
    for (FieldSlot &f : fields) {
        if (std::strcmp(f.field, "fZSyori") == 0) {
            f.writeMax = 2;
            f.writeOver = 1;
        }
    }
    return fields;
}

bool isKeptByV4(const QString &field)
{
    return IsColumnKeptByV5(field) && field != QLatin1String("fDate")
        && field != QLatin1String("fTiiki") && field != QLatin1String("fHokyu");
}

bool isKeptByV3(const QString &field)
{
    return isKeptByV4(field) && field != QLatin1String("fURL") && field != QLatin1String("fImage")
        && field != QLatin1String("fSouTan") && field != QLatin1String("fSouKin");
}

EstimateFormat makeZk4()
{
    const EstimateFormat &zk5 = Zk5Format();
    EstimateFormat f {
        Zk4RecordSize,
        Zk4Version,
        zk5.header1,
        zk5.header2.before(384), // up to fSouKin
        zk5.header3,
        // rtLine: a name of 64 bytes moves everything after it 16 bytes forward; the
        // record ends after fSouKin
        zk5.line.before(424).resized("fMei", 76, 64).shifted(156, -16),
        zk5.level.before(339), // up to fTSouKin
        windowGridLayout(Enc::UInt8),
        zk5.url,
        zk5.memo,
        zk5.chunk,
        zk5.reportExtensions,
    };
    f.maxLineKind = 10; // payment lines (kind 11) are not written
    f.maxLevelNumber = zk5.maxLevelNumber;
    f.keepsColumn = isKeptByV4;
    f.gridFromWindow = true;
    f.lineNullNumbersAsZero = true;
    f.levelNullNumbersAsZero = true;
    return f;
}

EstimateFormat makeZk3()
{
    const EstimateFormat &zk7 = Zk7Format();
    const EstimateFormat &zk6 = Zk6Format();
    const EstimateFormat &zk5 = Zk5Format();
    EstimateFormat f {
        Zk3RecordSize,
        Zk3Version,
        zk7.header1.before(332), // up to fSyaCD
        // rtHeader2: conditions 2 to 4, then the validity text and the labour prices;
        // tax handling 1 or 2 only
        RecordLayout(CoverSchema(), 1,
                     taxHandlingUpTo2(zk6.header2.before(242).fields())
                         + zk6.header2.without({"fJyo5", "fJyo6"})
                               .shifted(262, -20) // fKigen at 242
                               .startingAt(242)
                               .before(346) // up to fRoumu5
                               .fields()),
        // rtHeader3: without the outline and payment texts, the amounts 128 bytes forward;
        // four decimals of the labour-factor sums
        zk7.header3.before(458)
            .without({"fGaiyo", "fHarai"})
            .shifted(307, -128)
            .withRules("fBuKin", FourDecimals)
            .withRules("fBuGen", FourDecimals),
        // rtLine: a part number of 16 bytes and a name of 64, the record ending after
        // fHatCD; four decimals of the labour factors and master prices
        zk7.line.before(408)
            .resized("fHinban", 12, 16)
            .resized("fMei", 28, 64)
            .shifted(156, -64)
            .withRules("fKake", ZeroOnLevelRow | FourDecimals)
            .withRules("fMasTan", FourDecimals)
            .withRules("fMasGen", FourDecimals)
            .withRules("fMKake1", FourDecimals)
            .withRules("fMKake2", FourDecimals),
        zk5.level.before(287).withRules("fTKake1", FourDecimals).withRules("fTKake2", FourDecimals),
        windowGridLayout(Enc::Int8),
        RecordLayout(LineUrlSchema(), 2, QList<FieldSlot>()),
        MemoLayout {-1, 1, 344, 345},
        ChunkLayout {},
        {},
    };
    f.maxRecordType = rtMemo; // no links, pictures or layout files
    f.maxLineKind = 10;
    f.maxLevelNumber = zk5.maxLevelNumber;
    f.keepsColumn = isKeptByV3;
    f.gridFromWindow = true;
    f.lineNullNumbersAsZero = true;
    f.levelNullNumbersAsZero = true;
    f.coverZeroFields = {QStringLiteral("fSouKin")};
    return f;
}

} // namespace

const EstimateFormat &Zk4Format()
{
    static const EstimateFormat f = makeZk4();
    return f;
}

const EstimateFormat &Zk3Format()
{
    static const EstimateFormat f = makeZk3();
    return f;
}

int LoadEstimateFileV4(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes)
{
    return LoadEstimate(dbm, Zk4Format(), fileName, key, loaded, warnings, notes);
}

int LoadEstimateFileV3(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes)
{
    return LoadEstimate(dbm, Zk3Format(), fileName, key, loaded, warnings, notes);
}

QStringList SaveEstimateFileV4(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zk4Format(), fileName, key, window, confirm);
}

QStringList SaveEstimateFileV3(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zk3Format(), fileName, key, window, confirm);
}

} // namespace zmio
