/*
 * Copies rows from inside SQLite's pre-update hook before they change, and writes them back on
 * request. The hook calls onPreUpdate for the top keeper of a connection, which walks down the
 * chain of keepers; handle picks the writes whose key matches, and keep stores the row's Image at
 * its first write. attach and detach update the chain, the keepers() map and the hook registration
 * together, and these have to stay in step. putBack detaches first, reads the present rows as the
 * redo, then updates, deletes or inserts from the images in one transaction and gives the redo to
 * a new keeper.
 */
#include "RowUndo.h"

#include "Connection.h"
#include "DataSet.h"
#include "DbError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// The keeper attached to each open connection: SQLite has one pre-update hook per connection.
std::unordered_map<sqlite3 *, RowUndo *> &keepers()
{
    // An entry points to the top keeper of its connection, the one the hook is registered with;
    // those under it are reached through below_.
    static std::unordered_map<sqlite3 *, RowUndo *> map;
    return map;
}

} // namespace

RowUndo::RowUndo(DataSet &onTablesOf, const std::vector<Rows> &rows)
    : RowUndo(onTablesOf, rows, nullptr)
{ }

RowUndo::RowUndo(DataSet &onTablesOf, const std::vector<Rows> &rows, RowUndo *under)
    : conn_(onTablesOf.folderConnection())
{
    // Names are resolved to column indexes before attach runs, so an unknown table or field throws
    // while the keeper already on the folder is still untouched.
    for (const Rows &r : rows) {
        const std::shared_ptr<TableSchema> schema = conn_->requireSchema(r.table);
        Kept t;
        t.rows = r;
        t.sqlName = schema->name.toUtf8();
        t.columnCount = int(schema->fields.size());
        t.keyColumn = schema->fieldIndex(r.keyField);
        if (t.keyColumn < 0)
            throw DbError(dbmsg::fieldNotFound(r.keyField), r.table, conn_->folder());
        // Both forms of the key are filled in, and keyIsText decides which one is compared. Any
        // type but QString is compared as a whole number.
        t.keyIsText = r.key.typeId() == QMetaType::QString;
        t.keyText = r.key.toString().toUtf8();
        t.keyInteger = r.key.toLongLong();
        for (const QString &name : r.fields) {
            const int column = schema->fieldIndex(name);
            if (column < 0)
                throw DbError(dbmsg::fieldNotFound(name), r.table, conn_->folder());
            t.fieldColumns.push_back(column);
        }
        tables_.push_back(std::move(t));
    }
    attach(under);
}

// Used by putBack for the redo: the tables come already resolved, with the images to put back next
// time.
RowUndo::RowUndo(std::shared_ptr<Connection> conn, std::vector<Kept> tables)
    : conn_(std::move(conn)), tables_(std::move(tables))
{
    attach();
}

RowUndo::~RowUndo()
{
    detach(true);
}

void RowUndo::attach(RowUndo *under)
{
    sqlite3 *db = conn_->handle();
    // A reference into the map, null for a connection seen for the first time; assigning it below
    // changes the entry itself.
    RowUndo *&keeper = keepers()[db];
    // A new keeper stacks only on the present top of the chain. If `under` has stopped or another
    // keeper has taken its place, the whole chain is ended instead.
    if (under && under == keeper && under->attached_) {
        below_ = under;
        under->above_ = this;
        under->relies_ = keepsAllOf(*under);
    } else {
        // Every keeper there was on the folder has lost its moment.
        for (RowUndo *k = keeper; k && k != this;) {
            // Read before the links are cleared, or the walk down the chain would stop at the
            // first keeper.
            RowUndo *next = k->below_;
            k->attached_ = false;
            k->lost_ = true;
            k->above_ = nullptr;
            k->below_ = nullptr;
            k = next;
        }
    }
    keeper = this;
    // Registering replaces the callback set before on this connection, so the keeper below is from
    // now on reached only through onPreUpdate's walk.
    sqlite3_preupdate_hook(db, onPreUpdate, this);
    attached_ = true;
}

