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
