#include "files/LeftBehind.h"

#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "files/BackupName.h"
#include "files/SaveLeftovers.h"
#include "files/Zmio7.h"
#include "platform/sys/AppFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zmio {

namespace {

const QString ScratchPrefix = QStringLiteral("~=temp000-");
const QString Zk7 = QStringLiteral(".zk7");

bool processRuns(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The save of an estimate by its window (not a backup, a scratch copy or a converted format).
bool isEstimateSave(const filewrite::LeftFile &left)
{
    const QFileInfo target(left.target);
    return target.fileName().endsWith(Zk7, Qt::CaseInsensitive)
        && !target.fileName().startsWith(QStringLiteral("~="))
        && (BackupDir.isEmpty() || QFileInfo(BackupDir) != QFileInfo(target.absolutePath()));
}

// The file under another name on the same disk, or copied there and removed.
bool moveFile(const QString &from, const QString &to)
{
    return QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from));
}

// The save cut short as a backup of its estimate, named for the time it was written.
bool keepAsBackup(const filewrite::LeftFile &left)
{
    if (BackupDir.isEmpty())
        return false;
    const QFileInfo work(left.path);
    const QString caption = QFileInfo(left.target).completeBaseName();
    const QString backup = BackupDir
        + BackupFileName(caption + u' '
                         + work.lastModified().toString(QStringLiteral("MMdd_hhmmss")));
    return !QFileInfo::exists(backup) && moveFile(left.path, backup);
}

// The estimate takes the complete work file; its former version goes to the trash, as a
// save leaves it.
bool restoreSave(const filewrite::LeftFile &left)
{
    if (QFileInfo::exists(left.target)) {
        const QString former = FormerVersionPath(left.target);
        // One that holds only the estimate (another's save killed after linking it) is taken.
        const bool taken = QFileInfo::exists(former) && HoldsOnlyTheEstimate(former, left.target);
        if (QFileInfo::exists(former) && !taken)
            return false;
        if (!taken
            && ::link(QFile::encodeName(left.target).constData(),
                      QFile::encodeName(former).constData())
                != 0
            && !QFile::copy(left.target, former))
            return false;
        if (!filewrite::moveToTrash(former))
            QFile::remove(former);
    }
    return ::rename(QFile::encodeName(left.path).constData(),
                    QFile::encodeName(left.target).constData())
        == 0;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first, second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// A scratch file goes. A former version of a save is a second name of the estimate's file
// while the save had not replaced it yet: that name goes. Otherwise it holds an older version
// of the estimate, which goes to the trash as the save would have put it; where there is no
// trash it stays. A former version whose estimate has gone since is the one copy left:
// opening the estimate offers it.
bool tidyNotedCopy(const filewrite::LeftFile &noted)
{
    if (noted.target.isEmpty())
        return QFile::remove(noted.path);
    if (!QFileInfo::exists(noted.target))
        return false;
    if (sameFile(noted.path, noted.target))
        return QFile::remove(noted.path);
    return filewrite::moveToTrash(noted.path);
}

void offerBack(const filewrite::LeftFile &left, const LeftBehindPrompts &prompts,
               LeftBehindTidied &tidied)
{
    const QFileInfo target(left.target);
    const QString name = QDir::toNativeSeparators(left.target);
    const bool savedSince
        = target.exists() && target.lastModified() > QFileInfo(left.path).lastModified();
    if (!savedSince
        && prompts.confirm(
            QStringLiteral("\r\n見積書の保存が途中で終わっています。\r\n%1\r\n保存しようとして"
                           "いた内容で見積書を置き換えますか？\r\n［いいえ］のときは、その内容"
                           "を［ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙから復元］の一覧に残します。")
                .arg(name))
        && restoreSave(left)) {
        ++tidied.restored;
        return;
    }
    if (keepAsBackup(left)) {
        ++tidied.keptAsBackups;
        if (savedSince && prompts.inform)
            prompts.inform(
                QStringLiteral("\r\n見積書の保存が途中で終わっていました。\r\n%1\r\nその後"
                               "に保存された見積書はそのままです。保存しようとして"
                               "いた内容は［ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙから復元］の一覧に残しまし"
                               "た。")
                    .arg(name));
        return;
    }
    // Nowhere to keep it: into the trash rather than gone.
    if (filewrite::moveToTrash(left.path))
        ++tidied.removed;
}

} // namespace

QString ScratchEstimateFile()
{
    return AppFolders::programDir() + ScratchPrefix
        + QString::number(QCoreApplication::applicationPid()) + Zk7;
}

std::function<void()> ScratchEstimate::Written;

ScratchEstimate::ScratchEstimate() : path_(ScratchEstimateFile()), note_(path_, QString()) { }

ScratchEstimate::~ScratchEstimate()
{
    QFile::remove(path_);
}

void ScratchEstimate::write(TFrmDbm &dbm, const QString &key, const EstimateWindowState &window)
{
    SaveEstimateFile(dbm, path_, key, window);
    if (Written)
        Written();
}

void KeepWorkJournal()
{
    filewrite::keepJournalIn(AppFolders::programDir());
}

void EndWorkJournal()
{
    filewrite::endJournal();
}

LeftBehindTidied TidyLeftByEndedProcesses(const TFrmDbm &dbm, const LeftBehindPrompts &prompts)
{
    LeftBehindTidied tidied;
    const QString program = AppFolders::programDir();
    filewrite::tidyLeftByEndedProcesses(program, [&](const QList<filewrite::LeftFile> &left) {
        // The noted copies first: a former version of a save still beside its estimate would
        // keep the save's work file from taking the name.
        for (const filewrite::LeftFile &noted : left) {
            if (!noted.workFile && tidyNotedCopy(noted))
                ++tidied.removed;
        }
        for (const filewrite::LeftFile &work : left) {
            if (!work.workFile)
                continue;
            if (work.complete && isEstimateSave(work))
                offerBack(work, prompts, tidied);
            else if (filewrite::removeLeftWorkFile(work.path))
                ++tidied.removed;
        }
    });
    // Scratch estimates of processes that no longer run, journalled or not.
    const qint64 own = QCoreApplication::applicationPid();
    const QStringList scratches = QDir(program).entryList(
        {ScratchPrefix + QStringLiteral("*") + Zk7}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : scratches) {
        bool number = false;
        const qint64 pid
            = name.mid(ScratchPrefix.size(), name.size() - ScratchPrefix.size() - Zk7.size())
                  .toLongLong(&number);
        if (number && pid > 0 && pid != own && !processRuns(pid) && QFile::remove(program + name))
            ++tidied.removed;
    }
    for (const QString &folder : {program, BackupDir, AliasDir(dbm, ZMROINI7.toString())}) {
        if (!folder.isEmpty())
            tidied.removed += filewrite::tidyStaleWorkFilesIn(folder);
    }
    return tidied;
}

} // namespace zmio
