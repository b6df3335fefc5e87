#include "Connection.h"

#include "Collation.h"
#include "DataSet.h"
#include "Database.h"
#include "DbError.h"
#include "RecordLocks.h"
#include "RowChanges.h"
#include "Vocabulary.h"

#include "platform/sys/FileWrite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace dbmsg {
QString tableNotFound()
{
    return QStringLiteral("テーブルが見つかりません。");
}
QString folderNotFound()
{
    return QStringLiteral("フォルダが見つかりません。");
}
QString damaged()
{
    return QStringLiteral("データベースファイルが壊れています。");
}
QString busy()
{
    return QStringLiteral("他のユーザーが使用中です。しばらくしてからやり直してください。");
}
QString readOnlyDataSet()
{
    return QStringLiteral("このデータは変更できません。");
}
QString notEditing()
{
    return QStringLiteral("編集中ではありません。");
}
QString closed()
{
    return QStringLiteral("テーブルが開いていません。");
}
QString fieldNotFound(const QString &name)
{
    return QStringLiteral("項目 '%1' が見つかりません。").arg(name);
}
QString indexNotFound(const QString &name)
{
    return QStringLiteral("インデックス '%1' が見つかりません。").arg(name);
}
QString recordGone()
{
    return QStringLiteral("レコードは他のユーザーに削除されています。");
}
QString recordLocked()
{
    return QStringLiteral(
        "レコードは他のユーザーが編集中です。しばらくしてからやり直してください。");
}
QString recordChanged()
{
    return QStringLiteral("レコードは他のユーザーに変更されています。変更後の内容を表示します。");
}
QString emptyDataSet()
{
    return QStringLiteral("レコードがありません。");
}
} // namespace dbmsg

namespace {

// Declared column types: the table layer's field types under names whose SQLite affinity
// fits the stored values (INT → integer, TEXT → text, REAL → real, BLOB → none).
struct TypeName {
    FieldType type;
    const char *name;
};
constexpr TypeName kTypeNames[] = {
    {FieldType::String, "ALPHA_TEXT"},       {FieldType::Short, "SHORT_INT"},
    {FieldType::Integer, "LONG_INT"},        {FieldType::Float, "NUMBER_REAL"},
    {FieldType::Currency, "MONEY_REAL"},     {FieldType::Boolean, "LOGICAL_INT"},
    {FieldType::Date, "DATE_REAL"},          {FieldType::Time, "TIME_REAL"},
    {FieldType::DateTime, "TIMESTAMP_REAL"}, {FieldType::Memo, "MEMO_TEXT"},
    {FieldType::Blob, "BINARY_BLOB"},        {FieldType::Graphic, "GRAPHIC_BLOB"},
    {FieldType::AutoInc, "AUTOINC_INT"},
};

QHash<QString, std::shared_ptr<Connection>> &registry()
{
    static QHash<QString, std::shared_ptr<Connection>> connections;
    return connections;
}

// The wait for a folder another machine has locked, bounded per user action rather than per
// statement: a walk of many statements behind another machine's bulk posting would otherwise
// wait the whole time once for every statement. The busy cursor shows while the action waits
// and goes when control returns to the event loop. An action ends with EndBusyWait (the
// windows call it at the user's every key and click) or after a pause without waiting; but
// once its whole wait ran out, only the user's next input begins another where the windows
// tell it, so that nothing the screen does meanwhile (a paint, a queued read) waits again.
struct BusyWait {
    int budgetMs = 5000;
    bool byInput = false; // the windows call EndBusyWait at the user's input
    bool acting = false; // the action has waited
    bool spent = false; // its whole wait ran out
    bool showing = false; // the observer heard of a wait that has not ended
    QElapsedTimer since; // the first wait of the action
    QElapsedTimer lastWait;
    std::function<void(bool)> observer;

    void hide()
    {
        if (!showing)
            return;
        showing = false;
        if (observer)
            observer(false);
    }
    void end()
    {
        hide();
        acting = false;
        spent = false;
    }
};

BusyWait &busyWait()
{
    static BusyWait wait;
    return wait;
}

constexpr int kActionPauseMs = 2000;

int onBusy(void *, int count)
{
    BusyWait &b = busyWait();
    if (b.acting && !(b.spent && b.byInput) && b.lastWait.elapsed() > kActionPauseMs)
        b.end();
    if (!b.acting) {
        b.acting = true;
        b.since.start();
    }
    b.lastWait.start();
    const qint64 left = b.budgetMs - b.since.elapsed();
    if (left <= 0) {
        b.spent = true;
        return 0;
    }
    if (!b.showing) {
        b.showing = true;
        if (b.observer)
            b.observer(true);
        if (QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), [] { busyWait().hide(); });
    }
    // SQLite's own steps: short at first, then up to a tenth of a second.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int delay = kDelays[std::min<size_t>(size_t(count), std::size(kDelays) - 1)];
    sqlite3_sleep(int(std::min<qint64>(delay, left)));
    return 1;
}

} // namespace

