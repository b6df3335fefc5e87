#include "Zmio4.h"

#include "Zmio5.h"
#include "Zmio6.h"
#include "Zmio7.h"
#include "platform/db/Field.h"
#include "platform/ui/DbGridModel.h"

namespace zmio {

namespace {

// A layout whose fields from `from` on lie `delta` bytes further.
RecordLayout shifted(const RecordLayout &layout, int from, int delta)
{
    QList<FieldSlot> fields = layout.fields();
    for (FieldSlot &f : fields)
        if (f.offset >= from)
            f.offset += delta;
    return RecordLayout(layout.schema(), layout.slotCount(), fields);
}

// The same with a field's slot moved and resized.
RecordLayout resized(const RecordLayout &layout, const char *field, int offset, int width)
{
    QList<FieldSlot> fields = layout.fields();
    for (FieldSlot &f : fields)
        if (std::strcmp(f.field, field) == 0) {
            f.offset = offset;
            f.width = width;
        }
    return RecordLayout(layout.schema(), layout.slotCount(), fields);
}

// Grid records of the window's shown columns: no layout kind, colours written but never
// taken back.
RecordLayout windowGridLayout()
{
    using E = Enc;
    return RecordLayout(GridSchema(), 17,
                        {{"fFldName", 1, 8, E::Text},
                         {"fWidth", 137, 2, E::Int16},
                         {"fRead", 171, 1, E::Flag},
                         {"fCColor", 188, 4, E::Int32, WriteOnly},
                         {"fFColor", 256, 4, E::Int32, WriteOnly},
                         {"fTAlign", 324, 1, E::UInt8}});
}

bool isKeptByV4(const QString &field)
{
    return IsColumnKeptByV5(field) && field != QLatin1String("fDate")
        && field != QLatin1String("fTiiki") && field != QLatin1String("fHokyu");
}

bool isKeptByV3(const QString &field)
{
    return isKeptByV4(field) && field != QLatin1String("fURL")
        && field != QLatin1String("fImage") && field != QLatin1String("fSouTan")
        && field != QLatin1String("fSouKin");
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
        shifted(resized(zk5.line.before(424), "fMei", 76, 64), 156, -16),
        zk5.level.before(339), // up to fTSouKin
        windowGridLayout(),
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
    using E = Enc;
    const EstimateFormat &zk7 = Zk7Format();
    const EstimateFormat &zk5 = Zk5Format();
    EstimateFormat f {
        Zk3RecordSize,
        Zk3Version,
        zk7.header1.before(332), // up to fSyaCD
        // rtHeader2: tax handling 1 or 2 only
        RecordLayout(CoverSchema(), 1,
                     {{"fHyodai", 1, 14, E::Text},
                      {"fJyuKu", 15, 1, E::Int8Text},
                      {"fZSyori", 16, 1, E::Int8Text, SetIfNonZero, Dest::Row, 2, 1},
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
                      {"fKigen", 242, 64, E::Text},
                      {"fRoumu1", 306, 8, E::RealText},
                      {"fRoumu2", 314, 8, E::RealText},
                      {"fRoumu3", 322, 8, E::RealText},
                      {"fRoumu4", 330, 8, E::RealText},
                      {"fRoumu5", 338, 8, E::RealText}}),
        // rtHeader3
        RecordLayout(CoverSchema(), 1,
                     {{"fKeiCD", 1, 1, E::Int8Text, SetIfNonZero},
                      {"fKeisyo", 2, 6, E::Text},
                      {"fKeiKu", 8, 1, E::Int8Text},
                      {"fBikou", 9, 64, E::Text},
                      {"fMemo", 73, 64, E::Text},
                      {"fSeiMei", 137, 42, E::Text},
                      {"fKin", 179, 8, E::Real},
                      {"fGenka", 187, 8, E::Real},
                      {"fZai", 195, 8, E::Real},
                      {"fZGen", 203, 8, E::Real},
                      {"fRKin", 211, 8, E::Real},
                      {"fRGen", 219, 8, E::Real},
                      {"fKKin", 227, 8, E::Real},
                      {"fKGen", 235, 8, E::Real},
                      {"fTa0Kin", 243, 8, E::Real},
                      {"fTa0Gen", 251, 8, E::Real},
                      {"fTa1Kin", 259, 8, E::Real},
                      {"fTa1Gen", 267, 8, E::Real},
                      {"fTa2Kin", 275, 8, E::Real},
                      {"fTa2Gen", 283, 8, E::Real},
                      {"fZei", 291, 8, E::Real},
                      {"fBuKin", 299, 8, E::Real, FourDecimals},
                      {"fBuGen", 307, 8, E::Real, FourDecimals},
                      {"fID", 315, 10, E::Text},
                      {"FormatVersion", 325, 2, E::UInt16, NoRule, Dest::FormatVersion},
                      {"fPPatNo", 327, 1, E::FirstChar},
                      {"fZPatNo", 328, 1, E::FirstChar},
                      {"fGPatNo", 329, 1, E::FirstChar}}),
        // rtLine: a part number of 16 bytes and a name of 64, the record ending after
        // fHatCD; four decimals of the labour factors and master prices
        shifted(resized(resized(zk7.line.before(408), "fHinban", 12, 16), "fMei", 28, 64), 156,
                -64)
            .withRules("fKake", ZeroOnLevelRow | FourDecimals)
            .withRules("fMasTan", FourDecimals)
            .withRules("fMasGen", FourDecimals)
            .withRules("fMKake1", FourDecimals)
            .withRules("fMKake2", FourDecimals),
        zk5.level.before(287).withRules("fTKake1", FourDecimals).withRules("fTKake2", FourDecimals),
        windowGridLayout(),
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

int LoadEstimateFileV4(const QString &fileName, const QString &key, EstimateWindowState *loaded)
{
    return LoadEstimate(Zk4Format(), fileName, key, loaded);
}

int LoadEstimateFileV3(const QString &fileName, const QString &key, EstimateWindowState *loaded)
{
    return LoadEstimate(Zk3Format(), fileName, key, loaded);
}

QStringList SaveEstimateFileV4(const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(Zk4Format(), fileName, key, window, confirm);
}

QStringList SaveEstimateFileV3(const QString &fileName, const QString &key,
                               const EstimateWindowContext &window, const LossConfirm &confirm)
{
    return SaveEstimateInFormat(Zk3Format(), fileName, key, window, confirm);
}

void ApplyLineGridColumns(DBGridColumns &columns, const QList<LineGridColumn> &fileColumns)
{
    // A file may name more columns than the grid has: the grid gains them.
    while (columns.Count() < fileColumns.size())
        columns.Add();
    for (int i = 0; i < fileColumns.size(); ++i) {
        const LineGridColumn &c = fileColumns[i];
        DBGridColumn &column = columns[i];
        column.SetFieldName(c.fieldName);
        column.SetWidth(c.width);
        column.SetReadOnly(c.readOnly && c.fieldName != QLatin1String("fKin"));
        const Field *field = column.field();
        column.SetTitleCaption(field ? field->DisplayLabel() : c.fieldName);
        column.SetTitleAlignment(c.titleAlignment == 1   ? Qt::AlignRight
                                     : c.titleAlignment == 2 ? Qt::AlignHCenter
                                                             : Qt::AlignLeft);
        column.SetImeMode(c.fieldName == QLatin1String("fMei")
                                  || c.fieldName == QLatin1String("fBikou")
                              ? ImeMode::Hiragana
                              : ImeMode::Closed);
    }
    if (!fileColumns.isEmpty())
        while (columns.Count() > fileColumns.size())
            columns.Delete(columns.Count() - 1);
}

} // namespace zmio
