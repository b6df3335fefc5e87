/*
 * Detects a damaged work database, rebuilds it from the rows that can still be read, and recreates
 * missing tables. A repair works on a copy, builds the new database in a staging folder, writes a
 * note that marks it complete, and only then keeps the old file under another name and renames the
 * new one over it. After an interruption, FinishWorkDbRepair decides by that note whether to
 * complete the replacement or discard the build. EndWorkDbRepair removes the staging folder and
 * belongs after the user has been told. The item master in use is also recorded in the ini file,
 * so that a rebuilt database can list it again.
 */
#include "core/WorkDbRepair.h"

#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/IoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Empty unless someone sets it; reached() calls it as each step completes. An exception thrown
// from it up to the Noted step discards the build, while one thrown later leaves the staging
// folder and its note for the next start.
std::function<void(WorkDbRepairStep)> WorkDbRepairStepReached;

namespace {

// These three tables are the ones whose rows a repair tries to carry over; the other tables of the
// work folder are created anew.
const QLatin1StringView SettingsTable("Z9drv.DB");
const QLatin1StringView ItemMasterList("Z9hink.DB");
const QLatin1StringView PriceBookUnits("TaniTbl.db");

// Where the repair keeps what it took over of a table the user keeps; null for the tables of
// open estimates, which start empty anyway.
WorkDbRepairResult::TakenOver *takenOverOf(WorkDbRepairResult &result, const QString &table)
{
    // The pointer leads into the caller's result, so what is written through it ends up in both
    // the note and the report.
    if (table.compare(SettingsTable, Qt::CaseInsensitive) == 0)
        return &result.settings;
    if (table.compare(ItemMasterList, Qt::CaseInsensitive) == 0)
        return &result.itemMasters;
    if (table.compare(PriceBookUnits, Qt::CaseInsensitive) == 0)
        return &result.units;
    return nullptr;
}

// Builds a name in the same folder from the base name, "-damaged-" and the current time. Two calls
// for one file can give different names, so a caller has to hold on to the first answer.
QString keptNameOf(const QString &file)
{
    const QFileInfo info(file);
    const QString stem = info.dir().filePath(
        info.completeBaseName() + QStringLiteral("-damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    // Only the part after the last dot counts as the extension: "a.b.ini" gives the base "a.b" and
    // the extension ".ini", and the time stamp goes between them.
    const QString ext = QLatin1Char('.') + info.suffix();
    QString name = stem + ext;
    // Counting starts at 2, so the first clash within the same second gets "-2" before the
    // extension and the next one "-3".
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + ext;
    return name;
}

// The new work database is built in a folder of its own beside the damaged one and renamed
// over it once complete, so that the work database's name never stands empty. The note in
// that folder marks the new file complete and says what it took over: a start after a kill
// puts it in place; a folder without the note is a build cut short, and goes.
QString stagingFolderOf(const QString &workFolder)
{
    return QDir(workFolder).filePath(QStringLiteral(".zmtables-repair"));
}
const QLatin1StringView ReadyNoteName("ready");
// SQLite finds a log by the database's name plus a suffix, so the copied log has to be called
// "damaged-copy.sqlite-wal" to be read with this file.
const QLatin1StringView ReadCopyName("damaged-copy.sqlite");

void reached(WorkDbRepairStep step)
{
    if (WorkDbRepairStepReached)
        WorkDbRepairStepReached(step);
}

// Writes one line per fact: a key, a blank and the value. resultOfNote reads the same form, so the
// two have to change together.
QByteArray noteOf(const WorkDbRepairResult &result)
{
    // Only the file name is noted, without its folder; resultOfNote puts the current work folder
    // in front of it again.
    QByteArray text = "kept " + QFileInfo(result.keptAs).fileName().toUtf8() + '\n';
    const std::pair<const char *, WorkDbRepairResult::TakenOver> tables[]
        = {{"settings", result.settings},
           {"itemMasters", result.itemMasters},
           {"units", result.units}};
    // A table with 12 rows taken over and some unreadable gives "units 12 0"; the last figure is 1
    // when the table was read whole.
    for (const auto &[name, taken] : tables)
        text += QByteArray(name) + ' ' + QByteArray::number(taken.rows) + ' '
            + (taken.whole ? '1' : '0') + '\n';
    // Name and folder may contain blanks or line breaks, which separate the parts and lines of the
    // note. Percent-encoding turns a blank into "%20", so the line still splits into three parts.
    if (const auto &listed = result.listing.listed)
        text += "listed " + QByteArray::number(listed->code) + ' '
            + listed->name.toUtf8().toPercentEncoding() + ' '
            + listed->folder.toUtf8().toPercentEncoding() + '\n';
    if (result.listing.noneChosen)
        text += "noneChosen 1\n";
    return text;
}

// Rebuilds the result so that a later start can give the same report. Lines without a blank, such
// as the empty one after the last line break, and unknown keys are skipped; a fact that is not
// noted keeps its default.
WorkDbRepairResult resultOfNote(const QString &workFolder, const QByteArray &note)
{
    WorkDbRepairResult result;
    for (const QByteArray &line : note.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (key == "kept") {
            // The value is everything after the first blank, so a file name that itself contains
            // blanks comes back complete.
            result.keptAs = QDir(workFolder).filePath(QString::fromUtf8(value));
            continue;
        }
        if (key == "listed") {
            const QList<QByteArray> parts = value.split(' ');
            // An empty name still counts as a part, because split keeps empty pieces; a line with
            // any other number of parts is ignored.
            if (parts.size() == 3)
                result.listing.listed = ItemMasterInUse {
                    parts[0].toInt(), QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1])),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2]))};
            continue;
        }
        if (key == "noneChosen") {
            result.listing.noneChosen = value == "1";
            continue;
        }
        WorkDbRepairResult::TakenOver *taken = key == "settings" ? &result.settings
            : key == "itemMasters"                               ? &result.itemMasters
            : key == "units"                                     ? &result.units
                                                                 : nullptr;
        // "units 12 0" arrives here as "12" and "0" and gives 12 rows with whole false.
        const QList<QByteArray> figures = value.split(' ');
        if (taken && figures.size() == 2)
            *taken = {figures[0].toInt(), figures[1] == "1"};
    }
    // Without a "kept" line the damaged file would have no name to be kept under, so a new one is
    // made from the current time.
    if (result.keptAs.isEmpty())
        result.keptAs = keptNameOf(QDir(workFolder).filePath(Database::FileName()));
    return result;
}