void RowUndo::detach(bool ending)
{
    if (!attached_)
        return;
    // Cleared first, so a second detach, such as the destructor's after stop or putBack, returns
    // at once.
    attached_ = false;
    if (below_ && below_->relies_) {
        // The one below kept nothing while this one kept: it takes the rows it lacks, each as
        // this one found it at its first write, which no write since the moment of the one
        // below had reached. The write under way, if any, reaches it next (onPreUpdate).
        below_->takeRowsOf(*this, ending);
        // When a middle keeper leaves, the one below may rely on the next one up, provided that
        // one covers all its rows; with none above, it keeps for itself again.
        below_->relies_ = above_ && above_->keepsAllOf(*below_);
    }
    if (above_) {
        // A keeper leaving from under another only has to be unlinked: the hook stays registered
        // with the top one.
        above_->below_ = below_;
        if (below_)
            below_->above_ = above_;
    } else {
        sqlite3 *db = conn_->handle();
        if (below_) {
            below_->above_ = nullptr;
            keepers()[db] = below_;
            sqlite3_preupdate_hook(db, onPreUpdate, below_);
        } else {
            sqlite3_preupdate_hook(db, nullptr, nullptr);
            // The entry goes with the last keeper; otherwise a later attach for the same handle
            // would walk from a pointer to a keeper that may be gone.
            keepers().erase(db);
        }
    }
    above_ = nullptr;
    below_ = nullptr;
}

bool RowUndo::sameRows(const Kept &a, const Kept &b)
{
    // Table names are compared without regard to ASCII case, as SQLite does. The fields to put
    // back are left out on purpose: they change what putBack writes, not which rows are kept.
    return qstricmp(a.sqlName.constData(), b.sqlName.constData()) == 0 && a.keyColumn == b.keyColumn
        && a.keyIsText == b.keyIsText
        && (a.keyIsText ? a.keyText == b.keyText : a.keyInteger == b.keyInteger);
}

bool RowUndo::keepsAllOf(const RowUndo &other) const
{
    // Each table and key of the other needs an equal one here. One that is missing makes the
    // result false, and the lower keeper then reads its rows itself.
    return std::all_of(other.tables_.begin(), other.tables_.end(), [this](const Kept &o) {
        return std::any_of(tables_.begin(), tables_.end(),
                           [&o](const Kept &t) { return sameRows(t, o); });
    });
}

void RowUndo::takeRowsOf(RowUndo &above, bool ending)
{
    for (Kept &t : tables_) {
        const auto a = std::find_if(above.tables_.begin(), above.tables_.end(),
                                    [&t](const Kept &k) { return sameRows(k, t); });
        if (a == above.tables_.end())
            continue;
        for (auto &[rowid, image] : a->images) {
            // A row already here was written before the upper keeper took over, so its image is
            // the older one and stands. Images are moved only from a keeper being destroyed:
            // putBack detaches too, and still needs its own afterwards.
            if (!t.images.contains(rowid))
                t.images.emplace(rowid, ending ? std::move(image) : image);
        }
    }
}

void RowUndo::stop()
{
    // Detaching comes first so that a keeper below that relied on this one receives its rows, as
    // copies.
    detach();
    lost_ = true;
}

size_t RowUndo::rowsKept() const
{
    // Rows that a keeper above holds on behalf of this one are not counted until they are handed
    // down.
    size_t n = 0;
    for (const Kept &t : tables_)
        n += t.images.size();
    return n;
}

