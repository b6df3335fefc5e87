#include "Zk7TestData.h"

#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "files/create0.h"
#include "platform/db/DbError.h"
#include "platform/sys/IoError.h"

#include <QCryptographicHash>
#include <QDir>

#include <functional>
#include <memory>
#include <vector>

using namespace zk7test;

namespace {

const QString kSecond = QStringLiteral("FrmMis_2");

using Rows = std::vector<std::string>;

// A value as text that shows what differs: numbers to the last bit, pictures by digest.
std::string show(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return "bytes " + std::to_string(v.toByteArray().size()) + " "
            + QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5)
                  .toHex()
                  .toStdString();
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17).toStdString();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    default:
        return v.isNull() ? "null" : v.toString().toStdString();
    }
}

// A work-folder installation with a data module whose sessions point at it, a layout
// folder and a backup folder.
class Zk7Tables : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        dbm = std::make_unique<TFrmDbm>();
        FrmDbm = dbm.get();
        pointSession(dbm->Session0, ZMROINI7, folders.work);
        pointSession(dbm->Session1, ZMROTBL7, folders.masters);
        pointSession(dbm->Session2, ZMROHIN7, folders.items);
        repDir = testsupport::freshDir(QStringLiteral("rep"));
        IniFile(AppFolders::iniFilePath())
            .writeFolder(QStringLiteral("Path"), QStringLiteral("RepDir"), repDir);
        BackupDir = withTrailingSeparator(testsupport::freshDir(QStringLiteral("backup")));
        files = testsupport::freshDir(QStringLiteral("files")) + QLatin1Char('/');
    }

    void TearDown() override
    {
        dbm.reset();
        BackupDir.clear();
        DataModuleFixture::TearDown();
    }

    // Rows put into a work table under the key.
    void put(const RowSchema &schema, const QList<EstimateRow> &rows, const QString &key) const
    {
        Table t(folders.work, schema.table());
        t.Open();
        for (const EstimateRow &row : rows) {
            t.Append();
            for (int c = 0; c < schema.size(); ++c)
                if (!row.at(c).isNull())
                    t.FieldByName(schema.field(c)).SetValue(row.at(c));
            t.FieldByName(QStringLiteral("fMisNo")).SetAsString(key);
            t.Post();
        }
    }

    void store(const EstimateData &d, const QString &key) const
    {
        put(CoverSchema(), {d.cover}, key);
        put(LineSchema(), d.lines, key);
        put(LevelSchema(), d.levels, key);
        put(MemoSchema(), d.memoPages, key);
        put(GridSchema(), d.gridColumns, key);
    }

    // Every row of a work table in key order, or those of one key without the fields that
    // name the key and the file.
    Rows rows(const RowSchema &schema, const QString &key = {}) const
    {
        Table t(folders.work, schema.table());
        t.Open();
        Rows out;
        for (t.First(); !t.Eof(); t.Next()) {
            if (!key.isEmpty() && t.FieldByName(QStringLiteral("fMisNo")).AsString() != key)
                continue;
            std::string row;
            for (int i = 0; i < t.FieldCount(); ++i) {
                const QString name = t.Fields(i).FieldName();
                if (!key.isEmpty() && (name == u"fMisNo" || name == u"fPass"))
                    continue;
                row += name.toStdString() + "=" + show(t.Fields(i).Value()) + " ";
            }
            out.push_back(row);
        }
        return out;
    }

    std::vector<Rows> allRows(const QString &key = {}) const
    {
        std::vector<Rows> out;
        for (const RowSchema *s :
             {&CoverSchema(), &LineSchema(), &LevelSchema(), &MemoSchema(), &GridSchema()})
            out.push_back(rows(*s, key));
        return out;
    }

    QVariant coverValue(const QString &key, const QString &field) const
    {
        Table t(folders.work, CoverSchema().table());
        t.Open();
        return t.FindKey({key}) ? t.FieldByName(field).Value() : QVariant();
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::unique_ptr<TFrmDbm> dbm;
    QString repDir;
    QString files;
};