QString quoteIdent(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

QStringList splitFields(const QString &fields)
{
    QStringList names;
    for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

QString columnSql(const FieldDef &field)
{
    QString type;
    for (const TypeName &t : kTypeNames)
        if (t.type == field.type)
            type = QLatin1String(t.name);
    if (field.type == FieldType::String)
        type += QStringLiteral("(%1)").arg(field.size);
    QString sql = quoteIdent(field.name) + QLatin1Char(' ') + type;
    if (isTextType(field.type))
        sql += QStringLiteral(" COLLATE ") + QLatin1String(collation::kCp932);
    if (field.required)
        sql += QStringLiteral(" NOT NULL");
    return sql;
}

FieldDef fieldFromDecl(const QString &name, const QString &declType, bool notNull)
{
    FieldDef f;
    f.name = name;
    f.required = notNull;
    const QString upper = declType.trimmed().toUpper();
    const qsizetype paren = upper.indexOf(QLatin1Char('('));
    const QString base = paren < 0 ? upper : upper.left(paren).trimmed();
    for (const TypeName &t : kTypeNames) {
        if (base == QLatin1String(t.name)) {
            f.type = t.type;
            if (t.type == FieldType::String && paren >= 0)
                f.size = upper.mid(paren + 1).section(QLatin1Char(')'), 0, 0).toInt();
            return f;
        }
    }
    // A column this layer did not declare: by its affinity.
    if (upper.contains(QLatin1String("INT")))
        f.type = FieldType::Integer;
    else if (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("TEXT"))
             || upper.contains(QLatin1String("CLOB")))
        f.type = FieldType::Memo;
    else if (upper.contains(QLatin1String("BLOB")) || upper.isEmpty())
        f.type = FieldType::Blob;
    else
        f.type = FieldType::Float;
    return f;
}

SqlText::SqlText(QString text) : text_(std::move(text))
{
    // Like texts share a number, so that components made afresh find the statements their
    // predecessors prepared. The texts are the layer's own (values are bound, never pasted):
    // there are as many as tables and kinds of conditions.
    static QHash<QString, quint64> numbers;
    auto it = numbers.constFind(text_);
    if (it == numbers.constEnd())
        it = numbers.insert(text_, quint64(numbers.size()) + 1);
    id_ = *it;
}

const IndexSchema *TableSchema::primary() const
{
    for (const IndexSchema &ix : indexes)
        if (ix.primary)
            return &ix;
    return nullptr;
}

const IndexSchema *TableSchema::index(const QString &indexName) const
{
    if (indexName.isEmpty())
        return primary();
    for (const IndexSchema &ix : indexes)
        if (ix.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

void TableSchema::makeStatements()
{
    const QString table = quoteIdent(name);
    QStringList quoted;
    for (const FieldDef &f : fields)
        quoted << quoteIdent(f.name);
    const QString &cols = columns = quoted.join(QLatin1Char(','));
    selectByRowid = SqlText(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM ") + table
                            + QStringLiteral(" WHERE rowid=?"));
    insertRow = SqlText(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols
                        + QStringLiteral(") VALUES (")
                        + QStringList(fields.size(), QStringLiteral("?")).join(QLatin1Char(','))
                        + QLatin1Char(')'));
    deleteByRowid
        = SqlText(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE rowid=?"));
    selectPage = SqlText(QStringLiteral("SELECT rowid,") + cols + QStringLiteral(" FROM ") + table
                         + QStringLiteral(" WHERE rowid IN (")
                         + QStringList(kPageRows, QStringLiteral("?")).join(QLatin1Char(','))
                         + QLatin1Char(')'));
}

// ---- Stmt

Stmt::Stmt(Stmt &&other) noexcept
    : stmt_(other.stmt_), conn_(other.conn_), table_(other.table_), cached_(other.cached_)
{
    Q_ASSERT(other.texts_.isEmpty()); // moved before anything is bound
    other.stmt_ = nullptr;
}

Stmt::~Stmt()
{
    if (!stmt_)
        return;
    if (!cached_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    cached_->busy = false;
}

qsizetype utf8OfBasicPlane(QStringView text, char *out)
{
    char *o = out;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (!qc.isSurrogate()) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            return -1;
        }
    }
    return o - out;
}

void Stmt::bindText(int index, QStringView text)
{
    // Characters of the basic plane are encoded here, into the borrow's own buffer while it
    // has room (SQLite then keeps no copy); text with surrogates goes through Qt's encoder.
    const qsizetype most = text.size() * 3;
    const bool kept = texts_.size() + most <= texts_.capacity();
    QVarLengthArray<char, 512> local;
    char *start;
    if (kept) {
        start = texts_.data() + texts_.size();
    } else {
        local.resize(most);
        start = local.data();
    }
    const qsizetype bytes = utf8OfBasicPlane(text, start);
    if (bytes < 0) {
        const QByteArray utf8 = text.toUtf8();
        const int rc
            = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            conn_->fail(rc, table_);
        return;
    }
    if (kept)
        texts_.resize(texts_.size() + bytes);
    const int rc = sqlite3_bind_text64(stmt_, index, start, sqlite3_uint64(bytes),
                                       kept ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        conn_->fail(rc, table_);
}

void Stmt::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        conn_->fail(rc, table_);
}

void Stmt::bindInt64(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        conn_->fail(rc, table_);
}

void Stmt::bindDouble(int index, double value)
{
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        conn_->fail(rc, table_);
}

void Stmt::bindUtf8(int index, const char *text, qsizetype bytes)
{
    const int rc = sqlite3_bind_text64(stmt_, index, text, sqlite3_uint64(bytes), SQLITE_STATIC,
                                       SQLITE_UTF8);
    if (rc != SQLITE_OK)
        conn_->fail(rc, table_);
}

void Stmt::reset()
{
    sqlite3_reset(stmt_);
    texts_.clear();
}

void Stmt::bind(int index, const QVariant &value)
{
    if (value.isValid() && !value.isNull())
        bindValue(index, value);
    else
        bindNull(index);
}

void Stmt::bindStored(int index, const QVariant &value)
{
    if (value.isValid())
        bindValue(index, value);
    else
        bindNull(index);
}

void Stmt::bindValue(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
        rc = sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(stmt_, index, *static_cast<const qint64 *>(value.constData()));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(stmt_, index, *static_cast<const double *>(value.constData()));
        break;
    case QMetaType::Float:
        rc = sqlite3_bind_double(stmt_, index, value.toDouble());
        break;
    case QMetaType::QString:
        bindText(index, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                             : sqlite3_bind_blob64(stmt_, index, bytes.constData(),
                                                   sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime:
        rc = sqlite3_bind_double(stmt_, index, DateTimeToDays(value.toDateTime()));
        break;
    case QMetaType::QDate:
        rc = sqlite3_bind_double(stmt_, index, DateTimeToDays(value.toDate().startOfDay()));
        break;
    default:
        bindText(index, value.toString());
        return;
    }
    if (rc != SQLITE_OK)
        conn_->fail(rc, table_);
}

void Stmt::bindAll(const QVariantList &values, int first)
{
    for (int i = 0; i < values.size(); ++i)
        bind(first + i, values[i]);
}

namespace {
thread_local qint64 stepped = 0;
} // namespace

qint64 Connection::rowsStepped()
{
    return stepped;
}

bool Stmt::step()
{
    const int rc = sqlite3_step(stmt_);
    conn_->releaseSchemaRead(); // this statement's step holds the read now, or it ended
    if (rc == SQLITE_ROW) {
        ++stepped;
        return true;
    }
    if (rc == SQLITE_DONE)
        return false;
    conn_->fail(rc, table_);
}

void Stmt::exec()
{
    while (step()) { }
}

qint64 Stmt::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

namespace {

// A column's value built where it is to stay (no temporary to move and destroy).
template<class Place>
void placeValue(sqlite3_stmt *stmt, int column, Place place)
{
    // One call for the column, then the value's own accessors (no second column lookup).
    sqlite3_value *v = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        place(qint64(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT:
        place(sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        place(QString::fromUtf8(text, sqlite3_value_bytes(v)));
        break;
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        place(size > 0 ? QByteArray(data, size) : QByteArray(""));
        break;
    }
    default:
        place(QVariant());
    }
}

} // namespace

QVariant Stmt::value(int column) const
{
    QVariant out;
    placeValue(stmt_, column,
               [&out](auto &&value) { out = QVariant(std::forward<decltype(value)>(value)); });
    return out;
}

void Stmt::readRow(std::vector<QVariant> &row, int firstColumn, int count) const
{
    row.clear();
    row.reserve(size_t(count));
    for (int c = firstColumn; c < firstColumn + count; ++c)
        placeValue(stmt_, c, [&row](auto &&value) {
            row.emplace_back(std::forward<decltype(value)>(value));
        });
}

int Stmt::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

// ---- Connection

QString Connection::canonical(const QString &folder)
{
    // Every open of a component asks: the file system is asked once per folder that exists.
    static QHash<QString, QString> known;
    if (const auto it = known.constFind(folder); it != known.constEnd())
        return *it;
    QFileInfo info(folder);
    const bool exists = info.exists();
    QString path = QDir::cleanPath(exists ? info.canonicalFilePath() : info.absoluteFilePath());
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (exists && QDir::isAbsolutePath(folder))
        known.insert(folder, path);
    return path;
}

std::shared_ptr<Connection> Connection::find(const QString &folder)
{
    return registry().value(canonical(folder));
}

std::shared_ptr<Connection> Connection::get(const QString &folder, bool create, Journal journal,
                                            const QString &forTable)
{
    if (folder.trimmed().isEmpty())
        throw DbError(dbmsg::folderNotFound(), forTable, folder);
    const QString key = canonical(folder);
    if (auto existing = registry().value(key)) {
        existing->setJournal(journal, forTable);
        return existing;
    }
    if (!QFileInfo(key).isDir())
        throw DbError(dbmsg::folderNotFound(), forTable, folder);
    const QString file = key + QLatin1Char('/') + Database::FileName();
    if (!create && !QFileInfo::exists(file))
        throw DbError(dbmsg::tableNotFound(), forTable, folder);

    std::shared_ptr<Connection> conn = open(key, create, forTable, folder);
    conn->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"), forTable);
    // Sorts and other passing work stay in memory; no file of a folder is mapped (a
    // damaged or shrunk file would stop the program instead of giving an error).
    conn->exec(QStringLiteral("PRAGMA temp_store=MEMORY"), forTable);
    {
        Stmt mode = conn->prepare(QStringLiteral("PRAGMA journal_mode"), forTable);
        mode.step();
        conn->wal_
            = mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }
    conn->journalChanged(forTable);
    conn->setJournal(journal, forTable);
    registry().insert(key, conn);
    return conn;
}

std::shared_ptr<Connection> Connection::open(const QString &key, bool create,
                                             const QString &forTable, const QString &folder)
{
    // The layer reads no memory statistics of SQLite: its allocations need no lock for them.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
    sqlite3 *db = nullptr;
    const int flags
        = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const QString file = key + QLatin1Char('/') + Database::FileName();
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        throw DbError(QStringLiteral("データベースファイルを開けません。"), forTable, folder);
    }
    std::shared_ptr<Connection> conn(new Connection(key, db));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, onBusy, nullptr);
    collation::registerAll(db);
    return conn;
}

std::shared_ptr<Connection> Connection::readSnapshot(const QString &forTable)
{
    std::shared_ptr<Connection> snapshot = open(folder_, false, forTable, folder_);
    // The read begins at the first page read and lasts as long as the connection, which waits
    // for no lock afterwards: the busy handler, which tells the windows, serves this thread.
    snapshot->exec(QStringLiteral("BEGIN"), forTable);
    snapshot->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"), forTable);
    sqlite3_busy_handler(snapshot->db_, nullptr, nullptr);
    return snapshot;
}

void Connection::setJournal(Journal journal, const QString &forTable)
{
    // Shared master folders keep the rollback journal (other machines reach them over the
    // network and cannot share the log's memory); the per-user work folder takes the
    // write-ahead log, whose commits need no flush of their own. The database file keeps
    // the mode, so a folder named directly gets what its alias chose. The mode cannot
    // change inside a transaction: an alias opened then has its way when it ends.
    if (journal == Journal::Keep)
        return;
    if ((journal == Journal::Wal) == wal_) {
        pendingJournal_ = Journal::Keep;
        return;
    }
    if (depth_ > 0) {
        pendingJournal_ = journal;
        return;
    }
    pendingJournal_ = Journal::Keep;
    Stmt mode = prepare(journal == Journal::Wal ? QStringLiteral("PRAGMA journal_mode=WAL")
                                                : QStringLiteral("PRAGMA journal_mode=DELETE"),
                        forTable);
    mode.step();
    wal_ = mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    journalChanged(forTable);
}

// The write-ahead log of the per-user work folder needs no flush per commit (a killed
// program loses nothing committed); its pages stay cached as the estimates grow. Folders
// in the rollback journal flush every commit and keep SQLite's default cache.
void Connection::journalChanged(const QString &forTable)
{
    exec(wal_ ? QStringLiteral("PRAGMA synchronous=NORMAL")
              : QStringLiteral("PRAGMA synchronous=FULL"),
         forTable);
    exec(wal_ ? QStringLiteral("PRAGMA cache_size=-16384")
              : QStringLiteral("PRAGMA cache_size=-2000"),
         forTable);
}

void Connection::takePendingJournal()
{
    if (pendingJournal_ == Journal::Keep)
        return;
    try {
        setJournal(pendingJournal_, {});
    } catch (const DbError &) {
        // Another process has the folder open: the next component opened tries again.
    }
}

void Connection::dropUnused()
{
    auto &reg = registry();
    for (auto it = reg.begin(); it != reg.end();) {
        if (it.value().use_count() == 1 && !it.value()->inUse() && !it.value()->inTransaction())
            it = reg.erase(it);
        else
            ++it;
    }
}

Connection::Connection(const QString &folder, sqlite3 *db) : folder_(folder), db_(db) { }

Connection::~Connection()
{
    for (const auto &w : watches_) {
        if (auto watch = w.lock()) {
            watch->lose();
            watch->conn_ = nullptr;
        }
    }
    finalizeAll();
    sqlite3_close_v2(db_);
}

void Connection::finalizeAll()
{
    schemaRead_.reset();
    for (auto &[owner, read] : reads_) {
        read.stmt.reset(); // borrowed from the statements finalized here
        read.guard.reset();
    }
    readsOpen_ = false;
    for (auto &[text, cached] : byText_)
        sqlite3_finalize(cached.stmt);
    for (auto &[id, cached] : byId_)
        sqlite3_finalize(cached.stmt);
    byText_.clear();
    byId_.clear();
}

Stmt Connection::borrow(CachedStmt &cached, const QString &sql, const QString &table)
{
    if (cached.stmt && !cached.busy) {
        if (readsOpen_ && !sqlite3_stmt_readonly(cached.stmt))
            endForwardReads();
        cached.busy = true;
        return Stmt(cached.stmt, this, table, &cached);
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *fresh = nullptr;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                      cached.stmt ? 0 : SQLITE_PREPARE_PERSISTENT, &fresh, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, table);
    if (readsOpen_ && fresh && !sqlite3_stmt_readonly(fresh))
        endForwardReads();
    if (cached.stmt) // a second borrow of a statement in use: its own copy, finalized after use
        return Stmt(fresh, this, table, nullptr);
    cached.stmt = fresh;
    cached.busy = true;
    return Stmt(fresh, this, table, &cached);
}

// Texts that differ only in pasted values would pile up: start over now and then.
void Connection::pruneStatements()
{
    if (byText_.size() + byId_.size() < 500)
        return;
    auto prune = [](auto &statements) {
        for (auto it = statements.begin(); it != statements.end();) {
            if (it->second.busy) {
                ++it;
                continue;
            }
            sqlite3_finalize(it->second.stmt);
            it = statements.erase(it);
        }
    };
    prune(byText_);
    prune(byId_);
}

Stmt Connection::prepare(const QString &sql, const QString &table)
{
    const auto it = byText_.find(sql);
    if (it != byText_.end())
        return borrow(it->second, sql, table);
    pruneStatements();
    CachedStmt &cached = byText_[sql];
    try {
        return borrow(cached, sql, table);
    } catch (...) {
        byText_.erase(sql);
        throw;
    }
}

Stmt Connection::prepare(const SqlText &sql, const QString &table)
{
    const auto it = byId_.find(sql.id());
    if (it != byId_.end())
        return borrow(it->second, sql.text(), table);
    pruneStatements();
    CachedStmt &cached = byId_[sql.id()];
    try {
        return borrow(cached, sql.text(), table);
    } catch (...) {
        byId_.erase(sql.id());
        throw;
    }
}

qint64 Connection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const
{
    return sqlite3_changes(db_);
}

void Connection::exec(const QString &sql, const QString &table)
{
    endForwardReads();
    char *err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, table);
}

std::shared_ptr<TableSchema> Connection::requireSchema(const QString &tableName)
{
    auto s = schema(tableName);
    if (!s)
        throw DbError(dbmsg::tableNotFound(), tableName, folder_);
    return s;
}

void Connection::schemaChanged()
{
    loseWatches();
    schemas_.clear();
    schemaVersion_ = -1;
}

std::shared_ptr<TableSchema> Connection::schema(const QString &tableName)
{
    // Another process may change tables between transactions, never during one of ours
    // (it holds the write lock): inside one, the first look suffices.
    // A read of the version still held is the same read transaction: nothing changed since.
    if ((depth_ == 0 && !schemaRead_) || (depth_ > 0 && !schemaSeenInTransaction_)
        || schemaVersion_ < 0) {
        schemaRead_.reset();
        static const SqlText readVersion(QStringLiteral("PRAGMA schema_version"));
        Stmt v = prepare(readVersion, tableName);
        v.step();
        const int version = int(v.int64(0));
        if (version != schemaVersion_) {
            schemas_.clear();
            schemaVersion_ = version;
        }
        schemaSeenInTransaction_ = depth_ > 0;
        if (depth_ == 0 && wal_) {
            schemaRead_.emplace(std::move(v));
            readsOpen_ = true;
            postReadsEnd();
        }
    }
    if (tableName != lastTableName_) {
        lastTableKey_ = tableName.toUpper();
        lastTableName_ = tableName;
    }
    const QString key = lastTableKey_;
    if (auto cached = schemas_.value(key))
        return cached;

    auto schema = std::make_shared<TableSchema>();
    {
        Stmt q = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                        "name=?1 COLLATE NOCASE"),
                         tableName);
        q.bind(1, tableName);
        if (!q.step())
            return nullptr;
        schema->name = q.value(0).toString();
    }
    {
        Stmt q = prepare(
            QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?1)"), tableName);
        q.bind(1, schema->name);
        while (q.step()) {
            schema->byName.insert(q.value(0).toString().toUpper(), int(schema->fields.size()));
            schema->fields << fieldFromDecl(q.value(0).toString(), q.value(1).toString(),
                                            q.int64(2) != 0);
        }
    }
    // Indexes of this layer are named "TABLE|kind|count|name": kind P primary, U unique,
    // I plain; count the fields the index was defined with (plain indexes carry the primary
    // key after them so that equal keys stay in primary-key order).
    static const QRegularExpression pattern(QStringLiteral("^[^|]*\\|([PUI])\\|(\\d+)\\|(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QStringList sqlNames;
    {
        Stmt q = prepare(QStringLiteral("SELECT name FROM pragma_index_list(?1) ORDER BY name"),
                         tableName);
        q.bind(1, schema->name);
        while (q.step())
            sqlNames << q.value(0).toString();
    }
    for (const QString &sqlName : std::as_const(sqlNames)) {
        const auto m = pattern.match(sqlName);
        if (!m.hasMatch())
            continue;
        IndexSchema ix;
        ix.sqlName = sqlName;
        ix.name = m.captured(3);
        ix.primary = m.captured(1) == QLatin1String("P");
        ix.unique = ix.primary || m.captured(1) == QLatin1String("U");
        const int count = m.captured(2).toInt();
        Stmt q = prepare(QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1) "
                                        "WHERE key=1 ORDER BY seqno"),
                         tableName);
        q.bind(1, sqlName);
        while (q.step() && ix.fields.size() < count) {
            ix.fields << q.value(0).toString();
            if (q.int64(1) != 0)
                ix.descending = true;
            if (q.value(2).toString() == QLatin1String(collation::kNoCase))
                ix.caseInsensitive = true;
        }
        if (ix.primary)
            schema->indexes.prepend(ix);
        else
            schema->indexes << ix;
    }
    schema->makeStatements();
    schemas_.insert(key, schema);
    return schema;
}

