/*
 * Checks what KeptLayoutFiles recovers from the bytes of an estimate file that carries print
 * layouts in its chunk records. The fixture writes layout files to a fresh folder, the estimate
 * writer packs them into records, and the reader has to give back the same names and bytes.
 * Further tests build chunk records by hand to reach cases such as a path in a name, a layout cut
 * short or a size that can't be right.
 */
#include "EarlierFormatTestData.h"

#include "files/KeptLayouts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace oldfmttest;

namespace {

class KeptLayouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slash belongs to the value, because putLayout and the writer's options use it as a
        // prefix for the bare file name.
        repDir = testsupport::freshDir(QStringLiteral("rep")) + QLatin1Char('/');
    }
    void putLayout(const QString &name, const QByteArray &data) const
    {
        // The file is flushed and closed when f goes out of scope, so it is complete before a test
        // writes its estimate.
        QFile f(repDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // An estimate keeping the layouts of report slots 1 and 2.
    EstimateData keeping(const QString &first, const QString &second) const
    {
        EstimateData d = basicEstimate();
        d.cover.setValue(u"fPPat1", first);
        d.cover.setValue(u"fPPatS1", true);
        d.cover.setValue(u"fPPat2", second);
        d.cover.setValue(u"fPPatS2", true);
        return d;
    }

    QString repDir;
};

TEST_F(KeptLayouts, ComeOutWholeFromEveryRecordSize)
{
    // A name of 10 bytes leaves 440 bytes in the first chunk: 200 fit, 1000 need three.
    // (Version 6 keeps no .rp6 files: .rp5 ones for all.)
    putLayout(QStringLiteral("ABCDEF.rp5"), bytesOf(200, 1));
    putLayout(QStringLiteral("帳票.rp5"), bytesOf(1000, 2));
    EstimateData d = keeping(QStringLiteral("ABCDEF"), QStringLiteral("帳票"));
    d.lines << makeLine(0, 1, QStringLiteral("1001"));
    for (const Format &f : {Format {"V7", Zk7Format, 844, 0, 0}, kV6, kV5, kV4}) {
        const QList<EmbeddedLayout> files = KeptLayoutFiles(writeIn(f, d, repDir), f.recordSize);
        ASSERT_EQ(files.size(), 2) << f.name;
        EXPECT_EQ(files[0].fileName, QStringLiteral("ABCDEF.rp5"));
        EXPECT_EQ(files[0].data, bytesOf(200, 1)) << f.name;
        EXPECT_EQ(files[1].fileName, QStringLiteral("帳票.rp5"));
        EXPECT_EQ(files[1].data, bytesOf(1000, 2)) << f.name;
    }
}

TEST_F(KeptLayouts, RecordSizeFollowsTheEstimateFilesExtension)
{
    // The case of the extension doesn't matter, and a path without one is read with 586, the size
    // of .zk5 and .zk4.
    const std::pair<const char *, int> cases[]
        = {{"/a/見積.zk7", 844}, {"b.ZK7", 844}, {"c.zk6", 788},
           {"d.zk5", 586},       {"e.zk4", 586}, {"f", 586}};
    for (const auto &[path, size] : cases)
        EXPECT_EQ(KeptLayoutRecordSize(QString::fromUtf8(path)), size) << path;
}

// A chunk record of the current format, by hand.
QByteArray chunk(const QByteArray &payload, qint32 size, const char *tag = "rep")
{
    // Starting from zeros ends the three-letter tag at byte 4 and pads a short payload up to the
    // record's end.
    QByteArray r(Zk7RecordSize, '\0');
    r[0] = char(rtChunk);
    std::memcpy(r.data() + 1, tag, std::strlen(tag));
    setI32(r.data() + 5, size);
    std::memcpy(r.data() + 9, payload.constData(),
                size_t(std::min<qsizetype>(payload.size(), 451)));
    return r;
}

// A layout's first chunk opens with one length byte and the name, so its data begins at 1 + the
// name's length.
QByteArray named(const QByteArray &name, const QByteArray &data)
{
    return char(name.size()) + name + data;
}

TEST_F(KeptLayouts, NamesAreBaseNamesAndOtherRecordsAreSkipped)
{
    // 600 bytes need two chunks: the name takes 1 + 9 of 451 bytes, leaving 441, and 159 follow.
    // The line record and the "jpg" chunk in between must not break the layout off.
    const QByteArray big = bytesOf(600, 5);
    QByteArray other(Zk7RecordSize, '\0');
    other[0] = char(rtLine);
    const QByteArray bytes = chunk(named("../x.rp6", "abc"), 3)
        + chunk(named("a\\b/c.rp6", big.left(441)), 600) + other + chunk(bytesOf(451, 9), 77, "jpg")
        + chunk(big.mid(441), 600) + chunk(named("..", "z"), 1)
        + chunk(named("cut.rp6", big.left(443)), 600);
    const QList<EmbeddedLayout> files = KeptLayoutFiles(bytes, Zk7RecordSize);
    ASSERT_EQ(files.size(), 2); // ".." leaves no name; "cut.rp6" ends before its size
    EXPECT_EQ(files[0].fileName, QStringLiteral("x.rp6"));
    EXPECT_EQ(files[0].data, "abc");
    EXPECT_EQ(files[1].fileName, QStringLiteral("c.rp6"));
    EXPECT_EQ(files[1].data, big);
}

TEST_F(KeptLayouts, HostileSizesTakeNoMoreThanTheFileHolds)
{
    // A negative or zero size still yields a layout, but an empty one. The last size can't be met
    // by the records present, so that layout is dropped like one cut short.
    const QByteArray bytes = chunk(named("n.rp6", "abc"), -5) + chunk(named("m.rp6", "xy"), 0)
        + chunk(named("huge.rp6", bytesOf(443, 1)), 0x7FFFFFFF);
    const QList<EmbeddedLayout> files = KeptLayoutFiles(bytes, Zk7RecordSize);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].data.isEmpty());
    EXPECT_TRUE(files[1].data.isEmpty());
}

} // namespace