// The damaged file also under the kept name: a second name of it, or a copy where the disk
// knows no links. Kept before (a start after a kill repeats this): nothing to do.
void keepUnder(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray kept = QFile::encodeName(to);
    struct stat st;
    // lstat looks at the name itself and does not follow a symbolic link. A source that does not
    // exist is no error: the side files are offered without checking whether the database has
    // them.
    if (::lstat(source.constData(), &st) != 0 || ::lstat(kept.constData(), &st) == 0)
        return;
    // After linking, both names stand for the same content. Renaming the new database over the old
    // name later takes away only that name, and the content stays under the kept one.
    if (::link(source.constData(), kept.constData()) == 0)
        return;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw IoError(from, from + QStringLiteral(" を読み取れません。"));
    filewrite::WorkFile copy(to);
    // Copies in pieces of 1 << 20 bytes, 1 MiB, so that a large database is never held in memory
    // as a whole.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw IoError(from, from + QStringLiteral(" を読み取れません。"));
        copy.write(chunk);
    }
    // A read error throws before these two calls. That matters because a kept name that already
    // exists is taken as done by the check above, so a partial copy must not end up there.
    copy.finish();
    copy.replace();
}

// Keeps the damaged file and renames the new one over it; the staging folder stays with its
// note until the user has been told (EndWorkDbRepair). Each step may be done again after a
// kill.
void putInPlace(const QString &workFolder, const WorkDbRepairResult &result)
{
    const QString file = QDir(workFolder).filePath(Database::FileName());
    const QString staging = stagingFolderOf(workFolder);
    const QString built = QDir(staging).filePath(Database::FileName());
    // When the built file is gone, an earlier run has already renamed it into place. Repeating the
    // steps would then delete logs that belong to the new database, so nothing is done.
    if (QFileInfo::exists(built)) {
        // The empty suffix stands for the database itself. Its write-ahead log and rollback
        // journal can hold data the main file lacks, so they are kept too; the "-shm" file is only
        // an index SQLite rebuilds from the log.
        for (const char *side : {"", "-wal", "-journal"})
            keepUnder(file + QLatin1String(side), result.keptAs + QLatin1String(side));
        reached(WorkDbRepairStep::Kept);
        // The damaged file's logs would be read into the new one.
        for (const char *side : {"-wal", "-shm", "-journal"}) {
            const QString log = file + QLatin1String(side);
            if (QFileInfo::exists(log) && !QFile::remove(log))
                throw IoError(log, log + QStringLiteral(" を削除できません。"));
        }
        // The rename replaces the old file in one step, so the name leads to either the old or the
        // new database. The staging folder lies inside the work folder so that both names are
        // normally on one file system, which rename requires.
        if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(file).constData())
            != 0)
            throw IoError(file,
                          file + QStringLiteral(" の名前を変更できません。\r\n")
                              + filewrite::reasonOf(errno));
        // Syncing the folder makes the rename itself last through a power failure. If the folder
        // cannot be opened this is skipped, since the rename has already taken effect.
        if (const int dir
            = ::open(QFile::encodeName(workFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        reached(WorkDbRepairStep::Replaced);
    }
}

} // namespace

