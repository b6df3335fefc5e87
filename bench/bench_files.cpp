// Reading and writing a large current-format estimate file: the codec alone (bytes to
// rows and back), then through the work tables as opening and saving do it, against the
// same rows copied into and out of the same tables with SQLite's own calls.
#include "BenchSupport.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "files/EstimateReaders.h"
#include "files/ZMio.h"
#include "files/ZMioFile.h"
#include "files/Zmio4.h"
#include "files/Zmio5.h"
#include "files/Zmio6.h"
#include "files/Zmio7.h"
#include "files/create0.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <variant>
#include <vector>

using namespace zmio;

namespace {

// 5,000 lines over 200 levels, 50 of them with a 12 KB picture and some with links.
EstimateData largeEstimate()
{
    EstimateData d;
    d.cover.setValue(u"fMisNo", QStringLiteral("FrmMis"));
    d.cover.setValue(u"fKMei", QStringLiteral("市立中央小学校体育館改修工事"));
    d.cover.setValue(u"fTei1", QStringLiteral("株式会社　山田建設"));
    d.cover.setValue(u"fCrDate", QDateTime(QDate(2024, 4, 1), QTime(9, 30), Qt::UTC));
    for (int k = 0; k < 200; ++k) {
        EstimateRow l(LevelSchema());
        l.setValue(u"fMisNo", QStringLiteral("FrmMis"));
        l.setValue(u"fKouNo", k);
        l.setValue(u"fOKouNo", k == 0 ? 0 : (k - 1) / 5);
        l.setValue(u"fFLG", 1);
        l.setValue(u"fTKin", 1234567.0 + k);
        l.setValue(u"fTGen", 987654.0 + k);
        d.levels << l;
    }
    const QByteArray picture(12 * 1024, '\x5a');
    for (int i = 0; i < 5000; ++i) {
        EstimateRow l(LineSchema());
        l.setValue(u"fMisNo", QStringLiteral("FrmMis"));
        l.setValue(u"fKouNo", i / 25);
        l.setValue(u"fGyoNo", i % 25 + 1);
        l.setValue(u"fHinCD", QString::number(1001 + i % 8000));
        l.setValue(u"fSHin", 1001 + i % 8000);
        l.setValue(u"fGyoKu", 0);
        l.setValue(u"fHinsyu", 100);
        l.setValue(u"fHinban", QStringLiteral("VP-%1A").arg(i));
        l.setValue(u"fMei", QStringLiteral("硬質塩化ビニル管　ＶＰ%1ｍｍ").arg(i % 200));
        l.setValue(u"fMSu", QStringLiteral("12.5"));
        l.setValue(u"fGSu", QStringLiteral("12.5"));
        l.setValue(u"fTani", QStringLiteral("ｍ"));
        l.setValue(u"fKake", 0.12);
        l.setValue(u"fMTan", QStringLiteral("1850"));
        l.setValue(u"fMGen", QStringLiteral("1200"));
        l.setValue(u"fKin", QStringLiteral("23125"));
        l.setValue(u"fGen", 15000.0);
        l.setValue(u"fZai", 23125.0);
        l.setValue(u"fBikou", QStringLiteral("既設撤去含む"));
        l.setValue(u"fSouTan", 2035.0);
        l.setValue(u"fSouKin", 25437.5);
        l.setValue(u"fDate", QDateTime(QDate(2024, 4, 2), QTime(0, 0), Qt::UTC));
        if (i % 100 == 0)
            l.setValue(u"fImage", picture);
        if (i % 250 == 0)
            l.setValue(u"fURL", QStringLiteral("https://example.jp/catalog/%1").arg(i));
        d.lines << l;
    }
    return d;
}

void BM_WriteZk7(benchmark::State &state)
{
    const EstimateData d = largeEstimate();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteEstimateBytes(d, Zk7Format(), WriteOptions {}));
}
BENCHMARK(BM_WriteZk7)->Unit(benchmark::kMillisecond);

