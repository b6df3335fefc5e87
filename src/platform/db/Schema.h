#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Table definitions: what a table file of the system holds, in its declared order.
// The column order is part of the contract (code copies fields by position), so a
// definition lists its fields exactly as the table declares them.

enum class FieldType {
    String, // A n: text of at most n CP932 bytes
    Short, // 16-bit integer
    Integer, // 32-bit integer ("long")
    Float, // double ("number")
    Currency, // money held as a double, shown with the currency format
    Boolean, // logical
    Date,
    Time,
    DateTime,
    Memo, // text of any length
    Blob, // binary of any length
    Graphic, // picture bytes (JPEG or bitmap)
    AutoInc, // 32-bit integer filled in on insert
};

// Short, long, floating and currency fields: the numbers the program stores as 0 where a row
// about to be stored leaves them empty (auto-increment fields fill themselves).
constexpr bool isNumberType(FieldType type)
{
    return type == FieldType::Short || type == FieldType::Integer || type == FieldType::Float
        || type == FieldType::Currency;
}

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // CP932 bytes for String; 0 otherwise
    bool required = false;
};

struct IndexDef {
    QString name; // empty for the primary index
    QStringList fields; // in key order
    bool primary = false;
    bool unique = false;
    bool caseInsensitive = false;
    bool descending = false;
};

struct TableDef {
    QString fileName; // the table file's name as the system spells it, e.g. "Z9MEISAI.DB"
    QList<FieldDef> fields;
    QList<IndexDef> indexes; // the primary index first, when there is one
};