void Connection::begin()
{
    if (depth_++ == 0) {
        ++transactions_;
        rollbackOnly_ = false;
        schemaSeenInTransaction_ = false;
        try {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            depth_ = 0;
            throw;
        }
    }
}

quint64 Connection::writeTransaction() const
{
    return depth_ > 0 && !sqlite3_get_autocommit(db_) ? transactions_ : 0;
}

qint64 Connection::totalChanges() const
{
    return sqlite3_total_changes64(db_);
}

void Connection::commit()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0)
        return;
    bool committed = false;
    const auto ended = qScopeGuard([this, &committed] { runAfterTransaction(committed); });
    if (rollbackOnly_ || sqlite3_get_autocommit(db_)) {
        rollbackOnly_ = false;
        if (!sqlite3_get_autocommit(db_))
            exec(QStringLiteral("ROLLBACK"));
        invalidateUsers();
        throw DbError(QStringLiteral("書き込みは取り消されました。"), QString(), folder_);
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        invalidateUsers();
        throw;
    }
    committed = true;
    takePendingJournal();
}

void Connection::rollback()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0) {
        rollbackOnly_ = true;
        return;
    }
    const auto ended = qScopeGuard([this] { runAfterTransaction(false); });
    rollbackOnly_ = false;
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    invalidateUsers();
    takePendingJournal();
}

