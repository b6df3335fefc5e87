/*
 * Takes estimates through the work tables and real files instead of bytes in memory. The fixture
 * puts rows into the tables under a key, a writer picked by the file's extension saves them, and a
 * reader picked the same way loads them under another key. The tests compare file bytes and table
 * rows to show that a round trip is stable, that a declined save writes nothing and that a refused
 * file leaves the tables alone. The last two tests check just which function an extension selects.
 */
#include "EarlierFormatTestData.h"

#include "files/EstimateReaders.h"
#include "files/ZMioDos.h"
#include "files/ZMioL1.h"
#include "files/ZMioT1.h"
#include "files/ZMioT2.h"

#include "core/DataModuleFixture.h"
#include "platform/sys/AppFolders.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace oldfmttest;

namespace {

// Rows read back go under this key, so they lie beside those of kKey in the same tables without
// mixing.
const QString kSecond = QStringLiteral("FrmMis_2");

// Every row of the work tables of a key, as text, without the key and the file name.
using Rows = std::vector<std::map<std::string, std::string>>;

// DataModuleFixture is no parameterised fixture, so WithParamInterface adds GetParam() to it.
class EarlierTables : public DataModuleFixture, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        dbm = dataModuleOnInstallation();
        repDir = testsupport::freshDir(QStringLiteral("rep"));
        // The writers called here take no report folder, unlike writeIn(), so the test's folder is
        // set in the ini file.
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), repDir);
        // pathFor() joins folder and name as they are and relies on this slash.
        files = testsupport::freshDir(QStringLiteral("files")) + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The module is released before the base class takes down what its SetUp() built.
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    // Adds to what the tables already hold, so storing twice under one key would double the rows.
    void store(const EstimateData &d, const QString &key) const
    {
        auto put = [&](const RowSchema &schema, const QList<EstimateRow> &rows) {
            Table t(folders.work, schema.table());
            t.Open();
            for (const EstimateRow &row : rows) {
                t.Append();
                // Null values are skipped, which leaves those fields as Append() made them.
                for (int c = 0; c < schema.size(); ++c)
                    if (!row.at(c).isNull())
                        t.FieldByName(schema.field(c)).SetValue(row.at(c));
                // Set after the copied fields, so that this key replaces one the row may bring
                // along.
                t.FieldByName(QStringLiteral("fMisNo")).SetAsString(key);
                t.Post();
            }
        };
        put(CoverSchema(), {d.cover});
        put(LineSchema(), d.lines);
        put(LevelSchema(), d.levels);
        put(MemoSchema(), d.memoPages);
        put(GridSchema(), d.gridColumns);
    }

    // Goes through the five tables in a fixed order and keeps the rows in table order, so
    // comparing two results also compares the order. A key without rows gives an empty list.
    Rows rows(const QString &key) const
    {
        Rows out;
        for (const RowSchema *s :
             {&CoverSchema(), &LineSchema(), &LevelSchema(), &MemoSchema(), &GridSchema()}) {
            Table t(folders.work, s->table());
            t.Open();
            for (t.First(); !t.Eof(); t.Next()) {
                if (t.FieldByName(QStringLiteral("fMisNo")).AsString() != key)
                    continue;
                std::map<std::string, std::string> row;
                for (int i = 0; i < t.FieldCount(); ++i) {
                    const QString name = t.Fields(i).FieldName();
                    if (name != u"fMisNo" && name != u"fPass")
                        row[name.toStdString()] = t.Fields(i).AsString().toStdString();
                }
                out.push_back(row);
            }
        }
        return out;
    }

    // A file that cannot be opened gives the same empty result as an empty one, so a test that
    // needs the file checks for it separately.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<TFrmDbm> dbm;
    QString repDir;
    QString files;
};

