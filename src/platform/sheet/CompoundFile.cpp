/*
 * Lays out a whole compound file in one memory block: a header, then the stream's sectors, one
 * directory sector, the allocation table and, for big files, the sectors that list further table
 * sectors. The sizes are settled first, because the start numbers written into the header,
 * directory and table follow from them; the buffer is then allocated zeroed and filled in place.
 * Sector numbers leave out the header, so sector 0 begins at byte 512.
 */
#include "platform/sheet/CompoundFile.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace sheet {
namespace {

constexpr int SectorSize = 512;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int HeaderDifatEntries = 109;
constexpr int EntriesPerSector = SectorSize / 4;
constexpr quint32 MiniStreamCutoff = 4096;

void put16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}

// One 128-byte directory entry.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint32 size)
{
    QByteArray e(128, '\0');
    char *p = e.data();
    // The name field has 64 bytes, which 31 UTF-16 units and a closing zero fill exactly.
    const QString n = name.left(31);
    for (qsizetype i = 0; i < n.size(); ++i)
        put16(p + 2 * i, n[i].unicode());
    // The length is in bytes and counts the closing zero: "Workbook" gives (8 + 1) * 2 = 18. An
    // unused entry has 0.
    put16(p + 64, quint16(n.isEmpty() && type == 0 ? 0 : (n.size() + 1) * 2));
    p[66] = char(type);
    p[67] = 1; // black
    put32(p + 68, NoStream); // left sibling
    put32(p + 72, NoStream); // right sibling
    put32(p + 76, child);
    put32(p + 116, start);
    put32(p + 120, size);
    return e;
}

} // namespace

QByteArray compoundFile(const QString &streamName, QByteArray stream)
{
    if (stream.size() < qsizetype(MiniStreamCutoff))
        stream.append(QByteArray(MiniStreamCutoff - stream.size(), '\0'));
    // Rounded up: 5000 bytes take 10 sectors.
    const quint32 streamSectors = quint32((stream.size() + SectorSize - 1) / SectorSize);
    const quint32 dirSectors = 1;
    // The allocation table must map every sector, its own ones and the sectors that list
    // them beyond the 109 the header holds.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // Table sectors take up entries themselves, so the count grows until the table covers itself
    // too. With 127 stream sectors, one table sector has 128 entries for 129 sectors; two have 256
    // for 130.
    for (;;) {
        // Rounded up: 110 table sectors need 1 listing sector, 237 need 2.
        difatSectors = fatSectors > HeaderDifatEntries
            ? (fatSectors - HeaderDifatEntries + EntriesPerSector - 2) / (EntriesPerSector - 1)
            : 0;
        const quint32 total = streamSectors + dirSectors + fatSectors + difatSectors;
        if (fatSectors * EntriesPerSector >= total)
            break;
        ++fatSectors;
    }
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;
    const quint32 totalSectors = difatStart + difatSectors;

    QByteArray file((1 + qsizetype(totalSectors)) * SectorSize, '\0');
    char *header = file.data();
    static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, 8);
    put16(header + 24, 0x003E); // minor version
    put16(header + 26, 0x0003); // major version
    put16(header + 28, 0xFFFE); // byte order
    put16(header + 30, 9); // sector shift
    put16(header + 32, 6); // mini sector shift
    put32(header + 44, fatSectors);
    put32(header + 48, dirStart);
    put32(header + 56, MiniStreamCutoff);
    put32(header + 60, EndOfChain); // no mini allocation table
    put32(header + 64, 0);
    put32(header + 68, difatSectors ? difatStart : EndOfChain);
    put32(header + 72, difatSectors);
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(header + 76 + 4 * i, quint32(i) < fatSectors ? fatStart + quint32(i) : FreeSect);

    const auto sector = [&](quint32 n) { return file.data() + (1 + qsizetype(n)) * SectorSize; };
    // A last sector that is only partly filled keeps the buffer's zeros behind the data.
    std::memcpy(sector(0), stream.constData(), std::size_t(stream.size()));

    // The root's child is entry 1, the stream below, and its own chain is empty as there is no
    // mini stream. Four entries of 128 bytes fill the sector, which the fixed-size copy below
    // relies on.
    QByteArray dir = directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    dir += directoryEntry(streamName, 2, NoStream, 0, quint32(stream.size()));
    dir += directoryEntry({}, 0, NoStream, 0, 0);
    dir += directoryEntry({}, 0, NoStream, 0, 0);
    std::memcpy(sector(dirStart), dir.constData(), SectorSize);

    // Entry i holds the number of the sector that follows sector i in its chain; entries past the
    // file's end stay free.
    std::vector<quint32> fat(std::size_t(fatSectors) * EntriesPerSector, FreeSect);
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : EndOfChain;
    fat[dirStart] = EndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = FatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifSect;
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(sector(fatStart) + 4 * i, fat[i]);

    // The FAT sectors beyond the header's 109, 127 to a sector, each sector ending with the
    // next one's number.
    for (quint32 d = 0; d < difatSectors; ++d) {
        char *p = sector(difatStart + d);
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            const quint32 n = HeaderDifatEntries + d * (EntriesPerSector - 1) + quint32(i);
            put32(p + 4 * i, n < fatSectors ? fatStart + n : FreeSect);
        }
        put32(p + 4 * (EntriesPerSector - 1),
              d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain);
    }
    return file;
}

} // namespace sheet
