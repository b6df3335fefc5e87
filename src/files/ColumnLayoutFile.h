#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Line-grid column layouts: which fields of the line table the grid shows, in which order
// and how wide. Each estimate keeps one layout per kind as rows of Z7Grid.DB; the default
// layout of each kind is a column-layout file in the work folder.

// The layout kinds (fPHyo of Z7Grid.DB).
namespace LayoutKind {
constexpr int Estimate = 1; // 見積書, normal estimate
constexpr int Bill = 2; // 請求書
constexpr int OldBill = 3; // the bill layout of estimates stored by format version 500
constexpr int Composite = 4; // 複合単価入力用
constexpr int FirstUserPattern = 11; // user patterns 1 … 5 are kinds 11 … 15
constexpr int LastUserPattern = 15;
constexpr bool IsUserPattern(int kind)
{
    return kind >= FirstUserPattern && kind <= LastUserPattern;
}
} // namespace LayoutKind

// One of the 66 columns the grid can show: the caption the column dialog lists, the field
// the layouts hold and the column's default width in pixels.
struct CatalogColumn {
    QString caption;
    QString field;
    int width;
};

// The column catalogue, in the fixed order of the column dialog's source list.
const std::array<CatalogColumn, 66> &ColumnCatalog();
// Position in the catalogue, -1 when none; field names compare without regard to case.
int CatalogIndexOfField(const QString &field);
int CatalogIndexOfCaption(const QString &caption);

// Rules a field carries when a layout becomes grid columns.
bool IsReadOnlyColumn(const QString &field);
bool IsLeftTitledColumn(const QString &field); // titles of the others are centred
bool IsHiraganaColumn(const QString &field); // the input method of the others is closed
// The code, quantities, prices and amounts, numbers kept as text: their input method is closed
// for good, as a number column's is.
bool IsNumberTextColumn(const QString &field);
// 行番号, 品ｺｰﾄﾞ, 税込単価 and 税込金額 stay in the column dialog's display list.
bool IsProtectedCaption(const QString &caption);
// 税込単価 and 税込金額: the estimate window adds them itself for tax handling 3.
bool IsTaxIncludedField(const QString &field);

// The widest text a grid column of the field shows where that is a figure an estimate holds
// at a level: a price, cost or amount of 13 digits with its commas and a minus, or a kind
// code of four digits. Empty for every other field.
QString WidestFigure(const QString &field);

// The standard list of a kind, by caption (the reset of the column dialog).
QStringList StandardColumnCaptions(int kind);

struct LayoutColumn {
    QString field;
    int width = 0;
    friend bool operator==(const LayoutColumn &, const LayoutColumn &) = default;
};

// The column-layout file: fixed 220-byte records without header, each holding up to 20
// columns as 9-byte NUL-padded ASCII field names at 9k and signed 16-bit little-endian
// widths at 180 + 2k. A reader takes an empty name as the end of its record's columns;
// an empty layout is a file of no records.
namespace ColumnLayoutFile {

constexpr int RecordSize = 220;
constexpr int SlotsPerRecord = 20;
constexpr int NameSize = 9;

// The columns of every record; nullopt when the bytes are not whole records.
std::optional<QList<LayoutColumn>> parse(const QByteArray &bytes);
// Every record but the last is full; no columns give no bytes.
QByteArray build(const QList<LayoutColumn> &columns);

// The default file of a kind: "Z8DRV2B.DAT", "Z8DRV2C.DAT", "Z8DRV2E.DAT" or
// "Z8DRV2B" + kind + ".DAT" for the user patterns; empty for any other kind.
QString defaultFileName(int kind);
// The file of that name in the folder, matched without regard to case: the existing
// file's path, or folder + name when none exists.
QString resolve(const QString &folder, const QString &fileName);

// The file's columns; nullopt when the file does not exist. Throws IoError (naming the
// file) when it cannot be read or is not whole records.
std::optional<QList<LayoutColumn>> read(const QString &path);
// Creates the file anew. Throws IoError when it cannot be written.
void write(const QString &path, const QList<LayoutColumn> &columns);

// Writes the standard layout of the estimate, bill and composite-price kinds, with the
// catalogue's widths, as the default file of each kind the folder does not have yet (a
// new installation's defaults). Returns the names written.
QStringList writeMissingStandardFiles(const QString &folder);

} // namespace ColumnLayoutFile
