#pragma once

#include <QString>

#include <functional>

// What the system calls its tables and fields, for the messages the table layer gives: the
// table's meaning ("自社名ﾏｽﾀ" for "Z8SYA.db") and a field's display label ("自社名 初期値"
// for fSyaCD of the settings record). The layer knows no names of its own; the program
// installs the source (its table catalog) once. Unknown names give an empty text.
namespace dbvocab {

struct Source {
    std::function<QString(const QString &table)> tableMeaning;
    std::function<QString(const QString &table, const QString &field)> fieldLabel;
};

void install(Source source);

QString tableMeaning(const QString &table);
QString fieldLabel(const QString &table, const QString &field);

// "自社名ﾏｽﾀ (Z8SYA.db)" when the meaning is known, else the table's name.
QString tableForMessage(const QString &table);

} // namespace dbvocab