void Connection::afterTransaction(std::function<void(bool committed)> run)
{
    if (depth_ > 0)
        afterTransaction_.push_back(std::move(run));
    else
        run(true);
}

void Connection::afterTransaction(std::function<void()> run)
{
    afterTransaction([run = std::move(run)](bool) { run(); });
}

void Connection::afterTransactionOf(const QString &folder, std::function<void(bool committed)> run)
{
    if (const std::shared_ptr<Connection> connection = find(folder))
        connection->afterTransaction(std::move(run));
    else
        run(true);
}

void Connection::afterTransactionOf(const QString &folder, std::function<void()> run)
{
    afterTransactionOf(folder, [run = std::move(run)](bool) { run(); });
}

void Connection::runAfterTransaction(bool committed)
{
    // Also while a failed commit's error passes: what runs here (a warning box) cannot change
    // how the transaction ended, and nothing it throws may end the program. What a run begins
    // in a transaction of its own is told as that one ends.
    for (std::function<void(bool)> &run : std::exchange(afterTransaction_, {})) {
        try {
            run(committed);
        } catch (...) { }
    }
}

Connection::ForwardRead *Connection::forwardRead(const DataSet *owner)
{
    if (owner == lastReadOwner_ && owner)
        return lastRead_;
    if (reads_.empty())
        return nullptr;
    const auto it = reads_.find(owner);
    if (it == reads_.end())
        return nullptr;
    lastReadOwner_ = owner;
    lastRead_ = &it->second;
    return lastRead_;
}

