#include "core/WorkDbRepair.h"

#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/IoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QLatin1StringView SettingsTable("Z9drv.DB");
const QLatin1StringView ItemMasterList("Z9hink.DB");
const QLatin1StringView PriceBookUnits("TaniTbl.db");

// Where the repair keeps what it took over of a table the user keeps; null for the tables of
// open estimates, which start empty anyway.
WorkDbRepairResult::TakenOver *takenOverOf(WorkDbRepairResult &result, const QString &table)
{
    if (table.compare(SettingsTable, Qt::CaseInsensitive) == 0)
        return &result.settings;
    if (table.compare(ItemMasterList, Qt::CaseInsensitive) == 0)
        return &result.itemMasters;
    if (table.compare(PriceBookUnits, Qt::CaseInsensitive) == 0)
        return &result.units;
    return nullptr;
}

QString keptNameOf(const QString &file)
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
    result.keptAs = DamagedKeepName(file);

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
            WorkDbRepairResult::TakenOver *taken = takenOverOf(result, name);
            if (taken) {
                Database::CreateTable(workFolder, table->def);
                const Database::Salvage salvaged = Database::SalvageRows(copy, workFolder, name);
                *taken = {salvaged.rows, salvaged.whole};
            }
            if (!taken || taken->rows == 0)
                CreateCatalogTable(workFolder, *table);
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

QString DamagedKeepName(const QString &file)
{
    return keptNameOf(file);
}

QStringList MissingWorkTables(const QString &workFolder)
{
    QStringList missing;
    const bool whole = !QFileInfo(workFolder).isDir()
        || !QFileInfo::exists(QDir(workFolder).filePath(Database::FileName()));
    for (const CatalogTable *table : tablesOfAlias(ZMROINI7)) {
        if (whole || !Database::TableExists(workFolder, table->def.fileName))
            missing << table->def.fileName;
    }
    return missing;
}

QStringList CreateMissingWorkTables(const QString &workFolder)
{
    // A connection kept to a database file that was deleted would write into the deleted file.
    Database::DropUnusedConnections();
    if (!QDir().mkpath(workFolder))
        throw IoError(workFolder, workFolder + QStringLiteral(" を作成できません。"));
    QStringList created;
    for (const QString &name : MissingWorkTables(workFolder)) {
        for (const CatalogTable *table : tablesOfAlias(ZMROINI7)) {
            if (table->def.fileName == name) {
                CreateCatalogTable(workFolder, *table);
                created << name;
            }
        }
    }
    Database::DropUnusedConnections();
    return created;
}

QString EnsureItemMasterListed(const QString &workFolder, const QStringList &candidates)
{
    QString listed;
    Table list(workFolder, QString(ItemMasterList));
    list.Open();
    if (list.IsEmpty()) {
        for (const QString &folder : candidates) {
            if (folder.isEmpty() || !QFileInfo(folder).isDir())
                continue;
            list.Append();
            list.FieldByName(QStringLiteral("fCD")).SetAsInteger(1);
            list.FieldByName(QStringLiteral("fMei")).SetAsString(QStringLiteral("ﾃﾞﾌｫﾙﾄ"));
            list.FieldByName(QStringLiteral("fPath")).SetAsString(folder);
            list.Post();
            listed = folder;
            break;
        }
    }
    if (!list.IsEmpty()) {
        Table settings(workFolder, QString(SettingsTable));
        settings.Open();
        if (settings.IsEmpty())
            settings.Append();
        else
            settings.Edit();
        const int inUse = settings.FieldByName(QStringLiteral("fHikCD")).AsInteger();
        if (!list.Locate(QStringLiteral("fCD"), {inUse})) {
            list.First();
            settings.FieldByName(QStringLiteral("fHikCD"))
                .SetAsInteger(list.FieldByName(QStringLiteral("fCD")).AsInteger());
            settings.Post();
        } else {
            settings.Cancel();
        }
    }
    list.Close();
    Database::DropUnusedConnections();
    return listed;
}

QString MissingWorkTablesQuestion(const QString &workFolder, const QStringList &missing)
{
    const QString file = QDir(workFolder).filePath(Database::FileName());
    QString what;
    if (!QFileInfo(workFolder).isDir())
        what = QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。\r\n") + workFolder;
    else if (!QFileInfo::exists(file))
        what = QStringLiteral("作業ﾌｫﾙﾀﾞのデータベースファイルが見つかりません。\r\n") + file;
    else
        what = QStringLiteral("作業ﾌｫﾙﾀﾞのテーブルが見つかりません。\r\n") + workFolder
            + QStringLiteral("\r\n(") + missing.join(QStringLiteral(", ")) + QStringLiteral(")");
    return what
        + QStringLiteral("\r\n\r\n作業ﾌｫﾙﾀﾞを修復しますか？\r\n見つからないものを作り直し、"
                         "ほかのファイルはそのまま使います。");
}

