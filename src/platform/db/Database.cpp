#include "Database.h"

#include "Collation.h"
#include "Connection.h"
#include "DataSet.h"
#include "DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace {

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
        conn.rollback();
        conn.schemaChanged();
        throw;
    }
    conn.commit();
    conn.schemaChanged();
}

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
        if (index.descending)
            col += QStringLiteral(" DESC");
        return col;
    };
    for (const QString &name : index.fields)
        cols << column(name, index.caseInsensitive);
    // Plain indexes end with the primary key: equal keys then keep primary-key order
    // without a sort.
    if (!index.primary && !index.unique) {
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
        if (f.name.trimmed().isEmpty() || names.contains(f.name.toUpper()))
            throw DbError(QStringLiteral("項目名 '%1' が正しくありません。").arg(f.name), name,
                          conn.folder());
        names.insert(f.name.toUpper());
        cols << columnSql(f);
    }
    QList<IndexDef> indexes = definition.indexes;
    std::stable_partition(indexes.begin(), indexes.end(),
                          [](const IndexDef &ix) { return ix.primary; });
    inTransaction(conn, [&] {
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdent(name), name);
        conn.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(quoteIdent(name), cols.join(QLatin1Char(','))),
                  name);
        conn.schemaChanged();
        for (const IndexDef &ix : std::as_const(indexes))
            createIndexOn(conn, name, ix);
    });
}

void emptyTableOn(Connection &conn, const QString &tableName)
{
    const auto schema = conn.requireSchema(tableName);
    conn.exec(QStringLiteral("DELETE FROM ") + quoteIdent(schema->name), tableName);
    conn.tableRowsChanged(tableName);
}

QString Database::FileName()
{
    return QStringLiteral("zmtables.sqlite");
}

bool Database::TableExists(const QString &folder, const QString &tableName)
{
    if (folder.trimmed().isEmpty() || !QFileInfo::exists(QDir(folder).filePath(FileName())))
        return false;
    return Connection::get(folder, false, Journal::Keep, tableName)->schema(tableName) != nullptr;
}

QStringList Database::TableNames(const QString &folder)
{
    if (!QFileInfo::exists(QDir(existingFolder(folder, {})).filePath(FileName())))
        return {};
    auto conn = Connection::get(folder);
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
    QList<TableDef> defs;
    for (const QString &name : tableNames)
        defs << Definition(fromFolder, name);
    if (Connection::canonical(fromFolder) == Connection::canonical(toFolder))
        throw DbError(QStringLiteral("コピー元とコピー先が同じフォルダです。"), QString(),
                      toFolder);
    auto dst = Connection::get(existingFolder(toFolder, {}), true);
    inTransaction(*dst, [&] {
        for (const TableDef &def : std::as_const(defs)) {
            createTableOn(*dst, def);
            const QString table = quoteIdent(def.fileName);
            const int columns = int(def.fields.size());
            Stmt read = src->prepare(QStringLiteral("SELECT * FROM ") + table, def.fileName);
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
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(out);
    }
    sqlite3_close(out);
    if (rc != SQLITE_OK)
        throw DbError(rc == SQLITE_FULL ? QStringLiteral("ディスクの空き容量が足りません。")
                                        : QStringLiteral("バックアップを作成できません。"),
                      QString(), toFolder);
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
        return problems == QStringList {QStringLiteral("ok")} ? QStringList() : problems;
    };
    QStringList problems = check();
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
        conn_->rollback();
    } catch (...) {
        // Unwinding from the failure that ended the work: the rollback happened, only
        // telling the open components failed; they read their rows when next used.
    }
}

void Transaction::Commit()
{
    if (done_)
        return;
    done_ = true;
    conn_->commit();
}

void Transaction::Rollback()
{
    if (done_)
        return;
    done_ = true;
    conn_->rollback();
}