Connection::ForwardRead &Connection::startForwardRead(const DataSet *owner, Stmt stmt)
{
    auto it = reads_.find(owner);
    if (it == reads_.end()) {
        if (spareRead_.empty()) {
            it = reads_.try_emplace(owner).first;
        } else {
            spareRead_.key() = owner;
            it = reads_.insert(std::move(spareRead_)).position;
        }
    }
    ForwardRead &read = it->second;
    lastReadOwner_ = owner;
    lastRead_ = &read;
    read.stmt = std::make_unique<Stmt>(std::move(stmt));
    read.at = 0;
    readsOpen_ = true;
    postReadsEnd();
    return read;
}

// Reads held open end when the event loop runs again.
void Connection::postReadsEnd()
{
    if (!readsEndPosted_ && QCoreApplication::instance()) {
        readsEndPosted_ = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [folder = folder_] {
                if (auto conn = find(folder)) {
                    conn->readsEndPosted_ = false;
                    conn->endForwardReads();
                }
            },
            Qt::QueuedConnection);
    }
}

void Connection::dropSchemaRead()
{
    schemaRead_.reset();
}

void Connection::dropForwardRead(const DataSet *owner)
{
    if (reads_.empty())
        return;
    if (owner == lastReadOwner_) {
        lastReadOwner_ = nullptr;
        lastRead_ = nullptr;
    }
    if (auto node = reads_.extract(owner)) {
        node.mapped().guard.reset();
        node.mapped().stmt.reset();
        spareRead_ = std::move(node);
    }
}

