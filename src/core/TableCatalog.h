#pragma once

#include "platform/db/Schema.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariant>

// Every table of the system in one place: its file, the alias whose folder holds it, its
// fields in declared order, its indexes, and the rows a fresh installation holds. Table
// creation (installation, work-folder repair, new item masters, index repair) and every
// reader that addresses fields by position work from these definitions.

// The three database aliases: the work folder, the code-master folder and the folder of the
// item master in use.
inline constexpr QLatin1StringView ZMROINI7("ZMROINI7");
inline constexpr QLatin1StringView ZMROTBL7("ZMROTBL7");
inline constexpr QLatin1StringView ZMROHIN7("ZMROHIN7");

struct CatalogTable {
    QString alias; // empty for a table that lives in a folder of its own (the price-book units)
    TableDef def;
    // Rows a new installation holds, each with one value per field in field order; a null
    // QVariant is a null field.
    QList<QVariantList> fixedRows;
};

// All tables: the work tables, the clipboard tables, the settings and item-master list, the
// code masters, the item master and the price-book unit table.
const QList<CatalogTable> &tableCatalog();

// The table of that file name, compared without regard to case; nullptr when unknown.
const CatalogTable *findCatalogTable(QStringView fileName);

// The catalogued table of that name; the name must be one of the catalog's.
const TableDef &catalogDef(QStringView fileName);

// The five tables that hold open estimates (cover, lines, levels, memo pages, grid columns),
// in the order the start-up empties them.
QList<const CatalogTable *> workTables();

// The clipboard tables of cover, lines and levels.
QList<const CatalogTable *> clipboardTables();

// Tables in the folder of one alias, in catalog order.
QList<const CatalogTable *> tablesOfAlias(QStringView alias);

// Position of a field (names compared without regard to case), -1 when the table has none.
int fieldIndex(const TableDef &def, QStringView fieldName);
