/*
 * Moves column layouts between the rows of TblGrd and the line grid of the current estimate
 * window. A row is keyed by estimate, kind and a number from 1 up without gaps; the number is the
 * column's position. Writers go through GridRows, which opens the shared table, overwrites or
 * appends row by row and then deletes the surplus rows, all inside one Transaction that ends with
 * Commit. ApplyLineGridColumns goes the other way and rebuilds the grid's columns from the rows.
 */
#include "estimate/ColumnLayout.h"

#include "core/ZMTbl.h"
#include "core/links/EstimateWindow.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/StoredColor.h"

#include <QFileInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace layout {

namespace {

// TblGrd opened for one estimate and kind, closed again however the work ends.
class GridRows {
public:
    GridRows(TFrmDbm &dbm, const QString &key, int kind)
        : table_(dbm.TblGrd), key_(key), kind_(kind)
    {
        table_.Open();
    }
    // The table belongs to the data module and is only borrowed, so it is closed here but not
    // destroyed; copying is barred because a second object would close it again.
    ~GridRows() { table_.Close(); }
    GridRows(const GridRows &) = delete;
    GridRows &operator=(const GridRows &) = delete;

    Table &table() { return table_; }
    bool find(int kind, int number) { return table_.FindKey({key_, kind, number}); }
    // The row of that number, found and in edit, or appended with its key.
    void editOrAppend(int number)
    {
        // Either way the row is left open for change, and the caller fills the other fields and
        // calls Post.
        if (find(kind_, number)) {
            table_.Edit();
            return;
        }
        table_.Append();
        table_.FieldByName(QStringLiteral("fMisNo")).SetAsString(key_);
        table_.FieldByName(QStringLiteral("fPHyo")).SetAsInteger(kind_);
        table_.FieldByName(QStringLiteral("fNo")).SetAsInteger(number);
    }
    void deleteFrom(int kind, int number)
    {
        // Stops at the first number that has no row, so it relies on numbering without gaps: with
        // rows 6, 7 and 9, a start at 6 would leave 9.
        while (find(kind, number++))
            table_.Delete();
    }
    Field &field(const char *name) { return table_.FieldByName(QString::fromLatin1(name)); }

private:
    Table &table_;
    QString key_;
    int kind_;
};

QString estimateKey()
{
    // The window's object name serves as the estimate's key in the table, so callers must have
    // checked that FrmMis is set.
    return FrmMis->Window()->objectName();
}

} // namespace

void LoadColumnFile(TFrmDbm &dbm, const QString &fileName, int kind)
{
    const QFileInfo info(fileName);
    const std::optional<QList<LayoutColumn>> columns
        = ColumnLayoutFile::read(ColumnLayoutFile::resolve(info.path(), info.fileName()));
    if (columns)
        LoadColumns(dbm, *columns, kind);
}

void LoadColumns(TFrmDbm &dbm, const QList<LayoutColumn> &columns, int kind)
{
    // An empty list must return here; otherwise the deletion at the end would start at row 1 and
    // wipe the stored layout.
    if (!FrmMis || columns.isEmpty())
        return;
    GridRows rows(dbm, estimateKey(), kind);
    // Declared after rows, so it is destroyed first, while the table is still open; the same order
    // is kept in the other writers.
    Transaction transaction(rows.table());
    int number = 0;
    for (const LayoutColumn &column : columns) {
        rows.editOrAppend(++number);
        rows.field("fFldName").SetAsString(column.field);
        rows.field("fWidth").SetAsInteger(column.width);
        rows.field("fRead").SetAsBoolean(IsReadOnlyColumn(column.field));
        // 0 is left and 2 is centred, the codes titleAlignment reads back.
        rows.field("fTAlign").SetAsInteger(IsLeftTitledColumn(column.field) ? 0 : 2);
        rows.table().Post();
    }
    // A layout of five columns stored over one of eight leaves rows 6 to 8 behind; they go here.
    rows.deleteFrom(kind, number + 1);
    transaction.Commit();
}

namespace {

Qt::Alignment titleAlignment(int stored)
{
    // Any stored value other than 0 or 1 shows as centred.
    return stored == 0 ? Qt::AlignLeft : stored == 1 ? Qt::AlignRight : Qt::AlignHCenter;
}

int storedAlignment(Qt::Alignment alignment)
{
    // The inverse of titleAlignment: right gives 1, centred 2, and anything else 0, so a title
    // survives saving and loading.
    if (alignment & Qt::AlignRight)
        return 1;
    return alignment & Qt::AlignHCenter ? 2 : 0;
}

} // namespace

