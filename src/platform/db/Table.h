#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/RowCache.h"
#include "platform/db/RowChanges.h"
#include "platform/db/Schema.h"
#include "platform/db/SqlText.h"

#include <QByteArray>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Connection;
class Session;
enum class Journal;
class Stmt;
struct TableOrder;
struct WhereStatements;
struct CondText;
struct TableSchema;

enum IndexOption : unsigned {
    IndexPrimary = 1,
    IndexUnique = 2,
    IndexCaseInsensitive = 4,
    IndexDescending = 8,
};
using IndexOptions = unsigned;

// A table component: one table of the folder its alias (DatabaseName) names in its session,
// in the order of an index (IndexName, or IndexFieldNames "a;b"; the primary index when
// both are empty; rows of equal keys in primary-key order), with an optional range on the
// leading index fields, a filter and a master link. Several components on one table are
// independent cursors; each sees the others' posted rows after Refresh or on reopening.
//
// Table names are the table files' names ("Z9MEISAI.DB") and compare without regard to case.
// DatabaseName is an alias of the session or, when it is an absolute path, the folder.
class Table : public DataSet, private RowValues::Completer {
public:
    Table();
    Table(const QString &databaseName, const QString &tableName, const QString &indexName = {});
    ~Table() override;

    QString SessionName() const { return sessionName_; }
    void SetSessionName(const QString &name);
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString &name);
    QString TableName() const { return tableName_; }
    void SetTableName(const QString &name);
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString &name); // "" = primary index; reorders an open table
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &fields);

    // The folder DatabaseName stands for now (resolved through the session).
    QString Folder() const;
    bool Exists() const;

    // The current index.
    QStringList GetIndexNames();
    int IndexFieldCount();
    Field &IndexFields(int index);

    // Ranges on the leading fields of the current index; fewer values than index fields
    // leave the others open. SetRangeStart/SetRangeEnd put the table into the SetKey
    // state in which field assignments write the bound; ApplyRange applies them.
    void SetRange(const QVariantList &start, const QVariantList &end);
    void SetRangeStart();
    void SetRangeEnd();
    void ApplyRange();
    void CancelRange();
    // Applies the range and deletes every row in it (within the master link and the filter)
    // at once, as one statement: no record becomes current on the way and no delete event
    // runs. Returns how many rows went; the range stays applied.
    int DeleteRange(const QVariantList &start, const QVariantList &end);

    // Finds the record whose leading index fields equal the values (within the range and
    // filter); true and moved there, or false and not moved.
    bool FindKey(const QVariantList &values);
    // Moves to the first record whose key is at or after the values (a text value matches
    // as a prefix does: "ab" finds "abc"); to the last record when none is.
    void FindNearest(const QVariantList &values);

    // Master link: while the master source's data set is open, this table is ranged on
    // its leading index fields = the master's MasterFields ("a;b") of its current record,
    // follows every move of the master, and a new record takes the master's values.
    void SetMasterSource(DataSource *source);
    DataSource *MasterSource() const { return master_; }
    void SetMasterFields(const QString &fields);
    QString MasterFields() const { return masterFields_; }

    // Structure. CreateTable replaces an existing table of the name; AddIndex builds a
    // further index on the existing rows (refused with KeyViolation when a unique one
    // does not hold). EmptyTable deletes every row; DeleteTable removes the table.
    void CreateTable(const TableDef &definition);
    void AddIndex(const QString &name, const QString &fields, IndexOptions options = 0);
    void DeleteIndex(const QString &name);
    void EmptyTable();
    void DeleteTable();
    TableDef Definition() const;

    // A watch over the rows of the table written from now on (RowChanges.h), losing track after
    // more than maxRows writes; the table is open.
    std::shared_ptr<RowChanges> WatchRows(size_t maxRows = RowChanges::kMaxRows);

    QString ErrorTableName() const override { return tableName_; }
    QString ErrorFolder() const override;

    // A transaction is open on the folder's connection: what it wrote is not committed yet.
    bool InTransaction() const;

    class Appender;
    class Reader;
    class RowWalk;
    class Snapshot;

protected:
    void openCursor() override;
    void closeCursor() override;
    void loadFieldDefs() override;
    int rowCount() override;
    qint64 rowKey(int pos) override;
    int positionOf(qint64 key) override;
    const RowValues *fetchRow(qint64 key, bool fresh = false) override;
    const RowValues *fetchRowAt(int pos) override;
    void rowWrittenElsewhere(const QString &tableName, qint64 key) override;
    void forwardReadEnds() override;
    qint64 insertRow(std::vector<QVariant> &values) override;
    bool updateRow(qint64 key, const std::vector<QVariant> &values,
                   const std::vector<bool> &changed) override;
    void deleteRow(qint64 key) override;
    void rowsChanged() override;
    void reloadRowList() override;
    std::optional<qint64> locateRow(const QStringList &fields, const QVariantList &values,
                                    LocateOptions options) override;
    void onNewRecord() override;
    void holdRecord(qint64 key) override;
    void releaseRecord() override;
    bool othersMayWrite() override;
    std::shared_ptr<Connection> folderConnection() override;

