/*
 * Derives the .zw1 format from the .zq1 one and saves estimates in it through the codec's shared
 * writer. Cover, line and link layouts are edited copies of Zq1Format(), so a change there carries
 * over here; level, grid and memo layouts are spelled out.
 */
#include "files/ZMioL1.h"

#include "files/ZMioT1.h"
#include "files/ZMioT2.h"

namespace zmio {

namespace {

bool isKeptByLight(const QString &field)
{
    return IsColumnKeptBySiblings(field) && field != QLatin1String("fURL")
        && field != QLatin1String("fImage") && field != QLatin1String("fSouTan")
        && field != QLatin1String("fSouKin") && field != QLatin1String("fKake");
}

// A field of slot n lies at offset + n * width, as DecodeSlot reads it: fTKin of the third level
// is at 37 + 2 * 8 = 53. The widened fHinban ends at 14 + 64 = 78, just where the old offset 46
// lands after the shift.
EstimateFormat makeZw1()
{
    using E = Enc;
    const EstimateFormat &zq1 = Zq1Format();
    EstimateFormat f {
        Zw1RecordSize,
        Zw1Version,
        // the version word lies in the second cover record
        zq1.header1.without({"version word"}),
        RecordLayout(
            CoverSchema(), 1,
            zq1.header2.without({"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"}).fields()
                + QList<FieldSlot> {{"version word", 328, 2, E::Int16, NoRule,
                                     Dest::FormatVersion}}),
        zq1.header3.without({"fBuKin", "fBuGen"}),
        // a part number of 64 bytes moves everything after it 32 bytes on
        zq1.line.without({"fKake", "fMKake1", "fMKake2", "fKake1", "fKaMei0", "fHokyu"})
            .resized("fHinban", 14, 64)
            .shifted(46, 32),
        // four slots, each field an array of four
        RecordLayout(LevelSchema(), 4,
                     {{"fKouNo", 1, 4, E::Int32},
                      {"fFLG", 17, 1, E::Int8},
                      {"fOKouNo", 21, 4, E::Int32},
                      {"fTKin", 37, 8, E::Real},
                      {"fTGen", 69, 8, E::Real},
                      {"fTZei", 165, 8, E::Real},
                      {"fPNo", 197, 2, E::Int16}}),
        // twenty columns
        RecordLayout(GridSchema(), 20,
                     {{"fFldName", 1, 8, E::Text},
                      {"fWidth", 161, 2, E::Int16},
                      {"fRead", 201, 1, E::Flag},
                      {"fCColor", 221, 4, E::Int32, WriteOnly},
                      {"fFColor", 301, 4, E::Int32, WriteOnly},
                      {"fTAlign", 381, 1, E::UInt8}}),
        zq1.url,
        MemoLayout {-1, 1, 450, 451},
        ChunkLayout {},
        {},
    };
    // The reader passes over records of a higher type without refusing the file.
    f.maxRecordType = rtMemo;
    f.maxLineKind = 10; // payment lines and anything above
    f.maxLevelNumber = zq1.maxLevelNumber;
    f.keepsColumn = isKeptByLight;
    // The grid layout has no fPHyo to tell kinds apart, so the reader fills window.lineGridColumns
    // instead of grid rows.
    f.gridFromWindow = true;
    return f;
}

} // namespace

const EstimateFormat &Zw1Format()
{
    // Built on the first call and kept, since a Reader holds the format by reference.
    static const EstimateFormat f = makeZw1();
    return f;
}

QStringList SaveLightSiblingFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                                 const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zw1Format(), fileName, key, window, confirm);
}

} // namespace zmio
