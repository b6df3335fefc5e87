// What the estimate-file targets ask of the rows a reader gives: each value one its field keeps
// as it is (a text within its width, a figure the program counts, a whole number within its
// type), so that the work tables hold what was read and save it back; and rows compared.
#pragma once

#include "FuzzCheck.h"

#include "core/Fixed.h"
#include "core/TableCatalog.h"
#include "files/ZMio.h"
#include "platform/text/Cp932.h"

#include <cmath>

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

inline bool SameRow(const zmio::EstimateRow &a, const zmio::EstimateRow &b)
{
    for (int c = 0; c < a.schema().size(); ++c)
        if (a.at(c) != b.at(c))
            return false;
    return true;
}

// The cover, lines and levels of both alike.
inline bool SameRows(const zmio::EstimateData &a, const zmio::EstimateData &b)
{
    if (!SameRow(a.cover, b.cover) || a.lines.size() != b.lines.size()
        || a.levels.size() != b.levels.size())
        return false;
    for (qsizetype i = 0; i < a.lines.size(); ++i)
        if (!SameRow(a.lines[i], b.lines[i]))
            return false;
    for (qsizetype i = 0; i < a.levels.size(); ++i)
        if (!SameRow(a.levels[i], b.levels[i]))
            return false;
    return true;
}
