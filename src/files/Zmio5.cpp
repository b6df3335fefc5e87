#include "Zmio5.h"

#include "Zmio6.h"
#include "Zmio7.h"

namespace zmio {

namespace {

EstimateFormat makeZk5()
{
    using E = Enc;
    const EstimateFormat &zk7 = Zk7Format();
    const EstimateFormat &zk6 = Zk6Format();
    EstimateFormat f {
        Zk5RecordSize,
        Zk5Version,
        zk7.header1.before(498), // up to fTYubin
        zk6.header2.before(441), // up to fBuGen2
        zk6.header3, // the version-6 record, ending at fPPat10
        zk7.line.before(484).withRules("fKake", ZeroOnLevelRow), // up to fHokyu
        // rtLevel: two slots, each field an array of two
        RecordLayout(LevelSchema(), 2,
                     {{"fKouNo", 1, 2, E::Int16},    {"fFLG", 5, 1, E::Int8},
                      {"fOKouNo", 7, 2, E::Int16},   {"fTKin", 11, 8, E::Real},
                      {"fTGen", 27, 8, E::Real},     {"fTZai", 43, 8, E::Real},
                      {"fTZGen", 59, 8, E::Real},    {"fTRou", 75, 8, E::Real},
                      {"fTRGen", 91, 8, E::Real},    {"fTKei", 107, 8, E::Real},
                      {"fTKGen", 123, 8, E::Real},   {"fTEKei", 139, 8, E::Real},
                      {"fTEGen", 155, 8, E::Real},   {"fTEKei1", 171, 8, E::Real},
                      {"fTEGen1", 187, 8, E::Real},  {"fTEKei2", 203, 8, E::Real},
                      {"fTEGen2", 219, 8, E::Real},  {"fTKake1", 235, 8, E::Real},
                      {"fTKake2", 251, 8, E::Real},  {"fTZei", 267, 8, E::Real},
                      {"fPNo", 283, 2, E::Int16},    {"fRouTan", 287, 8, E::Real},
                      {"fRouGen", 303, 8, E::Real},  {"fLayout", 319, 2, E::Int16},
                      {"fTSouKin", 323, 8, E::Real}, {"fTNyukin", 339, 8, E::Real},
                      {"fTKakeF1", 355, 8, E::Real}, {"fTKakeF2", 371, 8, E::Real}}),
        zk6.grid.withEncoding("fTAlign", E::UInt8), // a byte here, signed in version 6
        zk7.url,
        MemoLayout {-1, 1, 344, 459},
        ChunkLayout {},
        zk7.reportExtensions,
    };
    f.maxLevelNumber = 199;
    f.keepsColumn = IsColumnKeptByV5;
    // Only the estimate and bill layouts; a cover printed as "other" (3) keeps the
    // estimate layout again as kind 3, which the open routine takes back.
    f.gridMaxKind = 2;
    f.gridKindCopy = {"fPHyo", "3", 1, 3};
    f.lineNullNumbersAsZero = true;
    f.levelNullNumbersAsZero = true;
    return f;
}

} // namespace

bool IsColumnKeptByV5(const QString &field)
{
    return !IsColumnUnknownToV6(field) && !IsColumnUnknownToV5(field);
}

const EstimateFormat &Zk5Format()
{
    static const EstimateFormat f = makeZk5();
    return f;
}

int LoadEstimateFileV5(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes)
{
    return LoadEstimate(dbm, Zk5Format(), fileName, key, loaded, warnings, notes);
}

QStringList SaveEstimateFileV5(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zk5Format(), fileName, key, window, confirm);
}

} // namespace zmio
