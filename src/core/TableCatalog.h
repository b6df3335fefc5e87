#pragma once

#include "platform/db/Schema.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariant>

#include <span>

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
    QString alias; // the alias whose folder holds the table
    TableDef def;
    // Rows a new installation holds, each with one value per field in field order; a null
    // QVariant is a null field.
    QList<QVariantList> fixedRows;
};

// All tables: the work and clipboard tables, the settings record, the item-master list and the
// price-book units (work folder); the code masters (code-master folder); the item master (its
// own folder, one per item master).
const QList<CatalogTable> &tableCatalog();

// The table of that file name, compared without regard to case; nullptr when unknown.
const CatalogTable *findCatalogTable(QAnyStringView fileName);

// The catalogued table of that name; the name must be one of the catalog's.
const TableDef &catalogDef(QAnyStringView fileName);

// The five tables that hold open estimates (cover, lines, levels, memo pages, grid columns),
// in the order the start-up empties them.
QList<const CatalogTable *> workTables();

// The clipboard tables of cover, lines and levels.
QList<const CatalogTable *> clipboardTables();

// Tables in the folder of one alias, in catalog order.
QList<const CatalogTable *> tablesOfAlias(QAnyStringView alias);

// Position of a field (names compared without regard to case), -1 when the table has none.
int fieldIndex(const TableDef &def, QAnyStringView fieldName);

// A field and the caption the user knows it by.
struct FieldCaption {
    const char *field;
    const char *caption;
};

// The line fields' captions: the titles of the line grid's columns.
std::span<const FieldCaption> LineFieldCaptions();

// A field of the estimate work tables (cover, lines, levels) by the caption the user knows it
// by, without the blanks that pad it for a column title ("単価" for fMTan, "労務単価Ａ" for
// fRoumu1), for messages about one estimate's values; empty for a field without one.
QString EstimateFieldCaption(const QString &table, const QString &field);

// What the table layer's messages call a field of the settings record, the cover or a code
// master (the settings dialog's and the cover's captions); empty for others.
QString CatalogFieldLabel(const QString &table, const QString &field);

// Gives the table layer's messages the system's names of the catalogued tables and of the
// fields of the settings record and the code masters ("自社名ﾏｽﾀ", "自社名 初期値").
void installTableVocabulary();
