/*
 * Keeps typed settings in one QSettings INI file, under a group that the constructor opens once,
 * so value names are relative to it. Numbers and Booleans pass through the string methods, colours
 * and rectangles through the binary ones. A write checks the mode first and ends in commit(),
 * which reports whether it reached the disk. BarInfo only converts between its fields and 16 bytes
 * and touches no storage itself.
 */
#include "SettingsStore.h"

#include "platform/text/NumberFormat.h"

#include <QSettings>
#include <QtEndian>

#include <cstring>

namespace {

QString group()
{
    return QString::fromLatin1(SettingsStore::kSection);
}

} // namespace

SettingsStore::SettingsStore(Mode mode)
    : mode_(mode),
      settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Orvant Soft"), QStringLiteral("ZMRO")))
{
    settings_->beginGroup(group());
}

// Defined here because unique_ptr needs the complete QSettings type to delete it, and the header
// only declares that class.
SettingsStore::~SettingsStore() = default;

bool SettingsStore::exists() const
{
    return !settings_->childKeys().isEmpty();
}

QString SettingsStore::fileName() const
{
    return settings_->fileName();
}

bool SettingsStore::valueExists(const QString &name) const
{
    return settings_->contains(name);
}

QString SettingsStore::readString(const QString &name, const QString &defaultValue) const
{
    const QVariant v = settings_->value(name);
    return v.isValid() ? v.toString() : defaultValue;
}

int SettingsStore::readInteger(const QString &name, int defaultValue) const
{
    const QString text = readString(name);
    return text.isEmpty() ? defaultValue : fmt::toInt(text).value_or(defaultValue);
}

bool SettingsStore::readBool(const QString &name, bool defaultValue) const
{
    // The default travels as 1 or 0, and a stored number other than 0 reads as true, so "2" is
    // true.
    return readInteger(name, defaultValue ? 1 : 0) != 0;
}

QByteArray SettingsStore::readBinary(const QString &name) const
{
    const QVariant v = settings_->value(name);
    // A text stored under this name has another type and gives no bytes; toByteArray() alone would
    // convert it.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

std::optional<quint32> SettingsStore::readColor(const QString &name) const
{
    const QByteArray bytes = readBinary(name);
    if (bytes.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes.constData());
}

std::optional<QRect> SettingsStore::readRect(const QString &name) const
{
    const QByteArray bytes = readBinary(name);
    if (bytes.size() != 16)
        return std::nullopt;
    qint32 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    // Width and height are plain differences of the edges: 10, 20, 110, 70 gives a rectangle at
    // (10, 20) of 100 by 50.
    return QRect(QPoint(v[0], v[1]), QSize(v[2] - v[0], v[3] - v[1]));
}

bool SettingsStore::commit()
{
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool SettingsStore::writeString(const QString &name, const QString &value)
{
    if (mode_ != ReadWrite)
        return false;
    settings_->setValue(name, value);
    return commit();
}

bool SettingsStore::writeInteger(const QString &name, int value)
{
    return writeString(name, QString::number(value));
}

bool SettingsStore::writeBool(const QString &name, bool value)
{
    return writeString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SettingsStore::writeBinary(const QString &name, const QByteArray &bytes)
{
    if (mode_ != ReadWrite)
        return false;
    settings_->setValue(name, bytes);
    return commit();
}

bool SettingsStore::writeColor(const QString &name, quint32 color)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(color, bytes.data());
    return writeBinary(name, bytes);
}

bool SettingsStore::writeRect(const QString &name, const QRect &rect)
{
    // QRect::right() is x + width - 1, so the outer edge is computed instead: x 10 and width 100
    // store 110, where right() would give 109.
    const qint32 v[4]
        = {rect.left(), rect.top(), rect.x() + rect.width(), rect.y() + rect.height()};
    QByteArray bytes(16, '\0');
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(v[i], bytes.data() + 4 * i);
    return writeBinary(name, bytes);
}

bool SettingsStore::deleteValue(const QString &name)
{
    if (mode_ != ReadWrite)
        return false;
    settings_->remove(name);
    return commit();
}

QByteArray BarInfo::toBytes() const
{
    // The three flags sit at offsets 0, 2 and 4 and the bands at 6 to 14; fromBytes() reads the
    // same offsets, so both must change together.
    QByteArray bytes(16, '\0');
    qToLittleEndian(captions, bytes.data());
    qToLittleEndian(rowBreaks, bytes.data() + 2);
    qToLittleEndian(visibility, bytes.data() + 4);
    for (int i = 0; i < 5; ++i)
        qToLittleEndian(bands[size_t(i)], bytes.data() + 6 + 2 * i);
    return bytes;
}

std::optional<BarInfo> BarInfo::fromBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > 16)
        return std::nullopt;
    // The zeroed buffer supplies the bytes a shorter value lacks: 6 stored bytes fill the first
    // three fields and leave all five bands 0.
    char buf[16] = {};
    std::memcpy(buf, bytes.data(), size_t(bytes.size()));
    BarInfo info;
    info.captions = qFromLittleEndian<qint16>(buf);
    info.rowBreaks = qFromLittleEndian<qint16>(buf + 2);
    info.visibility = qFromLittleEndian<qint16>(buf + 4);
    for (int i = 0; i < 5; ++i)
        info.bands[size_t(i)] = qFromLittleEndian<quint16>(buf + 6 + 2 * i);
    return info;
}