// Of these columns fDate is one that versions 4 and 3 cannot hold; the round trip below therefore
// expects two of the three.
EstimateWindowContext windowOf(const EstimateData &d)
{
    EstimateWindowContext w;
    w.state = d.window;
    w.gridColumns = {{QStringLiteral("fGyoNo"), 28, true, 0, 0, 2},
                     {QStringLiteral("fMei"), 244, false, 0, 0, 0},
                     {QStringLiteral("fDate"), 70, false, 0, 0, 2}};
    return w;
}

// Version 600 gives ".zk6", and that extension then selects the writer and the reader.
QString pathFor(const QString &folder, const Format &f, const char *name)
{
    return folder + QString::fromLatin1(name) + QStringLiteral(".zk")
        + QString::number(f.version / 100);
}

// Saved from the tables, read under a second key, saved again: the same bytes, and the
// second key's rows are what the file holds of the first's.
TEST_P(EarlierTables, SaveReadAndSaveAgain)
{
    const Format &f = GetParam();
    EstimateData d = richEstimate(3, repDir);
    makeCutsWhole(d);
    store(d, kKey);
    const QString first = pathFor(files, f, "見積");
    QStringList shown;
    // The writer hands the list of losses to the callback, goes on if that returns true, and
    // returns the same list.
    const QStringList losses
        = EarlierFormatWriterFor(first)(*dbm, first, kKey, windowOf(d), [&](const QStringList &l) {
              shown = l;
              return true;
          });
    EXPECT_EQ(shown, losses);
    EXPECT_FALSE(losses.isEmpty()); // the rich estimate has fields every earlier format lacks
    ASSERT_TRUE(QFile::exists(first));

    dbm->TblKen.Open();
    EstimateWindowState loaded;
    ASSERT_EQ(ReaderForFile(first)(*dbm, first, kSecond, &loaded, nullptr, nullptr), f.version);
    // After loading, the table must stand on the row of the new key, without a search by the
    // caller.
    EXPECT_EQ(dbm->TblKen.FieldByName(QStringLiteral("fMisNo")).AsString(), kSecond);
    if (f.format().gridFromWindow) {
        ASSERT_TRUE(loaded.lineGridColumns.has_value());
        QStringList names;
        for (const LineGridColumn &c : *loaded.lineGridColumns)
            names << c.fieldName;
        EXPECT_EQ(names, (QStringList {"fGyoNo", "fMei"}));
    }
    const QString second = pathFor(files, f, "見積2");
    // The state comes from the file just read, but the grid columns are again those of the first
    // save; without them the bytes of versions 4 and 3 could not match.
    EstimateWindowContext again = windowOf(d);
    again.state = loaded;
    // No callback is given this time, and the file is written without a question.
    EarlierFormatWriterFor(second)(*dbm, second, kSecond, again, {});
    EXPECT_EQ(bytesOf(second), bytesOf(first));
}

// The user declines the losses: nothing is written, an existing file stays.
TEST_P(EarlierTables, DeclinedLossesWriteNothing)
{
    const Format &f = GetParam();
    EstimateData d = basicEstimate();
    // None of the four formats holds a second memo page, so each of them has a loss to report.
    d.memoPages << makeMemo(1, QStringLiteral("二ページ目"));
    store(d, kKey);
    const QString path = pathFor(files, f, "old");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("before");
    existing.close();
    // The losses are returned even when the callback declines, so the result alone does not tell
    // whether a file was written.
    const QStringList losses = EarlierFormatWriterFor(path)(
        *dbm, path, kKey, windowOf(d), [](const QStringList &) { return false; });
    EXPECT_TRUE(losses.contains(QStringLiteral("メモの２ページ目は保存されません。")));
    EXPECT_EQ(bytesOf(path), QByteArray("before"));
}