// ---- Saving and reading through the work tables ------------------------------------------

class Zk7TablesRoundTrip : public Zk7Tables, public ::testing::WithParamInterface<int> { };

// Every line kind, nested and detached levels, pictures of 451, 452 and 1000 bytes, 3 or 5
// links, a 700-byte memo page, grid columns of two layout kinds and a kept layout file.
TEST_P(Zk7TablesRoundTrip, SavesReadsUnderASecondKeyAndSavesTheSameBytes)
{
    const EstimateData d = richEstimate(GetParam(), repDir);
    store(d, kKey);
    const QString first = files + QStringLiteral("見積.zk7");
    SaveEstimateFile(first, kKey, d.window);

    dbm->TblKen.Open(); // as the open routine leaves it for the reader
    EstimateWindowState loaded;
    ASSERT_EQ(LoadEstimateFile(first, kSecond, &loaded), 703);
    EXPECT_EQ(loaded, d.window);
    EXPECT_EQ(dbm->TblKen.FieldByName(QStringLiteral("fMisNo")).AsString(), kSecond);
    EXPECT_EQ(coverValue(kSecond, QStringLiteral("fPass")).toString(), first);
    EXPECT_EQ(allRows(kSecond), allRows(kKey));

    const QString second = files + QStringLiteral("見積2.zk7");
    SaveEstimateFile(second, kSecond, loaded);
    EXPECT_EQ(bytesOf(second), bytesOf(first));
    EXPECT_EQ(read(bytesOf(first)).data.layouts, d.layouts);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Links, Zk7TablesRoundTrip, ::testing::Values(3, 5));

// The window's stored grid columns keep their colours where the file puts columns, lose
// the columns beyond a layout the file stores and keep layouts it does not mention; memo
// pages are added to the text the window has.
TEST_F(Zk7Tables, GridColumnsAndMemoPagesJoinWhatTheWindowHolds)
{
    EstimateData d = basicEstimate();
    d.gridColumns << makeGridColumn(1, 1, QStringLiteral("fHinCD"), 30)
                  << makeGridColumn(1, 2, QStringLiteral("fMei"), 200)
                  << makeGridColumn(2, 1, QStringLiteral("fKin"), 90);
    d.memoPages << makeMemo(0, QStringLiteral("追記"));
    store(d, kKey);
    const QString file = files + QStringLiteral("a.zk7");
    SaveEstimateFile(file, kKey, {});

    // What a new window may hold before the file is read into it.
    QList<EstimateRow> columns;
    for (int no = 1; no <= 4; ++no) {
        EstimateRow c = makeGridColumn(1, no, QStringLiteral("fTani"), 5);
        c.setValue(u"fCColor", 0x00FF00 + no);
        columns << c;
    }
    columns << makeGridColumn(11, 1, QStringLiteral("fTani"), 7);
    put(GridSchema(), columns, kSecond);
    put(MemoSchema(), {makeMemo(0, QStringLiteral("前の文"))}, kSecond);

    ASSERT_EQ(LoadEstimateFile(file, kSecond), 703);
    auto column = [](int kind, int no, const char *field, int width, const char *colour) {
        return "fPHyo=" + std::to_string(kind) + " fNo=" + std::to_string(no) + " fFldName=" + field
            + " fWidth=" + std::to_string(width) + " fRead=false fCColor=" + colour
            + " fFColor=null fTAlign=2 ";
    };
    EXPECT_EQ(rows(GridSchema(), kSecond),
              (Rows {column(1, 1, "fHinCD", 30, "65281"), column(1, 2, "fMei", 200, "65282"),
                     column(2, 1, "fKin", 90, "null"), column(11, 1, "fTani", 7, "null")}));
    EXPECT_EQ(rows(MemoSchema(), kSecond), (Rows {"fPage=0 fMemo=前の文追記 "}));
}

