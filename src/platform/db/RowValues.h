#pragma once

#include <QVariant>

#include <cstdint>
#include <memory>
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
    // Fills in the columns of a row read without them (readSome), as they stand in the same
    // read of the database the row came from: at least the column asked for, or every one.
    class Completer {
    public:
        virtual void complete(RowValues &row, size_t column) = 0;

    protected:
        ~Completer() = default;
    };

    // The columns a narrow read selects (in the statement, in this order) of count columns: a
    // row read narrow keeps cells for these alone, so that the rows of a walk stay small.
    class Layout {
    public:
        Layout(std::vector<int> columns, size_t count);

    private:
        friend class RowValues;
        std::vector<int> columns_;
        std::vector<int> cellOf_; // per column: its cell, or -1 for one left out
    };

    RowValues() = default;
    explicit RowValues(std::vector<QVariant> values);
    // A copy keeps room for every value too.
    RowValues(const RowValues &other);
    RowValues &operator=(const RowValues &other);
    RowValues(RowValues &&other) noexcept;
    RowValues &operator=(RowValues &&other) noexcept;

    size_t size() const { return count_; }
    const QVariant &operator[](size_t column) const
    {
        if (const Cell *cell = stored(column); cell && cell->slot >= 0)
            return values_[size_t(cell->slot)];
        return build(column);
    }
    // A column's value as the row holds it, for a typed read that builds no QVariant: a number
    // as SQLite gave it, a text as its UTF-8 bytes (valid until the row is read again or another
    // of its columns left out is read).
    // Built where the column's value is a QVariant already (built, written, a BLOB): read that
    // with operator[].
    struct Peek {
        enum Kind : std::uint8_t { Null, Integer, Real, Text, Built };
        Kind kind = Built;
        std::uint32_t bytes = 0; // of a text
        union {
            qint64 integer = 0;
            double real;
            const char *text;
        };
    };
    Peek peek(size_t column) const
    {
        Cell &cell = present(column);
        Peek p;
        if (cell.slot != -1) {
            if (cell.slot == kReadNull)
                p.kind = Peek::Null;
            return p;
        }
        cell.peeked = true;
        switch (cell.kind) {
        case Cell::Integer:
            p.kind = Peek::Integer;
            p.integer = cell.integer;
            break;
        case Cell::Real:
            p.kind = Peek::Real;
            p.real = cell.real;
            break;
        case Cell::Text:
            p.kind = Peek::Text;
            p.bytes = cell.bytes;
            p.text = bytes_.data() + cell.offset;
            break;
        case Cell::Null:
            p.kind = Peek::Null;
            break;
        default:
            break;
        }
        return p;
    }
    // Every value, in column order.
    std::vector<QVariant> all() const;
    // Copies the first count values to out.
    void copyTo(std::vector<QVariant>::iterator out, size_t count) const;

    // The columns firstColumn .. firstColumn + count - 1 of the statement's current row.
    void read(sqlite3_stmt *stmt, int firstColumn, int count);
    // Of the layout's columns only those it selects (in the statement from firstColumn on);
    // the others are filled in by the completer, for the row of this key, when one is first
    // read. Without a layout, none of count columns is read.
    void readSome(sqlite3_stmt *stmt, int firstColumn, const std::shared_ptr<const Layout> &layout,
                  int count, Completer *completer, qint64 key);
    // Fills in the columns left out from the statement's current row (the same row, read
    // whole from firstColumn on); null when the row is not there.
    void fillIn(sqlite3_stmt *stmt, int firstColumn);
    // Fills in one column left out, from the statement's current row (the same row); the
    // others stay left out.
    void fillColumn(sqlite3_stmt *stmt, int firstColumn, size_t column);
    bool complete() const { return completer_ == nullptr; }
    qint64 key() const { return key_; }
    // Marks the columns read so far (a value built or peeked, a null read) in read; returns how
    // many were not marked before.
    int addColumnsRead(std::vector<char> &read) const;
    // Values already built.
    void assign(std::vector<QVariant>::const_iterator first,
                std::vector<QVariant>::const_iterator last);
    // The value of a column, to be written over.
    QVariant &at(size_t column);

private:
    struct Cell {
        enum Kind : std::uint8_t { Null, Integer, Real, Text, Blob, Absent };
        Kind kind = Null;
        bool peeked = false; // read through peek
        // Where the value built stands in values_; -1 before, kReadNull once a null was read.
        std::int16_t slot = -1;
        std::uint32_t bytes = 0; // of a text or BLOB
        union {
            qint64 integer = 0;
            double real;
            size_t offset; // where a text or BLOB begins in bytes_
        };
    };

    static constexpr std::int16_t kReadNull = -2;
    static const QVariant &null();
    // The cell of a column as it stands; null for one a narrow row left out.
    Cell *stored(size_t column) const
    {
        if (!cellOf_)
            return &cells_[column];
        const int cell = cellOf_[column];
        return cell >= 0 ? &cells_[size_t(cell)] : nullptr;
    }
    // The cell of a column, filled in when it was left out (a narrow row has a value in every
    // cell it has).
    Cell &present(size_t column) const
    {
        if (cellOf_) {
            const int cell = cellOf_[column];
            return cell >= 0 ? cells_[size_t(cell)] : fill(column);
        }
        Cell &cell = cells_[column];
        return cell.kind != Cell::Absent ? cell : fill(column);
    }
    const QVariant &build(size_t column) const;
    // A column left out, from the completer (null when it has none).
    Cell &fill(size_t column) const;
    void widen() const; // a narrow row gets a cell for every column
    void readCell(Cell &cell, sqlite3_stmt *stmt, int column);

    // The values built, in the order they were; reserved for every column, so that a value
    // never moves once built.
    mutable std::vector<QVariant> values_;
    // By column, or by the layout's columns in a row read narrow.
    mutable std::vector<Cell> cells_;
    mutable std::shared_ptr<const Layout> layout_; // of a row read narrow
    mutable const int *cellOf_ = nullptr; // the layout's, while it has one
    size_t count_ = 0; // columns
    std::string bytes_; // the texts and BLOBs of the cells
    mutable Completer *completer_ = nullptr; // while columns are left out
    qint64 key_ = 0;
};
