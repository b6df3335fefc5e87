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
        zk7.header2.shifted(404, -192)
            .resized("fPPat2", 52, 32)
            .resized("fPPat3", 84, 32)
            .resized("fPPat4", 116, 32)
            .resized("fPPat5", 148, 32)
            .resized("fPPat6", 180, 32)
            .resized("fPPat1", 20, 32),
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

int LoadEstimateFileV6(TFrmDbm &dbm, const QString &fileName, const QString &key,
                       EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes)
{
    return LoadEstimate(dbm, Zk6Format(), fileName, key, loaded, warnings, notes);
}

QStringList SaveEstimateFileV6(TFrmDbm &dbm, const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(dbm, Zk6Format(), fileName, key, window, confirm);
}

} // namespace zmio
