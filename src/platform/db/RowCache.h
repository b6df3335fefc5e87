#pragma once

#include "platform/db/RowValues.h"

#include <QtGlobal>

#include <bit>
#include <memory>
#include <vector>

// The rows a cursor holds, by rowid. A walk puts one row in and takes one out on every step,
// so the look-up is kept short: open addressing over a power-of-two table at most half full,
// linear probing, and a removal that shifts the entries after it back (no markers left
// behind). Each row stands in a node of its own: it does not move while it is held, and a
// node taken out keeps its room for the next row read into it.
class RowCache {
public:
    using Node = std::unique_ptr<RowValues>;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    RowValues *find(qint64 key) const
    {
        if (size_ == 0)
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            const Entry &e = table_[i];
            if (!e.row)
                return nullptr;
            if (e.key == key)
                return e.row.get();
        }
    }
    bool contains(qint64 key) const { return find(key) != nullptr; }

    // The row of the key. When there is none, the last of spare (or a new row) becomes it, as
    // it stands: the caller reads or assigns the row.
    RowValues &slot(qint64 key, std::vector<Node> &spare)
    {
        if ((size_ + 1) * 2 > table_.size())
            grow();
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            Entry &e = table_[i];
            if (e.row && e.key == key)
                return *e.row;
            if (!e.row) {
                if (spare.empty()) {
                    e.row = std::make_unique<RowValues>();
                } else {
                    e.row = std::move(spare.back());
                    spare.pop_back();
                }
                e.key = key;
                ++size_;
                return *e.row;
            }
        }
    }

    // Takes the row of the key out; null when there is none.
    Node extract(qint64 key)
    {
        if (size_ == 0)
            return nullptr;
        size_t hole = home(key);
        for (;; hole = (hole + 1) & mask_) {
            if (!table_[hole].row)
                return nullptr;
            if (table_[hole].key == key)
                break;
        }
        Node out = std::move(table_[hole].row);
        --size_;
        // The entries after the hole that would not be found past it move back into it.
        for (size_t j = (hole + 1) & mask_; table_[j].row; j = (j + 1) & mask_) {
            const size_t h = home(table_[j].key);
            const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
            if (!stays) {
                table_[hole] = std::move(table_[j]);
                hole = j;
            }
        }
        return out;
    }

    // Takes every row out, each handed to letGo (a node it does not keep is freed).
    template<class LetGo>
    void clear(LetGo &&letGo)
    {
        if (size_ > 0)
            for (Entry &e : table_)
                if (e.row)
                    letGo(std::move(e.row));
        size_ = 0;
        if (table_.size() > kKeptTable) { // a large read's table is not kept for the small ones
            table_ = std::vector<Entry>();
            mask_ = 0;
            shift_ = 63;
        }
    }

private:
    struct Entry {
        qint64 key = 0;
        Node row; // null: free
    };
    static constexpr size_t kKeptTable = 1024;

    // Fibonacci hashing: the high bits of the key times 2^64 / phi, which spreads runs of
    // rowids over the table.
    size_t home(qint64 key) const
    {
        return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow()
    {
        std::vector<Entry> old = std::move(table_);
        const size_t capacity = old.empty() ? 16 : old.size() * 2;
        table_ = std::vector<Entry>(capacity);
        mask_ = capacity - 1;
        shift_ = 64 - std::countr_zero(capacity);
        for (Entry &e : old) {
            if (!e.row)
                continue;
            size_t i = home(e.key);
            while (table_[i].row)
                i = (i + 1) & mask_;
            table_[i] = std::move(e);
        }
    }

    std::vector<Entry> table_;
    size_t mask_ = 0;
    int shift_ = 63;
    size_t size_ = 0;
};
