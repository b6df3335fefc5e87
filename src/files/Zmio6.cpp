#include "Zmio6.h"

#include "Zmio7.h"

namespace zmio {

namespace {

EstimateFormat makeZk6()
{
    using E = Enc;
    const EstimateFormat &zk7 = Zk7Format();
    EstimateFormat f {
        Zk6RecordSize,
        Zk6Version,
        // rtHeader1: the current one up to fYusen
        zk7.header1.before(568),
        // rtHeader2: report names of 32 bytes move everything after them forward
        RecordLayout(CoverSchema(), 1,
                     {{"fHyodai", 1, 14, E::Text},
                      {"fJyuKu", 15, 1, E::Int8Text},
                      {"fZSyori", 16, 1, E::Int8Text, SetIfNonZero},
                      {"fZRitsu", 17, 2, E::Int16},
                      {"fZHasu", 19, 1, E::Int8Text},
                      {"fPPat1", 20, 32, E::Text},
                      {"fPPat2", 52, 32, E::Text},
                      {"fPPat3", 84, 32, E::Text},
                      {"fPPat4", 116, 32, E::Text},
                      {"fPPat5", 148, 32, E::Text},
                      {"fPPat6", 180, 32, E::Text},
                      {"fJyo2", 212, 10, E::Text},
                      {"fJyo3", 222, 10, E::Text},
                      {"fJyo4", 232, 10, E::Text},
                      {"fJyo5", 242, 10, E::Text},
                      {"fJyo6", 252, 10, E::Text},
                      {"fKigen", 262, 64, E::Text},
                      {"fRoumu1", 326, 8, E::RealText},
                      {"fRoumu2", 334, 8, E::RealText},
                      {"fRoumu3", 342, 8, E::RealText},
                      {"fRoumu4", 350, 8, E::RealText},
                      {"fRoumu5", 358, 8, E::RealText},
                      {"fPPatS1", 366, 1, E::Flag},
                      {"fPPatS2", 367, 1, E::Flag},
                      {"fPPatS3", 368, 1, E::Flag},
                      {"fPPatS4", 369, 1, E::Flag},
                      {"fPPatS5", 370, 1, E::Flag},
                      {"fPPatS6", 371, 1, E::Flag},
                      {"fPPatS7", 372, 1, E::Flag},
                      {"fPPatS8", 373, 1, E::Flag},
                      {"fPPatS9", 374, 1, E::Flag},
                      {"fPPatS10", 375, 1, E::Flag},
                      {"fSouKin", 376, 8, E::Real},
                      {"fZenSei", 384, 8, E::Real},
                      {"fNyukin", 392, 8, E::Real},
                      {"fCrDate", 400, 8, E::DateTime},
                      {"fEdDate", 408, 8, E::DateTime},
                      {"fPrDate", 416, 8, E::DateTime},
                      {"fNyuKu", 424, 1, E::Int8},
                      {"fBuKin2", 425, 8, E::Real},
                      {"fBuGen2", 433, 8, E::Real},
                      {"fTeiKin", 441, 8, E::Real},
                      {"fTanKu", 449, 1, E::Int8Text}}),
        // rtHeader3: the current one up to the pattern numbers, then four report names
        // of 32 bytes
        RecordLayout(CoverSchema(), 1,
                     zk7.header3.before(458).fields()
                         + QList<FieldSlot> {{"fPPat7", 458, 32, E::Text},
                                             {"fPPat8", 490, 32, E::Text},
                                             {"fPPat9", 522, 32, E::Text},
                                             {"fPPat10", 554, 32, E::Text}}),
        // rtLine: the current one up to fRouGen; a level row's labour factor is 0
        zk7.line.before(788).withRules("fKake", ZeroOnLevelRow),
        // rtLevel: the current one up to fPrtFlg
        zk7.level.before(607),
        // rtGridColumns: the current one without colours
        RecordLayout(GridSchema(), 17,
                     {{"fPHyo", 1, 1, E::Int8},
                      {"fFldName", 18, 8, E::Text},
                      {"fWidth", 154, 2, E::Int16},
                      {"fRead", 188, 1, E::Flag},
                      {"fTAlign", 341, 1, E::Int8}}),
        zk7.url,
        // rtMemo: no page byte, only page 0
        MemoLayout {-1, 1, 344, 345},
        ChunkLayout {},
        {QStringLiteral(".rp5"), QStringLiteral(".rp4"), QStringLiteral(".rp2"),
         QStringLiteral(".zrp")},
    };
    f.keepsColumn = [](const QString &field) { return !IsColumnUnknownToV6(field); };
    f.lineNullNumbersAsZero = true;
    return f;
}

} // namespace

const EstimateFormat &Zk6Format()
{
    static const EstimateFormat f = makeZk6();
    return f;
}

int LoadEstimateFileV6(const QString &fileName, const QString &key, EstimateWindowState *loaded)
{
    return LoadEstimate(Zk6Format(), fileName, key, loaded);
}

QStringList SaveEstimateFileV6(const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(Zk6Format(), fileName, key, window, confirm);
}

} // namespace zmio
