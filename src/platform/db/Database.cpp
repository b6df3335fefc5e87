/*
 * Carries out operations on whole tables and whole database files of a folder through SQLite. Most
 * of them take a shared Connection, run their SQL on it and then report the change with
 * schemaChanged or tableRowsChanged. The helpers ending in On work on a connection the caller
 * already holds, which lets CopyTables build tables inside its own transaction. FileDamage and the
 * reading side of SalvageRows open the file by themselves through RawFile and RawStmt, because
 * they need plain result codes where a damaged file is an expected case.
 */
#include "Database.h"

#include "Collation.h"
#include "Connection.h"
#include "DataSet.h"
#include "DbError.h"
#include "platform/sys/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace {

// SQLite keeps index names unique across the whole database, not per table, so the table is part
// of the name. A unique index ByCode with two fields on table items becomes "ITEMS|U|2|ByCode".
// The primary flag is tested first because a primary index may carry the unique flag too.
QString indexSqlName(const QString &table, const IndexDef &index)
{
    const QChar kind = index.primary ? QLatin1Char('P')
        : index.unique               ? QLatin1Char('U')
                                     : QLatin1Char('I');
    return table.toUpper() + QLatin1Char('|') + kind + QLatin1Char('|')
        + QString::number(index.fields.size()) + QLatin1Char('|') + index.name;
}

IndexDef toIndexDef(const IndexSchema &ix)
{
    IndexDef def;
    def.name = ix.name;
    def.fields = ix.fields;
    def.primary = ix.primary;
    def.unique = ix.unique; // a primary index is unique, as the catalog declares it
    def.caseInsensitive = ix.caseInsensitive;
    def.descending = ix.descending;
    return def;
}

// Runs work in a transaction of its own (or inside the one already open).
template<class Work>
void inTransaction(Connection &conn, Work work)
{
    conn.begin();
    try {
        work();
    } catch (...) {
        // SQLite rolls back table and index changes as well as rows, so the schema is announced as
        // changed here too: the work may have made the connection read tables that no longer exist
        // in that form.
        conn.rollback();
        conn.schemaChanged();
        throw;
    }
    conn.commit();
    conn.schemaChanged();
}

// Hands the folder back so that the check can wrap an argument of Connection::get: a blank or
// missing folder throws before a connection is asked for.
QString existingFolder(const QString &folder, const QString &table)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        throw DbError(dbmsg::folderNotFound(), table, folder);
    return folder;
}

} // namespace

void createIndexOn(Connection &conn, const QString &tableName, const IndexDef &index)
{
    const auto schema = conn.requireSchema(tableName);
    if (index.fields.isEmpty())
        throw DbError(QStringLiteral("インデックス '%1' に項目がありません。").arg(index.name),
                      tableName, conn.folder());
    QStringList cols;
    QSet<int> used;
    // Turns one field name into an index term and notes its position in used. Text terms name
    // their collation, since SQLite can use an index for comparing or sorting only where the
    // collations agree.
    auto column = [&](const QString &name, bool caseInsensitive) {
        const int i = schema->fieldIndex(name);
        if (i < 0)
            throw DbError(dbmsg::fieldNotFound(name), tableName, conn.folder());
        used.insert(i);
        const FieldDef &f = schema->fields[i];
        QString col = quoteIdent(f.name);
        if (isTextType(f.type))
            col += QStringLiteral(" COLLATE ")
                + QLatin1String(caseInsensitive ? collation::kNoCase : collation::kCp932);
        // The flag belongs to the whole index, so primary key fields appended below descend as
        // well, and reading the index backwards gives a fully ascending order.
        if (index.descending)
            col += QStringLiteral(" DESC");
        return col;
    };
    for (const QString &name : index.fields)
        cols << column(name, index.caseInsensitive);
    // Plain indexes end with the primary key: equal keys then keep primary-key order
    // without a sort.
    if (!index.primary && !index.unique) {
        // Fields the index already has are skipped by position. With a primary key of Code, Line
        // and a plain index on Line, the terms become Line, Code. A table without a primary index
        // gets no extra terms.
        if (const IndexSchema *primary = schema->primary())
            for (const QString &name : primary->fields)
                if (!used.contains(schema->fieldIndex(name)))
                    cols << column(name, false);
    }
    const bool unique = index.primary || index.unique;
    conn.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                  .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                       quoteIdent(indexSqlName(schema->name, index)), quoteIdent(schema->name),
                       cols.join(QLatin1Char(','))),
              tableName);
    conn.schemaChanged();
}

