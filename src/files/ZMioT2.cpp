/*
 * Describes the .zq2 record layouts and writes an estimate through them. The description reuses
 * parts of the Zk7 and Zk4 formats where the records agree and spells out the rest as field,
 * offset, width and encoding. Zq2Format hands out the one finished description, which the save
 * passes to SaveEstimateInFormat and from which the version-1 format is derived. A moved offset
 * here therefore changes both kinds of file, and a change to the borrowed layouts reaches them
 * too.
 */
#include "files/ZMioT2.h"

#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio7.h"

namespace zmio {

namespace {

EstimateFormat makeZq2()
{
    using E = Enc;
    const EstimateFormat &zk7 = Zk7Format();
    // The values are positional, so a layout must keep its place in this list. In type 0 the
    // version word takes bytes 328 and 329, and fields from 332 on move up one byte: one at 332 is
    // written at 333. In type 3 the last field, fMKake5, ends exactly at the record size, 531 + 8
    // = 539, so nothing can be added after it. In type 4 the second slot of a field follows the
    // first by the field's width: fTKin is at 15 and 23, and the next array, fTGen, starts at 31.
    EstimateFormat f {
        Zq2RecordSize,
        Zq2Version,
        // type 0: the current first cover record up to the company code, the version word
        // before it, the customer's address and numbers one byte later
        RecordLayout(
            CoverSchema(), 1,
            zk7.header1.before(332).fields()
                + QList<FieldSlot> {{"version word", 328, 2, E::Int16, NoRule, Dest::FormatVersion}}
                + zk7.header1.startingAt(332).before(498).shifted(332, 1).fields()),
        // type 1
        RecordLayout(CoverSchema(), 1,
                     {{"fHyodai", 1, 14, E::Text},      {"fJyuKu", 15, 1, E::Int8Text},
                      {"fZSyori", 16, 1, E::Int8Text},  {"fZRitsu", 17, 2, E::Int16},
                      {"fZHasu", 19, 1, E::Int8Text},   {"fJyo2", 212, 10, E::Text},
                      {"fJyo3", 222, 10, E::Text},      {"fJyo4", 232, 10, E::Text},
                      {"fJyo5", 242, 10, E::Text},      {"fJyo6", 252, 10, E::Text},
                      {"fKigen", 262, 64, E::Text},     {"fRoumu1", 326, 8, E::RealText},
                      {"fRoumu2", 334, 8, E::RealText}, {"fRoumu3", 342, 8, E::RealText},
                      {"fRoumu4", 350, 8, E::RealText}, {"fRoumu5", 358, 8, E::RealText},
                      {"fPPatS1", 366, 1, E::Flag},     {"fPPatS2", 367, 1, E::Flag},
                      {"fPPatS3", 368, 1, E::Flag},     {"fPPatS4", 369, 1, E::Flag},
                      {"fPPatS5", 370, 1, E::Flag},     {"fPPatS6", 371, 1, E::Flag},
                      {"fPPatS7", 372, 1, E::Flag},     {"fPPatS8", 373, 1, E::Flag},
                      {"fPPatS9", 374, 1, E::Flag},     {"fPPatS10", 375, 1, E::Flag},
                      {"fSouKin", 376, 8, E::Real}}),
        // type 2: the current third cover record up to the payment terms, then the totals
        RecordLayout(CoverSchema(), 1,
                     zk7.header3.before(307).fields()
                         + QList<FieldSlot> {{"fKin", 307, 8, E::Real},
                                             {"fGenka", 315, 8, E::Real},
                                             {"fZei", 323, 8, E::Real},
                                             {"fBuKin", 331, 8, E::Real},
                                             {"fBuGen", 339, 8, E::Real},
                                             {"fID", 347, 10, E::Text},
                                             {"fPPatNo", 359, 1, E::FirstChar},
                                             {"fZPatNo", 360, 1, E::FirstChar},
                                             {"fGPatNo", 361, 1, E::FirstChar}}),
        // type 3: the code of an item at 7, of a sub-level at 387
        RecordLayout(LineSchema(), 1,
                     {{"fKouNo", 1, 4, E::Int32},
                      {"fGyoNo", 5, 2, E::Int16},
                      {"fHinCD", 7, 4, E::Int32Text, ZeroOnLevelRow},
                      {"fGyoKu", 11, 1, E::UInt8},
                      {"fHinsyu", 12, 2, E::Int16},
                      {"fHinban", 14, 32, E::Text},
                      {"fMei", 46, 64, E::Text},
                      {"fMSu", 110, 8, E::RealText},
                      {"fGSu", 118, 8, E::RealText},
                      {"fTani", 126, 5, E::Text},
                      {"fKake", 131, 8, E::Real, ZeroOnLevelRow},
                      {"fMTan", 139, 8, E::RealText},
                      {"fMasTan", 147, 8, E::Real},
                      {"fMGen", 155, 8, E::RealText},
                      {"fMasGen", 163, 8, E::Real},
                      {"fMKake1", 171, 8, E::Real},
                      {"fMKake2", 179, 8, E::Real},
                      {"fKin", 187, 8, E::RealText},
                      {"fGen", 195, 8, E::Real},
                      {"fBikou", 203, 30, E::Text},
                      {"fRitsu1", 233, 2, E::Int16},
                      {"fRitsu2", 235, 2, E::Int16},
                      {"fKake1", 237, 1, E::Int8},
                      {"fTanStr", 238, 12, E::Text},
                      {"fKinStr", 250, 12, E::Text},
                      {"fHikCD", 262, 2, E::Int16},
                      {"fHatCD", 264, 2, E::Int16},
                      {"fMKake3", 299, 8, E::Real},
                      {"fMKake4", 307, 8, E::Real},
                      {"fHinCD", 387, 4, E::Int32Text, OnlyOnLevelRow},
                      {"fKaMei0", 421, 30, E::Text},
                      {"fHokyu", 507, 8, E::Real},
                      {"fSouTan", 515, 8, E::Real},
                      {"fSouKin", 523, 8, E::Real},
                      {"fMKake5", 531, 8, E::Real}}),
        // type 4: two slots, each field an array of two
        RecordLayout(LevelSchema(), 2,
                     {{"fKouNo", 1, 4, E::Int32},
                      {"fFLG", 9, 1, E::Int8},
                      {"fOKouNo", 11, 2, E::Int16},
                      {"fTKin", 15, 8, E::Real},
                      {"fTGen", 31, 8, E::Real},
                      {"fTKake1", 47, 8, E::Real},
                      {"fTKake2", 63, 8, E::Real},
                      {"fTZei", 79, 8, E::Real},
                      {"fPNo", 95, 2, E::Int16},
                      {"fLayout", 133, 2, E::Int16},
                      {"fTSouKin", 137, 8, E::Real}}),
        // type 5: the columns the window's line grid shows, as version 4 writes them
        Zk4Format().grid,
        zk7.url,
        MemoLayout {-1, 1, 344, 345},
        ChunkLayout {},
        {QStringLiteral(".rp3"), QStringLiteral(".rp1"), QStringLiteral(".rp6"),
         QStringLiteral(".rp5"), QStringLiteral(".rp4"), QStringLiteral(".rp2"),
         QStringLiteral(".zrp")},
    };
    // The chunks carry the highest record type, so this limit and chunkType have to agree.
    f.maxRecordType = 11;
    f.lineUrlType = 10;
    f.chunkType = 11;
    f.reportSlotList = true;
    f.skippedLineKind = 11; // payment lines
    // The conversion offers the sibling files, like the formats of version 5 and older,
    // only for level numbers up to 199.
    f.maxLevelNumber = 199;
    // Judges columns of the line grid, not fields of the line record: fHokyu is refused here, yet
    // the type 3 layout still stores its value.
    f.keepsColumn = IsColumnKeptBySiblings;
    // Makes SaveEstimateInFormat replace the line grid columns of the window state with
    // window.gridColumns before losses are worked out and bytes written.
    f.gridFromWindow = true;
    return f;
}

} // namespace

// A column has to pass the version-5 test and also be absent from the list below, so whatever
// IsColumnKeptByV5 refuses is refused here as well. The names are compared exactly, including
// case.
bool IsColumnKeptBySiblings(const QString &field)
{
    static const QStringList left {"fZai",   "fZGen",  "fRoumu", "fRGen",  "fKeihi",
                                   "fKGen",  "fEKei",  "fEGen",  "fEKei1", "fEGen1",
                                   "fEKei2", "fEGen2", "fHokyu", "fDate",  "fTiiki"};
    return IsColumnKeptByV5(field) && !left.contains(field);
}

const EstimateFormat &Zq2Format()
{
    // Built on the first call and kept for the rest of the run, so the reference stays valid for
    // callers. Building on demand also lets Zq1Format call this from its own initialiser without
    // depending on the order in which source files are initialised.
    static const EstimateFormat f = makeZq2();
    return f;
}

// Reads the rows afresh from the work tables; a key without a cover throws DbError. A list that is
// not empty does not prove that a file was written: the losses are returned both when confirm
// accepts them and when it declines, and a declined save stops before the file is touched. Without
// a confirm function the save goes ahead and just reports the losses. The bytes are complete
// before the file is opened, so a failure while building them leaves an existing file as it was.
QStringList SaveSiblingFileV2(TFrmDbm &dbm, const QString &fileName, const QString &key,
                              const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zq2Format(), fileName, key, window, confirm);
}

} // namespace zmio
