#pragma once

// Internal: filter expressions ("(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'",
// "fMei contains '鋼管'") as SQL conditions with bound values.

#include <QString>
#include <QVariantList>

#include <functional>

struct FilterSql {
    QString sql;
    QVariantList params;
};

// A field named in an expression: its stored name (empty when there is none) and whether it
// holds text.
struct FilterField {
    QString name;
    bool text = false;
};

// Compiles the expression; field maps a name written in it to the stored field. With
// caseInsensitive, text fields compare with ASCII letters folded, as a case-insensitive
// index orders them (so that such an index serves the comparison). DbError on a malformed
// expression or an unknown field.
FilterSql compileFilter(const QString &expression,
                        const std::function<FilterField(const QString &)> &field,
                        bool caseInsensitive = false);
