/*
 * Carries out copy, move, delete and rename requests with questions, error reports and a progress
 * window, and opens documents or addresses. fileOperation() makes a Runner for one request, which
 * works through the items one at a time. Its methods share the result and the progress window: a
 * declined confirm() and a cancelled step() set aborted, fail() clears ok, and the calling method
 * must then stop or skip the item itself. Items already done stay done when a later one fails.
 */
#include "Shell.h"

#include "platform/sys/FileWrite.h"
#include "platform/sys/SystemErrors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <memory>
#include <optional>

namespace shell {
namespace {

bool hasWildcard(const QString &name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// A wildcard mask as the shell reads it: without regard to case, and "name.*" also
// matching a name without any extension. Compiled once for a whole folder.
class Mask {
public:
    // For "photo.*" a second pattern "photo" is kept and tried only on names without a dot; "*.*"
    // thus also matches "README".
    explicit Mask(const QString &mask) : mask_(compile(mask))
    {
        if (mask.endsWith(QStringLiteral(".*")))
            bare_ = compile(mask.chopped(2));
    }

    bool matches(const QString &name) const
    {
        return mask_.match(name).hasMatch()
            || (bare_ && !name.contains(u'.') && bare_->match(name).hasMatch());
    }

private:
    static QRegularExpression compile(const QString &mask)
    {
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                  QRegularExpression::CaseInsensitiveOption);
    }

    QRegularExpression mask_;
    std::optional<QRegularExpression> bare_;
};

// Tries names until one is unused: for a.tar.gz first "a.tar - コピー.gz", then "a.tar - コピー (2).gz".
// Only the last suffix is split off and put back at the end.
QString nameForCollision(const QString &target)
{
    const QFileInfo info(target);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString dir = info.path() + u'/';
    QString candidate = dir + base + QStringLiteral(" - コピー") + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir + base + QStringLiteral(" - コピー (%1)").arg(n) + suffix;
    return candidate;
}

// A copy that fails says why in `reason` (a full disk among others), as every write does.
bool copyFile(const QString &source, const QString &target, QString &reason)
{
    QFile original(source);
    // QFile::copy() does not overwrite, so the caller must have cleared the target name.
    if (!original.copy(target)) {
        reason = syserr::fileText(original);
        return false;
    }
    QFile copy(target);
    // setFileTime() needs an open file. The time is a best effort: when it cannot be set, the copy
    // still counts as done.
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// Recurses into folders and stops at the first failure, leaving what was copied so far. Only
// copyFile() fills `reason`; a folder that cannot be made leaves it empty.
bool copyTree(const QString &source, const QString &target, QString &reason)
{
    if (!QFileInfo(source).isDir())
        return copyFile(source, target, reason);
    if (!QDir().mkpath(target))
        return false;
    const QDir dir(source);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!copyTree(dir.filePath(name), target + u'/' + name, reason))
            return false;
    }
    return true;
}

bool removeForGood(const QString &path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link; removeRecursively() would empty the folder it
    // points to.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

class Runner {
public:
    explicit Runner(const FileOpRequest &request) : r_(request) { }

    FileOpResult run()
    {
        switch (r_.op) {
        case FileOp::Delete:
            runDelete();
            break;
        case FileOp::Copy:
        case FileOp::Move:
            runTransfer();
            break;
        case FileOp::Rename:
            runRename();
            break;
        }
        return result_;
    }

private:
    bool has(FileOpFlag f) const { return r_.flags.testFlag(f); }

    // With NoConfirmation the answer is yes without calling the prompt. A refusal, or no prompt at
    // all, sets aborted but leaves ok untouched, so the caller can tell it from a failure.
    bool confirm(const QString &question)
    {
        if (has(NoConfirmation))
            return true;
        closeProgress();
        if (r_.prompts.confirm && r_.prompts.confirm(r_.owner, question))
            return true;
        result_.aborted = true;
        return false;
    }

    void fail(const QString &message)
    {
        // Set before the NoErrorUI check, so a silenced failure still reaches the caller through
        // the result.
        result_.ok = false;
        if (has(NoErrorUI))
            return;
        closeProgress();
        if (r_.prompts.error)
            r_.prompts.error(r_.owner, message);
        else
            qWarning("%s", qUtf8Printable(message));
    }

    // The progress window is modal and shows itself after a second: made only once the work
    // begins and closed before every question or report, which it would otherwise cover and
    // block.
    void startProgress()
    {
        if (progress_ || has(Silent) || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        progress_ = std::make_unique<QProgressDialog>(r_.owner);
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setMinimumDuration(1000);
        if (has(SimpleProgress))
            progress_->setLabelText(r_.progressTitle);
    }

    void closeProgress() { progress_.reset(); }

    // Item `index` of `total` begins; false when the user cancelled in the progress window.
    bool step(const QString &path, qsizetype index, qsizetype total)
    {
        startProgress();
        if (!progress_)
            return true;
        if (!has(SimpleProgress))
            progress_->setLabelText(QDir::toNativeSeparators(path));
        progress_->setMaximum(int(total));
        // On a modal dialog setValue() processes events, which is how a click on Cancel is noticed
        // here, between items and not within one. The index stops at total - 1, so the bar does
        // not reach its maximum, where it would reset itself.
        progress_->setValue(int(index));
        if (progress_->wasCanceled()) {
            result_.aborted = true;
            return false;
        }
        return true;
    }

    // The existing paths one source entry names; nullopt after a reported failure.
    std::optional<QStringList> expand(const QString &entry)
    {
        const QFileInfo info(entry);
        if (!hasWildcard(info.fileName())) {
            if (info.exists() || info.isSymLink())
                return QStringList {entry};
            fail(QStringLiteral("'%1' が見つかりません。").arg(QDir::toNativeSeparators(entry)));
            return std::nullopt;
        }
        QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
        if (!has(FilesOnly))
            filters |= QDir::Dirs | QDir::NoDotAndDotDot;
        QStringList paths;
        const QDir dir = info.dir();
        const Mask mask(info.fileName());
        for (const QString &name : dir.entryList(filters, QDir::Name)) {
            if (mask.matches(name))
                paths << dir.filePath(name);
        }
        // A wildcard without a match gives an empty list, which is no failure.
        return paths;
    }

    // Expands every entry before asking, so a missing one ends the operation before anything is
    // deleted, and the question can give the total.
    void runDelete()
    {
        QStringList items;
        for (const QString &entry : r_.from) {
            const auto paths = expand(entry);
            if (!paths)
                return;
            items += *paths;
        }
        if (items.isEmpty())
            return;
        const QString where
            = has(AllowUndo) ? QStringLiteral("ごみ箱に移動") : QStringLiteral("削除");
        // The two-text arg() fills both places in one pass, so a "%2" inside a file name stays as
        // it is.
        const QString question = items.size() == 1
            ? QStringLiteral("'%1' を%2しますか?")
                  .arg(QDir::toNativeSeparators(items.first()), where)
            : QStringLiteral("これらの %1 個の項目を%2しますか?").arg(items.size()).arg(where);
        if (!confirm(question))
            return;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString &path = items[i];
            if (!step(path, i, items.size()))
                return;
            // Where the file system has no trash the file is deleted for good.
            if ((has(AllowUndo) && filewrite::moveToTrash(path)) || removeForGood(path))
                continue;
            fail(QStringLiteral("'%1' を削除できません。").arg(QDir::toNativeSeparators(path)));
            return;
        }
    }

    // Declining here stops the whole transfer before any item is touched, since planTransfer()
    // passes the false on.
    bool ensureFolder(const QString &folder)
    {
        if (QFileInfo(folder).isDir())
            return true;
        if (!has(NoConfirmMkdir)
            && !confirm(QStringLiteral("フォルダ '%1' は存在しません。\r\n作成しますか?")
                            .arg(QDir::toNativeSeparators(folder))))
            return false;
        if (QDir().mkpath(folder))
            return true;
        fail(QStringLiteral("フォルダ '%1' を作成できません。")
                 .arg(QDir::toNativeSeparators(folder)));
        return false;
    }

    // Sources with their targets; false after a failure or a declined question.
    bool planTransfer(QList<std::pair<QString, QString>> &plan)
    {
        if (r_.to.isEmpty() || (has(MultiDestFiles) && r_.to.size() != r_.from.size())) {
            fail(QStringLiteral("コピー先が指定されていません。"));
            return false;
        }
        int count = 0;
        QList<QStringList> expanded;
        bool wildcard = false;
        for (const QString &entry : r_.from) {
            const auto paths = expand(entry);
            if (!paths)
                return false;
            expanded << *paths;
            count += int(paths->size());
            wildcard = wildcard || hasWildcard(QFileInfo(entry).fileName());
        }
        for (qsizetype i = 0; i < expanded.size(); ++i) {
            const QString dest = has(MultiDestFiles) ? r_.to[i] : r_.to.first();
            // One plain source to a missing "b.jpg" takes that name, and only its parent folder is
            // ensured. Two sources, or a wildcard even with a single match, make the destination a
            // folder. With MultiDestFiles only an existing folder counts as one.
            const bool intoFolder
                = QFileInfo(dest).isDir() || (!has(MultiDestFiles) && (count > 1 || wildcard));
            if (!ensureFolder(intoFolder ? dest : QFileInfo(dest).path()))
                return false;
            for (const QString &source : expanded[i])
                plan.append(
                    {source,
                     intoFolder ? QDir(dest).filePath(QFileInfo(source).fileName()) : dest});
        }
        return true;
    }

    void runTransfer()
    {
        QList<std::pair<QString, QString>> plan;
        if (!planTransfer(plan))
            return;
        const bool move = r_.op == FileOp::Move;
        for (qsizetype i = 0; i < plan.size(); ++i) {
            auto [source, target] = plan[i];
            if (!step(source, i, plan.size()))
                return;
            const QFileInfo from(source);
            // An item onto itself: a move has nothing to do and a copy gets a name of its own.
            // This comes before the exists check, which would otherwise offer to replace, and so
            // delete, the source.
            if (from.absoluteFilePath() == QFileInfo(target).absoluteFilePath()) {
                if (move)
                    continue;
                target = nameForCollision(target);
            } else if (QFileInfo::exists(target)) {
                if (has(RenameOnCollision)) {
                    target = nameForCollision(target);
                } else {
                    // Declining skips this item only and the rest go on, unlike a cancel in the
                    // progress window.
                    if (!confirm(QStringLiteral("'%1' は既に存在します。\r\n置き換えますか?")
                                     .arg(QDir::toNativeSeparators(target))))
                        continue;
                    // The old target goes first because QFile::copy() and the rename do not write
                    // over an existing name. A folder is replaced as a whole, not merged.
                    if (!removeForGood(target)) {
                        fail(QStringLiteral("'%1' を置き換えられません。")
                                 .arg(QDir::toNativeSeparators(target)));
                        return;
                    }
                }
            }
            QString reason;
            // A rename cannot take a folder to another file system, so a failed one falls back to
            // copying. The && keeps the source until the whole copy has succeeded.
            const bool done = move
                ? (QDir().rename(source, target)
                   || (copyTree(source, target, reason) && removeForGood(source)))
                : copyTree(source, target, reason);
            if (!done) {
                fail((move ? QStringLiteral("'%1' を移動できません。")
                           : QStringLiteral("'%1' をコピーできません。"))
                         .arg(QDir::toNativeSeparators(source))
                     + (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
                return;
            }
        }
    }

    // Names are taken as they stand, without wildcards. Pairs run in order against the disk as it
    // then is, so a to b followed by c to a works, because the first frees the name.
    void runRename()
    {
        if (r_.to.size() != r_.from.size()) {
            fail(QStringLiteral("新しい名前が指定されていません。"));
            return;
        }
        for (qsizetype i = 0; i < r_.from.size(); ++i) {
            const QString &source = r_.from[i];
            const QString &target = r_.to[i];
            if (!step(source, i, r_.from.size()))
                return;
            if (!QFileInfo::exists(source)) {
                fail(QStringLiteral("'%1' が見つかりません。")
                         .arg(QDir::toNativeSeparators(source)));
                return;
            }
            if (QFileInfo::exists(target)
                && QFileInfo(source).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
                fail(QStringLiteral(
                         "'%1' の名前を変更できません。同じ名前のファイルが既に存在します。")
                         .arg(QDir::toNativeSeparators(source)));
                return;
            }
            if (!QDir().rename(source, target)) {
                fail(QStringLiteral("'%1' の名前を変更できません。")
                         .arg(QDir::toNativeSeparators(source)));
                return;
            }
        }
    }

    const FileOpRequest &r_;
    FileOpResult result_;
    std::unique_ptr<QProgressDialog> progress_;
};

} // namespace

FileOpResult fileOperation(const FileOpRequest &request)
{
    return Runner(request).run();
}

bool openDocument(const QString &pathOrUrl)
{
    const QUrl url = QUrl(pathOrUrl, QUrl::StrictMode);
    // A one-letter scheme is taken for a drive letter, so "c:/a.txt" is a path, and an existing
    // file wins over an address with the same text.
    const bool isAddress
        = url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(pathOrUrl);
    return QDesktopServices::openUrl(isAddress ? url : QUrl::fromLocalFile(pathOrUrl));
}

} // namespace shell