void createTableOn(Connection &conn, const TableDef &definition)
{
    const QString name = definition.fileName;
    if (name.trimmed().isEmpty() || definition.fields.isEmpty())
        throw DbError(QStringLiteral("テーブルの定義が正しくありません。"), name, conn.folder());
    QStringList cols;
    QSet<QString> names;
    for (const FieldDef &f : definition.fields) {
        // SQLite compares column names without regard to case, so "Code" and "CODE" count as
        // duplicates here and are turned down before the old table is touched.
        if (f.name.trimmed().isEmpty() || names.contains(f.name.toUpper()))
            throw DbError(QStringLiteral("項目名 '%1' が正しくありません。").arg(f.name), name,
                          conn.folder());
        names.insert(f.name.toUpper());
        cols << columnSql(f);
    }
    QList<IndexDef> indexes = definition.indexes;
    // The primary index must be created first: createIndexOn looks it up in the schema to extend
    // the plain indexes, and one made earlier would lack the key fields. The other indexes keep
    // their given order.
    std::stable_partition(indexes.begin(), indexes.end(),
                          [](const IndexDef &ix) { return ix.primary; });
    // Dropping the old table belongs to the same transaction, so when a column or index definition
    // fails, the replaced table comes back with its rows.
    inTransaction(conn, [&] {
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdent(name), name);
        conn.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(quoteIdent(name), cols.join(QLatin1Char(','))),
                  name);
        // createIndexOn looks the table up by name and has to find the new columns, not those of
        // the table just dropped.
        conn.schemaChanged();
        for (const IndexDef &ix : std::as_const(indexes))
            createIndexOn(conn, name, ix);
    });
}

void emptyTableOn(Connection &conn, const QString &tableName)
{
    const auto schema = conn.requireSchema(tableName);
    // Only rows go; the columns and indexes stay, so the change is reported as one of rows and not
    // of the schema.
    conn.exec(QStringLiteral("DELETE FROM ") + quoteIdent(schema->name), tableName);
    conn.tableRowsChanged(tableName);
}

QString Database::FileName()
{
    return QStringLiteral("zmtables.sqlite");
}

bool Database::TableExists(const QString &folder, const QString &tableName)
{
    // A blank folder or one without a database file is a plain "no" here, whereas the operations
    // that go through existingFolder throw for a missing folder.
    if (folder.trimmed().isEmpty() || !QFileInfo::exists(QDir(folder).filePath(FileName())))
        return false;
    return Connection::get(folder, false, Journal::Keep, tableName)->schema(tableName) != nullptr;
}

QStringList Database::TableNames(const QString &folder)
{
    if (!QFileInfo::exists(QDir(existingFolder(folder, {})).filePath(FileName())))
        return {};
    auto conn = Connection::get(folder);
    // The name filter keeps out SQLite's internal tables, such as sqlite_sequence.
    Stmt st = conn->prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                           "AND name NOT LIKE 'sqlite%' ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.value(0).toString();
    return names;
}

TableDef Database::Definition(const QString &folder, const QString &tableName)
{
    const auto schema
        = Connection::get(existingFolder(folder, tableName), false, Journal::Keep, tableName)
              ->requireSchema(tableName);
    TableDef def;
    def.fileName = schema->name;
    def.fields = schema->fields;
    for (const IndexSchema &ix : schema->indexes)
        def.indexes << toIndexDef(ix);
    return def;
}

void Database::CreateTable(const QString &folder, const TableDef &definition)
{
    auto conn = Connection::get(existingFolder(folder, definition.fileName), true, Journal::Keep,
                                definition.fileName);
    createTableOn(*conn, definition);
}

void Database::DeleteTable(const QString &folder, const QString &tableName)
{
    auto conn = Connection::get(existingFolder(folder, tableName), false, Journal::Keep, tableName);
    const auto schema = conn->requireSchema(tableName);
    // SQLite drops a table's indexes along with it, so they need no statements of their own.
    conn->exec(QStringLiteral("DROP TABLE ") + quoteIdent(schema->name), tableName);
    conn->schemaChanged();
}

