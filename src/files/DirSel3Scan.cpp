/*
 * Builds the rows of the estimate list from the first two records of each file. FolderWalk::next
 * takes one entry from the folder on top of its stack and hands a file to ListFile, which tests
 * name and size, reads the bytes and lets ReadListHeader check the filter and fill the cells. A
 * file that fails a test yields nothing, while one that cannot be opened or read raises IoError.
 */
#include "files/DirSel3Scan.h"

#include "files/ZMio.h"
#include "files/ZMioRecord.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/text/DateFormat.h"

#include <QDir>
#include <QFile>

namespace estlist {

using zmio::record::load;
using zmio::record::loadDouble;

bool MatchesFilter(const ListFilter &f, const HeaderValues &v)
{
    // A criterion of 0 or less is skipped. Dates compare as plain integers because year, month and
    // day sit in descending decimal places: 1 April 2015 is 20150401, and both ends of the range
    // count as inside.
    return (f.pHyo <= 0 || f.pHyo == v.pHyo)
        && (f.from <= 0 || (f.from <= v.date && v.date <= f.to))
        && (f.teiCD <= 0 || f.teiCD == v.teiCD) && (f.tanCD <= 0 || f.tanCD == v.tanCD)
        && (f.syaCD <= 0 || f.syaCD == v.syaCD) && (f.jyuKu <= 0 || f.jyuKu == v.jyuKu);
}

int HeaderRecordSize(QStringView extension)
{
    if (extension == u".zk7")
        return 844;
    if (extension == u".zk6")
        return 788;
    if (extension == u".zk5" || extension == u".zk4")
        return 586;
    if (extension == u".zk3" || extension == u".zka" || extension == u".zxe")
        return 346;
    return 0;
}

QString PatternDate(qint64 number)
{
    QString digits = QString::number(number < 0 ? -number : number);
    // Six digits are the least the three slices below need: 401 becomes 000401 and gives 00/04/01.
    // The sign is kept apart so that it takes no digit's place.
    if (digits.size() < 6)
        digits = QString(6 - digits.size(), u'0') + digits;
    const qsizetype n = digits.size();
    return (number < 0 ? QStringLiteral("-") : QString()) + digits.left(n - 4) + u'/'
        + digits.mid(n - 4, 2) + u'/' + digits.right(2);
}

QString SubmissionDateText(int yy, int wa, int mm, int dd)
{
    // With yy 2015 and wa 1988 the year is 27, so 1 April gives 270401 and then 27/04/01. A yy of
    // 0 skips the subtraction, which could turn the number negative.
    const qint64 year = yy != 0 ? qint64(yy) - wa : 0;
    return PatternDate(year * 10000 + mm * 100 + dd);
}

QString OrderStatusText(int jyuKu)
{
    switch (jyuKu) {
    case 0:
    case 1:
        return QStringLiteral("未定");
    case 2:
        return QStringLiteral("受注");
    case 3:
        return QStringLiteral("失注");
    default:
        return {};
    }
}

QString EstimateKindText(int pHyo)
{
    switch (pHyo) {
    case 1:
        return QStringLiteral("見積書");
    case 2:
        return QStringLiteral("請求書");
    case 3:
        return QStringLiteral("その他");
    default:
        return {};
    }
}

namespace {

QString textAt(const char *record, int offset, int width)
{
    return cp932::fromField(QByteArrayView(record + offset, width));
}

// A date-time of record 2 in the system's short date; empty for 0 and for values outside
// the years 1 to 9999.
QString recordDate(const char *record, int offset)
{
    const double days = loadDouble(record + offset);
    if (days == 0)
        return {};
    const std::optional<QDateTime> value = zmio::DateTimeFromDays(days);
    return value ? fmt::dateToStr(value->date()) : QString();
}

} // namespace

std::optional<ListRow> ReadListHeader(QByteArrayView bytes, QStringView extension,
                                      const std::optional<ListFilter> &filter)
{
    const int size = HeaderRecordSize(extension);
    if (size == 0 || bytes.size() < size)
        return std::nullopt;
    // The fields taken from record 1 end at byte 332, inside even the smallest record of 346
    // bytes, so the length test above covers them for every format.
    const char *r1 = bytes.data();
    if (quint8(r1[0]) != zmio::rtHeader1)
        return std::nullopt;

    ListRow row;
    row[ColMisNo] = textAt(r1, 1, 12);
    const int yy2 = load<qint16>(r1 + 27);
    const int wa2 = load<qint16>(r1 + 29);
    const int mm2 = quint8(r1[31]);
    const int dd2 = quint8(r1[32]);
    row[ColSubmitted] = SubmissionDateText(yy2, wa2, mm2, dd2);
    HeaderValues values;
    values.date = yy2 * 10000 + mm2 * 100 + dd2;
    values.teiCD = load<qint16>(r1 + 33);
    row[ColCustomer1] = textAt(r1, 35, 64);
    row[ColCustomer2] = textAt(r1, 99, 64);
    row[ColSubject] = textAt(r1, 177, 64);
    values.tanCD = load<qint16>(r1 + 305);
    row[ColStaff] = textAt(r1, 307, 20);
    values.pHyo = quint8(r1[327]);
    values.syaCD = load<qint16>(r1 + 330);

    if (bytes.size() < 2 * size)
        return std::nullopt;
    const char *r2 = r1 + size;
    values.jyuKu = quint8(r2[15]);
    // The filter has to wait until here because the status comes from record 2, the other values
    // from record 1.
    if (filter && !MatchesFilter(*filter, values))
        return std::nullopt;

    // The date offsets depend on the format. The middle branch goes by extension because .zk4
    // shares the 586 bytes of .zk5 but gets no dates; the 346-byte kinds get only a created date,
    // taken from record 1.
    if (size == 844) {
        row[ColCreated] = recordDate(r2, 592);
        row[ColEdited] = recordDate(r2, 600);
        row[ColPrinted] = recordDate(r2, 608);
    } else if (extension == u".zk6" || extension == u".zk5") {
        row[ColCreated] = recordDate(r2, 400);
        row[ColEdited] = recordDate(r2, 408);
        row[ColPrinted] = recordDate(r2, 416);
    } else if (size == 346) {
        const int yy1 = load<qint16>(r1 + 17);
        const int mm1 = quint8(r1[21]);
        const int dd1 = quint8(r1[22]);
        if (yy1 >= 1 && yy1 <= 9999 && mm1 >= 1 && mm1 <= 12 && dd1 >= 1 && dd1 <= 31)
            row[ColCreated] = PatternDate(qint64(yy1) * 10000 + mm1 * 100 + dd1);
    }
    row[ColKind] = EstimateKindText(values.pHyo);
    row[ColOrder] = OrderStatusText(values.jyuKu);
    if (row[ColCreated].isEmpty() && !row[ColEdited].isEmpty())
        row[ColCreated] = row[ColEdited];
    return row;
}

namespace {

bool isOneOfKinds(const QString &extension, const QString &kinds)
{
    if (HeaderRecordSize(extension) == 0)
        return false;
    // Each kind takes exactly four characters, so steps of four compare whole extensions: .zk7.zk6
    // is tested at 0 and at 4.
    for (qsizetype at = 0; at + 4 <= kinds.size(); at += 4) {
        if (QStringView(kinds).mid(at, 4) == extension)
            return true;
    }
    return false;
}

QString lowerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

} // namespace

std::optional<ListRow> ListFile(const QFileInfo &file, const ListRules &rules)
{
    const QString name = file.fileName();
    const QString extension = lowerExtension(name);
    if (!isOneOfKinds(extension, rules.kinds))
        return std::nullopt;
    if (name.startsWith(QStringLiteral("~=")) != rules.backupMode)
        return std::nullopt;
    if (file.size() < 100)
        return std::nullopt;
    QFile f(file.filePath());
    if (!f.open(QIODevice::ReadOnly))
        throw IoError(
            file.filePath(),
            QStringLiteral("%1 を開けません。\r\n%2").arg(file.filePath(), syserr::fileText(f)));
    // A file shorter than two records gives fewer bytes without an error, and ReadListHeader turns
    // it away. The error test below keeps a failed read from passing for such a short file.
    const QByteArray bytes = f.read(2 * qint64(HeaderRecordSize(extension)));
    if (f.error() != QFileDevice::NoError)
        throw IoError(file.filePath(),
                      QStringLiteral("%1 を読み込めません。\r\n%2")
                          .arg(file.filePath(), syserr::fileText(f)));
    std::optional<ListRow> row = ReadListHeader(bytes, extension, rules.filter);
    if (row) {
        (*row)[ColFile] = name;
        (*row)[ColFolder] = file.path().endsWith(u'/') ? file.path() : file.path() + u'/';
    }
    return row;
}

FolderWalk::FolderWalk(const QString &folder, bool subfolders, ListRules rules)
    : folder_(folder.endsWith(u'/') ? folder : folder + u'/'), subfolders_(subfolders),
      rules_(std::move(rules))
{
    enter(folder_);
}

void FolderWalk::enter(const QString &folder)
{
    // A link back to a parent folder resolves to a path already in seen_, which prevents an
    // endless descent. A folder that does not exist has no canonical path; it is still pushed,
    // without entries, and next drops it like a finished one.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty() && !seen_.insert(canonical).second)
        return;
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
    if (subfolders_)
        filters |= QDir::Dirs;
    Level level;
    level.folder = folder;
    level.entries = QDir(folder).entryInfoList(filters, QDir::Name);
    levels_.push_back(std::move(level));
}

FolderWalk::Step FolderWalk::next(ListRow *row)
{
    while (!levels_.empty()) {
        Level &level = levels_.back();
        if (level.position >= level.entries.size()) {
            levels_.pop_back();
            return Step::Passed;
        }
        // The position moves on before the file is read, so after an IoError another call
        // continues with the following entry.
        const QFileInfo entry = level.entries[level.position++];
        if (entry.isDir()) {
            // The push in enter may move the levels in memory and leave the reference level
            // dangling, so the function returns at once. A subfolder pushed here is on top and is
            // walked before the rest of this folder.
            enter(level.folder + entry.fileName() + u'/');
            return Step::Passed;
        }
        if (std::optional<ListRow> listed = ListFile(entry, rules_)) {
            // The folder as the walk reached it, not as a link resolves it.
            (*listed)[ColFolder] = level.folder;
            *row = std::move(*listed);
            return Step::Listed;
        }
        return Step::Passed;
    }
    return Step::Done;
}

} // namespace estlist
