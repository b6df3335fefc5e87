#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class Connection;
class DataSet;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The rows of some tables of one folder as they are at a moment, each kept as it is first
// written from then on (inserted, changed or deleted, by any component or statement on the
// folder's connection, rolled back or not), so that putting them back returns those rows to
// that moment exactly: a one-step undo whose cost follows what the work after the moment
// wrote, never what the tables hold. One keeps at a time per folder: a second one made on
// the folder ends the keeping of the first, which then has lost its moment (lost()).
class RowUndo {
public:
    struct Rows {
        QString table; // as the folder names it
        QString keyField; // only rows whose key field holds the key (before or after a write)
        QVariant key; // a text or a whole number
        QStringList fields; // put back only these fields of a row that stays; empty: whole rows
    };

    // Starts keeping, from now, on the connection of the open component's folder.
    RowUndo(DataSet &onTablesOf, const std::vector<Rows> &rows);
    // The same while `under`, the one keeping on that folder, goes on keeping too (a change
    // that may yet be refused takes its own moment, and the one before it stays whole): the
    // rows written from now on reach both (read once, where this one keeps every row `under`
    // would: `under` takes them when this one ends); once this one ends, `under` keeps alone
    // again.
    RowUndo(DataSet &onTablesOf, const std::vector<Rows> &rows, RowUndo *under);
    ~RowUndo();
    RowUndo(const RowUndo &) = delete;
    RowUndo &operator=(const RowUndo &) = delete;

    // Puts every kept row back as it was at the moment, in one transaction (a failure leaves
    // every row as it was and the keeping going on), and returns the undo of that: the rows
    // as they were just before, kept from now on, so that putting those back redoes.
    std::unique_ptr<RowUndo> putBack();

    // Stops keeping: writes from now on are not undone, and the moment is lost.
    void stop();
    // Stops keeping at the first row to keep once over() returns true (the undo was given up
    // meanwhile), so that a keeper nobody will use stops holding rows.
    void stopWhen(std::function<bool()> over) { over_ = std::move(over); }
    bool lost() const { return lost_; }
    size_t rowsKept() const;

    // A row as it was: each column's type and value, texts and BLOBs in one buffer.
    struct Cell {
        int type = 0; // SQLite's: SQLITE_INTEGER … SQLITE_NULL
        union {
            qint64 integer;
            double real;
            struct {
                quint32 at, size; // in bytes
            } span;
        };
    };
    struct Image {
        bool present = false; // false: the row was not there at the moment
        std::vector<Cell> cells; // every column, in the table's order
        QByteArray bytes;
    };

private:
    struct Kept {
        Rows rows;
        QByteArray sqlName; // as SQLite names the table
        int keyColumn = -1;
        QByteArray keyText; // the key as stored text, or
        qint64 keyInteger = 0; // as a whole number
        bool keyIsText = true;
        int columnCount = 0;
        std::vector<int> fieldColumns; // of rows.fields
        std::unordered_map<qint64, Image> images; // by rowid
    };

    RowUndo(std::shared_ptr<Connection> conn, std::vector<Kept> tables);
    void attach(RowUndo *under = nullptr);
    void detach(bool ending = false); // ending: this one goes, its rows may be moved below
    static bool sameRows(const Kept &a, const Kept &b); // one table, one key
    bool keepsAllOf(const RowUndo &other) const; // every row other would keep, this one keeps
    void takeRowsOf(RowUndo &above, bool ending); // the rows above kept that this one lacks
    void handle(sqlite3 *db, int op, const char *table, long long oldRowid, long long newRowid);
    static bool keyMatches(const Kept &table, sqlite3_value *value);
    void keep(Kept &table, qint64 rowid, sqlite3 *db, bool present);
    static void bind(sqlite3_stmt *st, int parameter, const Image &image, int column);
    static void onPreUpdate(void *self, sqlite3 *db, int op, const char *database,
                            const char *table, long long oldRowid, long long newRowid);

    std::shared_ptr<Connection> conn_;
    std::vector<Kept> tables_;
    std::function<bool()> over_;
    bool attached_ = false;
    bool lost_ = false;
    // Keepers on one folder at once: the hook reaches the one above, which hands every write
    // down to the one below it.
    RowUndo *above_ = nullptr;
    RowUndo *below_ = nullptr;
    // Keeps nothing itself while the one above keeps every row it would; takes the rows
    // that one kept when it ends, so a write is read once however many keep it.
    bool relies_ = false;
};