void Database::EmptyTable(const QString &folder, const QString &tableName)
{
    emptyTableOn(
        *Connection::get(existingFolder(folder, tableName), false, Journal::Keep, tableName),
        tableName);
}

void Database::CopyTables(const QString &fromFolder, const QString &toFolder,
                          const QStringList &tableNames)
{
    auto src = Connection::get(existingFolder(fromFolder, {}));
    // All definitions are read before the target is touched, so a source table that cannot be
    // found stops the copy while the target is still unchanged.
    QList<TableDef> defs;
    for (const QString &name : tableNames)
        defs << Definition(fromFolder, name);
    // Canonical paths are compared so that two spellings of one folder count as the same. Copying
    // a folder onto itself would drop each table in createTableOn before its rows were read.
    if (Connection::canonical(fromFolder) == Connection::canonical(toFolder))
        throw DbError(QStringLiteral("コピー元とコピー先が同じフォルダです。"), QString(),
                      toFolder);
    auto dst = Connection::get(existingFolder(toFolder, {}), true);
    inTransaction(*dst, [&] {
        for (const TableDef &def : std::as_const(defs)) {
            // This opens a nested transaction whose commit does not end the outer one, so a
            // failure in a later table also takes back the tables copied before it.
            createTableOn(*dst, def);
            const QString table = quoteIdent(def.fileName);
            const int columns = int(def.fields.size());
            Stmt read = src->prepare(QStringLiteral("SELECT * FROM ") + table, def.fileName);
            // Values go in by position, which works because the target was just built from the
            // same field list. Three fields give "VALUES (?,?,?)"; parameters count from 1 and
            // result columns from 0, hence c + 1.
            const QString insert = QStringLiteral("INSERT INTO ") + table
                + QStringLiteral(" VALUES (")
                + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(','))
                + QLatin1Char(')');
            while (read.step()) {
                Stmt write = dst->prepare(insert, def.fileName);
                for (int c = 0; c < columns; ++c)
                    write.bindStored(c + 1, read.value(c));
                write.exec();
            }
        }
    });
}

