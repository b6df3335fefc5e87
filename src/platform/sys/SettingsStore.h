#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QSettings;

// The program's registry key under the current user, "Software\Orvant Soft\ZMRO",
// section "7.0", kept per user in the user's config folder. Texts, numbers and Booleans
// are string values (numbers in decimal, Booleans "1" and "0"); colours, rectangles and
// the tool-bar layout are binary values kept byte for byte.
class SettingsStore {
public:
    enum Mode {
        ReadWrite,
        ReadOnly, // opens without ever creating the key; writes are refused
    };

    static constexpr const char *kRootKey = "Software\\Orvant Soft\\ZMRO";
    static constexpr const char *kSection = "7.0";

    explicit SettingsStore(Mode mode = ReadWrite);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The key holds at least one value.
    bool exists() const;
    // The file that holds the key.
    QString fileName() const;
    bool valueExists(const QString &name) const;

    // The text, or `defaultValue` when the value is missing (an empty text is a value).
    QString readString(const QString &name, const QString &defaultValue = {}) const;
    // The text as a whole number; `defaultValue` when missing, empty or no number.
    int readInteger(const QString &name, int defaultValue) const;
    // readInteger(name, defaultValue ? 1 : 0) != 0.
    bool readBool(const QString &name, bool defaultValue) const;
    // The bytes of a binary value; empty when missing or not binary.
    QByteArray readBinary(const QString &name) const;
    // A colour: a 4-byte binary little-endian number (0x00BBGGRR); nullopt unless exactly
    // 4 bytes are stored.
    std::optional<quint32> readColor(const QString &name) const;
    // A window rectangle: 16 bytes, four little-endian 32-bit numbers left, top, right,
    // bottom (right and bottom just outside the window); nullopt unless 16 bytes.
    std::optional<QRect> readRect(const QString &name) const;

    // Each write is on disk when it returns; false in read-only mode or on failure.
    bool writeString(const QString &name, const QString &value);
    bool writeInteger(const QString &name, int value);
    bool writeBool(const QString &name, bool value);
    bool writeBinary(const QString &name, const QByteArray &bytes);
    bool writeColor(const QString &name, quint32 color);
    bool writeRect(const QString &name, const QRect &rect);
    bool deleteValue(const QString &name);

private:
    bool commit();

    Mode mode_;
    std::unique_ptr<QSettings> settings_;
};

// The main window's tool-bar layout, the 16-byte binary value "BarInfo".
struct BarInfo {
    qint16 captions = 0; // 1 when the tool-bar buttons show their captions
    qint16 rowBreaks = 0; // decimal digit i is 1 when band i begins a new row
    qint16 visibility = 0; // decimal digit i is 1 when band i is visible
    std::array<quint16, 5> bands {}; // tool-bar number × 10000 + band width

    QByteArray toBytes() const;
    // A shorter value reads as if zero-filled to 16 bytes; nullopt when empty or longer.
    static std::optional<BarInfo> fromBytes(QByteArrayView bytes);
};
