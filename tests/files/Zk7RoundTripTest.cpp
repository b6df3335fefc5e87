#include "Zk7TestData.h"

#include "platform/text/Cp932.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zk7test;

namespace {

// Gives every field of the layout a value of its own that the file can carry whole.
void fill(EstimateRow &row, const RecordLayout &layout, int seed)
{
    for (int i = 0; i < layout.fields().size(); ++i) {
        const FieldSlot &f = layout.fields()[i];
        if (f.dest != Dest::Row || (f.rules & BackupOnly))
            continue;
        const int n = seed + i;
        QVariant v;
        switch (f.enc) {
        case Enc::Int8:
        case Enc::UInt8:
            v = n % 100 + 1;
            break;
        case Enc::Int16:
        case Enc::UInt16:
            v = n * 37 % 30000 + 1;
            break;
        case Enc::Int32:
            v = n * 100003 + 1;
            break;
        case Enc::Real:
            v = n + 0.125 + (n % 3) * 1e6;
            break;
        case Enc::DateTime:
            v = QDateTime(QDate(2020, 1, 1).addDays(n), QTime(10, n % 60, 0, 500), Qt::UTC);
            break;
        case Enc::Flag:
            v = true;
            break;
        case Enc::Text:
        case Enc::TextZ:
            v = cp932::leftBytes(QStringLiteral("工%1ｱ見積書の明細").arg(n).repeated(9),
                                 f.enc == Enc::Text ? f.width : f.width - 1);
            break;
        case Enc::Int8Text:
            v = QString::number(n % 100 + 1);
            break;
        case Enc::Int16Text:
            v = QString::number(n * 3 + 1);
            break;
        case Enc::Int32Text:
            v = QString::number(n * 1000 + 7);
            break;
        case Enc::RealText:
            v = NumberText(n * 1.5 + 0.25);
            break;
        case Enc::FirstChar:
            v = QStringLiteral("B");
            break;
        }
        row.setAt(layout.column(i), v);
    }
}

// An estimate as the work tables would hold it after reading it: every line kind,
// nested and detached levels, pictures across chunk edges, links, a long memo, grid
// columns of two layout kinds and a kept layout file.
EstimateData richEstimate(int links, const QString &repDir)
{
    const EstimateFormat &f = Zk7Format();
    EstimateData d;
    d.formatVersion = 703;
    d.window = {1, 12, QStringLiteral("メモ欄"), QStringLiteral("特記事項")};
    for (const RecordLayout *l : {&f.header1, &f.header2, &f.header3})
        fill(d.cover, *l, 10);
    d.cover.setValue(u"fMisNo", kKey);
    d.cover.setValue(u"fPass", QStringLiteral("/data/見積.zk7"));
    for (int n = 1; n <= 10; ++n)
        d.cover.setValue(QStringLiteral("fPPatS%1").arg(n), n == 3);
    d.cover.setValue(u"fPPat3", QStringLiteral("見積A"));

    const int parents[][3] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 1000, 1}, {5, 3, 0}};
    for (auto [kouNo, parent, flag] : parents) {
        EstimateRow l = makeLevel(kouNo, parent, flag);
        fill(l, f.level, kouNo * 50);
        l.setValue(u"fKouNo", kouNo);
        l.setValue(u"fOKouNo", parent);
        l.setValue(u"fFLG", flag);
        d.levels << l;
    }

    struct Kind {
        int kind;
        const char *code;
    };
    const Kind kinds[]
        = {{0, "1"},     {0, "1001"},  {1, "2002"}, {2, "3003"},  {3, "4004"},   {4, "91002"},
           {5, "91001"}, {6, "91003"}, {7, "5005"}, {8, "91000"}, {11, "91004"}, {0, "2"}};
    int gyoNo = 0;
    for (const Kind &k : kinds) {
        ++gyoNo;
        const int kouNo = gyoNo <= 6 ? 0 : gyoNo <= 11 ? 1 : 2;
        EstimateRow l = makeLine(kouNo, gyoNo, QString::fromLatin1(k.code), k.kind);
        fill(l, f.line, gyoNo * 80);
        l.setValue(u"fKouNo", kouNo);
        l.setValue(u"fGyoNo", gyoNo);
        l.setValue(u"fHinCD", QString::fromLatin1(k.code));
        l.setValue(u"fSHin", QString::fromLatin1(k.code).toInt());
        l.setValue(u"fGyoKu", k.kind);
        if (k.kind == 4)
            for (auto field : {u"fGen", u"fZai", u"fZGen", u"fRoumu", u"fRGen", u"fKeihi", u"fKGen",
                               u"fEKei", u"fEGen", u"fEKei1", u"fEGen1", u"fEKei2", u"fEGen2"})
                l.setValue(field, 0.0);
        if (gyoNo <= links)
            l.setValue(u"fURL", QStringLiteral("https://example.jp/見積/%1").arg(gyoNo));
        d.lines << l;
    }
    d.lines[2].setValue(u"fImage", bytesOf(451, 1));
    d.lines[3].setValue(u"fImage", bytesOf(452, 2));
    d.lines[7].setValue(u"fImage", bytesOf(1000, 3));

    d.memoPages << makeMemo(0, QString(350, QChar(0x898B))) // 700 bytes
                << makeMemo(1, QStringLiteral("ﾒﾓ2ページ目"));
    for (int i = 1; i <= 19; ++i)
        d.gridColumns << makeGridColumn(1, i, QStringLiteral("fMei"), 10 + i);
    for (int i = 1; i <= 3; ++i)
        d.gridColumns << makeGridColumn(2, i,
                                        i == 1 ? QStringLiteral("fKin") : QStringLiteral("fMTan"));
    d.gridKindsReplaced = {1, 2};
    for (EstimateRow &c : d.gridColumns)
        c.setValue(u"fRead", c.value(u"fNo").toInt() % 2 == 0);

    QFile layout(repDir + QStringLiteral("/見積A.rp6"));
    if (layout.open(QIODevice::WriteOnly))
        layout.write(bytesOf(1200, 4));
    d.layouts << EmbeddedLayout {QStringLiteral("見積A.rp6"), bytesOf(1200, 4)};
    return d;
}

