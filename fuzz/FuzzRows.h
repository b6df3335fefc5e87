// What the estimate-file targets ask of the rows a reader gives: each value one its field keeps
// as it is (a text within its width, a figure the program counts, a whole number within its
// type), so that the work tables hold what was read and save it back; and rows compared.
#pragma once

#include "FuzzCheck.h"

#include "core/Fixed.h"
#include "core/TableCatalog.h"
#include "files/ZMio.h"
#include "platform/text/Cp932.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

inline void CheckKeepable(const zmio::EstimateRow &row)
{
    const TableDef &table = catalogDef(row.schema().table());
    for (const FieldDef &f : table.fields) {
        const int c = row.schema().indexOf(f.name);
        if (c < 0 || row.at(c).isNull())
            continue;
        const QVariant &v = row.at(c);
        switch (f.type) {
        case FieldType::String:
            CHECK(f.size <= 0 || cp932::fromUnicode(v.toString()).size() <= f.size);
            break;
        case FieldType::Float:
        case FieldType::Currency:
            CHECK(std::isfinite(v.toDouble()));
            try {
                Fixed::fromDouble(v.toDouble());
            } catch (const NumberError &) {
                CHECK(!"a figure beyond the amounts the program counts");
            }
            break;
        case FieldType::Short:
            CHECK(v.toInt() >= -32768 && v.toInt() <= 32767);
            break;
        default:
            break;
        }
    }
}

inline void CheckKeepable(const zmio::EstimateData &d)
{
    CheckKeepable(d.cover);
    for (const zmio::EstimateRow &row : d.lines)
        CheckKeepable(row);
    for (const zmio::EstimateRow &row : d.levels)
        CheckKeepable(row);
}

// A value as it is saved: a byte of a text that is no CP932 character reads as U+FFFD and is
// written as "?" (the texts' own matter, not their fields').
inline QVariant AsSaved(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    return v.toString().replace(QChar(0xFFFD), u'?');
}

// What a file keeps of an empty field (a record the file lacked): 0, false, the day 0, an
// empty text or code, an order status of 0 read as undecided.
inline bool EmptyAsSaved(const QVariant &v, const QString &field)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isEmpty() || v.toString() == u"0"
            || (field == u"fJyuKu" && v.toString() == u"1");
    case QMetaType::QDateTime:
        return v.toDateTime() == zmio::DateTimeFromDays(0);
    case QMetaType::Bool:
        return !v.toBool();
    default:
        return v.isNull() || v.toDouble() == 0;
    }
}

// The value read back from a saved file against the value first read: the same as saved, or
// what the file keeps of a field first read empty, or both what a file keeps of an empty field
// (a 0 an earlier format's reader put into a number its record lacks or an import took, read
// back as none or as undecided).
inline bool SameAsSaved(const QVariant &first, const QVariant &back, const QString &field)
{
    // A column title's alignment is one byte, unsigned in versions 4 and 5 and signed since.
    if (field == u"fTAlign" && !first.isNull() && !back.isNull())
        return quint8(first.toInt()) == quint8(back.toInt());
    return AsSaved(first) == AsSaved(back) || (first.isNull() && EmptyAsSaved(back, field))
        || (EmptyAsSaved(first, field) && (back.isNull() || EmptyAsSaved(back, field)));
}

// Alike in every field as saved; the first that differs is named (a finding says where it
// lies).
inline bool SameRow(const zmio::EstimateRow &a, const zmio::EstimateRow &b)
{
    for (int c = 0; c < a.schema().size(); ++c) {
        if (!SameAsSaved(b.at(c), a.at(c), a.schema().field(c))) {
            std::fprintf(stderr, "%s %s: %s, %s\n", qPrintable(a.schema().table()),
                         qPrintable(a.schema().field(c)), qPrintable(a.at(c).toString()),
                         qPrintable(b.at(c).toString()));
            return false;
        }
    }
    return true;
}

// Rows in key order (fKouNo, then fGyoNo where there is one), as the writer writes them.
inline QList<zmio::EstimateRow> InKeyOrder(QList<zmio::EstimateRow> rows)
{
    const auto key = [](const zmio::EstimateRow &r) {
        const int gyo = r.schema().indexOf(u"fGyoNo");
        return std::pair(r.value(u"fKouNo").toInt(), gyo < 0 ? 0 : r.at(gyo).toInt());
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto &x, const auto &y) { return key(x) < key(y); });
    return rows;
}

// The cover, lines and levels of a read back (a) as those of a first read (b) were saved, in
// key order.
inline bool SameRows(const zmio::EstimateData &a, const zmio::EstimateData &first)
{
    zmio::EstimateData b = first;
    b.lines = InKeyOrder(first.lines);
    b.levels = InKeyOrder(first.levels);
    if (!SameRow(a.cover, b.cover))
        return false;
    if (a.lines.size() != b.lines.size() || a.levels.size() != b.levels.size()) {
        std::fprintf(stderr, "lines %lld, %lld; levels %lld, %lld\n", qlonglong(a.lines.size()),
                     qlonglong(b.lines.size()), qlonglong(a.levels.size()),
                     qlonglong(b.levels.size()));
        return false;
    }
    for (qsizetype i = 0; i < a.lines.size(); ++i)
        if (!SameRow(a.lines[i], b.lines[i]))
            return false;
    for (qsizetype i = 0; i < a.levels.size(); ++i)
        if (!SameRow(a.levels[i], b.levels[i]))
            return false;
    return true;
}

// The memo pages (their texts by page, an empty page as none), the grid columns and what the
// file keeps of the window of a read back (a) as those of a first read (b) were saved; the
// first that differs is named. Without `window`, only the memo (a format that keeps the
// window otherwise than the current one).
inline bool SameBesideRows(const zmio::EstimateData &a, const zmio::EstimateData &b,
                           bool window = true)
{
    const auto memo = [](const zmio::EstimateData &d) {
        QMap<int, QString> pages;
        for (const zmio::EstimateRow &row : d.memoPages) {
            const QString text = AsSaved(row.at(2)).toString();
            if (!text.isEmpty() && !pages.contains(row.at(1).toInt()))
                pages.insert(row.at(1).toInt(), text);
        }
        return pages;
    };
    if (memo(a) != memo(b)) {
        std::fprintf(stderr, "memo differs\n");
        return false;
    }
    if (!window)
        return true;
    if (a.gridColumns.size() != b.gridColumns.size()) {
        std::fprintf(stderr, "grid columns %lld, %lld\n", qlonglong(a.gridColumns.size()),
                     qlonglong(b.gridColumns.size()));
        return false;
    }
    for (qsizetype i = 0; i < a.gridColumns.size(); ++i)
        if (!SameRow(a.gridColumns[i], b.gridColumns[i]))
            return false;
    const auto caption = [](const QString &text) { return AsSaved(text).toString(); };
    if (a.window.treeHidden != b.window.treeHidden || a.window.layoutKind != b.window.layoutKind
        || caption(a.window.memoCaption1) != caption(b.window.memoCaption1)
        || caption(a.window.memoCaption2) != caption(b.window.memoCaption2)) {
        std::fprintf(stderr, "window state differs\n");
        return false;
    }
    return true;
}