// A damaged file is refused, for the caller to show, and leaves every table as it was.
TEST_P(EarlierTables, ARefusedFileChangesNothing)
{
    const Format &f = GetParam();
    EstimateData d = basicEstimate();
    // Each of the two levels names the other as its parent. The writer accepts this, which makes
    // it a simple way to get a file the reader refuses.
    d.levels << makeLevel(1, 2) << makeLevel(2, 1); // a cycle
    d.lines << makeLine(1, 1, QStringLiteral("1001"));
    d.memoPages << makeMemo(0, QStringLiteral("覚え"));
    EstimateData other = basicEstimate();
    other.memoPages << makeMemo(0, QStringLiteral("既存のメモ"));
    // These rows belong to an estimate that has nothing to do with the load; they are compared
    // before and after it.
    store(other, kSecond);
    const QString path = pathFor(files, f, "bad");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writeIn(f, d));
    file.close();
    const Rows before = rows(kSecond);
    try {
        ReaderForFile(path)(*dbm, path, QStringLiteral("FrmMis_3"), nullptr, nullptr, nullptr);
        // A plain failure rather than an assertion, so that the table checks below still run.
        ADD_FAILURE() << "not refused";
    } catch (const EstimateFileRefused &e) {
        EXPECT_EQ(e.reason(), EstimateFileRefused::Damaged);
        // The message must speak of the cycle, which rules out a refusal for some other damage.
        EXPECT_TRUE(e.message().contains(QStringLiteral("循環"))) << e.message().toStdString();
    }
    EXPECT_TRUE(rows(QStringLiteral("FrmMis_3")).empty());
    EXPECT_EQ(rows(kSecond), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, EarlierTables, ::testing::Values(kV6, kV5, kV4, kV3), formatName);

TEST(EarlierReaders, AreChosenByExtension)
{
    EXPECT_EQ(ReaderForFile(QStringLiteral("/a/見積.ZK7")), &LoadEstimateFile);
    EXPECT_EQ(ReaderForFile(QStringLiteral("a.zk6")), &LoadEstimateFileV6);
    EXPECT_EQ(ReaderForFile(QStringLiteral("a.Zk5")), &LoadEstimateFileV5);
    EXPECT_EQ(ReaderForFile(QStringLiteral("a.zk4")), &LoadEstimateFileV4);
    // Whatever is not recognised goes to the version 3 reader, also a name without extension. The
    // last name shows that a dot in a folder does not count.
    for (const char *name : {"a.zk3", "a.zka", "a.ZXE", "a.txt", "noextension", "dir.zk6/file"})
        EXPECT_EQ(ReaderForFile(QString::fromLatin1(name)), &LoadEstimateFileV3) << name;
    EXPECT_EQ(ReaderForFile(QStringLiteral("a.ZV4")), &ImportDosEstimateFile);
    EXPECT_EQ(EarlierFormatWriterFor(QStringLiteral("a.zk3")), &SaveEstimateFileV3);
    EXPECT_EQ(EarlierFormatWriterFor(QStringLiteral("a.zk6")), &SaveEstimateFileV6);
    // Unlike the readers, the writers have no fallback: a null result means that the extension
    // names no earlier format.
    EXPECT_EQ(EarlierFormatWriterFor(QStringLiteral("a.zk7")), nullptr);
    EXPECT_EQ(EarlierFormatWriterFor(QStringLiteral("a.zka")), nullptr);
}

TEST(ConversionWriters, FollowTheExtensionWhateverItsCase)
{
    // Only the last extension counts, and it needs its dot: "x.zq2.txt" and "zq1" give no writer.
    const std::pair<const char *, EstimateFileWriter> cases[]
        = {{"X.ZK6", SaveEstimateFileV6},
           {"x.zk5", SaveEstimateFileV5},
           {"/d/工事A.zk4", SaveEstimateFileV4},
           {"x.Zk3", SaveEstimateFileV3},
           {"x.zq2", SaveSiblingFileV2},
           {"X.ZQ1", SaveSiblingFileV1},
           {"x.zw1", SaveLightSiblingFile},
           {"x.zk7", nullptr},
           {"x.zq2.txt", nullptr},
           {"zq1", nullptr}};
    for (const auto &[name, writer] : cases)
        EXPECT_EQ(ConversionWriterFor(QString::fromUtf8(name)), writer) << name;
}

} // namespace
