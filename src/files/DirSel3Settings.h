#pragma once

#include "files/DirSel3Scan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The estimate list's side files in the work folder: the choices kept between uses
// (Z8HYO.dat) and the history of its folders (pathlog.dat). A file that is missing or
// damaged gives the defaults, so the list always opens.
namespace estlist {

// Z8HYO.dat: one 52-byte little-endian record, rewritten whole when the list closes.
struct ListSettings {
    static constexpr int Size = 52;
    static constexpr int WidthCount = 11; // columns 1 to 11

    qint32 sortColumn = 99; // 1..13, 99 none
    quint8 sortReverse = 0; // written, not read back
    std::array<quint16, WidthCount> widths {};
    ListFilter filter;
    bool currentKinds = true; // the kinds hold ".zk7"
    bool olderKinds = true; // the kinds hold ".zk6" (and the other older ones)
    bool subfolders = false;

    QByteArray toBytes() const;
    // Nothing for fewer bytes than a record.
    static std::optional<ListSettings> fromBytes(QByteArrayView bytes);

    // The kinds the two kind flags stand for: ".zk7", then the older kinds.
    QString kinds() const;
    // Any filter value set, or not both kinds shown.
    bool filtered() const { return !filter.isEmpty() || !currentKinds || !olderKinds; }
};

inline constexpr char ListSettingsFile[] = "Z8HYO.dat";
inline constexpr char FolderHistoryFile[] = "pathlog.dat";
inline constexpr int FolderHistoryMax = 11;

// The record of the file; nothing when it is missing, cannot be read or is too short.
std::optional<ListSettings> ReadListSettings(const QString &path);
// Throws IoError naming the file.
void WriteListSettings(const QString &path, const ListSettings &settings);

// The folders of the history, newest first, empty lines left out; nothing when the file is
// missing or cannot be read.
std::optional<QStringList> ReadFolderHistory(const QString &path);
// One folder a line (CP932, CR LF), at most FolderHistoryMax of them. Throws IoError.
void WriteFolderHistory(const QString &path, const QStringList &folders);

} // namespace estlist