void ApplyLineGridColumns(TFrmDbm &dbm, int kind)
{
    if (!FrmMis)
        return;
    const SettingsStore registry(SettingsStore::ReadOnly);
    const QColor numberText
        = ColorFromRef(registry.readColor(QStringLiteral("GyoFColor")).value_or(0xFFFFFF));
    const QColor numberBack
        = ColorFromRef(registry.readColor(QStringLiteral("GyoBColor")).value_or(0x000080));
    const bool numberBold = registry.readBool(QStringLiteral("GyoBold"), false);

    DBGrid *grid = FrmMis->LineGrid();
    {
        // The enclosing block closes the table as soon as the columns are built, before the
        // caption is worked out.
        GridRows rows(dbm, estimateKey(), kind);
        Table &table = rows.table();
        // Both ends are the same partial key, which confines the loop to this estimate's rows of
        // this kind, in number order.
        table.SetRange({estimateKey(), kind}, {estimateKey(), kind});
        // Cleared only when there are rows to replace the columns, so an estimate without a stored
        // layout keeps those the grid has.
        if (!table.IsEmpty())
            grid->Columns().Clear();
        for (table.First(); !table.Eof(); table.Next()) {
            const QString field = rows.field("fFldName").AsString();
            // Tax-included columns are left out of the grid unless the cover's tax mode is 3;
            // their rows stay in the table.
            if (IsTaxIncludedField(field) && FrmMis->CoverTaxMode() != 3)
                continue;
            DBGridColumn &column = grid->Columns().Add();
            column.SetFieldName(field);
            column.SetWidth(ShownColumnWidth(*grid, field, rows.field("fWidth").AsInteger()));
            column.SetReadOnly(rows.field("fRead").AsBoolean());
            column.SetTitleAlignment(titleAlignment(rows.field("fTAlign").AsInteger()));
            // The hiragana test comes first, so a field that met both tests would get Hiragana.
            column.SetImeMode(IsHiraganaColumn(field)         ? ImeMode::Hiragana
                                  : IsNumberTextColumn(field) ? ImeMode::Disabled
                                                              : ImeMode::Closed);
            if (field.compare(QLatin1StringView("fGyoNo"), Qt::CaseInsensitive) == 0) {
                QFont font = grid->font();
                font.setBold(numberBold);
                column.SetFont(font);
                column.SetFontColor(numberText);
                column.SetColor(numberBack);
            }
        }
        // The range is set on the data module's own table object, so it is lifted before anyone
        // else uses that object.
        table.CancelRange();
    }

    const int pattern = FrmMis->CheckedPattern();
    QString caption = QStringLiteral("明細");
    // Pattern 2 takes its name from fMeiPat2 and gives 明細 [name]; a number outside 1 to 5 leaves
    // the plain caption.
    if (pattern >= 1 && pattern <= 5) {
        caption += QStringLiteral(" [")
            + dbm.TblDrv.FieldByName(QStringLiteral("fMeiPat%1").arg(pattern)).AsString()
            + QStringLiteral("]");
    }
    FrmMis->SetLinesPageCaption(caption);
}

int ShownColumnWidth(const DBGrid &grid, const QString &field, int storedWidth)
{
    const QString widest = WidestFigure(field);
    const int at = CatalogIndexOfField(field);
    // The index is checked for a negative value before it is used on the catalogue. A field
    // without a widest figure or catalogue entry keeps its stored width.
    if (widest.isEmpty() || at < 0 || storedWidth != ColumnCatalog()[size_t(at)].width)
        return storedWidth;
    QFont bold = grid.font();
    bold.setBold(true);
    // A cell keeps two pixels on the left, one on the right and one for the column line; one
    // more spares the text a cut where its width lies between two whole pixels.
    const qreal text = QFontMetricsF(bold).horizontalAdvance(widest);
    // The result only ever grows: a text 70.2 pixels wide needs 71 + 5 = 76, so a stored 64
    // becomes 76 while a stored 90 stays.
    return std::max(storedWidth, int(std::ceil(text)) + 5);
}

void SaveGridColumns(TFrmDbm &dbm, int kind)
{
    if (!FrmMis)
        return;
    const DBGrid *grid = FrmMis->LineGrid();
    const DBGridColumns &columns = grid->Columns();
    GridRows rows(dbm, estimateKey(), kind);
    Transaction transaction(rows.table());
    for (int i = 0; i < columns.Count(); ++i) {
        const DBGridColumn &column = columns[i];
        // Grid columns count from 0, stored rows from 1.
        rows.editOrAppend(i + 1);
        rows.field("fFldName").SetAsString(column.FieldName());
        // A negative width means the column has none of its own, so the width the grid currently
        // gives it is stored.
        rows.field("fWidth").SetAsInteger(column.Width() >= 0 ? column.Width()
                                                              : grid->columnWidth(i));
        rows.field("fRead").SetAsBoolean(column.ReadOnly());
        rows.field("fTAlign").SetAsInteger(storedAlignment(column.TitleAlignment()));
        rows.table().Post();
    }
    rows.deleteFrom(kind, columns.Count() + 1);
    transaction.Commit();
}

void RekeyOldGridLayout(TFrmDbm &dbm)
{
    if (!FrmMis)
        return;
    GridRows rows(dbm, estimateKey(), LayoutKind::OldBill);
    // Without a first old row there is nothing to convert, and the Estimate rows must not be
    // deleted.
    if (!rows.find(LayoutKind::OldBill, 1))
        return;
    Transaction transaction(rows.table());
    // The target rows go first, because the converted rows take over the same estimate, kind and
    // number keys.
    rows.deleteFrom(LayoutKind::Estimate, 1);
    // Changing fPHyo moves a row out of the old kind, so each pass looks up the next number afresh
    // instead of stepping the cursor.
    for (int number = 1; rows.find(LayoutKind::OldBill, number); ++number) {
        rows.table().Edit();
        rows.field("fPHyo").SetAsInteger(LayoutKind::Estimate);
        rows.table().Post();
    }
    transaction.Commit();
}

} // namespace layout
