/*
 * Keeps one process-wide pair of lookups that turn tables and fields into wording for messages.
 * Before install, or with a lookup left unset, the answers are empty and tableForMessage falls
 * back to the table's own name.
 */
#include "platform/db/Vocabulary.h"

namespace dbvocab {

namespace {

Source &installed()
{
    // Built on first use, so a call made while other statics are still being set up finds it
    // ready.
    static Source source;
    return source;
}

} // namespace

void install(Source source)
{
    installed() = std::move(source);
}

QString tableMeaning(const QString &table)
{
    const Source &source = installed();
    return source.tableMeaning && !table.isEmpty() ? source.tableMeaning(table) : QString();
}

QString fieldLabel(const QString &table, const QString &field)
{
    const Source &source = installed();
    return source.fieldLabel && !field.isEmpty() ? source.fieldLabel(table, field) : QString();
}

QString tableForMessage(const QString &table)
{
    const QString meaning = tableMeaning(table);
    return meaning.isEmpty() ? table : meaning + QStringLiteral(" (") + table + u')';
}

} // namespace dbvocab