private:
    struct Range {
        QVariantList start;
        QVariantList end;
    };
    struct KeyBuffer {
        std::vector<QVariant> values;
        std::vector<bool> assigned;
    };
    // The conditions of the master link, the range and the filter, made once per change,
    // with the statements built on them.
    struct BaseConditions {
        bool valid = false;
        QString where; // "" or "WHERE ..."
        QVariantList params;
        std::shared_ptr<WhereStatements> statements; // null until asked for
        std::string shape; // of the text (see CondText); empty: made afresh each time
    };

    Connection &connection() const;
    // Where the table is, as its session and alias gave it when last looked up.
    struct Place {
        quint64 generation = 0; // of the sessions and aliases looked up (none: 0)
        Session *session = nullptr; // the session of the name; null when none is
        QString folder;
        Journal journal {};
        std::weak_ptr<Connection> conn; // the folder's connection, once opened
    };
    const Place &place() const; // DbError for a missing session or alias
    void forgetPlace();
    std::shared_ptr<Connection> openConnection() const;
    std::shared_ptr<TableSchema> schema() const;
    void resolveOrder();
    void orderChanged();
    void ensureRows();
    void buildRows();
    BaseConditions &baseConditions();
    // The statements on the base conditions, shared with the other components on the order.
    WhereStatements &whereStatements();
    const SqlText &rowsWithValuesSql();
    void conditionsChanged() { base_.valid = false; }
    void addConditions(CondText &conds, QVariantList &params);
    QString keyEquals(const QVariantList &values, QVariantList &params);
    void addKeyEquals(CondText &conds, const QVariantList &values, QVariantList &params);
    void addRange(CondText &conds, const QVariantList &start, const QVariantList &end,
                  QVariantList &params);
    // The rows of the order under the base conditions and condition ("" for none).
    QString selectSql(const QString &columns, const QString &condition);
    std::optional<qint64> firstMatch(const QString &condition, const QVariantList &params);
    qint64 nextAutoIncValue(int field);
    RowValues &cacheRow(qint64 key, const Stmt &st, int firstColumn);
    // Whether the cached row of key is as stored: read whole inside the write transaction open
    // now, with nothing written on the connection since but this table's updates of other rows.
    bool readInThisTransaction(qint64 key) const;
    bool freshRowsHold() const; // what freshRows_ says still holds
    RowValues &rowSlot(qint64 key); // the cache's row of the key, to be read
    void complete(RowValues &row, size_t column) override;
    void settleLiveRow(); // before the forward read's statement moves on
    void forgetLayout(); // the fields and the order are laid out again at the next open
    // Before the forward read (stmt, guard) steps to the row at.
    void narrowForwardRead(std::unique_ptr<Stmt> &stmt, std::unique_ptr<Stmt> &guard, int at);
    void endPartialRows();
    void dropRead(); // ends the forward read
    bool readsNarrow() const { return narrow_.layout != nullptr; }
    // The select of Reader and RowWalk: the columns (quoted, comma-separated) of the rows of
    // a key, in order.
    std::unique_ptr<Stmt> keySelect(const QVariantList &key, const QString &columns);
    // The same prepared on another connection of the folder (a snapshot's).
    std::unique_ptr<Stmt> keySelect(const QVariantList &key, const QString &columns,
                                    Connection &on);
    void forgetRow(qint64 key);
    void forgetRows();
    void checkStillAsRead(qint64 key);
    void rowWritten(qint64 key);
    void setRange(std::optional<Range> range);
    void startKeyEditing(bool start);
    void linkMaster();
    void unlinkMaster();
    void masterEvent(DataEvent event, Field *field);
    void applyMasterRange();
    void refreshMasterRange();

    QString sessionName_;
    QString databaseName_;
    QString tableName_;
    QString indexName_;
    QString indexFieldNames_;
    QPointer<DataSource> master_;
    QString masterFields_;
    QMetaObject::Connection masterLink_;

    mutable Place place_;

    // While open.
    Session *attachedTo_ = nullptr; // the session told of the open
    mutable std::shared_ptr<Connection> conn_;
    mutable std::shared_ptr<TableSchema> schema_;
    std::shared_ptr<const TableOrder> order_;
    // The structure the fields and the order were laid out for at the last open (held, so
    // that a structure read again is never taken for it).
    std::shared_ptr<TableSchema> openedSchema_;
    std::optional<Range> range_;
    std::optional<Range> masterRange_;
    bool editingStart_ = true; // SetKey state: which bound the fields write
    KeyBuffer startKey_;
    KeyBuffer endKey_;
    BaseConditions base_;
    std::vector<qint64> rows_; // under the order, range, master link and filter
    bool rowsValid_ = false;
    int counted_ = -1; // the rows' number counted while rows_ is not valid; -1 unknown
    std::unordered_map<qint64, int> rowPos_; // built on demand for long row lists
    RowCache cache_; // row values by rowid
    int lastFetched_ = -1; // the position last read: reading the next one is a walk
    // A forward read on a folder that lets reads stay open goes on, after its first rows,
    // with the columns read of them (and widens the set when another one is read): the rest
    // of a row is read by its rowid when first needed, while the read's first statement
    // holds the same state of the database.
    struct Narrowing {
        std::vector<char> wanted; // per data field: read of a row of this read
        // The data fields selected now (their columns in the statement); null: every one.
        std::shared_ptr<const RowValues::Layout> layout;
        int prepared = 0; // statements made for the read so far
        qint64 lastKey = 0; // the row read before
        bool hasLast = false;
        bool filledIn = false; // a row read narrow was filled in since the last step
    } narrow_;
    std::vector<qint64> partial_; // rows cached with columns left out
    // Rows read whole inside the connection's write transaction `transaction`, while its count
    // of written rows stood at `changes` but for this table's own updates: no other program
    // can write in between, and any other write here moves the count.
    struct FreshRows {
        quint64 transaction = 0;
        qint64 changes = -1;
        std::unordered_set<qint64> keys;
    } freshRows_;
    // The first row of the forward read, while its statement stands on it with the columns
    // the row has not read yet.
    std::optional<qint64> liveRow_;
    // The record being edited, held against other programs on a folder they may share, and
    // what its post checks: whether another connection committed since its edit began, and
    // whether this process wrote the record meanwhile (its own writes are no conflict).
    struct HeldRecord {
        qint64 key = 0;
        qint64 dataVersion = 0;
        bool writtenHere = false;
    };
    std::optional<HeldRecord> held_;
};

