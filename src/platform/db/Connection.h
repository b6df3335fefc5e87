#pragma once

// Internal to the table layer: one SQLite connection per folder and process, its statement
// cache, the stored table definitions and the mapping of SQLite failures to DbError.

#include "platform/db/Schema.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DataSet;
class RecordLocks;
class RowChanges;

struct IndexSchema {
    QString name; // as the system names it ("" for an unnamed primary index)
    QString sqlName; // the SQLite index
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool caseInsensitive = false;
    bool descending = false;
};

struct TableOrder; // the order of a table's rows under an index (Table.cpp)

struct TableSchema {
    QString name; // as created ("Z9kenmei.DB")
    QList<FieldDef> fields;
    QList<IndexSchema> indexes;
    QHash<QString, int> byName; // upper-case field name → position

    int fieldIndex(const QString &fieldName) const { return byName.value(fieldName.toUpper(), -1); }
    const IndexSchema *primary() const;
    const IndexSchema *index(const QString &indexName) const; // "" = primary

    // Statements of the table, made once.
    QString columns; // every column, quoted, in order
    SqlText selectByRowid;
    SqlText insertRow;
    SqlText deleteByRowid;
    SqlText selectPage; // rowid and every column of up to kPageRows rows by rowid
    static constexpr int kPageRows = 32;
    mutable QHash<QByteArray, SqlText> updateByRowid; // by the mask of the changed fields
    mutable QHash<QString, std::shared_ptr<const TableOrder>> orders; // by index
    void makeStatements();
};

QString quoteIdent(const QString &name);
// UTF-8 of text without surrogates into out (three bytes a unit at most); -1, writing
// nothing certain, when the text has a surrogate (Qt's encoder then has the last word).
qsizetype utf8OfBasicPlane(QStringView text, char *out);
bool isTextType(FieldType type);
// Field names of a list "a;b", trimmed, empty ones left out.
QStringList splitFields(const QString &fields);
inline bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}
// Two values as the layer holds them are the same (numbers of either kind by their value).
bool sameValue(const QVariant &a, const QVariant &b);
// A column as stored: its SQL definition, and a field read back from a declared type.
QString columnSql(const FieldDef &field);
FieldDef fieldFromDecl(const QString &name, const QString &declType, bool notNull);

// A statement of a connection's cache and whether it is borrowed now.
struct CachedStmt {
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
};

// A prepared statement borrowed from the cache (or, while the cached one is borrowed, a
// copy of its own); reset when the borrow ends. Every borrower binds every parameter.
class Stmt {
public:
    Stmt(sqlite3_stmt *stmt, class Connection *conn, const QString &table, CachedStmt *cached)
        : stmt_(stmt), conn_(conn), table_(table), cached_(cached)
    { }
    Stmt(Stmt &&other) noexcept;
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    void bind(int index, const QVariant &value); // 1-based
    // A value as fields hold it: invalid for null, never a null of a type.
    void bindStored(int index, const QVariant &value);
    void bindAll(const QVariantList &values, int first = 1);
    // Stored values of the kinds SQLite keeps, bound without a QVariant. A text is UTF-8
    // that stays where it is until the statement is reset.
    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindUtf8(int index, const char *text, qsizetype bytes);
    bool step(); // true while a row is there; DbError/KeyViolation on failure
    void exec(); // steps to the end
    void reset(); // ready to be bound and run again
    qint64 int64(int column) const;
    // A column's value as the layer holds values: invalid for null, never a null of a type.
    QVariant value(int column) const;
    void readRow(std::vector<QVariant> &row, int firstColumn, int count) const;
    int columnCount() const;
    sqlite3_stmt *handle() const { return stmt_; }

private:
    void bindValue(int index, const QVariant &value);
    void bindText(int index, QStringView text);

    sqlite3_stmt *stmt_;
    class Connection *conn_;
    QString table_;
    CachedStmt *cached_; // null for a copy of its own
    // Texts bound here live as long as the borrow (SQLite reads them when the statement
    // runs, and every borrower binds every parameter again).
    QVarLengthArray<char, 2048> texts_;
};

// How a folder's database journals its writes: the rollback journal for folders other
// machines share, the write-ahead log for the per-user work folder; Keep leaves it as is.
enum class Journal { Keep, Rollback, Wal };

// The journal the alias of a session asks for ("JOURNAL" = "WAL"), Keep for a folder
// named directly.
Journal journalFor(const QString &sessionName, const QString &databaseName);

