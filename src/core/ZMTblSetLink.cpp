// Set links of the item master in use: removing a set or a child from its sets, and the
// record through which the item master copies links and logs them for its undo.

#include "core/ZMTblEngine.h"

#include <QtEndian>

using namespace engine;

Table &TFrmDbm::hinForFlags()
{
    if (!hinForFlags_)
        hinForFlags_ = tableLike(TblHin);
    return *hinForFlags_;
}

void TFrmDbm::DeleteSetItem(qint32 parentCode)
{
    EngineOp op(engineDepth_, &TblSet);
    // The set flags are cleared through a table of our own, so that a range the item
    // window keeps on TblHin stays as it is; TblHin is read again at the end.
    TableUse hin(hinForFlags(), false, false);
    TableUse set(TblSet, op.outermost());
    Field &row = TblSet.FieldByName(QStringLiteral("fGyo"));
    Field &child = TblSet.FieldByName(QStringLiteral("fHinCD"));
    Field &parent = TblSet.FieldByName(QStringLiteral("fCD"));
    std::vector<std::pair<int, qint32>> links;
    TblSet.SetRange({parentCode}, {parentCode});
    for (TblSet.First(); !TblSet.Eof(); TblSet.Next())
        links.emplace_back(row.AsInteger(), child.AsInteger());
    TblSet.CancelRange();

    for (const auto &[linkRow, childCode] : links) {
        // The child is free when no other set holds it.
        bool free = true;
        TblSet.SetIndexName(QStringLiteral("fHinCD"));
        TblSet.SetRange({childCode}, {childCode});
        for (TblSet.First(); !TblSet.Eof() && free; TblSet.Next())
            free = parent.AsInteger() == parentCode;
        TblSet.CancelRange();
        TblSet.SetIndexName(QString());
        if (free && hinForFlags().FindKey({childCode})) {
            hinForFlags().Edit();
            hinForFlags().FieldByName(QStringLiteral("fSetFlg")).SetAsString(QString());
            hinForFlags().Post();
        }
        if (TblSet.FindKey({parentCode, linkRow}))
            TblSet.Delete();
    }
    op.commit();
    if (TblHin.Active() && TblHin.State() == DataSetState::Browse)
        TblHin.Refresh();
}

void TFrmDbm::RemoveSetChild(qint32 childCode)
{
    EngineOp op(engineDepth_, &TblSet);
    TableUse set(TblSet, op.outermost());
    Field &row = TblSet.FieldByName(QStringLiteral("fGyo"));
    Field &parent = TblSet.FieldByName(QStringLiteral("fCD"));
    while (TblSet.Locate(QStringLiteral("fHinCD"), {childCode})) {
        const qint32 set = parent.AsInteger();
        const int removed = row.AsInteger();
        TblSet.Delete();
        // Close the gap: the rows after the removed one move up by one.
        std::vector<int> after;
        TblSet.SetRange({set}, {set});
        for (TblSet.First(); !TblSet.Eof(); TblSet.Next()) {
            if (row.AsInteger() > removed)
                after.push_back(row.AsInteger());
        }
        TblSet.CancelRange();
        for (int r : after) {
            TblSet.FindKey({set, r});
            TblSet.Edit();
            row.SetAsInteger(r - 1);
            TblSet.Post();
        }
    }
    op.commit();
}

void TFrmDbm::ReadSetLink(SetLinkRecord &record)
{
    auto f = [&](const char *name) -> Field & { return TblSet.FieldByName(name); };
    record.fCD = f("fCD").AsInteger();
    record.fGyo = qint16(f("fGyo").AsInteger());
    record.fHinCD = f("fHinCD").AsInteger();
    record.fBai = f("fBai").IsNull() ? 1 : f("fBai").AsFloat();
    record.foCD = f("foCD").AsInteger();
    record.foHinCD = f("foHinCD").AsInteger();
    record.fKu1 = qint16(f("fKu1").AsInteger());
}

void TFrmDbm::WriteSetLink(const SetLinkRecord &record, bool withParentCode)
{
    auto f = [&](const char *name) -> Field & { return TblSet.FieldByName(name); };
    if (withParentCode)
        f("fCD").SetAsInteger(record.fCD);
    f("fGyo").SetAsInteger(record.fGyo);
    f("fHinCD").SetAsInteger(record.fHinCD);
    f("fBai").SetAsFloat(record.fBai);
    f("foCD").SetAsInteger(record.foCD);
    f("foHinCD").SetAsInteger(record.foHinCD);
    f("fKu1").SetAsInteger(record.fKu1);
}

// Layout: kind at 0, fCD at 4, fGyo at 8, fHinCD at 12, fBai (a double) at 16, foCD at 24,
// foHinCD at 28, fKu1 at 32; the other bytes are 0.
QByteArray TFrmDbm::SetLinkRecord::toBytes() const
{
    QByteArray bytes(Size, '\0');
    uchar *p = reinterpret_cast<uchar *>(bytes.data());
    p[0] = kind;
    qToLittleEndian(fCD, p + 4);
    qToLittleEndian(fGyo, p + 8);
    qToLittleEndian(fHinCD, p + 12);
    qToLittleEndian(fBai, p + 16);
    qToLittleEndian(foCD, p + 24);
    qToLittleEndian(foHinCD, p + 28);
    qToLittleEndian(fKu1, p + 32);
    return bytes;
}

std::optional<TFrmDbm::SetLinkRecord> TFrmDbm::SetLinkRecord::fromBytes(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        return std::nullopt;
    SetLinkRecord r;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    r.kind = p[0];
    r.fCD = qFromLittleEndian<qint32>(p + 4);
    r.fGyo = qFromLittleEndian<qint16>(p + 8);
    r.fHinCD = qFromLittleEndian<qint32>(p + 12);
    r.fBai = qFromLittleEndian<double>(p + 16);
    r.foCD = qFromLittleEndian<qint32>(p + 24);
    r.foHinCD = qFromLittleEndian<qint32>(p + 28);
    r.fKu1 = qFromLittleEndian<qint16>(p + 32);
    return r;
}
