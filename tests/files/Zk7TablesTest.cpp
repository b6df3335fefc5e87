#include "Zk7TestData.h"

#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "files/EstimateReaders.h"
#include "files/ZMioDos.h"
#include "files/ZMioFile.h"
#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"
#include "files/create0.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/sys/IoError.h"
#include "support/CaseNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace zk7test;

namespace {

const QString kZk7Second = QStringLiteral("FrmMis_2");

using Row = std::map<std::string, std::string>; // field → value
using Zk7Rows = std::vector<Row>;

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
        dbm = dataModuleOnInstallation();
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
    Zk7Rows rows(const RowSchema &schema, const QString &key = {}) const
    {
        Table t(folders.work, schema.table());
        t.Open();
        Zk7Rows out;
        for (t.First(); !t.Eof(); t.Next()) {
            if (!key.isEmpty() && t.FieldByName(QStringLiteral("fMisNo")).AsString() != key)
                continue;
            Row row;
            for (int i = 0; i < t.FieldCount(); ++i) {
                const QString name = t.Fields(i).FieldName();
                if (!key.isEmpty() && (name == u"fMisNo" || name == u"fPass"))
                    continue;
                row[name.toStdString()] = show(t.Fields(i).Value());
            }
            out.push_back(row);
        }
        return out;
    }