// Adds rows to the table of an open component through one prepared statement, for loads of
// many rows inside a transaction. Each value is converted as its field's assignment does it
// (texts cut at the field's width in CP932 bytes, empty texts stored as null, whole numbers
// checked against their range, the field's rule kept, read-only fields refused), but no record
// is made current and no event of the component or of its fields runs: the component, like
// every other one, sees the rows as rows another component posted, after Refresh.
class Table::Appender {
public:
    explicit Appender(Table &table);
    ~Appender();
    Appender(const Appender &) = delete;
    Appender &operator=(const Appender &) = delete;

    // Values of the row being built, by data field (Field::Index()); fields given no value
    // stay null. A value of another type than the field's is converted as SetValue does.
    void setInteger(int field, qint64 value);
    void setFloat(int field, double value); // a timestamp field takes its day number
    void setText(int field, QStringView text);
    void setCp932(int field, QByteArrayView bytes); // a text as CP932 bytes, the files' form
    void setBytes(int field, const QByteArray &bytes);
    void setValue(int field, const QVariant &value);

    // Writes the row, filling in auto-increment values, and starts the next; returns its
    // key. A row refused (a required field empty, a key the table holds, a row outside the
    // table's rule across its fields, as a post refuses it) keeps its values.
    qint64 append();

private:
    struct Value {
        enum Kind : std::uint8_t { Null, Integer, Float, Text, Stored } kind = Null;
        union {
            qint64 integer;
            double real;
            qsizetype text; // where the text begins in texts_
            size_t stored; // its place in stored_
        };
        qsizetype bytes = 0; // of a text
    };

    Field &writable(int field) const; // throws for a field no assignment may change
    // Refuses a value outside the field's rule, as an assignment does; `stored` as the field
    // stores it.
    void keep(const Field &field, const QVariant &stored) const;
    // Refuses a row that breaks the table's rule across its fields, as a post does.
    void keepRow() const;
    // The value of the row being built for a data field, as the field stores it.
    QVariant valueAt(size_t field) const;

    // What a column's rule asks of its values, resolved once: nothing, the characters of a
    // text, or every value.
    enum class Check : std::uint8_t { None, Characters, Values };

    Table &table_;
    std::shared_ptr<Connection> conn_;
    std::unique_ptr<Stmt> insert_;
    std::vector<Field *> fields_;
    std::vector<Check> checks_;
    std::vector<size_t> required_; // the fields a row must fill, auto-increments aside
    std::vector<size_t> autoIncrements_;
    std::vector<Value> values_;
    std::string texts_; // UTF-8 of the row's texts
    std::vector<QVariant> stored_; // values bound as the layer stores them
};

