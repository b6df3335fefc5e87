/*
 * Derives the .zq1 format by editing copies of the .zq2 layouts, so a change to Zq2Format carries
 * over here unless it is overridden, and saves through the SaveEstimateInFormat path the .zq2 file
 * uses.
 */
#include "files/ZMioT1.h"

#include "files/ZMioT2.h"

#include <cstring>

namespace zmio {

namespace {

// The six report names of the second cover record, 32 bytes each.
QList<FieldSlot> reportNames()
{
    static const char *const names[] = {"fPPat1", "fPPat2", "fPPat3", "fPPat4", "fPPat5", "fPPat6"};
    QList<FieldSlot> fields;
    // Slot i starts at 20 + 32 * i: the first name takes bytes 20 to 51, the sixth 180 to 211,
    // ending right before fJyo2 at 212.
    for (int i = 0; i < 6; ++i)
        fields << FieldSlot {names[i], 20 + 32 * i, 32, Enc::Text};
    return fields;
}

bool isKeptByV1(const QString &field)
{
    return IsColumnKeptBySiblings(field) && field != QLatin1String("fURL")
        && field != QLatin1String("fImage") && field != QLatin1String("fSouTan")
        && field != QLatin1String("fSouKin");
}

EstimateFormat makeZq1()
{
    const EstimateFormat &zq2 = Zq2Format();
    // Cutting at 366 drops the fPPatS flags and fSouKin.
    QList<FieldSlot> header2 = zq2.header2.before(366).fields() + reportNames();
    for (FieldSlot &f : header2) {
        if (std::strcmp(f.field, "fZSyori") == 0) { // tax handling 1 or 2: a higher one is 1
            f.writeMax = 2;
            f.writeOver = 1;
        }
    }
    // fHokyu moves from 507 to 506 because its 8 bytes must end within the 514-byte record: 506 +
    // 8 = 514, while 507 would run one byte over.
    EstimateFormat f {
        Zq1RecordSize,
        Zq1Version,
        zq2.header1,
        RecordLayout(CoverSchema(), 1, header2),
        zq2.header3,
        zq2.line.without({"fMKake3", "fMKake4", "fSouTan", "fSouKin", "fMKake5"})
            .resized("fHokyu", 506, 8),
        zq2.level.without({"fLayout", "fTSouKin"}),
        zq2.grid,
        RecordLayout(LineUrlSchema(), 2, QList<FieldSlot>()),
        zq2.memo,
        ChunkLayout {},
        {},
    };
    f.maxRecordType = rtMemo; // no links, pictures or layout files
    f.skippedLineKind = 11;
    f.maxLevelNumber = zq2.maxLevelNumber;
    f.keepsColumn = isKeptByV1;
    f.gridFromWindow = true;
    return f;
}

} // namespace

const EstimateFormat &Zq1Format()
{
    static const EstimateFormat f = makeZq1();
    return f;
}

QStringList SaveSiblingFileV1(TFrmDbm &dbm, const QString &fileName, const QString &key,
                              const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zq1Format(), fileName, key, window, confirm);
}

} // namespace zmio