QString MissingWorkTablesReport(const QString &workFolder, const QStringList &created)
{
    return QStringLiteral("作業ﾌｫﾙﾀﾞを修復しました。\r\n") + workFolder
        + QStringLiteral("\r\n作り直したテーブル: %1 個").arg(created.size());
}

QString ItemMasterListedReport(const QString &folder)
{
    return QStringLiteral("品名マスタの一覧に ﾃﾞﾌｫﾙﾄ を登録しました。\r\n") + folder;
}

QString ItemMasterTroubleMessage(const QString &folder, const QString &reason)
{
    return QStringLiteral("品名マスタのデータベースファイルを開けません。\r\nﾌｫﾙﾀﾞ: ") + folder
        + QStringLiteral("\r\nﾌｧｲﾙ: ") + QDir(folder).filePath(Database::FileName())
        + QStringLiteral("\r\n(") + reason
        + QStringLiteral(")\r\n\r\n全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰで作ったﾊﾞｯｸｱｯﾌﾟからﾌｧｲﾙを元に戻すか、"
                         "品名ﾏｽﾀ管理で別の品名マスタを選んでください。");
}

QString UnreadableIniMessage(const QString &iniFile, const QString &keptAs)
{
    return QStringLiteral("設定ファイルを読み取れませんでした。\r\n") + iniFile
        + QStringLiteral("\r\n読み取れなかったファイルは日付を付けた名前で残しました。\r\n")
        + keptAs
        + QStringLiteral("\r\n\r\n作業ﾌｫﾙﾀﾞなどはインストールの設定から設定し直します。"
                         "品名マスタの一覧はそのまま使います。");
}

QString WorkDbRepairQuestion(const WorkDbDamage &damage)
{
    return QStringLiteral("作業ﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\n") + damage.file
        + QStringLiteral("\r\n(") + damage.reason
        + QStringLiteral(
               ")\r\n\r\n作業ﾌｫﾙﾀﾞを修復しますか？\r\n壊れたファイルは日付を付けた名前で"
               "残し、設定、品名マスタの一覧と建設物価単位は読み取れる分を引き継ぎます。");
}

namespace {

// One line of the report for a table of rows: how many were taken over, and whether some
// could not be read.
QString takenOverLine(const QString &table, const WorkDbRepairResult::TakenOver &taken)
{
    if (taken.whole)
        return QStringLiteral("%1: %2 件を引き継ぎました。").arg(table).arg(taken.rows);
    if (taken.rows == 0)
        return QStringLiteral("%1を読み取れませんでした。").arg(table);
    return QStringLiteral("%1: %2 件を引き継ぎました。読み取れなかった行があります。")
        .arg(table)
        .arg(taken.rows);
}

} // namespace

QString WorkDbRepairReport(const WorkDbRepairResult &result)
{
    QString text = QStringLiteral("作業ﾌｫﾙﾀﾞを修復しました。\r\n壊れたファイル: ") + result.keptAs
        + QStringLiteral("\r\n");
    text += result.settings.rows > 0
        ? QStringLiteral("設定を引き継ぎました。")
        : QStringLiteral("設定を読み取れなかったため、初期値に戻しました。");
    text += QStringLiteral("\r\n")
        + takenOverLine(QStringLiteral("品名マスタの一覧"), result.itemMasters);
    text += QStringLiteral("\r\n") + takenOverLine(QStringLiteral("建設物価単位"), result.units);
    if (!result.units.whole)
        text += QStringLiteral("建設物価単位設定で登録し直してください。");
    return text;
}

QString DamagedMasterMessage(const QString &folder, const WorkDbDamage &damage)
{
    return QStringLiteral("ﾏｽﾀﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\nﾌｫﾙﾀﾞ: ") + folder
        + QStringLiteral("\r\nﾌｧｲﾙ: ") + damage.file + QStringLiteral("\r\n(") + damage.reason
        + QStringLiteral(")\r\n\r\nﾏｽﾀのﾊﾞｯｸｱｯﾌﾟからﾌｧｲﾙを元に戻してください。");
}