void Database::BackupFolder(const QString &folder, const QString &toFolder)
{
    auto src = Connection::get(existingFolder(folder, {}));
    if (!QDir().mkpath(toFolder))
        throw DbError(QStringLiteral("フォルダを作成できません。"), QString(), toFolder);
    const QString target = QDir(toFolder).filePath(FileName());
    sqlite3 *out = nullptr;
    int rc = sqlite3_open_v2(target.toUtf8().constData(), &out,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(out, "main", src->handle(), "main");
        if (backup) {
            // -1 copies all remaining pages in one call. The return value is not needed: the
            // backup functions leave their error on the destination handle, where sqlite3_errcode
            // finds it after the finish, even when the init gave no backup object.
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(out);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths;
    // closing null does nothing. The error code has to be taken before this.
    sqlite3_close(out);
    if (rc != SQLITE_OK)
        throw DbError(rc == SQLITE_FULL ? filewrite::diskFull()
                                        : QStringLiteral("バックアップを作成できません。"),
                      QString(), toFolder);
    // The target folder may itself be open in this process, and its tables have just been replaced
    // beneath that connection.
    if (auto open = Connection::find(toFolder))
        open->schemaChanged();
}

void Database::RebuildIndexes(const QString &folder)
{
    auto conn = Connection::get(existingFolder(folder, {}));
    auto check = [&] {
        Stmt st = conn->prepare(QStringLiteral("PRAGMA integrity_check"));
        QStringList problems;
        while (st.step())
            problems << st.value(0).toString();
        // integrity_check answers with the single row "ok" or with one row per problem, so
        // anything but exactly that row is returned as a list of problems.
        return problems == QStringList {QStringLiteral("ok")} ? QStringList() : problems;
    };
    QStringList problems = check();
    // Faults that lie only in an index disappear with the rebuild. The second check, made only
    // when the first found something, therefore reports just what REINDEX could not repair.
    conn->exec(QStringLiteral("REINDEX"));
    if (!problems.isEmpty())
        problems = check();
    if (!problems.isEmpty())
        throw DbError(dbmsg::damaged() + QLatin1Char('\n') + problems.first(), QString(), folder);
}

void Database::DropUnusedConnections()
{
    Connection::dropUnused();
}

// ---- transactions

Transaction::Transaction(DataSet &onTablesOf) : conn_(onTablesOf.folderConnection())
{
    // If begin throws, the object was never constructed and its destructor does not run, so
    // nothing is rolled back that had not begun.
    conn_->begin();
}

Transaction::Transaction(const QString &folder) : conn_(Connection::get(existingFolder(folder, {})))
{
    conn_->begin();
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        // An exception leaving a destructor would end the program, so a failing rollback must be
        // caught here.
        conn_->rollback();
    } catch (...) {
        // Unwinding from the failure that ended the work: the rollback happened, only
        // telling the open components failed; they read their rows when next used.
    }
}

void Transaction::Commit()
{
    // Once Commit or Rollback has run, further calls and the destructor do nothing, which keeps
    // one ending for each begin even when transactions are nested.
    if (done_)
        return;
    done_ = true;
    conn_->commit();
}

void Transaction::Rollback()
{
    if (done_)
        return;
    // Set before the call, so that a rollback that throws is not tried a second time by the
    // destructor.
    done_ = true;
    conn_->rollback();
}

namespace {

// A database file opened by itself, outside the layer's connections.
class RawFile {
public:
    RawFile(const QString &file, int flags)
    {
        // db_ may be set even when opening fails, so the destructor closes it in either case;
        // sqlite3_close_v2 accepts null.
        rc_ = sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr);
        if (rc_ == SQLITE_OK) {
            // With extended codes on, callers compare only the low byte (rc & 0xFF) when they want
            // the general kind of error.
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, 5000);
            // Indexes made by createIndexOn name these collations. SQLite knows them only per
            // connection, and statements that use such an index fail without them.
            collation::registerAll(db_);
        }
    }
    ~RawFile() { sqlite3_close_v2(db_); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    sqlite3 *db() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
    int rc_ = SQLITE_OK;
};

class RawStmt {
public:
    // A failed prepare leaves st_ null, which sqlite3_finalize accepts; users test ok() before
    // stepping.
    RawStmt(sqlite3 *db, const QString &sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        rc_ = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st_, nullptr);
    }
    ~RawStmt() { sqlite3_finalize(st_); }
    RawStmt(const RawStmt &) = delete;
    RawStmt &operator=(const RawStmt &) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    sqlite3_stmt *get() const { return st_; }

private:
    sqlite3_stmt *st_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The stored name of a table (names compare without regard to case); "" when there is none.
// The table's name as the file stores it: empty when the file has no such table, nullopt when
// the file's list of tables cannot be read.
std::optional<QString> storedTableName(sqlite3 *db, const QString &tableName)
{
    RawStmt q(db,
              QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                             "name=?1 COLLATE NOCASE"));
    if (!q.ok())
        return std::nullopt;
    const QByteArray name = tableName.toUtf8();
    sqlite3_bind_text(q.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // Three outcomes are kept apart: no row means the table is absent, a row carries its stored
    // spelling, and any other code means the list could not be read. SalvageRows treats absence as
    // complete and unreadability as failure.
    const int rc = sqlite3_step(q.get());
    if (rc == SQLITE_DONE)
        return QString();
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.get(), 0)));
}

QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList names;
    RawStmt q(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!q.ok())
        return names;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(q.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(q.get()) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.get(), 0)));
    return names;
}

} // namespace