std::optional<WorkDbDamage> CheckWorkDatabase(const QString &workFolder)
{
    if (workFolder.isEmpty())
        return std::nullopt;
    // Damage is passed on with the reason the database layer gives, which WorkDbRepairQuestion
    // shows to the user. No result means that no folder was named or no damage was reported.
    const auto reason = Database::FileDamage(workFolder);
    if (!reason)
        return std::nullopt;
    return WorkDbDamage {QDir(workFolder).filePath(Database::FileName()), *reason};
}

WorkDbRepairResult RepairWorkDatabase(const QString &workFolder, const ItemMasterSources &sources)
{
    Database::DropUnusedConnections();
    const QString file = QDir(workFolder).filePath(Database::FileName());
    const QString staging = stagingFolderOf(workFolder);
    // Clears whatever an earlier attempt left, including a finished build with its note.
    // FinishWorkDbRepair therefore has to run before a new repair is started.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        throw IoError(staging, staging + QStringLiteral(" を作成できません。"));
    WorkDbRepairResult result;
    try {
        // The rows are read from a copy, so that the damaged file stays as it was found
        // (SQLite would write the log into it on closing).
        const QString copy = QDir(staging).filePath(ReadCopyName);
        QFile::copy(file, copy);
        // The log may hold committed rows that are not yet in the main file, so it goes along
        // under the copy's name.
        QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
        reached(WorkDbRepairStep::Copied);
        for (const CatalogTable *table : tablesOfAlias(ZMROINI7)) {
            const QString &name = table->def.fileName;
            WorkDbRepairResult::TakenOver *taken = takenOverOf(result, name);
            // A table the user keeps is first created bare, so that salvaged rows do not mix with
            // the catalog's fixed rows. If none could be salvaged, it is created from its catalog
            // entry like the others.
            if (taken) {
                Database::CreateTable(staging, table->def);
                const Database::Salvage salvaged = Database::SalvageRows(copy, staging, name);
                *taken = {salvaged.rows, salvaged.whole};
            }
            if (!taken || taken->rows == 0)
                CreateCatalogTable(staging, *table);
        }
        // Connections to the copy have to be closed before its files are deleted, or they would go
        // on using files that no longer have a name.
        Database::DropUnusedConnections();
        for (const char *side : {"", "-wal", "-shm", "-journal"})
            QFile::remove(copy + QLatin1String(side));
        reached(WorkDbRepairStep::Built);
        // The item master in use is part of what the note marks complete: a start after a
        // kill from here on finds it listed.
        result.listing
            = EnsureItemMasterListed(staging, sources.kept, sources.candidates, sources.choose);
        // The name is fixed once and written into the note. A start after a kill then uses the
        // same one, where a fresh time stamp would make it keep the damaged file a second time.
        result.keptAs = DamagedKeepName(file);
        // From here on the repair is complete: a start after a kill puts it in place.
        filewrite::replaceFile(QDir(staging).filePath(ReadyNoteName), noteOf(result));
        reached(WorkDbRepairStep::Noted);
    } catch (...) {
        // The damaged file was never moved: the next start offers the repair again.
        Database::DropUnusedConnections();
        QDir(staging).removeRecursively();
        throw;
    }
    // Stands outside the try block on purpose: the note now exists, so a failure here must leave
    // the staging folder alone for FinishWorkDbRepair to complete.
    putInPlace(workFolder, result);
    return result;
}

