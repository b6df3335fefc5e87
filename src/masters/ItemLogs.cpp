#include "masters/ItemLogs.h"

#include "core/TableCatalog.h"
#include "platform/db/DataSet.h"
#include "platform/sys/IoError.h"
#include "platform/sys/SystemErrors.h"

namespace hin {

namespace {

const char *sideFileName(SideFile file)
{
    switch (file) {
    case SideFile::Clipboard:
        return "temphin.dat";
    case SideFile::ItemLog:
        return "hinundo1.dat";
    case SideFile::ItemInverse:
        return "hinundo2.dat";
    case SideFile::SetLog:
        return "setundo1.dat";
    case SideFile::SetInverse:
        return "setundo2.dat";
    case SideFile::CodeChangeWork:
        return "temphin2.dat";
    }
    return "";
}

QString requiredSidePath(SideFile file)
{
    const QString path = SideFilePath(file);
    if (path.isEmpty())
        throw IoError(QString::fromLatin1(sideFileName(file)),
                      QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。"));
    return path;
}

} // namespace

QString SideFilePath(SideFile file)
{
    const QString work = AliasDir(ZMROINI7);
    return work.isEmpty() ? QString() : work + QString::fromLatin1(sideFileName(file));
}

LogStream::LogStream(SideFile file) : target_(requiredSidePath(file)), file_(target_ + u'~')
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(target_, target_ + QStringLiteral(" を作成できません。"));
}

LogStream::~LogStream()
{
    file_.close();
    if (!published_)
        QFile::remove(file_.fileName());
}

void LogStream::write(QByteArrayView bytes)
{
    if (file_.write(bytes.data(), bytes.size()) != bytes.size())
        throw IoError(file_.fileName(),
                      file_.fileName() + QStringLiteral(" に書き込めません。")
                          + syserr::fileText(file_));
}

void LogStream::addItem(DataSet &items, char kind)
{
    ItemRecord record;
    PackItemRecord(items, record);
    record.setKind(kind);
    const Field &image = items.FieldByName("fImage");
    addItem(record, image.IsNull() ? QByteArray() : image.AsBytes());
}

void LogStream::addItem(const ItemRecord &record, const QByteArray &picture)
{
    write(ItemStreamBytes(record, picture));
    ++count_;
}

void LogStream::addSetLink(const TFrmDbm::SetLinkRecord &record)
{
    write(record.toBytes());
    ++count_;
}

void LogStream::finish()
{
    if (!file_.flush())
        throw IoError(file_.fileName(),
                      file_.fileName() + QStringLiteral(" に書き込めません。")
                          + syserr::fileText(file_));
    file_.close();
}

void LogStream::publish()
{
    if (file_.isOpen())
        finish();
    QFile::remove(target_);
    if (!QFile::rename(file_.fileName(), target_))
        throw IoError(target_, target_ + QStringLiteral(" に書き込めません。"));
    published_ = true;
}

QByteArray ReadSideFile(SideFile file)
{
    QFile f(SideFilePath(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QList<TFrmDbm::SetLinkRecord> ReadSetLinks(SideFile file)
{
    const QByteArray bytes = ReadSideFile(file);
    QList<TFrmDbm::SetLinkRecord> records;
    for (qsizetype pos = 0; bytes.size() - pos >= TFrmDbm::SetLinkRecord::Size;
         pos += TFrmDbm::SetLinkRecord::Size)
        records.append(*TFrmDbm::SetLinkRecord::fromBytes(QByteArrayView(bytes).sliced(pos)));
    return records;
}

void EmptySideFile(SideFile file)
{
    LogStream(file).publish();
}

void ReplaceSideFile(SideFile from, SideFile to)
{
    LogStream copy(to);
    const QByteArray bytes = ReadSideFile(from);
    if (!bytes.isEmpty())
        copy.write(bytes);
    copy.publish();
}

void RemoveSideFile(SideFile file)
{
    const QString path = SideFilePath(file);
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace hin
