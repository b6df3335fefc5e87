/*
 * Finds estimates whose own name is empty while a whole copy lies beside them under a "~=" name,
 * and gives such a copy its name back. A search, for one estimate or a folder, looks at the two
 * possible files, checks that one reads as a whole estimate, waits a moment and looks again. What
 * stayed the same is returned with the size and time seen. The restore compares these with the
 * file once more, so it needs the result of a search. The path and comparison helpers also serve
 * the tidying of saves that were cut short.
 */
#include "files/SaveLeftovers.h"

#include "files/Zmio7.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zmio {

namespace {

// This prefix itself begins with WorkPrefix, so a name has to be tested for it first:
// "~=変更前_A.zk7" belongs to "A.zk7", not to "変更前_A.zk7".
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
    // errno still holds the result of link here; a call put in between could change it. The check
    // by name covers disks that report another error although the name is taken.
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
    // The limit counts encoded bytes, not characters. In UTF-8 the prefix takes 12 bytes, so a
    // stem of 80 kana (240 bytes) with ".zk7" comes to 256; one kana is dropped and 253 fit.
    while (!stem.isEmpty()
           && QFile::encodeName(FormerPrefix + stem + extension).size() > MaxNameBytes) {
        // A character outside the basic plane is two units. Once its second half is cut, the first
        // must go too, or the name would end in half a character.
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

// Answers false whenever it cannot tell, for example when a file cannot be opened, because a
// caller may discard the former version on a true. The cheap tests come first: same file, then
// size, and only then the content.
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
    // Compares in pieces of 1 MiB to keep memory small. An empty piece before the end means that
    // reading failed, which counts as a difference.
    while (!first.atEnd()) {
        const QByteArray chunk = first.read(1 << 20);
        if (chunk.isEmpty() || chunk != second.read(chunk.size()))
            return false;
    }
    // The second file may have grown since its size was taken; it must end where the first one
    // does.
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

namespace {

// A file written in the last seconds is still being written; one that has not changed for ten
// minutes is no save's any more (a save takes seconds). Between the two a save of another
// user may still be going on, stalled or on a disk whose clock differs from ours.
constexpr qint64 StillWritingNs = 5'000'000'000;
constexpr qint64 RestedNs = 600'000'000'000;
// Two looks at least this far apart tell a file that still grows.
constexpr int LookIntervalMs = 400;

// What can be told of a file without reading it. A missing file has the default values, so two
// looks at a missing file are equal, while one that appears or vanishes in between makes them
// differ.
struct Look {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const Look &) const = default;
};

// Anything but a regular file, such as a folder of that name, counts as missing.
Look lookAt(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {true, qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

qint64 nowNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Candidate {
    SaveLeftovers leftovers;
    QStringList files; // every "~=" file of the estimate
    QList<Look> first; // as first looked at
};

// The leftovers of the estimates, each missing; those whose "~=" files are still changing are
// passed over.
QList<SaveLeftovers> leftoversOf(const QStringList &estimates)
{
    QList<Candidate> candidates;
    QElapsedTimer sinceFirstLook;
    sinceFirstLook.start();
    // One instant serves the whole search, so the time spent reading large files does not shift
    // the limits for the estimates that follow.
    const qint64 now = nowNs();
    for (const QString &estimate : estimates) {
        Candidate c;
        c.leftovers.estimate = estimate;
        if (QFileInfo::exists(estimate))
            continue;
        // The newest whole copy first: the work file held the save that did not land.
        c.files = {OldWorkFilePath(estimate), FormerVersionPath(estimate)};
        bool changing = false;
        for (const QString &file : std::as_const(c.files)) {
            const Look look = lookAt(file);
            c.first.append(look);
            // The window reaches five seconds to both sides of now. A file changed 3 seconds ago
            // passes the estimate over; one changed 8 seconds ago, or stamped 8 seconds ahead,
            // does not, but still gets mayBeWritten below.
            changing = changing
                || (look.exists && look.modifiedNs > now - StillWritingNs
                    && look.modifiedNs <= now + StillWritingNs);
        }
        if (changing)
            continue;
        // The first whole copy wins, so the order of the list decides. A work file that was cut
        // off does not read as whole and lets the former version have its turn.
        for (qsizetype i = 0; i < c.files.size(); ++i) {
            if (c.first[i].exists && IsWholeEstimateFile(c.files[i])) {
                c.leftovers.restoreFrom = c.files[i];
                c.leftovers.size = c.first[i].size;
                c.leftovers.modifiedNs = c.first[i].modifiedNs;
                // A copy changed 4 minutes ago is marked, one changed 15 minutes ago is not.
                c.leftovers.mayBeWritten = c.first[i].modifiedNs > now - RestedNs;
                break;
            }
        }
        if (!c.leftovers.restoreFrom.isEmpty())
            candidates.append(c);
    }
    if (candidates.isEmpty())
        return {};
    // Sleeps only for what is left of the interval: after 150 ms of reading, another 250 ms. The
    // one wait serves all candidates together, and a search without candidates has returned before
    // it.
    if (const qint64 left = LookIntervalMs - sinceFirstLook.elapsed(); left > 0)
        QThread::msleep(quint64(left));
    QList<SaveLeftovers> found;
    for (const Candidate &c : std::as_const(candidates)) {
        bool unchanged = true;
        // Both names are looked at again, not just the copy chosen: a save that has since begun on
        // the other one also withdraws the offer.
        for (qsizetype i = 0; i < c.files.size(); ++i)
            unchanged = unchanged && lookAt(c.files[i]) == c.first[i];
        if (unchanged)
            found.append(c.leftovers);
    }
    return found;
}

} // namespace

SaveLeftovers SaveLeftoversOf(const QString &estimateFile)
{
    const QList<SaveLeftovers> found = leftoversOf({estimateFile});
    if (!found.isEmpty())
        return found.first();
    // The estimate is named even when nothing was found; the empty restoreFrom makes
    // RestoreSaveLeftover refuse it.
    SaveLeftovers none;
    none.estimate = estimateFile;
    return none;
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
        // Both "~=" files of one estimate lead to the same name, which is listed once. A remainder
        // that starts with "~=" again is a leftover's leftover and no estimate.
        if (!estimate.isEmpty() && !estimate.startsWith(WorkPrefix) && !estimates.contains(estimate)
            && !dir.exists(estimate))
            estimates.append(estimate);
    }
    // Turned into paths only now, because the duplicate test above compares bare names.
    for (QString &estimate : estimates)
        estimate = dir.filePath(estimate);
    return leftoversOf(estimates);
}

QString RestoreLeftoverQuestion(const SaveLeftovers &leftovers)
{
    QString text = QStringLiteral("見積書 %1 がありません。\r\n保存が途中で終わったときのファイル"
                                  "から元に戻しますか？\r\n%2")
                       .arg(QFileInfo(leftovers.estimate).fileName(),
                            QDir::toNativeSeparators(leftovers.restoreFrom));
    if (leftovers.mayBeWritten)
        text += QStringLiteral("\r\n\r\nこのファイルは少し前に変更されています。ほかの人が"
                               "まだ保存している途中かもしれません。そのときは［いいえ］を選び、"
                               "しばらくしてからもう一度開いてください。");
    return text;
}

QString RestoreLeftoverFailure(const SaveLeftovers &leftovers)
{
    return QStringLiteral("見積書 %1 を元に戻せませんでした。保存が途中で終わったときのファイル"
                          "が変更されたか、同じ名前の見積書ができています。\r\n%2")
        .arg(QFileInfo(leftovers.estimate).fileName(),
             QDir::toNativeSeparators(leftovers.restoreFrom));
}

bool RestoreSaveLeftover(const SaveLeftovers &leftovers)
{
    if (leftovers.restoreFrom.isEmpty())
        return false;
    // Time has passed since the search while the user was asked. A copy that was written to or
    // replaced meanwhile is not the one agreed to, so it stays where it is.
    const Look now = lookAt(leftovers.restoreFrom);
    if (!now.exists || now.size != leftovers.size || now.modifiedNs != leftovers.modifiedNs)
        return false;
    return renameNoReplace(leftovers.restoreFrom, leftovers.estimate);
}

} // namespace zmio