    std::vector<Zk7Rows> allRows(const QString &key = {}) const
    {
        std::vector<Zk7Rows> out;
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

// Rows read back from a current file against the rows first read: every value comes back,
// but that a field the first file left empty holds the current format's empty value (0, the
// day 0), a code of 0 reads as the current format reads it, a field the current format does
// not keep is empty and a byte of a text that is no CP932 character (shown as U+FFFD) is "?".
void expectKeptAsRead(const std::vector<Zk7Rows> &first, const std::vector<Zk7Rows> &back)
{
    const EstimateFormat &f = Zk7Format();
    const std::vector<std::vector<const RecordLayout *>> layouts {
        {&f.header1, &f.header2, &f.header3}, {&f.line}, {&f.level}};
    ASSERT_EQ(first.size(), back.size());
    for (size_t t = 0; t < first.size(); ++t) {
        ASSERT_EQ(first[t].size(), back[t].size()) << "table " << t;
        for (size_t r = 0; r < first[t].size(); ++r) {
            for (const auto &[field, read] : first[t][r]) {
                const std::string &again = back[t][r].at(field);
                std::string value = read; // as saved: a byte that is no character as "?"
                for (size_t at; (at = value.find("\xEF\xBF\xBD")) != std::string::npos;)
                    value.replace(at, 3, "?");
                const bool kept = t >= layouts.size()
                    || std::any_of(layouts[t].begin(), layouts[t].end(), [&](auto *l) {
                                      return l->find(QString::fromStdString(field)) != nullptr;
                                  });
                // A code of 0 reads back as the current format reads one: empty where it sets
                // only codes that are not 0, an order status undecided.
                const bool zeroCode
                    = value == "0" && (again == "null" || (field == "fJyuKu" && again == "1"));
                // A column title's alignment is one byte, unsigned in versions 4 and 5 and
                // signed since.
                const bool sameByte = field == "fTAlign" && value != "null" && again != "null"
                    && quint8(std::stoi(value)) == quint8(std::stoi(again));
                if (again != value && !(value == "null" && kept) && !(again == "null" && !kept)
                    && !zeroCode && !sameByte)
                    ADD_FAILURE() << "table " << t << " row " << r << " " << field << ": " << value
                                  << ", read back " << again;
            }
        }
    }
}

// Every estimate file the fuzz targets keep (their seeds and every finding) and every file
// fixture, in each format: whatever a reader takes into the work tables saves in the current
// format and reads back under a second key as it was read, without a word.
TEST_F(Zk7Tables, EveryKeptFileThatOpensSavesAndReadsBackAsItWasRead)
{
    const struct {
        const char *folder;
        EstimateReader reader;
    } kinds[] = {
        {ZM_FUZZ_CORPUS "/zk7", LoadEstimateFile},     {ZM_TEST_DATA_DIR, LoadEstimateFile},
        {ZM_FUZZ_CORPUS "/zk6", LoadEstimateFileV6},   {ZM_FUZZ_CORPUS "/zk5", LoadEstimateFileV5},
        {ZM_FUZZ_CORPUS "/zk4", LoadEstimateFileV4},   {ZM_FUZZ_CORPUS "/zk3", LoadEstimateFileV3},
        {ZM_FUZZ_CORPUS "/zv4", ImportDosEstimateFile}};
    int opened = 0;
    for (const auto &kind : kinds) {
        for (QDirIterator it(QString::fromUtf8(kind.folder), QDir::Files); it.hasNext();) {
            const QString file = it.next();
            if (file.endsWith(QLatin1String(".py")))
                continue;
            SCOPED_TRACE(file.toStdString());
            try {
                kind.reader(*FrmDbm, file, kKey, nullptr, nullptr, nullptr);
            } catch (const EstimateFileRefused &) {
                continue; // an undo snapshot, a finding that is no estimate
            }
            ++opened;
            const QString saved = files + QStringLiteral("saved.zk7");
            SaveEstimateFile(*FrmDbm, saved, kKey, {});
            QStringList warnings;
            LoadEstimateFile(*FrmDbm, saved, kZk7Second, nullptr, &warnings);
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
            expectKeptAsRead(allRows(kKey), allRows(kZk7Second));
            FrmDbm->DeleteEstimateRows(kKey);
            FrmDbm->DeleteEstimateRows(kZk7Second);
        }
    }
    EXPECT_GE(opened, 9);
}

class Zk7TablesRoundTrip : public Zk7Tables, public ::testing::WithParamInterface<int> { };

// Every line kind, nested and detached levels, pictures of 451, 452 and 1000 bytes, 3 or 5
// links, a 700-byte memo page, grid columns of two layout kinds and a kept layout file.
TEST_P(Zk7TablesRoundTrip, SavesReadsUnderASecondKeyAndSavesTheSameBytes)
{
    const EstimateData d = richEstimate(GetParam(), repDir);
    store(d, kKey);
    const QString first = files + QStringLiteral("見積.zk7");
    SaveEstimateFile(*FrmDbm, first, kKey, d.window);

    dbm->TblKen.Open(); // as the open routine leaves it for the reader
    EstimateWindowState loaded;
    ASSERT_EQ(LoadEstimateFile(*FrmDbm, first, kZk7Second, &loaded), 703);
    EXPECT_EQ(loaded, d.window);
    EXPECT_EQ(dbm->TblKen.FieldByName(QStringLiteral("fMisNo")).AsString(), kZk7Second);
    EXPECT_EQ(coverValue(kZk7Second, QStringLiteral("fPass")).toString(), first);
    EXPECT_EQ(allRows(kZk7Second), allRows(kKey));

    const QString second = files + QStringLiteral("見積2.zk7");
    SaveEstimateFile(*FrmDbm, second, kZk7Second, loaded);
    EXPECT_EQ(bytesOf(second), bytesOf(first));
    EXPECT_EQ(read(bytesOf(first)).data.layouts, d.layouts);
}

INSTANTIATE_TEST_SUITE_P(Links, Zk7TablesRoundTrip, ::testing::Values(3, 5), [](const auto &info) {
    const auto &p = info.param;
    return testsupport::caseName("Links", p);
});

// Stored values the fields convert or the slots cut: saving reads the tables straight, and
// must write what the values the fields give write (or refuse them with the same message).
struct StoredCase {
    const char *name;
    const char *table;
    const char *field;
    const char *sql; // the value as SQL
};

void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.name;
}

const StoredCase kStored[] = {
    {"NumberTextWithSpacesAndSign", "Z9meisai.DB", "fMTan", "' +1850.5 '"},
    {"NumberTextWithExponent", "Z9meisai.DB", "fKin", "'1E-5'"},
    {"NumberTextWithAUnit", "Z9meisai.DB", "fKin", "'12円'"},
    {"CodeAfterAFullWidthSpace", "Z9meisai.DB", "fHinCD", "'　12'"},
    {"CodeWithAFraction", "Z9meisai.DB", "fHinCD", "'1.5'"},
    {"CodeBeyond32Bits", "Z9meisai.DB", "fHinCD", "'9999999999'"},
    {"NegativeCode", "Z9kenmei.DB", "fTeiCD", "'-0012'"},
    {"EmptyCode", "Z9kenmei.DB", "fTeiCD", "''"},
    {"NameCutInsideACharacter", "Z9meisai.DB", "fMei",
     "'あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ'"},
    {"NameOfCharactersCp932Lacks", "Z9meisai.DB", "fMei", "'x😀€①髙'"},
    {"FirstCharacterDoubleByte", "Z9kenmei.DB", "fPPatNo", "'漢'"},
    {"TextInAWholeNumberField", "Z9meisai.DB", "fGyoKu", "'abc'"},
    {"WholeNumberBeyond32Bits", "Z9meisai.DB", "fGyoKu", "5000000000"},
    {"TextInANumberField", "Z9meisai.DB", "fKake", "'x'"},
    {"WholeNumberInANumberField", "Z9meisai.DB", "fKake", "7"},
    {"DateBefore1899WithATime", "Z9meisai.DB", "fDate", "-1.25"},
    {"TextInADateField", "Z9kenmei.DB", "fCrDate", "'x'"},
    {"FractionInALogicalField", "Z9kenmei.DB", "fPPatS1", "0.5"},
    {"TextInALogicalField", "Z7Grid.DB", "fRead", "'yes'"},
    {"TextAsAPicture", "Z9meisai.DB", "fImage", "'abc'"},
    {"EmptyPicture", "Z9meisai.DB", "fImage", "x''"},
    {"MemoOfCharactersCp932Lacks", "Z9memo.db", "fMemo", "'😀見積'"},
};

class Zk7TablesStored : public Zk7Tables, public ::testing::WithParamInterface<StoredCase> {
protected:
    // The estimate of the key as cursors' fields give its values.
    EstimateData fieldValues(const QString &key) const
    {
        auto rowsOf = [&](const RowSchema &schema) {
            Table t(folders.work, schema.table());
            t.Open();
            QList<EstimateRow> out;
            for (t.First(); !t.Eof(); t.Next()) {
                if (t.FieldByName(QStringLiteral("fMisNo")).AsString() != key)
                    continue;
                EstimateRow row(schema);
                for (int c = 0; c < schema.size(); ++c)
                    row.setAt(c, t.FieldByName(schema.field(c)).Value());
                out << row;
            }
            return out;
        };
        EstimateData d;
        d.cover = rowsOf(CoverSchema()).at(0);
        d.lines = rowsOf(LineSchema());
        d.levels = rowsOf(LevelSchema());
        d.gridColumns = rowsOf(GridSchema());
        d.memoPages = rowsOf(MemoSchema());
        return d;
    }
};

TEST_P(Zk7TablesStored, SavesWhatTheFieldsGive)
{
    const EstimateData stored = richEstimate(3, repDir);
    store(stored, kKey);
    Query update;
    update.SetDatabaseName(folders.work);
    update.SetSQL(QStringLiteral("UPDATE \"%1\" SET %2 = %3")
                      .arg(QLatin1String(GetParam().table), QLatin1String(GetParam().field),
                           QString::fromUtf8(GetParam().sql)));
    update.ExecSQL();
    EstimateData d = fieldValues(kKey);
    d.window = stored.window;

    for (WriteKind kind : {WriteKind::Saved, WriteKind::UndoSnapshot}) {
        const QString file = kind == WriteKind::Saved ? files + QStringLiteral("a.zk7")
                                                      : UndoSnapshotPath(*FrmDbm, 1);
        auto save = [&] {
            if (kind == WriteKind::Saved)
                SaveEstimateFile(*FrmDbm, file, kKey, d.window);
            else
                SaveUndoSnapshot(*FrmDbm, 1, kKey);
        };
        try {
            const QByteArray expected = write(d, kind, withTrailingSeparator(repDir));
            save();
            EXPECT_EQ(bytesOf(file), expected);
        } catch (const EstimateFileError &e) {
            try {
                save();
                ADD_FAILURE() << "saved what the fields refuse: " << e.message().toStdString();
            } catch (const EstimateFileError &saving) {
                EXPECT_EQ(saving.message(), e.message());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Values, Zk7TablesStored, ::testing::ValuesIn(kStored),
                         [](const auto &info) { return std::string(info.param.name); });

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
    SaveEstimateFile(*FrmDbm, file, kKey, {});

    // What a new window may hold before the file is read into it.
    QList<EstimateRow> columns;
    for (int no = 1; no <= 4; ++no) {
        EstimateRow c = makeGridColumn(1, no, QStringLiteral("fTani"), 5);
        c.setValue(u"fCColor", 0x00FF00 + no);
        columns << c;
    }
    columns << makeGridColumn(11, 1, QStringLiteral("fTani"), 7);
    put(GridSchema(), columns, kZk7Second);
    put(MemoSchema(), {makeMemo(0, QStringLiteral("前の文"))}, kZk7Second);

    ASSERT_EQ(LoadEstimateFile(*FrmDbm, file, kZk7Second), 703);
    auto column = [](int kind, int no, const char *field, int width, const char *colour) {
        return Row {{"fPHyo", std::to_string(kind)},
                    {"fNo", std::to_string(no)},
                    {"fFldName", field},
                    {"fWidth", std::to_string(width)},
                    {"fRead", "false"},
                    {"fCColor", colour},
                    {"fFColor", "null"},
                    {"fTAlign", "2"}};
    };
    EXPECT_EQ(rows(GridSchema(), kZk7Second),
              (Zk7Rows {column(1, 1, "fHinCD", 30, "65281"), column(1, 2, "fMei", 200, "65282"),
                        column(2, 1, "fKin", 90, "null"), column(11, 1, "fTani", 7, "null")}));
    EXPECT_EQ(rows(MemoSchema(), kZk7Second),
              (Zk7Rows {{{"fPage", "0"}, {"fMemo", "前の文追記"}}}));
}

// ---- Damaged files ---------------------------------------------------------------------

struct Zk7DamageCase {
    const char *name;
    std::function<void(QByteArray &)> damage;
    const char *message; // part of the box's text
};

void PrintTo(const Zk7DamageCase &c, std::ostream *os)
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
const Zk7DamageCase kZk7Damage[] = {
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
    {"LastLineRowZero", [](QByteArray &b) { setI16(rec(b, lastRecordOf(b, 3)) + 3, 0); },
     "明細の番号"},
};

class Zk7TablesDamaged : public Zk7Tables, public ::testing::WithParamInterface<Zk7DamageCase> { };

TEST_P(Zk7TablesDamaged, IsRefusedWithAMessageAndLeavesEveryTableAsItWas)
{
    store(richEstimate(5, repDir), kKey);
    put(GridSchema(), {makeGridColumn(1, 1, QStringLiteral("fMei"))}, kZk7Second);
    const QString file = files + QStringLiteral("damaged.zk7");
    SaveEstimateFile(*FrmDbm, file, kKey, {});
    QByteArray b = bytesOf(file);
    GetParam().damage(b);
    writeBytes(file, b);
    const std::vector<Zk7Rows> before = allRows();

    try {
        LoadEstimateFile(*FrmDbm, file, kZk7Second);
        ADD_FAILURE() << "not refused";
    } catch (const EstimateFileRefused &e) {
        EXPECT_EQ(e.reason(),
                  std::string_view(GetParam().name) == "Empty"
                      ? EstimateFileRefused::NotAnEstimateFile
                      : EstimateFileRefused::Damaged);
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().message)))
            << e.message().toStdString();
        EXPECT_EQ(e.fileName(), file);
    }
    EXPECT_EQ(allRows(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, Zk7TablesDamaged, ::testing::ValuesIn(kZk7Damage),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Zk7Tables, AFileWithoutAWholeRecordIsRefusedAsNoEstimateFile)
{
    const QString file = files + QStringLiteral("empty.zk7");
    for (const qsizetype size : {0, 843}) {
        writeBytes(file, QByteArray(size, '\0'));
        try {
            LoadEstimateFile(*FrmDbm, file, kKey);
            ADD_FAILURE() << "not refused: " << size;
        } catch (const EstimateFileRefused &e) {
            EXPECT_EQ(e.reason(), EstimateFileRefused::NotAnEstimateFile);
            EXPECT_EQ(e.message(), QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません"));
            EXPECT_EQ(e.fileName(), file);
        }
        EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9KENMEI.DB")), 0);
    }
}

// A file cut off after its last whole record opens with what it holds, and the caller
// gets the warning to show first.
TEST_F(Zk7Tables, ACutOffFileOpensWithAWarning)
{
    store(richEstimate(3, repDir), kKey);
    const QString file = files + QStringLiteral("cut.zk7");
    SaveEstimateFile(*FrmDbm, file, kKey, {});
    writeBytes(file, bytesOf(file) + QByteArray(100, 'x'));
    QStringList warnings;
    ASSERT_EQ(LoadEstimateFile(*FrmDbm, file, kZk7Second, nullptr, &warnings), 703);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(file)) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral(" 100 "))) << warnings[0].toStdString();
    EXPECT_EQ(allRows(kZk7Second), allRows(kKey));
}

