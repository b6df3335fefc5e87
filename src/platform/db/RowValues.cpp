/*
 * Holds one database row as small typed cells copied from an SQLite statement and makes a QVariant
 * of a cell on its first access. Texts and BLOBs share one byte buffer that cells refer to by
 * offset; built values are appended to values_, which has room for one per column. Cells stand by
 * column, or in the layout's order in a narrow row. Access to a column left out goes through fill,
 * which widens the row and asks the completer, so even const reads change the mutable members.
 */
#include "RowValues.h"

#include <sqlite3.h>

#include <utility>

// cellOf_ is the inverse of columns_: columns {4, 1} out of 6 give {-1, 1, -1, -1, 0, -1}. Every
// column must be below count.
RowValues::Layout::Layout(std::vector<int> columns, size_t count)
    : columns_(std::move(columns)), cellOf_(count, -1)
{
    for (size_t i = 0; i < columns_.size(); ++i)
        cellOf_[size_t(columns_[i])] = int(i);
}

RowValues::RowValues(std::vector<QVariant> values)
{
    count_ = values.size();
    cells_.resize(values.size());
    for (size_t c = 0; c < cells_.size(); ++c)
        cells_[c].slot = std::int16_t(c);
    values_ = std::move(values);
}

RowValues::RowValues(const RowValues &other)
    : cells_(other.cells_), layout_(other.layout_), cellOf_(other.cellOf_), count_(other.count_),
      bytes_(other.bytes_), completer_(other.completer_), key_(other.key_)
{
    // A plain vector copy need only have room for the values built so far; a later build could
    // then move them and break references already given out.
    values_.reserve(count_);
    values_.assign(other.values_.begin(), other.values_.end());
}

// Pointers and the count are exchanged because a move leaves plain members as they were: the
// emptied row must not keep a cellOf_ into a layout it no longer holds.
RowValues::RowValues(RowValues &&other) noexcept
    : values_(std::move(other.values_)), cells_(std::move(other.cells_)),
      layout_(std::move(other.layout_)), cellOf_(std::exchange(other.cellOf_, nullptr)),
      count_(std::exchange(other.count_, 0)), bytes_(std::move(other.bytes_)),
      completer_(std::exchange(other.completer_, nullptr)), key_(other.key_)
{ }

RowValues &RowValues::operator=(RowValues &&other) noexcept
{
    values_ = std::move(other.values_);
    cells_ = std::move(other.cells_);
    layout_ = std::move(other.layout_);
    cellOf_ = std::exchange(other.cellOf_, nullptr);
    count_ = std::exchange(other.count_, 0);
    bytes_ = std::move(other.bytes_);
    completer_ = std::exchange(other.completer_, nullptr);
    key_ = other.key_;
    return *this;
}

RowValues &RowValues::operator=(const RowValues &other)
{
    if (this != &other)
        *this = RowValues(other);
    return *this;
}

const QVariant &RowValues::null()
{
    static const QVariant none;
    return none;
}

// Inlined into the loops that read a row's cells: a walk runs it for every column it reads.
[[gnu::always_inline]] inline void RowValues::readCell(Cell &cell, sqlite3_stmt *stmt, int column)
{
    sqlite3_value *v = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        cell.kind = Cell::Integer;
        cell.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        cell.kind = Cell::Real;
        cell.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        // The text call comes first: it may convert the value, and the size must be that of the
        // UTF-8 form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        cell.kind = Cell::Text;
        cell.bytes = std::uint32_t(size);
        // An offset, as append may move the buffer: texts of 3 and 2 bytes get offsets 0 and 3.
        cell.offset = bytes_.size();
        bytes_.append(text, size_t(size));
        break;
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        cell.kind = Cell::Blob;
        cell.bytes = std::uint32_t(size);
        cell.offset = bytes_.size();
        if (size > 0)
            bytes_.append(data, size_t(size));
        break;
    }
    default:
        cell.kind = Cell::Null;
        break;
    }
}

void RowValues::read(sqlite3_stmt *stmt, int firstColumn, int count)
{
    values_.clear();
    values_.reserve(size_t(count));
    cells_.assign(size_t(count), Cell());
    layout_.reset();
    cellOf_ = nullptr;
    count_ = size_t(count);
    bytes_.clear();
    completer_ = nullptr;
    for (int c = 0; c < count; ++c)
        readCell(cells_[size_t(c)], stmt, firstColumn + c);
}