// Meant for the start, before the work database is checked or repaired. It returns a result also
// when the files were already in place but EndWorkDbRepair had not run, so the user still gets the
// report.
std::optional<WorkDbRepairResult> FinishWorkDbRepair(const QString &workFolder)
{
    if (workFolder.isEmpty())
        return std::nullopt;
    const QString staging = stagingFolderOf(workFolder);
    if (!QFileInfo(staging).isDir())
        return std::nullopt;
    QFile note(QDir(staging).filePath(ReadyNoteName));
    if (!note.open(QIODevice::ReadOnly)) {
        // Cut short while it was built: the damaged file is still where it was.
        Database::DropUnusedConnections();
        QDir(staging).removeRecursively();
        return std::nullopt;
    }
    WorkDbRepairResult result = resultOfNote(workFolder, note.readAll());
    note.close();
    Database::DropUnusedConnections();
    putInPlace(workFolder, result);
    return result;
}

void EndWorkDbRepair(const QString &workFolder)
{
    // With the folder goes the note, and with the note the last trace of the repair; until then
    // each FinishWorkDbRepair returns the same result again.
    QDir(stagingFolderOf(workFolder)).removeRecursively();
    reached(WorkDbRepairStep::Done);
}

QString DamagedKeepName(const QString &file)
{
    return keptNameOf(file);
}

