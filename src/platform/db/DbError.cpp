/*
 * Builds an error's text twice from the same parts, as UTF-8 for what() and as a QString for
 * Message(), with extra lines for the table and the folder when they are not empty.
 */
#include "DbError.h"

#include "platform/db/Vocabulary.h"

namespace {

QString compose(const QString &message, const QString &table, const QString &folder)
{
    QString text = message;
    if (!table.isEmpty())
        text += QStringLiteral("\nテーブル: ") + dbvocab::tableForMessage(table);
    if (!folder.isEmpty())
        text += QStringLiteral("\nフォルダ: ") + folder;
    return text;
}

} // namespace

DbError::DbError(const QString &message, const QString &tableName, const QString &folder)
    : std::runtime_error(compose(message, tableName, folder).toStdString()),
      message_(compose(message, tableName, folder)), table_(tableName), folder_(folder)
{ }

KeyViolation::KeyViolation(const QString &tableName, const QString &folder)
    : DbError(QStringLiteral("ｺｰﾄﾞ番号が重複しています"), tableName, folder)
{ }

void abortSilently()
{
    // SilentAbort derives from std::exception directly, so a handler for DbError does not catch
    // it.
    throw SilentAbort();
}