void RowValues::readSome(sqlite3_stmt *stmt, int firstColumn,
                         const std::shared_ptr<const Layout> &layout, int count,
                         Completer *completer, qint64 key)
{
    values_.clear();
    values_.reserve(size_t(count));
    bytes_.clear();
    count_ = size_t(count);
    completer_ = completer;
    key_ = key;
    if (!layout || layout->columns_.empty()) {
        // Whole cells, written as such: a row used again (a walk reuses the rows it passed) is
        // cleared with a few wide stores rather than field by field.
        Cell absent;
        absent.kind = Cell::Absent;
        cells_.assign(size_t(count), absent);
        layout_.reset();
        cellOf_ = nullptr;
        return;
    }
    if (layout_ != layout) {
        layout_ = layout;
        cellOf_ = layout->cellOf_.data();
    }
    const size_t n = layout->columns_.size();
    cells_.resize(n);
    // Cell i comes from statement column firstColumn + i, whatever data column it stands for:
    // layout {2, 5} read from 1 on takes statement columns 1 and 2.
    for (size_t i = 0; i < n; ++i) {
        Cell &cell = cells_[i];
        // readCell sets neither of these; an old slot in a reused cell would point into the
        // emptied values_.
        cell.peeked = false;
        cell.slot = -1;
        readCell(cell, stmt, firstColumn + int(i));
    }
}

void RowValues::fillIn(sqlite3_stmt *stmt, int firstColumn)
{
    // This statement has every column, so the cells must stand by column before they are matched
    // to it. Cells already read are skipped and keep their slots and built values.
    widen();
    completer_ = nullptr;
    for (size_t c = 0; c < cells_.size(); ++c) {
        Cell &cell = cells_[c];
        if (cell.kind != Cell::Absent)
            continue;
        if (stmt)
            readCell(cell, stmt, firstColumn + int(c));
        else
            cell.kind = Cell::Null;
    }
}

// Keeps the completer, since other columns may still be Absent; complete() stays false even after
// the last one is filled this way.
void RowValues::fillColumn(sqlite3_stmt *stmt, int firstColumn, size_t column)
{
    widen();
    Cell &cell = cells_[column];
    if (cell.kind == Cell::Absent)
        readCell(cell, stmt, firstColumn + int(column));
}

int RowValues::addColumnsRead(std::vector<char> &read) const
{
    if (read.size() < count_)
        read.resize(count_, 0);
    int added = 0;
    for (size_t c = 0; c < count_; ++c) {
        // Uses stored() and not present(): asking what was read must not fetch what was left out.
        // A slot other than -1 is a built value or a null that was read.
        const Cell *cell = stored(c);
        if (cell && (cell->slot != -1 || cell->peeked) && !read[c]) {
            read[c] = 1;
            ++added;
        }
    }
    return added;
}

void RowValues::widen() const
{
    if (!layout_)
        return;
    Cell absent;
    absent.kind = Cell::Absent;
    // Slots and offsets refer to values_ and bytes_, which do not change here, so cells can simply
    // be copied to their columns: layout {1, 3} of 4 becomes Absent, cell 0, Absent, cell 1.
    std::vector<Cell> whole(count_, absent);
    for (size_t i = 0; i < layout_->columns_.size(); ++i)
        whole[size_t(layout_->columns_[i])] = cells_[i];
    cells_ = std::move(whole);
    layout_.reset();
    cellOf_ = nullptr;
}

RowValues::Cell &RowValues::fill(size_t column) const
{
    widen();
    if (cells_[column].kind == Cell::Absent && completer_)
        completer_->complete(const_cast<RowValues &>(*this), column);
    // Taken only after the completer has written to the row. A column still Absent turns Null, so
    // it is not asked for again.
    Cell &cell = cells_[column];
    if (cell.kind == Cell::Absent)
        cell.kind = Cell::Null;
    return cell;
}

const QVariant &RowValues::build(size_t column) const
{
    Cell &cell = present(column);
    switch (cell.kind) {
    case Cell::Integer:
        values_.emplace_back(cell.integer);
        break;
    case Cell::Real:
        values_.emplace_back(cell.real);
        break;
    case Cell::Text:
        values_.emplace_back(QString::fromUtf8(bytes_.data() + cell.offset, qsizetype(cell.bytes)));
        break;
    case Cell::Blob:
        values_.emplace_back(cell.bytes > 0 ? QByteArray(bytes_.data() + cell.offset, cell.bytes)
                                            : QByteArray(""));
        break;
    case Cell::Null:
    case Cell::Absent:
        cell.slot = kReadNull;
        return null();
    }
    cell.slot = std::int16_t(values_.size() - 1);
    return values_.back();
}

std::vector<QVariant> RowValues::all() const
{
    std::vector<QVariant> out(count_);
    copyTo(out.begin(), out.size());
    return out;
}

void RowValues::copyTo(std::vector<QVariant>::iterator out, size_t count) const
{
    for (size_t c = 0; c < count && c < count_; ++c, ++out)
        *out = (*this)[c];
}

void RowValues::assign(std::vector<QVariant>::const_iterator first,
                       std::vector<QVariant>::const_iterator last)
{
    *this = RowValues(std::vector<QVariant>(first, last));
}

QVariant &RowValues::at(size_t column)
{
    Cell &cell = present(column);
    // After build a negative slot can only mean a null, which build answers with the shared
    // null(); the column needs a place of its own before a caller writes to it.
    if (cell.slot < 0)
        build(column);
    if (cell.slot < 0) { // a null: written over where it stands
        values_.emplace_back();
        cell.slot = std::int16_t(values_.size() - 1);
    }
    return values_[size_t(cell.slot)];
}
