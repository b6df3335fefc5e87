#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

class Connection;

// The rows of one table written since the watch last looked: every insert, update and delete
// on the folder's connection, whichever component or statement made it, is reported by rowid.
// The watch loses track, and says so, after a rollback, after more writes than it keeps, when
// the table is emptied or the folder's structure changes, when another connection has
// committed to the file, and once the connection is closed. Made by Table::WatchRows.
class RowChanges {
public:
    // The rows written since the last call (each once, ascending), or nullopt when the watch
    // lost track; in both cases it watches afresh from now.
    std::optional<std::vector<qint64>> take();

    static constexpr size_t kMaxRows = 256; // more writes than this lose track, by default

private:
    friend class Connection;
    RowChanges(Connection *conn, const QByteArray &table, size_t maxRows)
        : conn_(conn), table_(table), maxRows_(maxRows)
    { }
    void rowWritten(qint64 rowid);
    void lose();

    Connection *conn_; // null once the connection is closed
    QByteArray table_; // as SQLite names it
    size_t maxRows_;
    std::vector<qint64> rows_;
    bool lost_ = true; // until the first take
    qint64 dataVersion_ = -1;
};