void Connection::endForwardReads()
{
    if (!readsOpen_)
        return;
    readsOpen_ = false;
    schemaRead_.reset();
    for (auto &[owner, read] : reads_) {
        if (read.guard || read.stmt) {
            try {
                const_cast<DataSet *>(owner)->forwardReadEnds();
            } catch (const DbError &) {
                // Rows it could not finish are finished when read, as far as they can be.
            }
            read.guard.reset();
        }
        read.stmt.reset();
    }
}

void Connection::tableRowsChanged(const QString &tableName)
{
    loseWatches(tableName);
    tableRowsRewritten(tableName);
}

void Connection::tableRowsRewritten(const QString &tableName)
{
    const std::set<DataSet *> users = users_;
    for (DataSet *ds : users)
        if (ds->ErrorTableName().compare(tableName, Qt::CaseInsensitive) == 0)
            ds->rowsChangedExternally();
}

void Connection::rowWritten(const DataSet *by, const QString &tableName, qint64 key)
{
    for (DataSet *ds : users_)
        if (ds != by)
            ds->rowWrittenElsewhere(tableName, key);
}

void Connection::invalidateUsers()
{
    loseWatches();
    const std::set<DataSet *> users = users_;
    for (DataSet *ds : users)
        ds->rowsChangedExternally();
}

