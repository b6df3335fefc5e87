/*
 * Holds the catalogue of estimate line columns, the rules that go by a column's field or caption,
 * and the binary files that store a column layout. A layout is a list of field names and widths:
 * build packs it into fixed-size records and parse unpacks them, so the two must agree on each
 * offset. read and write put files around them, resolve finds a file whatever the case of its
 * name, and writeMissingStandardFiles creates absent standard layouts from the captions and
 * catalogue widths.
 */
#include "files/ColumnLayoutFile.h"

#include "platform/sys/FileWrite.h"
#include "platform/sys/IoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

// A column's place here is the index the two lookups return. The number is the width a standard
// layout file gets. The table is built on the first call and shared afterwards, so references to
// it stay valid.
const std::array<CatalogColumn, 66> &ColumnCatalog()
{
    static const std::array<CatalogColumn, 66> catalog {{
        {QStringLiteral("行番号"), QStringLiteral("fGyoNo"), 28},
        {QStringLiteral("品ｺｰﾄﾞ"), QStringLiteral("fHinCD"), 46},
        {QStringLiteral("名称"), QStringLiteral("fMei"), 244},
        {QStringLiteral("見積数"), QStringLiteral("fMSu"), 58},
        {QStringLiteral("原価数"), QStringLiteral("fGSu"), 58},
        {QStringLiteral("単位"), QStringLiteral("fTani"), 28},
        {QStringLiteral("単価"), QStringLiteral("fMTan"), 70},
        {QStringLiteral("原価"), QStringLiteral("fMGen"), 70},
        {QStringLiteral("金額"), QStringLiteral("fKin"), 70},
        {QStringLiteral("原価金額"), QStringLiteral("fGen"), 70},
        {QStringLiteral("歩掛"), QStringLiteral("fKake"), 46},
        {QStringLiteral("歩区"), QStringLiteral("fKake1"), 30},
        {QStringLiteral("歩掛名称"), QStringLiteral("fKaMei0"), 92},
        {QStringLiteral("品番"), QStringLiteral("fHinban"), 100},
        {QStringLiteral("品種"), QStringLiteral("fHinsyu"), 34},
        {QStringLiteral("行区分"), QStringLiteral("fGyoKu"), 22},
        {QStringLiteral("備考"), QStringLiteral("fBikou"), 184},
        {QStringLiteral("備考２"), QStringLiteral("fBikou2"), 184},
        {QStringLiteral("材料費"), QStringLiteral("fZai"), 64},
        {QStringLiteral("材料費原価"), QStringLiteral("fZGen"), 64},
        {QStringLiteral("労務費"), QStringLiteral("fRoumu"), 64},
        {QStringLiteral("労務費原価"), QStringLiteral("fRGen"), 64},
        {QStringLiteral("諸経費"), QStringLiteral("fKeihi"), 64},
        {QStringLiteral("諸経費原価"), QStringLiteral("fKGen"), 64},
        {QStringLiteral("その他"), QStringLiteral("fEKei"), 64},
        {QStringLiteral("その他原価"), QStringLiteral("fEGen"), 64},
        {QStringLiteral("その他１"), QStringLiteral("fEKei1"), 64},
        {QStringLiteral("その他１原価"), QStringLiteral("fEGen1"), 64},
        {QStringLiteral("その他２"), QStringLiteral("fEKei2"), 64},
        {QStringLiteral("その他２原価"), QStringLiteral("fEGen2"), 64},
        {QStringLiteral("その他３"), QStringLiteral("fEKei3"), 64},
        {QStringLiteral("その他３原価"), QStringLiteral("fEGen3"), 64},
        {QStringLiteral("その他４"), QStringLiteral("fEKei4"), 64},
        {QStringLiteral("その他４原価"), QStringLiteral("fEGen4"), 64},
        {QStringLiteral("発注先ｺｰﾄﾞ"), QStringLiteral("fHatCD"), 34},
        {QStringLiteral("発注先名"), QStringLiteral("fHatMei"), 184},
        {QStringLiteral("率１"), QStringLiteral("fRitsu1"), 34},
        {QStringLiteral("率２"), QStringLiteral("fRitsu2"), 34},
        {QStringLiteral("URL"), QStringLiteral("fURL"), 244},
        {QStringLiteral("画像"), QStringLiteral("fImage"), 28},
        {QStringLiteral("税込単価"), QStringLiteral("fSouTan"), 70},
        {QStringLiteral("税込金額"), QStringLiteral("fSouKin"), 70},
        {QStringLiteral("日付"), QStringLiteral("fDate"), 70},
        {QStringLiteral("単価地域名"), QStringLiteral("fTiiki"), 70},
        {QStringLiteral("補給率"), QStringLiteral("fHokyu"), 46},
        {QStringLiteral("ﾏｽﾀ単価"), QStringLiteral("fMasTan"), 70},
        {QStringLiteral("ﾏｽﾀ原価"), QStringLiteral("fMasGen"), 70},
        {QStringLiteral("ﾏｽﾀ歩掛１"), QStringLiteral("fMKake1"), 60},
        {QStringLiteral("ﾏｽﾀ歩掛２"), QStringLiteral("fMKake2"), 60},
        {QStringLiteral("ﾏｽﾀ歩掛３"), QStringLiteral("fMKake3"), 60},
        {QStringLiteral("ﾏｽﾀ歩掛４"), QStringLiteral("fMKake4"), 60},
        {QStringLiteral("ﾏｽﾀ歩掛５"), QStringLiteral("fMKake5"), 60},
        {QStringLiteral("ﾏｽﾀ歩掛名称１"), QStringLiteral("fKaMei1"), 92},
        {QStringLiteral("ﾏｽﾀ歩掛名称２"), QStringLiteral("fKaMei2"), 92},
        {QStringLiteral("ﾏｽﾀ歩掛名称３"), QStringLiteral("fKaMei3"), 92},
        {QStringLiteral("ﾏｽﾀ歩掛名称４"), QStringLiteral("fKaMei4"), 92},
        {QStringLiteral("ﾏｽﾀ歩掛名称５"), QStringLiteral("fKaMei5"), 92},
        {QStringLiteral("外部ｺｰﾄﾞ１"), QStringLiteral("fExpCD1"), 92},
        {QStringLiteral("外部ｺｰﾄﾞ２"), QStringLiteral("fExpCD2"), 92},
        {QStringLiteral("複合単価ｺｰﾄﾞ"), QStringLiteral("fFTanCD"), 46},
        {QStringLiteral("複合単価式(単価)"), QStringLiteral("fFSiki1"), 184},
        {QStringLiteral("複合単価式(原価)"), QStringLiteral("fFSiki2"), 184},
        {QStringLiteral("定価"), QStringLiteral("fTeiTan"), 70},
        {QStringLiteral("定価金額"), QStringLiteral("fTeiKin"), 70},
        {QStringLiteral("見積数×歩掛"), QStringLiteral("fBuKin"), 70},
        {QStringLiteral("原価数×歩掛"), QStringLiteral("fBuGen"), 70},
    }};
    return catalog;
}