void BM_ReadZk7(benchmark::State &state)
{
    const QByteArray bytes = WriteEstimateBytes(largeEstimate(), Zk7Format(), WriteOptions {});
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        const ReadResult r
            = ReadEstimateBytes(bytes, Zk7Format(), ReadOptions {QStringLiteral("FrmMis"), {}, {}});
        if (r.status != ReadResult::Read)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadZk7)->Unit(benchmark::kMillisecond);

// The same estimate in the earlier formats, through the same codec.
void BM_WriteEarlier(benchmark::State &state, const EstimateFormat &(*format)())
{
    const EstimateData d = largeEstimate();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteEstimateBytes(d, format(), WriteOptions {}));
}
BENCHMARK_CAPTURE(BM_WriteEarlier, zk6, Zk6Format)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEarlier, zk5, Zk5Format)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEarlier, zk4, Zk4Format)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteEarlier, zk3, Zk3Format)->Unit(benchmark::kMillisecond);

void BM_ReadEarlier(benchmark::State &state, const EstimateFormat &(*format)())
{
    const QByteArray bytes = WriteEstimateBytes(largeEstimate(), format(), WriteOptions {});
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        const ReadResult r
            = ReadEstimateBytes(bytes, format(), ReadOptions {QStringLiteral("FrmMis"), {}, {}});
        if (r.status != ReadResult::Read)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK_CAPTURE(BM_ReadEarlier, zk6, Zk6Format)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEarlier, zk5, Zk5Format)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEarlier, zk4, Zk4Format)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEarlier, zk3, Zk3Format)->Unit(benchmark::kMillisecond);

// ---- Through the work tables

const QString kKey = QStringLiteral("FrmMis");

// A work folder with empty work tables and a data module whose work alias points at it.
class WorkFolder {
public:
    WorkFolder()
    {
        RecreateWorkTables(folder());
        Database::DropUnusedConnections();
        FrmDbm = &dbm_;
        dbm_.PointAtFolders(folder(), folder(), folder());
        // Open as the open routine leaves them for the reader (the first sets the journal).
        for (Table *t : {&dbm_.TblKen, &dbm_.TblMei, &dbm_.TblKbn})
            t->Open();
        const EstimateData d = largeEstimate();
        for (auto [format, ext] : {std::pair {&Zk7Format, "zk7"}, std::pair {&Zk6Format, "zk6"},
                                   std::pair {&Zk5Format, "zk5"}, std::pair {&Zk4Format, "zk4"},
                                   std::pair {&Zk3Format, "zk3"}}) {
            QFile file(estimateFile(ext));
            file.open(QIODevice::WriteOnly);
            file.write(WriteEstimateBytes(d, format(), WriteOptions {}));
        }
    }
    ~WorkFolder() { FrmDbm = nullptr; }

    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    QString estimateFile(const char *ext = "zk7") const
    {
        return folder() + QStringLiteral("large.") + QLatin1String(ext);
    }
    void empty() const
    {
        for (const CatalogTable *t : workTables())
            Database::EmptyTable(folder(), t->def.fileName);
    }
    // Empty tables in a compact file with an empty log: every benchmark, the program's and its
    // baseline alike, starts from the same state, whatever the benchmarks before it left.
    void start() const
    {
        empty();
        sqlite3 *db = Connection::get(folder())->handle();
        for (const char *sql : {"VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)"}) {
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        }
    }

private:
    QTemporaryDir dir_;
    TFrmDbm dbm_;
};

WorkFolder &workFolder()
{
    static WorkFolder w;
    return w;
}

// The file is mapped and its lines and levels go into the tables as they are read: under
// valgrind --tool=massif (filter LoadZk7IntoTables) the heap grows during the read by the
// tables' share alone, SQLite's page cache and the cursors' rows, not by the file's size.
void BM_LoadZk7IntoTables(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    w.start();
    for (auto _ : state) {
        if (LoadEstimateFile(*FrmDbm, w.estimateFile(), kKey) != Zk7Version)
            state.SkipWithError("not read");
        state.PauseTiming();
        w.empty();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFileInfo(w.estimateFile()).size());
}
BENCHMARK(BM_LoadZk7IntoTables)->Unit(benchmark::kMillisecond);

