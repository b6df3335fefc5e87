#include "files/SaveLeftovers.h"

#include "files/Zmio7.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zmio {

namespace {

const QString FormerPrefix = QStringLiteral("~=変更前_");
const QString WorkPrefix = QStringLiteral("~=");
const QString Extension = QStringLiteral(".zk7");
constexpr qsizetype MaxNameBytes = 255;

// Takes the name without replacing a file that holds it (a hard link, then the old name
// goes; where the disk knows no links, a rename after a check).
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno == EEXIST || QFileInfo::exists(to))
        return false;
    return ::rename(f.constData(), t.constData()) == 0;
}

} // namespace

QString FormerVersionPath(const QString &estimateFile)
{
    const QFileInfo info(estimateFile);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString stem = dot > 0 ? name.left(dot) : name;
    while (!stem.isEmpty()
           && QFile::encodeName(FormerPrefix + stem + extension).size() > MaxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return info.dir().filePath(FormerPrefix + stem + extension);
}

QString OldWorkFilePath(const QString &estimateFile)
{
    const QFileInfo info(estimateFile);
    return info.dir().filePath(WorkPrefix + info.fileName());
}

bool HoldsOnlyTheEstimate(const QString &former, const QString &estimateFile)
{
    struct stat a, b;
    if (::stat(QFile::encodeName(former).constData(), &a) != 0
        || ::stat(QFile::encodeName(estimateFile).constData(), &b) != 0 || !S_ISREG(a.st_mode))
        return false;
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    if (a.st_size != b.st_size)
        return false;
    QFile first(former), second(estimateFile);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray chunk = first.read(1 << 20);
        if (chunk.isEmpty() || chunk != second.read(chunk.size()))
            return false;
    }
    return second.atEnd();
}

QString FormerVersionInTheWay(const QString &former)
{
    if (QFileInfo(former).isDir())
        return QStringLiteral("\r\n\r\nこの名前のﾌｫﾙﾀﾞがあると、見積書を保存できません。ﾌｫﾙﾀﾞの"
                              "名前を変えるか別の場所へ移してから、もう一度保存してください。");
    return QStringLiteral(
        "\r\n\r\nこのファイルは、見積書を保存するときに前の内容を残すためのファイルで、ほかの人"
        "またはほかのﾌﾟﾛｸﾞﾗﾑが保存している途中か、その保存が途中で終わったときに残ったもの"
        "です。見積書にない内容を持っているため、そのままでは上書きできません。\r\n"
        "保存している人がいないことを確かめてから、このファイルを別のﾌｫﾙﾀﾞへ移すか名前を"
        "変えて、もう一度保存してください。いまの内容は［名前を付けて保存］で別の名前でも"
        "保存できます。");
}

bool IsWholeEstimateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ReadsAsWholeEstimate(file.readAll(), Zk7Format());
}

SaveLeftovers SaveLeftoversOf(const QString &estimateFile)
{
    SaveLeftovers found;
    found.estimate = estimateFile;
    if (QFileInfo::exists(estimateFile))
        return found;
    // The newest whole copy first: the work file held the save that did not land.
    for (const QString &leftover :
         {OldWorkFilePath(estimateFile), FormerVersionPath(estimateFile)}) {
        if (QFileInfo(leftover).isFile() && IsWholeEstimateFile(leftover)) {
            found.restoreFrom = leftover;
            break;
        }
    }
    return found;
}

QList<SaveLeftovers> FindSaveLeftovers(const QString &folder)
{
    const QDir dir(folder);
    QStringList estimates;
    const QStringList names = dir.entryList({WorkPrefix + QStringLiteral("*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.endsWith(Extension, Qt::CaseInsensitive))
            continue;
        // A former version whose name was cut to fit belongs to no name we can tell.
        const QString estimate = name.startsWith(FormerPrefix) ? name.mid(FormerPrefix.size())
                                                               : name.mid(WorkPrefix.size());
        if (!estimate.isEmpty() && !estimate.startsWith(WorkPrefix) && !estimates.contains(estimate)
            && !dir.exists(estimate))
            estimates.append(estimate);
    }
    QList<SaveLeftovers> result;
    for (const QString &estimate : estimates) {
        SaveLeftovers leftovers = SaveLeftoversOf(dir.filePath(estimate));
        if (!leftovers.restoreFrom.isEmpty())
            result.append(leftovers);
    }
    return result;
}

bool RestoreSaveLeftover(const SaveLeftovers &leftovers)
{
    return !leftovers.restoreFrom.isEmpty()
        && renameNoReplace(leftovers.restoreFrom, leftovers.estimate);
}

} // namespace zmio