// ---- watches over written rows

std::shared_ptr<RowChanges> Connection::watchRows(const QString &tableName, size_t maxRows)
{
    std::erase_if(watches_, [](const std::weak_ptr<RowChanges> &w) { return w.expired(); });
    if (watches_.empty()) {
        sqlite3_update_hook(db_, onRowWritten, this);
        sqlite3_rollback_hook(db_, onRollback, this);
    }
    std::shared_ptr<RowChanges> watch(new RowChanges(this, tableName.toUtf8(), maxRows));
    watches_.push_back(watch);
    return watch;
}

qint64 Connection::dataVersion()
{
    Stmt v = prepare(QStringLiteral("PRAGMA data_version"));
    v.step();
    return v.int64(0);
}

RecordLocks *Connection::recordLocks()
{
    if (wal_)
        return nullptr;
    if (!locks_)
        locks_ = std::make_unique<RecordLocks>(folder_);
    return locks_.get();
}

bool Connection::beginOwnWrite()
{
    if (depth_ > 0)
        return false;
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    return true;
}

void Connection::endOwnWrite(bool commit)
{
    if (sqlite3_get_autocommit(db_))
        return;
    if (!commit) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Connection::loseWatches(const QString &tableName)
{
    const QByteArray table = tableName.toUtf8();
    for (const auto &w : watches_)
        if (auto watch = w.lock())
            if (table.isEmpty() || qstricmp(watch->table_.constData(), table.constData()) == 0)
                watch->lose();
}

// SQLite's update hook: runs inside the statement that writes, so it only takes note.
void Connection::onRowWritten(void *self, int, const char *, const char *table, long long rowid)
{
    for (const auto &w : static_cast<Connection *>(self)->watches_)
        if (auto watch = w.lock())
            if (qstricmp(watch->table_.constData(), table) == 0)
                watch->rowWritten(rowid);
}

// Any rollback, also one SQLite makes itself after an error: rows read since may be gone.
void Connection::onRollback(void *self)
{
    static_cast<Connection *>(self)->loseWatches();
}

void RowChanges::rowWritten(qint64 rowid)
{
    if (lost_)
        return;
    if (rows_.size() >= maxRows_)
        lose();
    else
        rows_.push_back(rowid);
}

void RowChanges::lose()
{
    lost_ = true;
    rows_.clear();
}

std::optional<std::vector<qint64>> RowChanges::take()
{
    std::optional<std::vector<qint64>> out;
    if (!conn_)
        return out;
    const qint64 version = conn_->dataVersion();
    if (!lost_ && version == dataVersion_) {
        std::sort(rows_.begin(), rows_.end());
        rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
        out = std::move(rows_);
    }
    rows_.clear();
    lost_ = false;
    dataVersion_ = version;
    return out;
}

// The system's error number of the last failed call: SQLite keeps it for failures of a
// statement, not for those of a commit, which its file layer still knows.
int Connection::systemErrno() const
{
    if (const int err = sqlite3_system_errno(db_); err != 0)
        return err;
    sqlite3_vfs *vfs = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs
        || !vfs->xGetLastError)
        return 0;
    return vfs->xGetLastError(vfs, 0, nullptr);
}