std::optional<QString> Database::FileDamage(const QString &folder)
{
    const QString file = QDir(folder).filePath(FileName());
    if (!QFileInfo::exists(file))
        return std::nullopt;
    // Without the create flag a missing file is not made. Write access lets SQLite roll back a
    // journal left by an interrupted write before the file is judged.
    RawFile raw(file, SQLITE_OPEN_READWRITE);
    // Only what SQLite finds damaged counts: a file another machine has locked, or one that
    // cannot be opened, is left to the components' own errors. SQLite's own words (and its
    // check's) are English: the reason is given in the system's language.
    const auto damaged = [](int rc) -> std::optional<QString> {
        // The low byte is the primary code: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xFF gives 11,
        // SQLITE_CORRUPT.
        switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
            return QStringLiteral("データベースの内容が壊れています。");
        case SQLITE_NOTADB:
            return QStringLiteral("データベースファイルの形式ではありません。");
        default:
            return std::nullopt;
        }
    };
    // Opening reads little of the file, so damage often shows only at a later prepare or step;
    // each stage therefore passes its code through the same lambda.
    if (!raw.ok())
        return damaged(raw.rc());
    RawStmt check(raw.db(), QStringLiteral("PRAGMA quick_check"));
    if (!check.ok())
        return damaged(check.rc());
    if (const int rc = sqlite3_step(check.get()); rc != SQLITE_ROW)
        return damaged(rc);
    // The first row is either "ok" or the first problem found, so one step is enough. quick_check
    // does not compare index entries with the rows, which the fuller check in RebuildIndexes does.
    if (QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0))) != "ok")
        return damaged(SQLITE_CORRUPT);
    // A zero-length file is a valid empty database to SQLite and passes the check above; counting
    // tables is what catches it.
    RawStmt tables(raw.db(),
                   QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    if (!tables.ok())
        return damaged(tables.rc());
    if (const int rc = sqlite3_step(tables.get()); rc != SQLITE_ROW)
        return damaged(rc);
    if (sqlite3_column_int64(tables.get(), 0) == 0)
        return QStringLiteral("テーブルがありません。");
    return std::nullopt;
}

Database::Salvage Database::SalvageRows(const QString &fromFile, const QString &toFolder,
                                        const QString &tableName)
{
    // Starts as no rows and not whole, so each early return below reports an incomplete salvage
    // unless whole is set first.
    Salvage result;
    RawFile from(fromFile, SQLITE_OPEN_READWRITE);
    if (!from.ok())
        return result;
    const std::optional<QString> stored = storedTableName(from.db(), tableName);
    if (!stored)
        return result;
    if (stored->isEmpty()) {
        result.whole = true; // nothing there to take over
        return result;
    }
    const QString &source = *stored;
    auto conn
        = Connection::get(existingFolder(toFolder, tableName), false, Journal::Keep, tableName);
    const auto target = conn->requireSchema(tableName);
    const QStringList sourceColumns = columnsOf(from.db(), source);
    QStringList shared;
    // One list in the target's spelling and order serves both the SELECT and the INSERT, so result
    // column c always belongs to parameter c + 1. With target Code, Name, Memo and source NAME,
    // CODE, Old, it holds Code and Name.
    for (const FieldDef &f : target->fields)
        for (const QString &c : sourceColumns)
            if (c.compare(f.name, Qt::CaseInsensitive) == 0)
                shared << quoteIdent(f.name);
    if (shared.isEmpty())
        return result;
    RawStmt read(from.db(),
                 QStringLiteral("SELECT ") + shared.join(QLatin1Char(','))
                     + QStringLiteral(" FROM ") + quoteIdent(source));
    if (!read.ok())
        return result;
    int copied = 0;
    bool refused = false;
    int readEnd = SQLITE_DONE;
    inTransaction(*conn, [&] {
        Stmt insert = conn->prepare(
            QStringLiteral("INSERT INTO ") + quoteIdent(target->name) + QStringLiteral(" (")
                + shared.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                + QStringList(shared.size(), QStringLiteral("?")).join(QLatin1Char(','))
                + QLatin1Char(')'),
            tableName);
        // readEnd keeps the reason the loop stopped. A read error ends the loop without an
        // exception, so the rows copied up to that point are still committed.
        while ((readEnd = sqlite3_step(read.get())) == SQLITE_ROW) {
            // sqlite3_bind_value passes on the value with its SQLite type, without a detour
            // through Qt types that could change it.
            for (int c = 0; c < int(shared.size()); ++c)
                sqlite3_bind_value(insert.handle(), c + 1, sqlite3_column_value(read.get(), c));
            const int rc = sqlite3_step(insert.handle());
            if (rc == SQLITE_DONE)
                ++copied;
            else if ((rc & 0xFF) == SQLITE_CONSTRAINT)
                refused = true;
            else
                conn->fail(rc, tableName);
            // A statement must be reset before it can be bound again, after a refused row as well.
            // Old bindings survive the reset, but the loop overwrites each of them.
            insert.reset();
        }
    });
    conn->tableRowsChanged(tableName);
    result.rows = copied;
    // Both ends must be complete: ten readable rows with one refused give rows 9 and whole false,
    // and so does a read that breaks off after nine.
    result.whole = readEnd == SQLITE_DONE && !refused;
    return result;
}