// Reads the rows of a key from the table of an open component through one prepared select,
// for reads of many rows: the rows FindKey finds for the values (within the range and the
// filter; a record filter of OnFilterRecord does not apply), in the component's order. Each
// value is given as its field's Value() gives it but without building a QVariant; no record
// is made current and no event of the component or of its fields runs.
class Table::Reader {
public:
    Reader(Table &table, const QVariantList &key);
    // The same rows as the snapshot of the table's folder holds them.
    Reader(Table &table, const QVariantList &key, const Snapshot &snapshot);
    // The row of the rowid alone (none when it is gone), whatever the table's range;
    // seek() reads another row by its rowid the same way.
    Reader(Table &table, qint64 rowid);
    bool seek(qint64 rowid); // true when the row is there; it is the current row
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool next(); // to the next row; false after the last

    // A value of the current row, as Value() gives it.
    struct Value {
        enum Kind : std::uint8_t {
            Null,
            Integer, // a whole number (QVariant of qint64)
            Float, // a number (double)
            Days, // the day number of a date or time field: Value() gives DaysToDateTime of it
            Flag, // a logical field
            Text, // UTF-8, valid until the next row
            Bytes, // a BLOB's bytes, valid until the next row
            Other, // a value stored as another type than its field's: value() converts it
        };
        Kind kind = Null;
        union {
            qint64 integer;
            double real;
            bool flag;
        };
        QByteArrayView text; // of Text and Bytes
    };
    // By data field (Field::Index()).
    Value at(int field) const;
    QVariant value(int field) const; // Value() itself, of any kind
    qint64 rowid() const; // of the current row

private:
    Reader(Table &table, const QVariantList &key, std::shared_ptr<Connection> on);

    std::shared_ptr<Connection> conn_;
    std::unique_ptr<Stmt> select_;
    std::vector<FieldType> types_;
};

// The folder of an open table as it is committed at the moment this is made, read through a
// connection of its own for as long as this lives (Reader over it): what the folder's own
// connection writes afterwards, or holds uncommitted in a transaction open now, is never seen
// here. Made on the thread of the folder's connection; it and the readers made over it may then
// be used on another thread, by one thread at a time, and destroyed there.
class Table::Snapshot {
public:
    // Null on a folder that is not journalled in the write-ahead log: there a read held open
    // would keep every writer out. Throws DbError when the folder's file cannot be read.
    static std::unique_ptr<Snapshot> Take(Table &table);
    // The same on any folder, for a read that ends at once on the thread that takes it: on a
    // folder in the rollback journal the read keeps every writer out while it lasts (the
    // folder's own connection too: it is destroyed before that one commits). Throws DbError
    // when the folder is locked for writing beyond the busy wait.
    static std::unique_ptr<Snapshot> TakeBrief(Table &table);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    explicit Snapshot(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) { }
    friend class Table::Reader;
    std::shared_ptr<Connection> conn_;
};

// Walks the rows of a key as Reader finds them, showing each through the component's own
// fields: after next() the fields read the row as after a move to it (the same values, the
// same conversions), but the cursor stays, no row is cached and no event runs, so a long walk
// costs one prepared select and one row of values. Only the data fields named are read; the
// others read as null meanwhile. Once the walk ends the fields show the component's current
// record again.
class Table::RowWalk {
public:
    RowWalk(Table &table, const QVariantList &key, const std::vector<const Field *> &fields);
    // Only the rows of these rowids that are the key's.
    RowWalk(Table &table, const QVariantList &key, const std::vector<qint64> &rowids,
            const std::vector<const Field *> &fields);
    ~RowWalk();
    RowWalk(const RowWalk &) = delete;
    RowWalk &operator=(const RowWalk &) = delete;

    bool next(); // to the next row; false after the last
    qint64 rowid() const; // of the row shown

private:
    QString selected(Table &table, const std::vector<const Field *> &fields);

    std::shared_ptr<Connection> conn_;
    std::vector<int> columns_; // Field::Index() of the columns selected, in their order
    QByteArray rowidList_; // bound to select_ without a copy: outlives it
    std::unique_ptr<Stmt> select_;
    RowValues row_;
    DataSet::RowsShown shown_;
};

// A table opened for the time of a look-up: opened when it was closed, and closed again at
// the end of the scope (also when the look-up throws) unless it was open before or keepOpen()
// was called. A failure to close is dropped, so that an error that ended the look-up stays
// in front.
class OpenedTable {
public:
    explicit OpenedTable(Table &table);
    ~OpenedTable();
    OpenedTable(const OpenedTable &) = delete;
    OpenedTable &operator=(const OpenedTable &) = delete;

    void keepOpen() { close_ = false; }
    Table &operator*() const { return table_; }
    Table *operator->() const { return &table_; }

private:
    Table &table_;
    bool close_;
};