// ---- Damaged files ---------------------------------------------------------------------

struct DamageCase {
    const char *name;
    std::function<void(QByteArray &)> damage;
    const char *message; // part of the box's text
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

// The index of the first record of the type (and, for chunks, of that object size).
int recordOf(const QByteArray &b, int type, int chunkSize = -1)
{
    for (int i = 0; i < recordCount(b); ++i)
        if (quint8(rec(b, i)[0]) == type && (chunkSize < 0 || i32(rec(b, i) + 5) == chunkSize))
            return i;
    return -1;
}

int lastRecordOf(const QByteArray &b, int type)
{
    int last = -1;
    for (int i = 0; i < recordCount(b); ++i)
        if (quint8(rec(b, i)[0]) == type)
            last = i;
    return last;
}

// Most are refused only after lines and levels have gone into the tables.
const DamageCase kDamage[] = {
    {"Empty", [](QByteArray &b) { b.clear(); }, "ｻﾞﾑﾘｵのﾌｧｲﾙではありません"},
    {"LevelsInACycle",
     [](QByteArray &b) {
         char *l = rec(b, recordOf(b, 4));
         setI16(l + 12, 2); // level 1 under 2
         setI16(l + 14, 1); // level 2 under 1
     },
     "循環"},
    {"CutInsideTheLastPicture",
     [](QByteArray &b) { b.truncate((recordOf(b, 8, 1000) + 1) * Zk7RecordSize); },
     "ﾌｧｲﾙが終わっています"},
    {"LastLineTwice",
     [](QByteArray &b) {
         char *last = rec(b, lastRecordOf(b, 3));
         setI16(last + 1, 1);
         setI16(last + 3, 11);
     },
     "明細が重複"},
    {"LastLineDateBeyondYear9999",
     [](QByteArray &b) { setF64(rec(b, lastRecordOf(b, 3)) + 424, 1e300); }, "日付"},
};

class Zk7TablesDamaged : public Zk7Tables, public ::testing::WithParamInterface<DamageCase> { };

TEST_P(Zk7TablesDamaged, IsRefusedWithAMessageAndLeavesEveryTableAsItWas)
{
    store(richEstimate(5, repDir), kKey);
    put(GridSchema(), {makeGridColumn(1, 1, QStringLiteral("fMei"))}, kSecond);
    const QString file = files + QStringLiteral("damaged.zk7");
    SaveEstimateFile(file, kKey, {});
    QByteArray b = bytesOf(file);
    GetParam().damage(b);
    writeBytes(file, b);
    const std::vector<Rows> before = allRows();

    EXPECT_EQ(LoadEstimateFile(file, kSecond), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(GetParam().message)))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(dialogs.beeps, QList<ui::Beep> {ui::Beep::Information});
    EXPECT_EQ(allRows(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, Zk7TablesDamaged, ::testing::ValuesIn(kDamage),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Zk7Tables, AnEmptyFileIsAnsweredWithYes)
{
    const QString file = files + QStringLiteral("empty.zk7");
    writeBytes(file, {});
    EXPECT_EQ(LoadEstimateFile(file, kKey), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Warning);
}

// A key whose rows were not deleted first: the table layer refuses, and nothing stays.
TEST_F(Zk7Tables, ReadingUnderAKeyInUseChangesNothing)
{
    store(richEstimate(3, repDir), kKey);
    const QString file = files + QStringLiteral("a.zk7");
    SaveEstimateFile(file, kKey, {});
    const std::vector<Rows> before = allRows();
    EXPECT_THROW(LoadEstimateFile(file, kKey), DbError);
    EXPECT_EQ(allRows(), before);
    EXPECT_THROW(LoadEstimateFile(files + QStringLiteral("missing.zk7"), kSecond), IoError);
}

} // namespace