namespace {

// A column's value into the image: value(c) is SQLite's value of column c.
template<class Type, class Integer, class Real, class Bytes>
void readCells(std::vector<RowUndo::Cell> &cells, QByteArray &bytes, int columns, Type type,
               Integer integer, Real real, Bytes data)
{
    cells.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        RowUndo::Cell &cell = cells[size_t(c)];
        // The type is asked before the value, since SQLite's text and blob accessors may convert
        // the value they read.
        cell.type = type(c);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = integer(c);
            break;
        case SQLITE_FLOAT:
            cell.real = real(c);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const QByteArrayView view = data(c, cell.type);
            // An offset rather than a pointer, because the buffer may move as it grows. A text of
            // 2 bytes followed by a BLOB of 3 gives the spans {0, 2} and {2, 3}.
            cell.span = {quint32(bytes.size()), quint32(view.size())};
            bytes.append(view);
            break;
        }
        default:
            cell.type = SQLITE_NULL;
        }
    }
}

} // namespace

void RowUndo::bind(sqlite3_stmt *st, int parameter, const Image &image, int column)
{
    const Cell &cell = image.cells[size_t(column)];
    switch (cell.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(st, parameter, cell.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(st, parameter, cell.real);
        break;
    case SQLITE_TEXT:
        // SQLITE_STATIC makes SQLite read the image's buffer without copying it, so the image must
        // stay unchanged until the statement has run. An empty text stays empty rather than NULL,
        // as constData() is not null.
        sqlite3_bind_text(st, parameter, image.bytes.constData() + cell.span.at,
                          int(cell.span.size), SQLITE_STATIC);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(st, parameter, image.bytes.constData() + cell.span.at,
                          int(cell.span.size), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_null(st, parameter);
    }
}

bool RowUndo::keyMatches(const Kept &table, sqlite3_value *value)
{
    if (!value)
        return false;
    if (!table.keyIsText) {
        // A REAL is compared by its whole part, so a stored 7.0 matches the key 7; a number stored
        // as text does not match.
        const int type = sqlite3_value_type(value);
        return (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            && sqlite3_value_int64(value) == table.keyInteger;
    }
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return false;
    // The text is fetched before its length, so that the length is that of the UTF-8 form. The
    // comparison is byte for byte: case and trailing spaces count, whatever the column's
    // collation.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return sqlite3_value_bytes(value) == table.keyText.size()
        && std::memcmp(text, table.keyText.constData(), size_t(table.keyText.size())) == 0;
}

// The row's values before the write (present), or that it was not there; only its first
// write since the moment counts.
void RowUndo::keep(Kept &table, qint64 rowid, sqlite3 *db, bool present)
{
    if (table.images.contains(rowid))
        return;
    // Asked only for a row not kept yet. stop() hands the rows to a relying keeper below, which
    // then handles this same write itself when onPreUpdate moves on.
    if (over_ && over_()) {
        stop();
        return;
    }
    Image image;
    image.present = present;
    if (present) {
        // A protected value of the row before the write, for each column.
        std::vector<sqlite3_value *> old(size_t(table.columnCount), nullptr);
        for (int c = 0; c < table.columnCount; ++c) {
            // These values last only while the hook runs, which is why readCells copies them. If
            // one cannot be read, the keeper gives up its moment rather than hold a partial row.
            if (sqlite3_preupdate_old(db, c, &old[size_t(c)]) != SQLITE_OK) {
                stop();
                return;
            }
        }
        readCells(
            image.cells, image.bytes, table.columnCount,
            [&](int c) { return sqlite3_value_type(old[size_t(c)]); },
            [&](int c) { return qint64(sqlite3_value_int64(old[size_t(c)])); },
            [&](int c) { return sqlite3_value_double(old[size_t(c)]); },
            [&](int c, int type) {
                const void *p = type == SQLITE_TEXT
                    ? static_cast<const void *>(sqlite3_value_text(old[size_t(c)]))
                    : sqlite3_value_blob(old[size_t(c)]);
                return QByteArrayView(static_cast<const char *>(p),
                                      sqlite3_value_bytes(old[size_t(c)]));
            });
    }
    table.images.emplace(rowid, std::move(image));
}

// SQLite's pre-update hook: runs inside the statement that writes, before the row changes.
void RowUndo::onPreUpdate(void *self, sqlite3 *db, int op, const char *database, const char *table,
                          long long oldRowid, long long newRowid)
{
    // Tables of the temp schema and of attached databases are passed over, even under a kept name.
    if (std::strcmp(database, "main") != 0)
        return;
    for (auto *undo = static_cast<RowUndo *>(self); undo;) {
        RowUndo *next = undo->below_; // taken first: keeping may stop this one
        // A keeper that relies on the one above is skipped, so the row is read once.
        if (undo->attached_ && !(undo->above_ && undo->relies_))
            undo->handle(db, op, table, oldRowid, newRowid);
        undo = next;
    }
}

void RowUndo::handle(sqlite3 *db, int op, const char *table, long long oldRowid, long long newRowid)
{
    for (Kept &t : tables_) {
        if (qstricmp(t.sqlName.constData(), table) != 0)
            continue;
        sqlite3_value *key = nullptr;
        switch (op) {
        case SQLITE_INSERT:
            // An inserted row is kept as absent, so putting back deletes it. If the same rowid was
            // deleted earlier since the moment, the image from that delete stays.
            if (sqlite3_preupdate_new(db, t.keyColumn, &key) == SQLITE_OK && keyMatches(t, key))
                keep(t, newRowid, db, false);
            break;
        case SQLITE_DELETE:
            if (sqlite3_preupdate_old(db, t.keyColumn, &key) == SQLITE_OK && keyMatches(t, key))
                keep(t, oldRowid, db, true);
            break;
        case SQLITE_UPDATE: {
            sqlite3_value *newKey = nullptr;
            // A row counts whether it leaves the key or arrives at it: with the key 5, both a
            // change from 5 to 6 and one from 6 to 5 are kept.
            const bool ours
                = (sqlite3_preupdate_old(db, t.keyColumn, &key) == SQLITE_OK && keyMatches(t, key))
                || (sqlite3_preupdate_new(db, t.keyColumn, &newKey) == SQLITE_OK
                    && keyMatches(t, newKey));
            if (!ours)
                break;
            keep(t, oldRowid, db, true);
            // A changed rowid touches two places. Going from 3 to 9 keeps 3 as present and 9 as
            // absent, so that 9 is deleted and 3 inserted again. The first keep may have stopped
            // this keeper, hence the second look at attached_.
            if (newRowid != oldRowid && attached_)
                keep(t, newRowid, db, false);
            break;
        }
        default:
            break;
        }
        return;
    }
}

std::unique_ptr<RowUndo> RowUndo::putBack()
{
    if (lost_)
        throw DbError(QStringLiteral("元に戻す内容が失われました。"), QString(), conn_->folder());
    // The keeper leaves the hook before writing, so its own restoring writes cannot add to the
    // images being walked.
    detach();
    std::vector<Kept> redo;
    // The redo watches the same tables and keys; its images are filled in below, each before its
    // row is changed.
    for (const Kept &t : tables_) {
        Kept r;
        r.rows = t.rows;
        r.sqlName = t.sqlName;
        r.keyColumn = t.keyColumn;
        r.keyText = t.keyText;
        r.keyInteger = t.keyInteger;
        r.keyIsText = t.keyIsText;
        r.columnCount = t.columnCount;
        r.fieldColumns = t.fieldColumns;
        redo.push_back(std::move(r));
    }
    try {
        conn_->begin();
        for (size_t i = 0; i < tables_.size(); ++i) {
            const Kept &t = tables_[i];
            Kept &r = redo[i];
            const std::shared_ptr<TableSchema> schema = conn_->requireSchema(t.rows.table);
            const QString name = quoteIdent(schema->name);
            // The rows as they are now: the redo.
            for (const auto &[rowid, image] : t.images) {
                Stmt read = conn_->prepare(schema->selectByRowid, t.rows.table);
                read.bindInt64(1, rowid);
                Image now;
                if (read.step()) {
                    now.present = true;
                    sqlite3_stmt *st = read.handle();
                    readCells(
                        now.cells, now.bytes, t.columnCount,
                        [st](int c) { return sqlite3_column_type(st, c); },
                        [st](int c) { return qint64(sqlite3_column_int64(st, c)); },
                        [st](int c) { return sqlite3_column_double(st, c); },
                        [st](int c, int type) {
                            const void *p = type == SQLITE_TEXT
                                ? static_cast<const void *>(sqlite3_column_text(st, c))
                                : sqlite3_column_blob(st, c);
                            return QByteArrayView(static_cast<const char *>(p),
                                                  sqlite3_column_bytes(st, c));
                        });
                }
                const bool rowThere = now.present;
                r.images.emplace(rowid, std::move(now));
                if (!t.fieldColumns.empty()) {
                    // Only these fields go back, into the row as it stands.
                    if (!image.present || !rowThere)
                        continue;
                    // Rows added since the moment stay and rows deleted since are not brought
                    // back; from here on the row exists both then and now.
                    QStringList sets;
                    for (int c : t.fieldColumns)
                        sets << quoteIdent(schema->fields[c].name) + QStringLiteral("=?");
                    Stmt update = conn_->prepare(
                        QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ")
                            + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE rowid=?"),
                        t.rows.table);
                    int p = 0;
                    for (int c : t.fieldColumns)
                        bind(update.handle(), ++p, image, c);
                    // The rowid takes the last parameter: with two fields they are ?1 and ?2, and
                    // the rowid is ?3.
                    update.bindInt64(++p, rowid);
                    update.exec();
                } else if (!image.present && rowThere) {
                    // Rows added since go in this first pass, before anything is inserted, and by
                    // the end of it the redo holds every kept row of the table.
                    Stmt remove = conn_->prepare(schema->deleteByRowid, t.rows.table);
                    remove.bindInt64(1, rowid);
                    remove.exec();
                }
            }
            if (!t.fieldColumns.empty())
                continue;
            // Whole rows back under their rowids. A row whose key another one holds now is
            // one of the kept rows too (everything written since is kept), put back in turn.
            const QString insert = QStringLiteral("INSERT OR REPLACE INTO ") + name
                + QStringLiteral(" (rowid,") + schema->columns + QStringLiteral(") VALUES (?")
                + QString(QStringLiteral(",?")).repeated(t.columnCount) + QLatin1Char(')');
            for (const auto &[rowid, image] : t.images) {
                if (!image.present)
                    continue;
                Stmt put = conn_->prepare(insert, t.rows.table);
                put.bindInt64(1, rowid);
                // Parameter 1 is the rowid, so column 0 goes to ?2; a table of three columns has
                // four parameters.
                for (int c = 0; c < t.columnCount; ++c)
                    bind(put.handle(), c + 2, image, c);
                // Say rowids 1 and 2 have swapped the unique codes A and B: putting 1 back with A
                // removes 2, which holds A now, and 2's own turn inserts it again with B.
                put.exec();
            }
        }
        conn_->commit();
    } catch (...) {
        // begin() is inside the try as well, so there may be no transaction to roll back.
        if (conn_->inTransaction())
            conn_->rollback();
        // The images were only read, so the keeper can take up the hook again and putBack can be
        // tried once more.
        attach();
        throw;
    }
    for (const Kept &t : tables_)
        if (!t.images.empty())
            conn_->tableRowsRewritten(t.rows.table);
    lost_ = true; // spent
    // The redo attaches with no `under`, so it becomes the folder's only keeper and any other
    // still attached there loses its moment.
    return std::unique_ptr<RowUndo>(new RowUndo(conn_, std::move(redo)));
}