QString Connection::cannotWrite(const QString &reason) const
{
    return folder_ + QLatin1Char('/') + Database::FileName()
        + QStringLiteral(" に書き込めません。\n") + reason;
}

void Connection::fail(int rc, const QString &table) const
{
    if (depth_ > 0 && sqlite3_get_autocommit(db_))
        const_cast<Connection *>(this)->rollbackOnly_ = true; // SQLite ended the transaction
    const int ext = sqlite3_extended_errcode(db_);
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw KeyViolation(table, folder_);
    const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw FolderBusy(dbmsg::busy(), table, folder_);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw DbError(dbmsg::damaged(), table, folder_);
    case SQLITE_FULL:
        throw DbError(cannotWrite(filewrite::diskFull()), table, folder_);
    case SQLITE_IOERR:
        // The side files (the log, the journal, the shared memory index) report a full disk
        // as a failure of their own kind; the system's error number tells.
        if (const int err = systemErrno(); err != 0)
            throw DbError(cannotWrite(filewrite::reasonOf(err)), table, folder_);
        throw DbError(cannotWrite(QStringLiteral("入出力エラー (コード %1)").arg(ext)), table,
                      folder_);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        throw DbError(QStringLiteral("データベースファイルに書き込めません。"), table, folder_);
    case SQLITE_CONSTRAINT:
        if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            // SQLite names the column as "table.field" after its own English words.
            const QString field = why.section(u'.', -1).trimmed();
            const QString label = dbvocab::fieldLabel(table, field);
            throw DbError(Field::Subject(label) + QStringLiteral(" には値が必要です。"), table,
                          folder_);
        }
        break;
    case SQLITE_ERROR:
        if (why.startsWith(QLatin1String("no such table")))
            throw DbError(dbmsg::tableNotFound(), table, folder_);
        break;
    default:
        break;
    }
    // SQLite's own words are English; the code is what a support person needs.
    throw DbError(QStringLiteral("データベースエラーが発生しました (コード %1)。").arg(ext), table,
                  folder_);
}

void Database::SetBusyWait(int milliseconds)
{
    busyWait().budgetMs = milliseconds;
}

void Database::SetBusyObserver(std::function<void(bool waiting)> observer)
{
    busyWait().observer = std::move(observer);
}

void Database::EndBusyWait()
{
    busyWait().end();
}

void Database::SetBusyActionsByInput(bool byInput)
{
    busyWait().byInput = byInput;
}