// Saving as the user saves, the flush to the disk included; BM_RawSelectWriteFlush is its
// baseline.
void BM_SaveZk7FromTables(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    w.start();
    LoadEstimateFile(*FrmDbm, w.estimateFile(), kKey);
    const QString out = w.folder() + QStringLiteral("saved.zk7");
    for (auto _ : state)
        SaveEstimateFile(*FrmDbm, out, kKey, {});
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_SaveZk7FromTables)->Unit(benchmark::kMillisecond);

// Opening and saving the earlier formats, as the open routine and the conversion do it.
void BM_LoadEarlierIntoTables(benchmark::State &state, const char *ext)
{
    WorkFolder &w = workFolder();
    w.start();
    const QString file = w.estimateFile(ext);
    const EstimateReader reader = ReaderForFile(file);
    for (auto _ : state) {
        if (reader(*FrmDbm, file, kKey, nullptr, nullptr, nullptr) <= 1)
            state.SkipWithError("not read");
        state.PauseTiming();
        w.empty();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK_CAPTURE(BM_LoadEarlierIntoTables, zk6, "zk6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadEarlierIntoTables, zk5, "zk5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadEarlierIntoTables, zk4, "zk4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadEarlierIntoTables, zk3, "zk3")->Unit(benchmark::kMillisecond);

void BM_SaveEarlierFromTables(benchmark::State &state, const char *ext)
{
    WorkFolder &w = workFolder();
    w.start();
    LoadEstimateFile(*FrmDbm, w.estimateFile(), kKey);
    const QString out = w.folder() + QStringLiteral("saved.") + QLatin1String(ext);
    const EstimateFileWriter writer = EarlierFormatWriterFor(out);
    for (auto _ : state)
        writer(*FrmDbm, out, kKey, {}, {});
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK_CAPTURE(BM_SaveEarlierFromTables, zk6, "zk6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveEarlierFromTables, zk5, "zk5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveEarlierFromTables, zk4, "zk4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveEarlierFromTables, zk3, "zk3")->Unit(benchmark::kMillisecond);
// The flush that ends a save: the file's bytes written (untimed), then fsync.
void BM_SaveZk7Fsync(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    QFile source(w.estimateFile());
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    const QByteArray path = QFile::encodeName(w.folder() + QStringLiteral("synced.zk7"));
    for (auto _ : state) {
        state.PauseTiming();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            state.SkipWithError("not written");
        state.ResumeTiming();
        ::fsync(fd);
        state.PauseTiming();
        ::close(fd);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveZk7Fsync)->Unit(benchmark::kMillisecond);

// ---- The same rows with SQLite's own calls, through the same tables and connection

// A value as the table layer stores it.
using Stored = std::variant<std::monostate, qint64, double, QByteArray>;

std::vector<Stored> storedRow(const EstimateRow &row, const TableDef &def)
{
    std::vector<Stored> out;
    for (int c = 0; c < row.schema().size(); ++c) {
        const QVariant v = row.at(c);
        if (v.isNull()) {
            out.emplace_back();
            continue;
        }
        switch (def.fields[c].type) {
        case FieldType::String:
        case FieldType::Memo:
            out.emplace_back(v.toString().toUtf8());
            break;
        case FieldType::Float:
        case FieldType::Currency:
            out.emplace_back(v.toDouble());
            break;
        case FieldType::DateTime:
            out.emplace_back(DateTimeToDays(v.toDateTime()));
            break;
        case FieldType::Blob:
            out.emplace_back(v.toByteArray());
            break;
        default:
            out.emplace_back(v.toLongLong());
            break;
        }
    }
    return out;
}

// Binds a row's values to an insert of every column, texts and the picture as they are.
void bindStored(sqlite3_stmt *st, const std::vector<Stored> &row, int blobColumn)
{
    for (int c = 0; c < int(row.size()); ++c) {
        const Stored &v = row[size_t(c)];
        if (const auto *n = std::get_if<qint64>(&v))
            sqlite3_bind_int64(st, c + 1, *n);
        else if (const auto *x = std::get_if<double>(&v))
            sqlite3_bind_double(st, c + 1, *x);
        else if (const auto *b = std::get_if<QByteArray>(&v))
            c == blobColumn
                ? sqlite3_bind_blob(st, c + 1, b->constData(), int(b->size()), SQLITE_STATIC)
                : sqlite3_bind_text(st, c + 1, b->constData(), int(b->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, c + 1);
    }
}

// The rows of one table as the codec hands them over, each inserted with SQLite's own calls:
// numbers as numbers, texts of the file converted from CP932 to the tables' UTF-8 (cut to the
// field's size), numbers kept as text written as text, as the table layer stores them.
class RawInsert {
public:
    RawInsert(sqlite3 *db, const RowSchema &schema)
    {
        const TableDef &def = catalogDef(schema.table());
        QByteArray names, marks;
        for (const QString &name : schema.fields()) {
            const int f = fieldIndex(def, name);
            if (f < 0) {
                columns_.push_back({-1, FieldType::String, 0});
                continue;
            }
            columns_.push_back({++params_, def.fields[f].type, def.fields[f].size});
            names += (names.isEmpty() ? "" : ",") + name.toUtf8();
            marks += marks.isEmpty() ? "?" : ",?";
        }
        const QByteArray sql = "INSERT INTO \"" + schema.table().toUtf8() + "\" (" + names
            + ") VALUES (" + marks + ")";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st_, nullptr);
    }
    ~RawInsert() { sqlite3_finalize(st_); }
    RawInsert(const RawInsert &) = delete;
    RawInsert &operator=(const RawInsert &) = delete;

    bool insert(const FileRow &row)
    {
        for (size_t c = 0; c < columns_.size(); ++c) {
            const Column &col = columns_[c];
            if (col.param < 0)
                continue;
            const FileValue &v = row.at(int(c));
            switch (v.kind) {
            case FileValue::Unset:
            case FileValue::Null:
                sqlite3_bind_null(st_, col.param);
                break;
            case FileValue::Integer:
                sqlite3_bind_int64(st_, col.param, v.integer);
                break;
            case FileValue::IntegerText: {
                char digits[16];
                const auto n
                    = std::to_chars(digits, digits + sizeof digits, v.integer).ptr - digits;
                sqlite3_bind_text(st_, col.param, digits, int(n), SQLITE_TRANSIENT);
                break;
            }
            case FileValue::Real:
                sqlite3_bind_double(st_, col.param, v.real);
                break;
            case FileValue::RealText: {
                char text[32];
                sqlite3_bind_text(st_, col.param, text, NumberChars(v.real, text),
                                  SQLITE_TRANSIENT);
                break;
            }
            case FileValue::Days:
                sqlite3_bind_double(st_, col.param,
                                    col.type == FieldType::DateTime ? TableDaysFromDays(v.real)
                                                                    : v.real);
                break;
            case FileValue::Flag:
                sqlite3_bind_int(st_, col.param, v.flag);
                break;
            case FileValue::Text: {
                text_.resize(size_t(v.text.size() * 3));
                const qsizetype n
                    = cp932::toUtf8(v.text, text_.data(),
                                    col.type == FieldType::String && col.size > 0 ? col.size : -1);
                sqlite3_bind_text(st_, col.param, text_.data(), int(n), SQLITE_TRANSIENT);
                break;
            }
            case FileValue::Bytes:
                sqlite3_bind_blob(st_, col.param, v.bytes.constData(), int(v.bytes.size()),
                                  SQLITE_STATIC);
                break;
            case FileValue::String: {
                const QByteArray utf8 = v.string->toUtf8();
                sqlite3_bind_text(st_, col.param, utf8.constData(), int(utf8.size()),
                                  SQLITE_TRANSIENT);
                break;
            }
            }
        }
        const bool done = sqlite3_step(st_) == SQLITE_DONE;
        sqlite3_reset(st_);
        return done;
    }

private:
    struct Column {
        int param; // -1: the table has no such field
        FieldType type;
        int size;
    };
    sqlite3_stmt *st_ = nullptr;
    std::vector<Column> columns_;
    int params_ = 0;
    std::vector<char> text_;
};

// The lines and levels of a file's bytes as the codec reads them, into the work tables with
// SQLite's own calls: the same decoding as the program's, the writing raw.
class RawSink : public EstimateSink {
public:
    RawSink(sqlite3 *db, const QString &key)
        : lines_(db, LineSchema()), levels_(db, LevelSchema()), key_(key.toUtf8())
    {
        sqlite3_prepare_v2(db,
                           "UPDATE \"Z9meisai.DB\" SET fURL=?4 WHERE fMisNo=?1 AND fKouNo=?2 "
                           "AND fGyoNo=?3",
                           -1, &url_, nullptr);
    }
    ~RawSink() override { sqlite3_finalize(url_); }

    void line(const FileRow &line) override { ok_ = lines_.insert(line) && ok_; }
    void lineUrl(int kouNo, int gyoNo, const QVariant &url) override
    {
        const QByteArray text = url.toString().toUtf8();
        sqlite3_bind_text(url_, 1, key_.constData(), int(key_.size()), SQLITE_STATIC);
        sqlite3_bind_int(url_, 2, kouNo);
        sqlite3_bind_int(url_, 3, gyoNo);
        sqlite3_bind_text(url_, 4, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(url_);
        sqlite3_reset(url_);
    }
    void level(const FileRow &level) override { ok_ = levels_.insert(level) && ok_; }
    void layout(EmbeddedLayout &&) override { }
    bool ok() const { return ok_; }

private:
    RawInsert lines_, levels_;
    QByteArray key_;
    sqlite3_stmt *url_ = nullptr;
    bool ok_ = true;
};

// A file's bytes mapped, as the program reads an estimate file.
class MappedFile {
public:
    explicit MappedFile(const QString &path) : file_(path)
    {
        file_.open(QIODevice::ReadOnly);
        data_ = file_.map(0, file_.size());
    }
    QByteArrayView bytes() const
    {
        return QByteArrayView(reinterpret_cast<const char *>(data_), data_ ? file_.size() : 0);
    }

private:
    QFile file_;
    uchar *data_ = nullptr;
};

// The baseline of opening: the same file's bytes, mapped and decoded by the codec, the lines and
// levels inserted with SQLite's own calls as they are read and then the cover.
void BM_RawSqliteInsert(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    w.start();
    sqlite3 *db = Connection::get(w.folder())->handle();
    const int coverBlob = fieldIndex(catalogDef(CoverSchema().table()), "fImage");
    for (auto _ : state) {
        const MappedFile file(w.estimateFile());
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        RawSink sink(db, kKey);
        const ReadResult r = ReadEstimateBytes(
            file.bytes(), Zk7Format(), {kKey, w.estimateFile(), ReadMode::EstimateFile}, &sink);
        const std::vector<Stored> cover
            = storedRow(r.data.cover, catalogDef(CoverSchema().table()));
        QByteArray sql = "INSERT INTO \"" + CoverSchema().table().toUtf8() + "\" VALUES (?";
        sql += QByteArray(",?").repeated(int(cover.size()) - 1) + ")";
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        bindStored(st, cover, coverBlob);
        if (r.status != ReadResult::Read || !sink.ok() || sqlite3_step(st) != SQLITE_DONE)
            state.SkipWithError("not read");
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        w.empty();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawSqliteInsert)->Unit(benchmark::kMillisecond);

// The baseline of a save: the rows selected and encoded (rawSelectEncoded), written to a file
// of the folder, flushed and renamed over the file, the folder flushed, as a save leaves it.
void BM_RawSelectWriteFlush(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    w.start();
    LoadEstimateFile(*FrmDbm, w.estimateFile(), kKey);
    const QByteArray work = QFile::encodeName(w.folder() + QStringLiteral("rawsaved.tmp"));
    const QByteArray target = QFile::encodeName(w.folder() + QStringLiteral("rawsaved.zk7"));
    const QByteArray folder = QFile::encodeName(w.folder());
    sqlite3 *db = Connection::get(w.folder())->handle();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = bench::rawSelectEncoded(db, "FrmMis");
        bytes = file.size();
        if (!bench::rawReplaceFlushed(work, target, folder, file))
            state.SkipWithError("not written");
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RawSelectWriteFlush)->Unit(benchmark::kMillisecond);

// ---- Undo: the estimate's lines and levels replaced by those of its snapshot

void BM_RestoreUndoSnapshot(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    w.start();
    LoadEstimateFile(*FrmDbm, w.estimateFile(), kKey);
    SaveUndoSnapshot(*FrmDbm, 1, kKey);
    for (auto _ : state)
        RestoreUndoSnapshot(*FrmDbm, kKey);
}
BENCHMARK(BM_RestoreUndoSnapshot)->Unit(benchmark::kMillisecond);

// The same rows deleted and inserted again with SQLite's own calls from the snapshot file's
// bytes, mapped and decoded by the codec as they are read, and the cover's restored fields
// rewritten.
void BM_RawRestoreUndo(benchmark::State &state)
{
    WorkFolder &w = workFolder();
    w.start();
    LoadEstimateFile(*FrmDbm, w.estimateFile(), kKey);
    SaveUndoSnapshot(*FrmDbm, 1, kKey);
    sqlite3 *db = Connection::get(w.folder())->handle();
    std::vector<sqlite3_stmt *> deletes;
    for (const RowSchema *schema : {&LevelSchema(), &LineSchema()}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM \"" + schema->table().toUtf8() + "\" WHERE fMisNo=?1",
                           -1, &st, nullptr);
        deletes.push_back(st);
    }
    const TableDef &coverDef = catalogDef(CoverSchema().table());
    const QStringList &restored = UndoRestoredCoverFields();
    QByteArray sql = "UPDATE \"" + CoverSchema().table().toUtf8() + "\" SET ";
    for (int i = 0; i < restored.size(); ++i)
        sql += (i ? "," : "") + restored[i].toUtf8() + "=?" + QByteArray::number(i + 2);
    sql += " WHERE fMisNo=?1";
    sqlite3_stmt *cover = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &cover, nullptr);
    const QByteArray key = kKey.toUtf8();
    for (auto _ : state) {
        const MappedFile file(UndoSnapshotPath(*FrmDbm, 1));
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt *st : deletes) {
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        RawSink sink(db, kKey);
        const ReadResult r = ReadEstimateBytes(file.bytes(), Zk7Format(),
                                               {kKey, {}, ReadMode::UndoSnapshot}, &sink);
        const std::vector<Stored> values = storedRow(r.data.cover, coverDef);
        std::vector<Stored> fields;
        for (const QString &name : restored)
            fields.push_back(values[size_t(CoverSchema().indexOf(name))]);
        sqlite3_bind_text(cover, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (const auto *n = std::get_if<qint64>(&fields[i]))
                sqlite3_bind_int64(cover, int(i) + 2, *n);
            else if (const auto *x = std::get_if<double>(&fields[i]))
                sqlite3_bind_double(cover, int(i) + 2, *x);
            else if (const auto *b = std::get_if<QByteArray>(&fields[i]))
                sqlite3_bind_text(cover, int(i) + 2, b->constData(), int(b->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(cover, int(i) + 2);
        }
        if (r.status != ReadResult::Read || !sink.ok() || sqlite3_step(cover) != SQLITE_DONE)
            state.SkipWithError("not restored");
        sqlite3_reset(cover);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *st : deletes)
        sqlite3_finalize(st);
    sqlite3_finalize(cover);
}
BENCHMARK(BM_RawRestoreUndo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::runBenchmarks(argc, argv);
    return 0;
}