class Connection {
public:
    // The connection of a folder, opened on first use. Without create, a folder without
    // a database file is an error naming the table asked for.
    static std::shared_ptr<Connection> get(const QString &folder, bool create = false,
                                           Journal journal = Journal::Keep,
                                           const QString &forTable = {});
    static std::shared_ptr<Connection> find(const QString &folder); // null when not open
    // A connection of its own on this folder's database file, outside the registry, holding a
    // read of the file as it is committed now until it is destroyed (Table::Snapshot); held
    // open only where reads stay open (keepsReadsOpen), elsewhere briefly (TakeBrief). It may
    // wait for the folder here, never once its read has begun: afterwards any thread may use
    // it, one at a time.
    std::shared_ptr<Connection> readSnapshot(const QString &forTable);
    static void dropUnused();
    static QString canonical(const QString &folder);

    ~Connection();
    sqlite3 *handle() const { return db_; }
    const QString &folder() const { return folder_; }

    Stmt prepare(const QString &sql, const QString &table = {});
    Stmt prepare(const SqlText &sql, const QString &table = {});
    qint64 lastInsertRowid() const;
    int changes() const;
    void exec(const QString &sql, const QString &table = {});

    // The journal of the folder as an alias asks for it (Connection::get does so for the
    // connection it gives).
    void setJournal(Journal journal, const QString &forTable);

    // Stored definition of a table; null when the folder has no such table.
    std::shared_ptr<TableSchema> schema(const QString &tableName);
    std::shared_ptr<TableSchema> requireSchema(const QString &tableName);
    void schemaChanged(); // after own DDL

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    // The one way to hear of a write: runs `run` once the outermost transaction open now has
    // ended, committed or rolled back, so that what it shows or asks shows nothing not yet
    // committed and holds no other user of the folder up; at once (committed, as nothing is
    // open) when none is open. `committed` says whether that transaction's writes stayed.
    // What it throws at once reaches the caller; once the transaction has ended, nothing.
    void afterTransaction(std::function<void(bool committed)> run);
    void afterTransaction(std::function<void()> run);
    // The same on the folder's connection; at once when the folder has none open.
    static void afterTransactionOf(const QString &folder, std::function<void(bool committed)> run);
    static void afterTransactionOf(const QString &folder, std::function<void()> run);
    // The number of the write transaction begin() holds open now, told from every one before;
    // 0 outside one and after SQLite ended it on an error.
    quint64 writeTransaction() const;
    // Rows written on this connection since it opened, by any statement (triggers included).
    qint64 totalChanges() const;

    // Data sets with an open cursor here: asked to read their rows again after a rollback.
    // A component opened and closed again and again takes the same node each time.
    void attach(DataSet *dataSet)
    {
        if (spareUser_.empty()) {
            users_.insert(dataSet);
            return;
        }
        spareUser_.value() = dataSet;
        spareUser_ = std::move(users_.insert(std::move(spareUser_)).node);
    }
    void detach(DataSet *dataSet)
    {
        if (auto node = users_.extract(dataSet))
            spareUser_ = std::move(node);
    }
    bool inUse() const { return !users_.empty(); }
    // Open components on the table read their rows again (it was emptied).
    void tableRowsChanged(const QString &tableName);
    // The same for rows written by statements of the layer's own, which the watches were
    // notified of row by row.
    void tableRowsRewritten(const QString &tableName);
    // The others forget what they read of a row one of them wrote or deleted.
    void rowWritten(const DataSet *by, const QString &tableName, qint64 key);
    // A watch over the rows of a table (its name as stored) written on this connection.
    std::shared_ptr<RowChanges> watchRows(const QString &tableName, size_t maxRows);
    qint64 dataVersion(); // changes when another connection commits

    // The records held while they are edited, on a folder other machines may share; null on
    // a folder in the write-ahead log (the per-user work folder), which no one else opens.
    RecordLocks *recordLocks();
    // A write made one with the reads before it: outside a transaction, the write lock is
    // taken now (true) and ended by endOwnWrite; inside one, its lock is held already (false).
    // A rollback here tells no data set to read its rows again: the caller wrote nothing that
    // stayed.
    bool beginOwnWrite();
    void endOwnWrite(bool commit);

