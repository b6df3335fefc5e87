#pragma once

#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_stmt;

// The data values of one row as a cursor holds it. A row read from a statement keeps the
// columns as SQLite gave them and builds a column's QVariant when it is first read: a walk
// that reads a few fields of a wide table builds, and later frees, those fields' values only.
// The values are the ones Stmt::value gives (a whole number as qint64, a real as double, a
// text as QString, a BLOB as a QByteArray that is never null, null as an invalid QVariant).
// A value read stays where it is as long as the row is not read or assigned again.
class RowValues {
public:
    RowValues() = default;
    explicit RowValues(std::vector<QVariant> values);
    // A copy keeps room for every value too.
    RowValues(const RowValues &other);
    RowValues &operator=(const RowValues &other);
    RowValues(RowValues &&) = default;
    RowValues &operator=(RowValues &&) = default;

    size_t size() const { return cells_.size(); }
    const QVariant &operator[](size_t column) const
    {
        const Cell &cell = cells_[column];
        if (cell.slot >= 0)
            return values_[size_t(cell.slot)];
        return cell.kind == Cell::Null ? null() : build(column);
    }
    // Every value, in column order.
    std::vector<QVariant> all() const;
    // Copies the first count values to out.
    void copyTo(std::vector<QVariant>::iterator out, size_t count) const;

    // The columns firstColumn .. firstColumn + count - 1 of the statement's current row.
    void read(sqlite3_stmt *stmt, int firstColumn, int count);
    // Values already built.
    void assign(std::vector<QVariant>::const_iterator first,
                std::vector<QVariant>::const_iterator last);
    // The value of a column, to be written over.
    QVariant &at(size_t column);

private:
    struct Cell {
        enum Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
        Kind kind = Null;
        std::int16_t slot = -1; // where the value built stands in values_; -1 before
        std::uint32_t bytes = 0; // of a text or BLOB
        union {
            qint64 integer = 0;
            double real;
            size_t offset; // where a text or BLOB begins in bytes_
        };
    };

    static const QVariant &null();
    const QVariant &build(size_t column) const;

    // The values built, in the order they were; reserved for every column, so that a value
    // never moves once built.
    mutable std::vector<QVariant> values_;
    mutable std::vector<Cell> cells_;
    std::string bytes_; // the texts and BLOBs of the cells
};