// Case is ignored, so a field name read from a layout file matches however it is written. Returns
// -1 for an unknown field, which callers must check before indexing the catalogue.
int CatalogIndexOfField(const QString &field)
{
    const auto &catalog = ColumnCatalog();
    for (int i = 0; i < int(catalog.size()); ++i) {
        if (catalog[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Captions are compared exactly, so half-width and full-width kana differ: 品ｺｰﾄﾞ is found, 品コード
// gives -1.
int CatalogIndexOfCaption(const QString &caption)
{
    const auto &catalog = ColumnCatalog();
    for (int i = 0; i < int(catalog.size()); ++i) {
        if (catalog[i].caption == caption)
            return i;
    }
    return -1;
}

namespace {

bool isOneOf(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (field.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// A field not listed here, even one unknown to the catalogue, counts as editable.
bool IsReadOnlyColumn(const QString &field)
{
    return isOneOf(field, {"fGen",    "fGyoKu",  "fZai",   "fZGen",  "fRoumu", "fRGen",   "fKeihi",
                           "fKGen",   "fEKei",   "fEGen",  "fEKei1", "fEKei2", "fEKei3",  "fEKei4",
                           "fEGen1",  "fEGen2",  "fEGen3", "fEGen4", "fKake1", "fTeiKin", "fFTanCD",
                           "fFSiki1", "fFSiki2", "fBuKin", "fBuGen"});
}

bool IsLeftTitledColumn(const QString &field)
{
    return isOneOf(field, {"fMei", "fBikou", "fBikou2", "fHatMei"});
}

bool IsHiraganaColumn(const QString &field)
{
    // The prefix takes in fKaMei0 to fKaMei5. fBikou2 is not in this list, although its title is
    // left-aligned like that of fBikou.
    return isOneOf(field, {"fMei", "fBikou", "fHatMei"})
        || field.startsWith(QLatin1StringView("fKaMei"), Qt::CaseInsensitive);
}

// None of these fields is in the read-only list above.
bool IsNumberTextColumn(const QString &field)
{
    return isOneOf(
        field,
        {"fHinCD", "fMSu", "fGSu", "fMTan", "fMGen", "fKin", "fTeiTan", "fSouTan", "fSouKin"});
}

bool IsProtectedCaption(const QString &caption)
{
    // Goes by caption, not field, so a caption renamed in the catalogue has to be renamed here as
    // well.
    return caption == QStringLiteral("行番号") || caption == QStringLiteral("品ｺｰﾄﾞ")
        || caption == QStringLiteral("税込単価") || caption == QStringLiteral("税込金額");
}

bool IsTaxIncludedField(const QString &field)
{
    return isOneOf(field, {"fSouTan", "fSouKin"});
}

// A sample text for the column: a negative amount of thirteen digits with separators, or four
// digits for fHinsyu. Empty for the other fields, fBuKin and fBuGen among them.
QString WidestFigure(const QString &field)
{
    if (isOneOf(field, {"fMTan",   "fMGen",   "fKin",    "fGen",   "fSouTan", "fSouKin", "fTeiTan",
                        "fTeiKin", "fMasTan", "fMasGen", "fZai",   "fZGen",   "fRoumu",  "fRGen",
                        "fKeihi",  "fKGen",   "fEKei",   "fEGen",  "fEKei1",  "fEGen1",  "fEKei2",
                        "fEGen2",  "fEKei3",  "fEGen3",  "fEKei4", "fEGen4"}))
        return QStringLiteral("-9,999,999,999,999");
    if (isOneOf(field, {"fHinsyu"}))
        return QStringLiteral("9999");
    return {};
}

// The order here becomes the column order of a new standard file. A composite layout has the same
// fifteen columns, followed by three of its own. Each caption must be spelled as in the catalogue.
QStringList StandardColumnCaptions(int kind)
{
    QStringList captions {
        QStringLiteral("行番号"),   QStringLiteral("品ｺｰﾄﾞ"), QStringLiteral("名称"),
        QStringLiteral("見積数"),   QStringLiteral("原価数"), QStringLiteral("単位"),
        QStringLiteral("単価"),     QStringLiteral("原価"),   QStringLiteral("金額"),
        QStringLiteral("原価金額"), QStringLiteral("歩掛"),   QStringLiteral("品番"),
        QStringLiteral("品種"),     QStringLiteral("行区分"), QStringLiteral("備考"),
    };
    if (kind == LayoutKind::Composite) {
        captions << QStringLiteral("複合単価ｺｰﾄﾞ") << QStringLiteral("複合単価式(単価)")
                 << QStringLiteral("複合単価式(原価)");
    }
    return captions;
}

namespace ColumnLayoutFile {

std::optional<QList<LayoutColumn>> parse(const QByteArray &bytes)
{
    // A size that is not a whole number of records means another kind of file. An empty file
    // passes and gives an empty list, which is not the same as nullopt.
    if (bytes.size() % RecordSize != 0)
        return std::nullopt;
    QList<LayoutColumn> columns;
    for (qsizetype record = 0; record < bytes.size(); record += RecordSize) {
        const char *data = bytes.constData() + record;
        for (int k = 0; k < SlotsPerRecord; ++k) {
            const char *name = data + NameSize * k;
            // Bounded by the slot, since a name that fills it has no closing zero.
            const int length = int(qstrnlen(name, NameSize));
            // An empty name ends this record only; the next record is still read.
            if (length == 0)
                break;
            // The widths follow the names from byte 180 of the record, two bytes each, low byte
            // first: slot 3 has its width at byte 186.
            const qint16 width = qFromLittleEndian<qint16>(data + 180 + 2 * k);
            columns.append({QString::fromLatin1(name, length), width});
        }
    }
    return columns;
}

QByteArray build(const QList<LayoutColumn> &columns)
{
    // Rounds up, so one column more than a full record starts a second one. No columns give no
    // bytes, which parse reads back as an empty list.
    const qsizetype records = (columns.size() + SlotsPerRecord - 1) / SlotsPerRecord;
    // The zeros close each name and mark the unused slots, where parse stops.
    QByteArray bytes(records * RecordSize, '\0');
    for (qsizetype i = 0; i < columns.size(); ++i) {
        char *record = bytes.data() + (i / SlotsPerRecord) * RecordSize;
        const int k = int(i % SlotsPerRecord);
        // One byte stays free for the closing zero. A field must not be empty, because parse would
        // take its slot for the end of the record and skip the columns after it.
        const QByteArray name = columns[i].field.toLatin1().left(NameSize - 1);
        memcpy(record + NameSize * k, name.constData(), size_t(name.size()));
        // The file has 16 bits for a width, so it must not exceed 32767.
        qToLittleEndian<qint16>(qint16(columns[i].width), record + 180 + 2 * k);
    }
    return bytes;
}

QString defaultFileName(int kind)
{
    switch (kind) {
    case LayoutKind::Estimate:
        return QStringLiteral("Z8DRV2B.DAT");
    case LayoutKind::Bill:
        return QStringLiteral("Z8DRV2C.DAT");
    case LayoutKind::Composite:
        return QStringLiteral("Z8DRV2E.DAT");
    default:
        // The pattern's number becomes part of the name, which gives each pattern its own file.
        // Any other kind has no file and gets an empty name.
        if (LayoutKind::IsUserPattern(kind))
            return QStringLiteral("Z8DRV2B%1.DAT").arg(kind);
        return {};
    }
}

// On a file system that tells case apart, a folder may hold z8drv2b.dat where the program asks for
// Z8DRV2B.DAT. The existing spelling is returned when there is one, so a write replaces that file
// instead of adding a second; otherwise the path for a new file is built from the given name.
QString resolve(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(fileName);
}

std::optional<QList<LayoutColumn>> read(const QString &path)
{
    QFile file(path);
    // A missing file is an expected case and gives nullopt; one that exists but cannot be opened
    // or parsed throws, so callers can tell the two apart.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(path, path + QStringLiteral(" を読み込めません。"));
    const QByteArray bytes = file.readAll();
    std::optional<QList<LayoutColumn>> columns = parse(bytes);
    // nullopt from parse must not be passed on, since here it would mean that the file is missing.
    if (!columns)
        throw IoError(path, path + QStringLiteral(" は明細項目のファイルとして読めません。"));
    return columns;
}

void write(const QString &path, const QList<LayoutColumn> &columns)
{
    filewrite::replaceFile(path, build(columns));
}

// Existing files are left alone, whatever they contain. Returns the names of the files created; an
// error while writing leaves those made before it in place.
QStringList writeMissingStandardFiles(const QString &folder)
{
    QStringList written;
    for (const int kind : {LayoutKind::Estimate, LayoutKind::Bill, LayoutKind::Composite}) {
        // Resolved first, so that a file spelled in another case counts as present.
        const QString path = resolve(folder, defaultFileName(kind));
        if (QFileInfo::exists(path))
            continue;
        QList<LayoutColumn> columns;
        for (const QString &caption : StandardColumnCaptions(kind)) {
            // The lookup's result is used without a test: a standard caption missing from the
            // catalogue would give -1 and an index outside the array, so the two lists must be
            // changed together.
            const CatalogColumn &c = ColumnCatalog()[size_t(CatalogIndexOfCaption(caption))];
            columns.append({c.field, c.width});
        }
        write(path, columns);
        written.append(QFileInfo(path).fileName());
    }
    return written;
}

} // namespace ColumnLayoutFile
