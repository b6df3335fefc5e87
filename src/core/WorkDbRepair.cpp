#include "core/WorkDbRepair.h"

#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "platform/db/Database.h"
#include "platform/sys/IoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QLatin1StringView SettingsTable("Z9drv.DB");
const QLatin1StringView ItemMasterList("Z9hink.DB");

// "<name>-damaged-yyyyMMdd-hhmmss<ext>" beside the file, not yet taken.
QString keptName(const QString &file)
{
    const QFileInfo info(file);
    const QString stem = info.dir().filePath(
        info.completeBaseName() + QStringLiteral("-damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const QString ext = QLatin1Char('.') + info.suffix();
    QString name = stem + ext;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + ext;
    return name;
}

void renameOrThrow(const QString &from, const QString &to)
{
    if (QFile::exists(from) && !QFile::rename(from, to))
        throw IoError(from, from + QStringLiteral(" の名前を変更できません。"));
}

} // namespace

std::optional<WorkDbDamage> CheckWorkDatabase(const QString &workFolder)
{
    if (workFolder.isEmpty())
        return std::nullopt;
    const auto reason = Database::FileDamage(workFolder);
    if (!reason)
        return std::nullopt;
    return WorkDbDamage {QDir(workFolder).filePath(Database::FileName()), *reason};
}

WorkDbRepairResult RepairWorkDatabase(const QString &workFolder)
{
    Database::DropUnusedConnections();
    const QString file = QDir(workFolder).filePath(Database::FileName());
    WorkDbRepairResult result;
    result.keptAs = keptName(file);

    // The rows are read from a copy, so that the damaged file stays as it was found (SQLite
    // would write the log into it on closing).
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(Database::FileName());
    QFile::copy(file, copy);
    QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));

    renameOrThrow(file, result.keptAs);
    try {
        renameOrThrow(file + QStringLiteral("-wal"), result.keptAs + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        for (const CatalogTable *table : tablesOfAlias(ZMROINI7)) {
            const QString &name = table->def.fileName;
            const bool salvaged = name.compare(SettingsTable, Qt::CaseInsensitive) == 0
                || name.compare(ItemMasterList, Qt::CaseInsensitive) == 0;
            int rows = 0;
            if (salvaged) {
                Database::CreateTable(workFolder, table->def);
                rows = Database::SalvageRows(copy, workFolder, name);
            }
            if (rows == 0)
                CreateCatalogTable(workFolder, *table);
            if (name.compare(SettingsTable, Qt::CaseInsensitive) == 0)
                result.settingsRows = rows;
            else if (name.compare(ItemMasterList, Qt::CaseInsensitive) == 0)
                result.itemMasterRows = rows;
        }
        Database::DropUnusedConnections();
    } catch (...) {
        // The damaged file goes back where it was: the next start offers the repair again.
        Database::DropUnusedConnections();
        for (const char *side : {"", "-wal", "-shm", "-journal"})
            QFile::remove(file + QLatin1String(side));
        QFile::rename(result.keptAs, file);
        QFile::rename(result.keptAs + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
        throw;
    }
    return result;
}

QString WorkDbRepairQuestion(const WorkDbDamage &damage)
{
    return QStringLiteral("作業ﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\n") + damage.file
        + QStringLiteral("\r\n(") + damage.reason
        + QStringLiteral(")\r\n\r\n作業ﾌｫﾙﾀﾞを修復しますか？\r\n壊れたファイルは日付を付けた名前で"
                         "残し、設定と品名マスタの一覧は読み取れる分を引き継ぎます。");
}

QString WorkDbRepairReport(const WorkDbRepairResult &result)
{
    QString text = QStringLiteral("作業ﾌｫﾙﾀﾞを修復しました。\r\n壊れたファイル: ") + result.keptAs
        + QStringLiteral("\r\n");
    text += result.settingsRows > 0
        ? QStringLiteral("設定を引き継ぎました。")
        : QStringLiteral("設定を読み取れなかったため、初期値に戻しました。");
    text += QStringLiteral("\r\n品名マスタの一覧: %1 件を引き継ぎました。")
                .arg(result.itemMasterRows);
    return text;
}

QString DamagedMasterMessage(const QString &folder, const WorkDbDamage &damage)
{
    return QStringLiteral("ﾏｽﾀﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\nﾌｫﾙﾀﾞ: ") + folder
        + QStringLiteral("\r\nﾌｧｲﾙ: ") + damage.file + QStringLiteral("\r\n(") + damage.reason
        + QStringLiteral(")\r\n\r\nﾏｽﾀのﾊﾞｯｸｱｯﾌﾟからﾌｧｲﾙを元に戻してください。");
}
