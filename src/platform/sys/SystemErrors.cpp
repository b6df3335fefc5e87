/*
 * Turns failed file operations into Japanese sentences. text() maps an errno value directly, while
 * fileText() first has errorNumberOf() work back from the error string of a Qt file to the number,
 * then hands that to text(). Where no number is found, fileText() goes by the file's error kind.
 * The search compares the string with a table of Qt's own texts, which is kept for the life of the
 * process.
 */
#include "SystemErrors.h"

#include <QFileDevice>
#include <QList>

#include <cerrno>
#include <utility>

namespace syserr {

namespace {

// The table runs from 1 to this number; the text of a higher error number is not looked for.
constexpr int HighestErrorNumber = 200;

// Qt's text for each error number, as its file devices put it into their error strings.
const QList<std::pair<int, QString>> &qtTexts()
{
    // Initialised once by the first caller, even when threads race for it; later calls only read
    // it.
    static const QList<std::pair<int, QString>> texts = [] {
        QList<std::pair<int, QString>> list;
        for (int n = 1; n <= HighestErrorNumber; ++n) {
            const QString text = qt_error_string(n).trimmed();
            if (!text.isEmpty())
                list.append({n, text});
        }
        return list;
    }();
    return texts;
}

} // namespace

QString text(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case EEXIST:
        return QStringLiteral("同じ名前のファイルが既にあります。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EROFS:
        return QStringLiteral("読み取り専用のディスクには書き込めません。");
    case EIO:
        return QStringLiteral("ディスクの読み書き中にエラーが発生しました。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダがあります。");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダではないものがあります。");
    case ENOTEMPTY:
        return QStringLiteral("フォルダが空ではありません。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます。");
    case ENOMEM:
        return QStringLiteral("メモリが不足しています。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルは使用中です。");
    case EXDEV:
        return QStringLiteral("別のディスクへは移動できません。");
    case ELOOP:
        return QStringLiteral("リンクの参照が多すぎます。");
    case EINVAL:
        return QStringLiteral("ファイル名または指定が正しくありません。");
    case EFBIG:
    case EOVERFLOW:
        return QStringLiteral("ファイルが大きすぎます。");
    // On Linux EWOULDBLOCK equals EAGAIN, so a refused non-blocking lock arrives here too; a
    // separate case for it would not compile.
    case EAGAIN:
        return QStringLiteral("ファイルは他のプログラムがロックしています。");
    case ENOLCK:
        return QStringLiteral("ファイルをロックできません。");
    case ESTALE:
        return QStringLiteral("ネットワーク上のファイルが見つからなくなりました。");
    case ETIMEDOUT:
        return QStringLiteral("応答がないまま時間切れになりました。");
    case ENOTCONN:
    case ECONNRESET:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("ネットワークに接続できません。");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("装置が見つかりません。");
    case EBADF:
        return QStringLiteral("ファイルが正しく開かれていません。");
    case EINTR:
    case ECANCELED:
        return QStringLiteral("処理が中断されました。");
    default:
        // Keeps the number in the sentence, so an error without a case of its own can still be
        // identified.
        return QStringLiteral("システムエラーが発生しました（エラー番号 %1）。").arg(errorNumber);
    }
}

int errorNumberOf(const QFileDevice &file)
{
    // Qt's text is its words for the error number, sometimes inside a sentence of its own
    // (a copy's "Cannot open … for input"): the longest such words tell the number.
    const QString said = file.errorString();
    int found = 0;
    qsizetype foundLength = 0;
    for (const auto &[number, words] : qtTexts()) {
        // In glibc's words "No such device" (ENODEV) is also part of "No such device or address"
        // (ENXIO), so the longer match has to win. Between equal lengths the lower number stays,
        // as the table ascends.
        if (words.size() > foundLength && said.contains(words)) {
            found = number;
            foundLength = words.size();
        }
    }
    return found;
}

QString fileText(const QFileDevice &file)
{
    // The number says more than the kind: a write stopped by a full disk gives the disk-space
    // sentence, where WriteError would only say that the file cannot be written.
    if (const int number = errorNumberOf(file); number != 0)
        return text(number);
    switch (file.error()) {
    case QFileDevice::OpenError:
        return QStringLiteral("ファイルを開けません。");
    case QFileDevice::ReadError:
        return QStringLiteral("ファイルを読み込めません。");
    case QFileDevice::WriteError:
        return QStringLiteral("ファイルに書き込めません。");
    case QFileDevice::ResourceError:
        return QStringLiteral("ディスクの空き容量かシステムの資源が足りません。");
    case QFileDevice::RemoveError:
        return QStringLiteral("ファイルを削除できません。");
    case QFileDevice::RenameError:
        return QStringLiteral("ファイル名を変更できません。");
    case QFileDevice::CopyError:
        return QStringLiteral("ファイルをコピーできません。");
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
        return QStringLiteral("ファイルの大きさまたは位置を変更できません。");
    case QFileDevice::PermissionsError:
        return QStringLiteral("ファイルのアクセス権を変更できません。");
    case QFileDevice::AbortError:
        return QStringLiteral("処理が中止されました。");
    case QFileDevice::TimeOutError:
        return QStringLiteral("応答がないまま時間切れになりました。");
    // Takes the remaining kinds, NoError among them, so the caller gets a sentence in any case.
    default:
        return QStringLiteral("ファイルの処理中にエラーが発生しました。");
    }
}

} // namespace syserr