QStringList MissingWorkTables(const QString &workFolder)
{
    QStringList missing;
    // Without the folder or the database file, every table of the work folder counts as missing
    // and the database is not asked.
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
    // The list is drawn up after the folder was created, so a folder that was missing gets all its
    // tables. The names come from the same catalog, which is why an exact comparison is enough
    // below.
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

namespace {

const QString ItemMasterSection = QStringLiteral("ItemMaster");

// Lists the master under its code, or the next free one when another master holds that.
void listMaster(Table &list, ItemMasterInUse &master)
{
    // The caller's master receives the code actually used, so it can be entered in the settings
    // afterwards. With codes 1, 2 and 5 listed, a master that also claims 2 gets 6, not the gap at
    // 3; in an empty list a code of 0 becomes 1.
    if (master.code <= 0 || list.Locate(QStringLiteral("fCD"), {master.code})) {
        int highest = 0;
        for (list.First(); !list.Eof(); list.Next())
            highest = std::max(highest, list.FieldByName(QStringLiteral("fCD")).AsInteger());
        master.code = highest + 1;
    }
    list.Append();
    list.FieldByName(QStringLiteral("fCD")).SetAsInteger(master.code);
    list.FieldByName(QStringLiteral("fMei")).SetAsString(master.name);
    list.FieldByName(QStringLiteral("fPath")).SetAsString(master.folder);
    list.Post();
}

// Compares the paths as text after cleaning, so "/data/items/" equals "/data/items". Symbolic
// links are not resolved and case counts; an empty folder matches nothing.
bool sameFolder(const QString &a, const QString &b)
{
    const auto clean
        = [](const QString &f) { return QDir::cleanPath(QDir::fromNativeSeparators(f)); };
    return !a.isEmpty() && clean(a) == clean(b);
}

} // namespace

// Records the master in the ini file, outside the work database, where KeptItemMasterInUse can
// find it when the database has lost its list. A master without a folder is not recorded, as the
// folder is what identifies it.
void KeepItemMasterInUse(const ItemMasterInUse &master)
{
    if (master.folder.isEmpty())
        return;
    IniFile ini(AppFolders::iniFilePath());
    const QString code = QString::number(master.code);
    const std::pair<QString, QString> values[] = {{QStringLiteral("Code"), code},
                                                  {QStringLiteral("Name"), master.name},
                                                  {QStringLiteral("Path"), master.folder}};
    try {
        for (const auto &[key, value] : values) {
            // Only values that differ are written, so an unchanged master causes no write. A
            // missing key is written even if its value is empty, as an empty name would otherwise
            // compare equal.
            if (!ini.valueExists(ItemMasterSection, key)
                || ini.readString(ItemMasterSection, key) != value)
                ini.writeString(ItemMasterSection, key, value);
        }
    } catch (const IoError &) {
        // Only a later repair misses it.
    }
}

std::optional<ItemMasterInUse> KeptItemMasterInUse()
{
    const IniFile ini(AppFolders::iniFilePath());
    ItemMasterInUse master;
    master.folder = ini.readString(ItemMasterSection, QStringLiteral("Path"));
    // The folder decides whether anything was kept; code and name may be missing.
    if (master.folder.isEmpty())
        return std::nullopt;
    // A missing or malformed code becomes 0, which listMaster takes as a request for the next free
    // one.
    master.code = ini.readString(ItemMasterSection, QStringLiteral("Code")).toInt();
    master.name = ini.readString(ItemMasterSection, QStringLiteral("Name"));
    return master;
}

// Makes the settings' fHikCD point to a listed master. It tries in turn the code already there,
// the kept master, the candidates if the list is empty, and finally the first entry. The result
// tells only what was newly listed or that nothing was chosen; a mere change of code is not
// reported.
ItemMasterListing EnsureItemMasterListed(const QString &workFolder,
                                         const std::optional<ItemMasterInUse> &kept,
                                         const QStringList &candidates,
                                         const std::function<bool(const QString &folder)> &choose)
{
    ItemMasterListing listing;
    Table list(workFolder, QString(ItemMasterList));
    list.Open();
    Table settings(workFolder, QString(SettingsTable));
    settings.Open();
    // The settings table may have no record yet; a new one is begun so that fHikCD can be set.
    // Nothing is stored until Post at the end.
    if (settings.IsEmpty())
        settings.Append();
    else
        settings.Edit();
    Field &inUse = settings.FieldByName(QStringLiteral("fHikCD"));
    int code = inUse.AsInteger();
    if (list.IsEmpty() || !list.Locate(QStringLiteral("fCD"), {code})) {
        // The master kept outside the work database: found among the listed by its folder,
        // or listed again.
        bool found = false;
        if (kept) {
            // The code is read inside the loop because Next still runs once after the match, so
            // the list no longer stands on the found row afterwards.
            for (list.First(); !list.Eof() && !found; list.Next()) {
                if (sameFolder(list.FieldByName(QStringLiteral("fPath")).AsString(),
                               kept->folder)) {
                    code = list.FieldByName(QStringLiteral("fCD")).AsInteger();
                    found = true;
                }
            }
            if (!found) {
                // Works on a copy, since listMaster may change the code when another master
                // already holds it; the settings then get that changed code.
                ItemMasterInUse master = *kept;
                if (master.name.isEmpty())
                    master.name = QStringLiteral("ﾃﾞﾌｫﾙﾄ");
                listMaster(list, master);
                code = master.code;
                listing.listed = master;
                found = true;
            }
        }
        // Candidates are offered only when nothing is listed at all. The first folder that exists
        // and is accepted ends the search; folders that do not exist are passed over without
        // asking.
        if (!found && list.IsEmpty()) {
            for (const QString &folder : candidates) {
                if (folder.isEmpty() || !QFileInfo(folder).isDir() || !choose(folder))
                    continue;
                ItemMasterInUse master {1, QStringLiteral("ﾃﾞﾌｫﾙﾄ"), folder};
                listMaster(list, master);
                listing.listed = master;
                break;
            }
            // Also true when none of the candidate folders existed and so no question was asked;
            // with no candidates at all it stays false.
            listing.noneChosen = !listing.listed && !candidates.isEmpty();
        }
        // Reached when the code was not listed and no kept master helped. A master just accepted
        // from the candidates is preferred; otherwise the first entry is taken, so that the
        // settings do not point to a missing one.
        if (!found && !list.IsEmpty()) {
            list.First();
            if (listing.listed)
                list.Locate(QStringLiteral("fCD"), {listing.listed->code});
            code = list.FieldByName(QStringLiteral("fCD")).AsInteger();
        }
    }
    // Stores only a real change. If fHikCD was already 1 and a candidate was just listed under 1,
    // the settings need no write, and Cancel drops the record that was begun.
    if (!list.IsEmpty() && code != inUse.AsInteger()) {
        inUse.SetAsInteger(code);
        settings.Post();
    } else {
        settings.Cancel();
    }
    list.Close();
    settings.Close();
    // During a repair this runs on the staging folder, whose database file is renamed afterwards,
    // so no connection should stay open to it.
    Database::DropUnusedConnections();
    return listing;
}

QString MissingWorkTablesQuestion(const QString &workFolder, const QStringList &missing)
{
    const QString file = QDir(workFolder).filePath(Database::FileName());
    QString what;
    // Tests folder, file and tables in the same order as MissingWorkTables. The table names are
    // shown only in the last case; in the others all are missing and the list would tell the user
    // nothing more.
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

QString ItemMasterListedReport(const ItemMasterInUse &master)
{
    return QStringLiteral("品名マスタの一覧に %1 を登録しました。\r\n").arg(master.name)
        + master.folder;
}

QString ItemMasterChoiceQuestion(const QString &folder)
{
    return QStringLiteral("品名マスタの一覧を読み取れなかったため、使っていた品名マスタが"
                          "わかりません。\r\nこの品名マスタを使いますか？\r\n")
        + folder
        + QStringLiteral("\r\n\r\n別の品名マスタ（共有の品名マスタなど）を使っていた場合は"
                         "［いいえ］を選び、品名ﾏｽﾀ管理でそのﾌｫﾙﾀﾞを登録してください。");
}

QString NoItemMasterListedReport()
{
    return QStringLiteral("品名マスタを登録していません。品名ﾏｽﾀ管理で、使っていた品名マスタの"
                          "ﾌｫﾙﾀﾞを登録してください。");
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

// Returns the name the old file was kept under, or an empty string when a step failed, which the
// caller has to tell apart.
QString KeepUnreadableIni(const QString &iniFile)
{
    const QString keptAs = DamagedKeepName(iniFile);
    try {
        // Keeping comes first, so that the settings are not emptied before their old content has a
        // second name. As keepUnder may link both names to one file, the ini file must be replaced
        // and not overwritten in place, or the kept one would be emptied too.
        keepUnder(iniFile, keptAs);
        filewrite::replaceFile(iniFile, {});
    } catch (const IoError &) {
        return {};
    }
    return keptAs;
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
    // A table read whole with 0 rows was simply empty and is reported as 0 taken over. With 0 rows
    // and whole false it counts as unreadable; with 5 rows and whole false, the text gives the 5
    // and mentions the lost rows.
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
    // The settings are judged by their row count alone, as the table holds a single record: either
    // it was taken over or the initial values apply.
    text += result.settings.rows > 0
        ? QStringLiteral("設定を引き継ぎました。")
        : QStringLiteral("設定を読み取れなかったため、初期値に戻しました。");
    text += QStringLiteral("\r\n")
        + takenOverLine(QStringLiteral("品名マスタの一覧"), result.itemMasters);
    text += QStringLiteral("\r\n") + takenOverLine(QStringLiteral("建設物価単位"), result.units);
    // Added for a partly read table as well as for one that was lost entirely, since units may be
    // missing in both cases.
    if (!result.units.whole)
        text += QStringLiteral("建設物価単位設定で登録し直してください。");
    return text + ItemMasterListingReport(result.listing);
}

// A listed master takes precedence over noneChosen. Each text starts with its own line break, so
// that it can be appended to a report; when there is nothing to tell, the result is empty and adds
// no line.
QString ItemMasterListingReport(const ItemMasterListing &listing)
{
    if (listing.listed)
        return QStringLiteral("\r\n") + ItemMasterListedReport(*listing.listed);
    if (listing.noneChosen)
        return QStringLiteral("\r\n") + NoItemMasterListedReport();
    return {};
}

// Unlike the question for the work folder, this offers no rebuild: it names the folder, the file
// and the reason, and asks the user to restore the masters from a backup.
QString DamagedMasterMessage(const QString &folder, const WorkDbDamage &damage)
{
    return QStringLiteral("ﾏｽﾀﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\nﾌｫﾙﾀﾞ: ") + folder
        + QStringLiteral("\r\nﾌｧｲﾙ: ") + damage.file + QStringLiteral("\r\n(") + damage.reason
        + QStringLiteral(")\r\n\r\nﾏｽﾀのﾊﾞｯｸｱｯﾌﾟからﾌｧｲﾙを元に戻してください。");
}
