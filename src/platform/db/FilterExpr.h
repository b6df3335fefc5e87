#pragma once

// Internal: filter expressions ("(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'") as SQL
// conditions with bound values.

#include <QString>
#include <QVariantList>

#include <functional>

struct FilterSql {
    QString sql;
    QVariantList params;
};

// Compiles the expression; fieldName maps a name written in it to the stored field name
// (empty when there is none). DbError on a malformed expression or an unknown field.
FilterSql compileFilter(const QString &expression,
                        const std::function<QString(const QString &)> &fieldName);