class Zk7RoundTrip : public ::testing::TestWithParam<int> { };

TEST_P(Zk7RoundTrip, WritesReadsAndWritesAgainByteForByte)
{
    const QString repDir = testsupport::freshDir(QStringLiteral("rep%1").arg(GetParam()));
    const EstimateData d = richEstimate(GetParam(), repDir);
    const QByteArray first = write(d, WriteKind::Saved, repDir);
    const ReadResult r = read(first);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    EXPECT_EQ(write(r.data, WriteKind::Saved, repDir), first);

    // The rows come back as they went out, field by field.
    expectSameRows({r.data.cover}, {d.cover});
    expectSameRows(r.data.lines, d.lines);
    expectSameRows(r.data.levels, d.levels);
    expectSameRows(r.data.memoPages, d.memoPages);
    expectSameRows(r.data.gridColumns, d.gridColumns);
    EXPECT_EQ(r.data.gridKindsReplaced, d.gridKindsReplaced);
    EXPECT_EQ(r.data.window, d.window);
    EXPECT_EQ(r.data.layouts, d.layouts);
    EXPECT_EQ(r.data.formatVersion, 703);

    // A second window's key receives the same rows under its own name.
    const ReadResult second = read(first, ReadMode::EstimateFile, QStringLiteral("FrmMis_2"));
    ASSERT_EQ(second.status, ReadResult::Read);
    auto rekeyed = [](QList<EstimateRow> rows) {
        for (EstimateRow &row : rows)
            row.setValue(u"fMisNo", kKey);
        return rows;
    };
    expectSameRows(rekeyed(second.data.lines), d.lines);
    expectSameRows(rekeyed(second.data.levels), d.levels);
    expectSameRows(rekeyed(second.data.memoPages), d.memoPages);
    expectSameRows(rekeyed(second.data.gridColumns), d.gridColumns);
    EXPECT_EQ(second.data.cover.value(u"fMisNo"), QStringLiteral("FrmMis_2"));

    // Backups and undo snapshots round-trip as well.
    for (WriteKind kind : {WriteKind::Backup, WriteKind::UndoSnapshot}) {
        const ReadMode mode
            = kind == WriteKind::Backup ? ReadMode::EstimateFile : ReadMode::UndoSnapshot;
        const QByteArray b = write(d, kind);
        const ReadResult again = read(b, mode);
        ASSERT_EQ(again.status, ReadResult::Read);
        EXPECT_EQ(write(again.data, kind), b);
        expectSameRows(again.data.lines, d.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Zk7RoundTrip, ::testing::Values(3, 5));

} // namespace