    // The forward read of a component: a statement whose next step gives the row at `at` of
    // the component's order, each with its values, open between the moves of a walk. The
    // statement ends before anything else is written or run here, and when the event loop
    // runs again, so that no read holds the folder while the user works; the rows read stay
    // known to the component until it drops the read.
    struct ForwardRead {
        std::unique_ptr<Stmt> stmt; // null once ended
        int at = 0;
        // While the read goes on with fewer columns: the statement it began with, held open so
        // that the rest of a row is read from the same state of the database. Before the read
        // ends, the owner is notified (DataSet::forwardReadEnds).
        std::unique_ptr<Stmt> guard;
    };
    ForwardRead *forwardRead(const DataSet *owner); // null when none
    ForwardRead &startForwardRead(const DataSet *owner, Stmt stmt); // bind it afterwards
    void dropForwardRead(const DataSet *owner);
    void endForwardReads();
    // The read of the structure's version at a component's opening is held open (on a folder
    // that lets reads stay open) until the next statement here has taken its first step: the
    // opening and its first row are read in one read transaction, and a second opening
    // meanwhile finds the same structure without looking again.
    void releaseSchemaRead()
    {
        if (schemaRead_)
            dropSchemaRead();
    }
    // Only a folder journalled in the write-ahead log lets a read stay open: elsewhere an
    // open read would keep other machines from writing.
    bool keepsReadsOpen() const { return wal_; }

    // Rows SQLite has handed the layer so far on the calling thread, on every connection (to
    // tell how often rows are read).
    static qint64 rowsStepped();

    // Throws the DbError (or KeyViolation) for a failed SQLite call.
    [[noreturn]] void fail(int rc, const QString &table) const;
    // "<database file> に書き込めません。" and the reason.
    QString cannotWrite(const QString &reason) const;
    int systemErrno() const;

private:
    Connection(const QString &folder, sqlite3 *db);
    // The database file of the folder (its canonical path, key) opened; errors name `folder`.
    static std::shared_ptr<Connection> open(const QString &key, bool create,
                                            const QString &forTable, const QString &folder);
    Stmt borrow(CachedStmt &cached, const QString &sql, const QString &table);
    void pruneStatements();
    void takePendingJournal();
    void runAfterTransaction(bool committed);
    void journalChanged(const QString &forTable);
    void finalizeAll();
    void dropSchemaRead();
    void postReadsEnd();
    void invalidateUsers();
    void loseWatches(const QString &tableName = {}); // all watches when empty
    static void onRowWritten(void *self, int op, const char *database, const char *table,
                             long long rowid);
    static void onRollback(void *self);

    QString folder_;
    sqlite3 *db_;
    struct TextHash {
        size_t operator()(const QString &text) const { return qHash(text); }
    };
    // Node-based, so that a borrowed entry stays where it is while others come and go.
    std::unordered_map<QString, CachedStmt, TextHash> byText_;
    std::unordered_map<quint64, CachedStmt> byId_;
    QHash<QString, std::shared_ptr<TableSchema>> schemas_; // upper-case table name
    QString lastTableName_, lastTableKey_; // the name last looked up, and its key
    int schemaVersion_ = -1;
    bool schemaSeenInTransaction_ = false; // checked since the transaction began
    int depth_ = 0;
    quint64 transactions_ = 0; // begun so far
    bool wal_ = false;
    Journal pendingJournal_ = Journal::Keep; // asked for inside a transaction
    bool rollbackOnly_ = false;
    std::set<DataSet *> users_;
    std::set<DataSet *>::node_type spareUser_;
    std::vector<std::weak_ptr<RowChanges>> watches_;
    std::vector<std::function<void(bool)>> afterTransaction_;
    std::unordered_map<const DataSet *, ForwardRead> reads_;
    decltype(reads_)::node_type spareRead_; // a read dropped, for the next one
    // The read last found, by its owner: a walk asks for its read at every row.
    const DataSet *lastReadOwner_ = nullptr;
    ForwardRead *lastRead_ = nullptr;
    bool readsOpen_ = false; // a forward read's statement may be open
    bool readsEndPosted_ = false;
    std::optional<Stmt> schemaRead_; // see releaseSchemaRead (held in place: every open takes it)
    std::unique_ptr<RecordLocks> locks_;
};

// Structure changes on an open folder database (Database.cpp).
void createTableOn(Connection &conn, const TableDef &definition);
void createIndexOn(Connection &conn, const QString &tableName, const IndexDef &index);
void emptyTableOn(Connection &conn, const QString &tableName);

// Messages of the layer.
namespace dbmsg {
QString tableNotFound();
QString folderNotFound();
QString damaged();
QString busy();
QString readOnlyDataSet();
QString notEditing();
QString closed();
QString fieldNotFound(const QString &name);
QString indexNotFound(const QString &name);
QString recordGone();
QString recordLocked();
QString recordChanged();
QString emptyDataSet();
} // namespace dbmsg