// Every estimate-file write that fails (here after 2,000 bytes) says why, with the file's
// name, and leaves the file as it was and no work file beside it.
struct WriteFailureCase {
    const char *name;
    int error;
    const char *reason;
    QString (*write)(const QString &files); // the file written
};

void PrintTo(const WriteFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

QString saveEstimate(const QString &files)
{
    SaveEstimateFile(*FrmDbm, files + QStringLiteral("見積.zk7"), kKey, {});
    return files + QStringLiteral("見積.zk7");
}

QString backUp(const QString &)
{
    EstimateWindowContext w;
    w.backupName = QStringLiteral("見積");
    BackupEstimate(*FrmDbm, kKey, w);
    return BackupDir + QStringLiteral("~=見積.zk7");
}

QString snapshot(const QString &)
{
    SaveUndoSnapshot(*FrmDbm, 1, kKey);
    return UndoSnapshotPath(*FrmDbm, 1);
}

class Zk7TablesWriteFailure : public Zk7Tables,
                              public ::testing::WithParamInterface<WriteFailureCase> {
protected:
    void TearDown() override
    {
        zmio::FailFileWritesForTest(0);
        Zk7Tables::TearDown();
    }
};

TEST_P(Zk7TablesWriteFailure, SaysWhyWithTheFileNameAndKeepsTheFile)
{
    const WriteFailureCase c = GetParam();
    store(richEstimate(3, repDir), kKey);
    const QString file = c.write(files);
    const QByteArray before = bytesOf(file);
    ASSERT_GT(before.size(), 2000);
    const QStringList entries = QFileInfo(file).dir().entryList(QDir::Files);

    zmio::FailFileWritesForTest(c.error, 2000);
    try {
        c.write(files);
        ADD_FAILURE() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.fileName(), file);
        EXPECT_EQ(e.message(),
                  file + QStringLiteral(" に書き込めません。\r\n") + QString::fromUtf8(c.reason));
    }
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(QFileInfo(file).dir().entryList(QDir::Files), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, Zk7TablesWriteFailure,
    ::testing::Values(
        WriteFailureCase {"SaveOnAFullDisk", ENOSPC, "ディスクの空き容量が足りません。",
                          saveEstimate},
        WriteFailureCase {"SaveOverQuota", EDQUOT, "ディスクの空き容量が足りません。",
                          saveEstimate},
        WriteFailureCase {"SaveOnAFailingDisk", EIO, "ディスクの読み書き中にエラーが発生しました。",
                          saveEstimate},
        WriteFailureCase {"BackupOnAFullDisk", ENOSPC, "ディスクの空き容量が足りません。", backUp},
        WriteFailureCase {"SnapshotOnAFullDisk", ENOSPC, "ディスクの空き容量が足りません。",
                          snapshot}),
    [](const auto &info) { return std::string(info.param.name); });

// A key whose rows were not deleted first: the table layer refuses, and nothing stays.
TEST_F(Zk7Tables, ReadingUnderAKeyInUseChangesNothing)
{
    store(richEstimate(3, repDir), kKey);
    const QString file = files + QStringLiteral("a.zk7");
    SaveEstimateFile(*FrmDbm, file, kKey, {});
    const std::vector<Zk7Rows> before = allRows();
    EXPECT_THROW(LoadEstimateFile(*FrmDbm, file, kKey), DbError);
    EXPECT_EQ(allRows(), before);
    EXPECT_THROW(LoadEstimateFile(*FrmDbm, files + QStringLiteral("missing.zk7"), kZk7Second),
                 IoError);
}

// ---- Undo snapshots ----------------------------------------------------------------------

class Zk7TablesUndo : public Zk7Tables {
protected:
    // The estimate window's undo: the state before it as snapshot 2, snapshot 1 restored,
    // snapshot 2 becoming the one the next undo restores.
    void undo() const
    {
        SaveUndoSnapshot(*FrmDbm, 2, kKey);
        RestoreUndoSnapshot(*FrmDbm, kKey);
        CopyUndoSnapshot(*FrmDbm, 2, 1);
    }

    // A command that rewrites lines, levels and totals, and the user's later change of the
    // subject.
    void change() const
    {
        Table lines(folders.work, LineSchema().table());
        lines.Open();
        ASSERT_TRUE(lines.FindKey({kKey, 0, 1}));
        lines.Delete();
        ASSERT_TRUE(lines.FindKey({kKey, 0, 2}));
        lines.Edit();
        lines.FieldByName(QStringLiteral("fKin")).SetAsString(QStringLiteral("999"));
        lines.FieldByName(QStringLiteral("fImage")).Clear();
        lines.Post();
        EstimateRow level = makeLevel(6, 1);
        fill(level, Zk7Format().level, 600); // a file keeps no null numbers
        level.setValue(u"fKouNo", 6);
        level.setValue(u"fOKouNo", 1);
        put(LevelSchema(), {level}, kKey);
        Table cover(folders.work, CoverSchema().table());
        cover.Open();
        ASSERT_TRUE(cover.FindKey({kKey}));
        cover.Edit();
        cover.FieldByName(QStringLiteral("fKin")).SetAsFloat(12345);
        cover.FieldByName(QStringLiteral("fTa4Gen")).SetAsFloat(-7);
        cover.FieldByName(QStringLiteral("fKMei")).SetAsString(QStringLiteral("変更後の件名"));
        cover.Post();
    }
};

// Undo returns lines, levels and cover totals to the snapshot and keeps the cover's texts;
// a second undo returns to the state before the first.
TEST_F(Zk7TablesUndo, UndoTwiceReturnsToTheStateBeforeTheFirst)
{
    store(richEstimate(5, repDir), kKey);
    store(basicEstimate(), kZk7Second);
    const std::vector<Zk7Rows> before = allRows(kKey), other = allRows(kZk7Second);
    // As the window takes it: snapshot 2 the same file as 1, which every later snapshot
    // replaces without touching the other.
    SaveUndoSnapshot(*FrmDbm, 1, kKey);
    CopyUndoSnapshot(*FrmDbm, 1, 2);
    change();
    const std::vector<Zk7Rows> changed = allRows(kKey);
    ASSERT_NE(changed, before);

    undo();
    std::vector<Zk7Rows> expected = before;
    expected[0] = changed[0];
    for (const QString &f : UndoRestoredCoverFields())
        expected[0][0][f.toStdString()] = before[0][0].at(f.toStdString());
    EXPECT_EQ(allRows(kKey), expected);
    EXPECT_EQ(show(coverValue(kKey, QStringLiteral("fKMei"))), "変更後の件名");

    undo();
    EXPECT_EQ(allRows(kKey), changed);
    EXPECT_EQ(allRows(kZk7Second), other);
}

// A snapshot of an estimate without lines holds the two cover records and the levels;
// restoring it deletes every line.
TEST_F(Zk7TablesUndo, ASnapshotWithoutLinesRestoresNone)
{
    EstimateData d = richEstimate(0, repDir);
    d.lines.clear();
    store(d, kKey);
    SaveUndoSnapshot(*FrmDbm, 1, kKey);
    EXPECT_EQ(recordTypes(bytesOf(UndoSnapshotPath(*FrmDbm, 1))), "1 2 4 4");
    put(LineSchema(), {makeLine(0, 1, QStringLiteral("1001"))}, kKey);
    RestoreUndoSnapshot(*FrmDbm, kKey);
    EXPECT_TRUE(rows(LineSchema(), kKey).empty());
}

struct RestoreCase {
    const char *name;
    std::function<void(const Zk7Tables &)> prepare;
    std::function<void()> restore; // expected to throw
};

void PrintTo(const RestoreCase &c, std::ostream *os)
{
    *os << c.name;
}

const RestoreCase kRestore[] = {
    {"SnapshotMissing", [](const Zk7Tables &) { QFile::remove(UndoSnapshotPath(*FrmDbm, 1)); },
     [] { EXPECT_THROW(RestoreUndoSnapshot(*FrmDbm, kKey), IoError); }},
    // Refused at its end, after its lines went into the tables.
    {"SnapshotWithALevelCycle",
     [](const Zk7Tables &) {
         QFile f(UndoSnapshotPath(*FrmDbm, 1));
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         QByteArray b = f.readAll();
         char *l = rec(b, recordOf(b, 4));
         setI16(l + 12, 2);
         setI16(l + 14, 1);
         f.seek(0);
         f.write(b);
     },
     [] { EXPECT_THROW(RestoreUndoSnapshot(*FrmDbm, kKey), IoError); }},
    {"NoCoverRow", [](const Zk7Tables &) {},
     [] { EXPECT_THROW(RestoreUndoSnapshot(*FrmDbm, QStringLiteral("FrmMis_9")), SilentAbort); }},
};

class Zk7TablesRestore : public Zk7TablesUndo,
                         public ::testing::WithParamInterface<RestoreCase> { };

TEST_P(Zk7TablesRestore, ChangesNothingWhenItCannotRestore)
{
    store(richEstimate(3, repDir), kKey);
    SaveUndoSnapshot(*FrmDbm, 1, kKey);
    put(LineSchema(), {makeLine(9, 1, QStringLiteral("1001"))}, kKey);
    GetParam().prepare(*this);
    const std::vector<Zk7Rows> before = allRows();
    GetParam().restore();
    EXPECT_EQ(allRows(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, Zk7TablesRestore, ::testing::ValuesIn(kRestore),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Automatic backups -------------------------------------------------------------------

EstimateWindowContext windowShowing(int columns, int layoutKind, const QString &backupName)
{
    EstimateWindowContext w;
    w.state = {0, layoutKind, QStringLiteral("メモ"), QStringLiteral("特記")};
    w.backupName = backupName;
    for (int i = 0; i < columns; ++i)
        w.gridColumns << LineGridColumn {QStringLiteral("fMei"), 40 + i,       i % 2 == 1,
                                         0x102030 + i,           0x405060 + i, i % 3};
    return w;
}

// A bill shown in user layout 12 with 20 columns: two grid records whose slots all carry
// the layout kind (not the print title) and the colours; no layout files.
TEST_F(Zk7Tables, BackupHoldsTheWholeEstimateAndTheGridAsTheWindowShowsIt)
{
    EstimateData d = richEstimate(3, repDir);
    d.cover.setValue(u"fPHyo", QStringLiteral("2"));
    store(d, kKey);
    BackupEstimate(*FrmDbm, kKey, windowShowing(20, 12, QStringLiteral("見積 0401_093000")));

    const QByteArray b = bytesOf(BackupDir + QStringLiteral("~=見積 0401_093000.zk7"));
    ASSERT_FALSE(b.isEmpty());
    const std::string types = recordTypes(b);
    EXPECT_EQ(types.substr(0, 5), "0 1 2");
    EXPECT_EQ(types.substr(types.size() - 11), "5 5 6 6 6 6"); // grid, then the memo pages
    const char *grid = rec(b, recordOf(b, 5));
    for (int record = 0; record < 2; ++record, grid += Zk7RecordSize)
        for (int slot = 0; slot < (record == 0 ? 17 : 3); ++slot) {
            const int i = record * 17 + slot;
            EXPECT_EQ(grid[1 + slot], 12) << i;
            EXPECT_EQ(i16(grid + 154 + 2 * slot), 40 + i);
            EXPECT_EQ(i32(grid + 205 + 4 * slot), 0x102030 + i);
            EXPECT_EQ(i32(grid + 273 + 4 * slot), 0x405060 + i);
            EXPECT_EQ(grid[341 + slot], i % 3);
        }
    EXPECT_EQ(read(b).data.window, windowShowing(0, 12, {}).state);
}

TEST_F(Zk7Tables, BackupIsSkippedForAnEstimateOpenedFromABackupOrAWorkFile)
{
    store(basicEstimate(), kKey);
    BackupEstimate(*FrmDbm, kKey, windowShowing(3, 1, QStringLiteral("~=見積 0401_093000")));
    BackupEstimate(*FrmDbm, QStringLiteral("FrmMis_9"),
                   windowShowing(3, 1, QStringLiteral("見積")));
    EXPECT_TRUE(QDir(BackupDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A backup flushed behind the caller is the backup written at once, in place when wait()
// returns; one that cannot take its place says so there and leaves no work file behind.
TEST_F(Zk7Tables, BackupFlushedBehindIsTheSameAndReportsItsFailure)
{
    store(richEstimate(3, repDir), kKey);
    const EstimateWindowContext w = windowShowing(5, 1, QStringLiteral("見積"));
    const QString path = BackupDir + QStringLiteral("~=見積.zk7");
    BackupEstimate(*FrmDbm, kKey, w);
    const QByteArray direct = bytesOf(path);
    ASSERT_FALSE(direct.isEmpty());
    ASSERT_TRUE(QFile::remove(path));
    std::unique_ptr<BackupInFlight> behind = StartBackupEstimate(*FrmDbm, kKey, w);
    ASSERT_NE(behind, nullptr);
    behind->wait();
    EXPECT_EQ(bytesOf(path), direct);

    EXPECT_EQ(StartBackupEstimate(*FrmDbm, kKey, windowShowing(5, 1, QStringLiteral("~=見積"))),
              nullptr);

    // A folder in the backup's place: the rename fails.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/x")));
    behind = StartBackupEstimate(*FrmDbm, kKey, w);
    ASSERT_NE(behind, nullptr);
    EXPECT_THROW(behind->wait(), IoError);
    behind.reset();
    EXPECT_EQ(QDir(BackupDir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A backup that cannot be written whole leaves the previous one.
TEST_F(Zk7Tables, AFailedBackupKeepsThePreviousOne)
{
    store(basicEstimate(), kKey);
    put(LineSchema(), {makeLine(0, 1, QStringLiteral("1001"))}, kKey);
    const EstimateWindowContext w = windowShowing(3, 1, QStringLiteral("見積"));
    BackupEstimate(*FrmDbm, kKey, w);
    const QString path = BackupDir + QStringLiteral("~=見積.zk7");
    const QByteArray previous = bytesOf(path);

    // A table an older version wrote holds what no field takes now.
    dbdomain::install({});
    Table lines(folders.work, LineSchema().table());
    lines.Open();
    ASSERT_TRUE(lines.FindKey({kKey, 0, 1}));
    lines.Edit();
    lines.FieldByName(QStringLiteral("fMSu")).SetAsString(QStringLiteral("1/2"));
    lines.Post();
    installFieldRules();
    EXPECT_THROW(BackupEstimate(*FrmDbm, kKey, w), EstimateFileError);
    EXPECT_EQ(bytesOf(path), previous);
}

// ---- The estimate kept for snapshots and backups --------------------------------------------

struct KeptCase {
    const char *name;
    std::function<void(const QString &work)> change;
};

void PrintTo(const KeptCase &c, std::ostream *out)
{
    *out << c.name;
}

// A line of the work folder found by its key and changed.
void editLine(const QString &work, const QString &key, int level, int row,
              const std::function<void(Table &)> &edit)
{
    Table lines(work, LineSchema().table());
    lines.Open();
    ASSERT_TRUE(lines.FindKey({key, level, row}));
    lines.Edit();
    edit(lines);
    lines.Post();
}

void setText(Table &t, const char *field, const QString &text)
{
    t.FieldByName(QLatin1StringView(field)).SetAsString(text);
}

const KeptCase kKept[] = {
    {"nothing", [](const QString &) {}},
    {"a line edited",
     [](const QString &w) {
         editLine(w, kKey, 1, 8, [](Table &t) { setText(t, "fMTan", QStringLiteral("1234.5")); });
     }},
    {"a picture cleared",
     [](const QString &w) {
         editLine(w, kKey, 0, 3, [](Table &t) { t.FieldByName("fImage").Clear(); });
     }},
    {"a line renumbered",
     [](const QString &w) {
         editLine(w, kKey, 1, 8, [](Table &t) { t.FieldByName("fGyoNo").SetAsInteger(30); });
     }},
    {"a line moved to another estimate",
     [](const QString &w) {
         editLine(w, kKey, 1, 8,
                  [](Table &t) { setText(t, "fMisNo", QStringLiteral("FrmMis_3")); });
     }},
    {"a line of another estimate edited",
     [](const QString &w) {
         editLine(w, QStringLiteral("FrmMis_2"), 0, 1,
                  [](Table &t) { setText(t, "fMei", QStringLiteral("別の見積")); });
     }},
    {"a line deleted",
     [](const QString &w) {
         Table lines(w, LineSchema().table());
         lines.Open();
         ASSERT_TRUE(lines.FindKey({kKey, 1, 9}));
         lines.Delete();
     }},
    {"a line added",
     [](const QString &w) {
         Table lines(w, LineSchema().table());
         lines.Open();
         lines.Append();
         setText(lines, "fMisNo", kKey);
         lines.FieldByName("fKouNo").SetAsInteger(2);
         lines.FieldByName("fGyoNo").SetAsInteger(5);
         setText(lines, "fHinCD", QStringLiteral("1001"));
         lines.Post();
     }},
    {"the cover and a level edited",
     [](const QString &w) {
         Table cover(w, CoverSchema().table());
         cover.Open();
         ASSERT_TRUE(cover.FindKey({kKey}));
         cover.Edit();
         cover.FieldByName("fKin").SetAsFloat(98765);
         cover.Post();
         Table levels(w, LevelSchema().table());
         levels.Open();
         ASSERT_TRUE(levels.FindKey({kKey, 2}));
         levels.Edit();
         levels.FieldByName("fTKin").SetAsFloat(-3.5);
         levels.Post();
     }},
    {"an edit rolled back",
     [](const QString &w) {
         Table lines(w, LineSchema().table());
         lines.Open();
         Transaction t(lines);
         ASSERT_TRUE(lines.FindKey({kKey, 0, 1}));
         lines.Edit();
         setText(lines, "fMei", QStringLiteral("取り消される"));
         lines.Post();
     }},
    {"many lines written",
     [](const QString &w) {
         Table lines(w, LineSchema().table());
         lines.Open();
         Transaction t(lines);
         for (int i = 0; i < 300; ++i) {
             lines.Append();
             setText(lines, "fMisNo", QStringLiteral("FrmMis_2"));
             lines.FieldByName("fKouNo").SetAsInteger(9);
             lines.FieldByName("fGyoNo").SetAsInteger(i + 1);
             lines.Post();
         }
         ASSERT_TRUE(lines.FindKey({kKey, 0, 1}));
         lines.Edit();
         setText(lines, "fMei", QStringLiteral("多数の後"));
         lines.Post();
         t.Commit();
     }},
};

class Zk7TablesKept : public Zk7Tables, public ::testing::WithParamInterface<KeptCase> {
protected:
    // The estimate as a backup writes it: the kept one and one read afresh.
    static QByteArray kept(const QString &key)
    {
        TableEstimate *d = KeptEstimate(*FrmDbm, key, true);
        return d ? WriteEstimateBytes(*d, Zk7Format(), {WriteKind::Backup, {}}) : QByteArray();
    }
    static QByteArray fresh(const QString &key)
    {
        std::optional<TableEstimate> d = FetchEstimate(*FrmDbm, key, true);
        return d ? WriteEstimateBytes(*d, Zk7Format(), {WriteKind::Backup, {}}) : QByteArray();
    }
};

// After any change the kept estimate is what a fresh read gives, also after a further edit
// and after the other estimate was fetched in between.
TEST_P(Zk7TablesKept, IsWhatAFreshReadGives)
{
    store(richEstimate(5, repDir), kKey);
    store(richEstimate(0, repDir), QStringLiteral("FrmMis_2"));
    ASSERT_FALSE(kept(kKey).isEmpty());
    GetParam().change(folders.work);
    EXPECT_EQ(kept(kKey), fresh(kKey));
    editLine(folders.work, kKey, 0, 2,
             [](Table &t) { setText(t, "fKin", QStringLiteral("4321")); });
    EXPECT_EQ(kept(kKey), fresh(kKey));
    EXPECT_EQ(kept(QStringLiteral("FrmMis_2")), fresh(QStringLiteral("FrmMis_2")));
    EXPECT_EQ(kept(kKey), fresh(kKey));
}

// The estimate lent to a thread after any change is what a fresh read gave when it was lent,
// also when the thread reads it only after an edit made meanwhile (an estimate to be read whole is
// read by the thread); the next kept estimate has that edit.
TEST_P(Zk7TablesKept, IsWhatAFreshReadGaveWhenItWasLent)
{
    store(richEstimate(5, repDir), kKey);
    store(richEstimate(0, repDir), QStringLiteral("FrmMis_2"));
    ASSERT_FALSE(kept(kKey).isEmpty());
    GetParam().change(folders.work);
    const QByteArray taken = fresh(kKey);
    std::unique_ptr<LentEstimate> lent = LendKeptEstimate(*FrmDbm, kKey, true);
    ASSERT_NE(lent, nullptr);
    editLine(folders.work, kKey, 0, 2,
             [](Table &t) { setText(t, "fKin", QStringLiteral("4321")); });
    QByteArray written;
    std::thread([&] {
        lent->readBehind();
        written = WriteEstimateBytes(lent->data(), Zk7Format(), {WriteKind::Backup, {}});
        lent.reset();
    }).join();
    EXPECT_EQ(written, taken);
    EXPECT_EQ(kept(kKey), fresh(kKey));
    EXPECT_EQ(kept(QStringLiteral("FrmMis_2")), fresh(QStringLiteral("FrmMis_2")));
}

INSTANTIATE_TEST_SUITE_P(Changes, Zk7TablesKept, ::testing::ValuesIn(kKept),
                         [](const auto &info) { return testsupport::caseName(info.param.name); });

// The rows of a transaction still open on the work folder's connection when the estimate is
// lent never reach the thread it is lent to, on a work folder in the write-ahead log or in the
// rollback journal; committed or rolled back afterwards, the next kept estimate is what a fresh
// read gives.
TEST_F(Zk7TablesKept, ALentEstimateHoldsNoRowNotYetCommitted)
{
    store(richEstimate(5, repDir), kKey);
    for (const auto &[commit, journal] :
         {std::pair {true, Journal::Wal}, std::pair {false, Journal::Wal},
          std::pair {true, Journal::Rollback}, std::pair {false, Journal::Rollback}}) {
        SCOPED_TRACE(testing::Message()
                     << (commit ? "committed" : "rolled back") << " journal " << int(journal));
        const QByteArray committed = kept(kKey);
        Table lines(folders.work, LineSchema().table());
        lines.Open();
        // The work alias asks for its log again once the transaction has ended.
        Connection::get(folders.work, false, journal);
        ASSERT_EQ(Connection::get(folders.work)->keepsReadsOpen(), journal == Journal::Wal);
        Transaction open(lines);
        ASSERT_TRUE(lines.FindKey({kKey, 0, 1}));
        lines.Edit();
        setText(lines, "fMei", QStringLiteral("未確定"));
        lines.Post();
        std::unique_ptr<LentEstimate> lent = LendKeptEstimate(*FrmDbm, kKey, true);
        ASSERT_NE(lent, nullptr);
        lent->readBehind();
        EXPECT_EQ(WriteEstimateBytes(lent->data(), Zk7Format(), {WriteKind::Backup, {}}),
                  committed);
        lent.reset();
        if (commit)
            open.Commit();
        else
            open.Rollback();
        EXPECT_EQ(kept(kKey), fresh(kKey));
    }
}

// A cover that is gone leaves nothing to write.
TEST_F(Zk7Tables, KeptEstimateOfADeletedCoverIsNone)
{
    store(basicEstimate(), kKey);
    ASSERT_NE(KeptEstimate(*FrmDbm, kKey, false), nullptr);
    Table cover(folders.work, CoverSchema().table());
    cover.Open();
    ASSERT_TRUE(cover.FindKey({kKey}));
    cover.Delete();
    EXPECT_EQ(KeptEstimate(*FrmDbm, kKey, false), nullptr);
}

// ---- Work-table recreation ---------------------------------------------------------------

class Zk7TablesRecreation : public Zk7Tables {
protected:
    void SetUp() override
    {
        Zk7Tables::SetUp();
        store(richEstimate(3, repDir), kKey);
        for (const char *clip : {"Z9WKEN.DB", "Z9WMEI.DB", "Z9WKBN.DB"})
            addRow(folders.work, QString::fromLatin1(clip), {{"fMisNo", kKey}});
        addRow(folders.work, QStringLiteral("Z9hink.DB"), {{"fCD", 2}, {"fMei", "別マスタ"}});
        settings = rowCount(folders.work, QStringLiteral("Z9drv.DB"));
        // Damage: a table gone and a table of another layout.
        Database::DeleteTable(folders.work, QStringLiteral("Z9KBN.DB"));
        Database::CreateTable(folders.work,
                              {QStringLiteral("Z9MEISAI.DB"), {{QStringLiteral("fMisNo")}}, {}});
    }

    // A table's fields and indexes as comparable text (a primary index is unique anyway;
    // indexes in name order).
    static std::vector<std::string> layout(const TableDef &def)
    {
        std::vector<std::string> out;
        for (const FieldDef &f : def.fields)
            out.push_back(QStringLiteral("%1 %2 %3%4")
                              .arg(f.name)
                              .arg(int(f.type))
                              .arg(f.size)
                              .arg(f.required ? " required" : "")
                              .toStdString());
        std::vector<std::string> indexes;
        for (const IndexDef &ix : def.indexes)
            indexes.push_back(QStringLiteral("index %1 (%2)%3%4%5")
                                  .arg(ix.name, ix.fields.join(u';'))
                                  .arg(ix.primary      ? " primary"
                                           : ix.unique ? " unique"
                                                       : "")
                                  .arg(ix.caseInsensitive ? " case-insensitive" : "")
                                  .arg(ix.descending ? " descending" : "")
                                  .toStdString());
        std::sort(indexes.begin(), indexes.end());
        out.insert(out.end(), indexes.begin(), indexes.end());
        return out;
    }

    // The eight tables exist with the catalog's fields and indexes and hold no row; the
    // settings record and the item-master list are kept.
    void expectRecreated() const
    {
        for (const CatalogTable *t : workTables() + clipboardTables()) {
            EXPECT_EQ(layout(Database::Definition(folders.work, t->def.fileName)), layout(t->def));
            EXPECT_EQ(rowCount(folders.work, t->def.fileName), 0) << t->def.fileName.toStdString();
        }
        EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9hink.DB")), 1);
        EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9drv.DB")), settings);
    }

    int settings = 0;
};

TEST_F(Zk7TablesRecreation, LeavesExactEmptyTablesAndKeepsTheSettings)
{
    RecreateWorkTables(folders.work);
    expectRecreated();
}

struct RepairCase {
    const char *name;
    bool windowOpen;
    bool answer; // to the question
    QStringList boxes;
    bool recreated;
};

void PrintTo(const RepairCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString kOpenWarning = QStringLiteral(
    "\r\n表示中の見積書があります。修復作業を行うには全ての見積書を閉じてください。");
const QString kQuestion = QStringLiteral("\r\n作業ﾌｫﾙﾀﾞを修復しますか？");
const QString kDone
    = QStringLiteral("\r\n修復が終了しました。作業を続ける場合は一度ザムリオを終了してください。");

class Zk7TablesRepair : public Zk7TablesRecreation,
                        public ::testing::WithParamInterface<RepairCase> { };

TEST_P(Zk7TablesRepair, AsksAndRecreatesOnlyWithNoEstimateOpen)
{
    const RepairCase c = GetParam();
    dbm->TblDrv.Open();
    QStringList boxes;
    const RepairPrompts prompts {[&](const QString &text) { boxes << text; },
                                 [&](const QString &question) {
                                     boxes << question;
                                     return c.answer;
                                 },
                                 [&](const QString &text) { boxes << text; }};
    RepairWorkFolder(*dbm, c.windowOpen, prompts);
    EXPECT_EQ(boxes, c.boxes);
    if (c.recreated) {
        expectRecreated();
        EXPECT_FALSE(dbm->TblDrv.Active());
    } else {
        EXPECT_FALSE(Database::TableExists(folders.work, QStringLiteral("Z9KBN.DB")));
        EXPECT_TRUE(dbm->TblDrv.Active());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Zk7TablesRepair,
    ::testing::Values(RepairCase {"WindowOpen", true, true, {kOpenWarning}, false},
                      RepairCase {"Declined", false, false, {kQuestion}, false},
                      RepairCase {"Confirmed", false, true, {kQuestion, kDone}, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
