/*
 * Applies one list of CodeColumn entries to both sides of a master dialog, the rules of the data
 * set's fields and the columns of its grid, and centres windows on the primary screen.
 */
#include "masters/ui/MasterDialogs.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DbGrid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace masterdlg {

// Only adds to what a field has: an empty label keeps the present one, and required is switched on
// but never off.
void prepareFields(DataSet &table, const QList<CodeColumn> &columns)
{
    for (const CodeColumn &column : columns) {
        Field &field = table.FieldByName(column.field);
        if (!column.label.isEmpty())
            field.SetDisplayLabel(column.label);
        field.SetMinValue(column.minValue);
        field.SetMaxValue(column.maxValue);
        if (column.required)
            field.SetRequired(true);
    }
}

void addColumns(DBGrid &grid, const QList<CodeColumn> &columns)
{
    grid.Columns().Clear();
    for (const CodeColumn &spec : columns) {
        DBGridColumn &column = grid.Columns().Add();
        column.SetFieldName(spec.field);
        // The title falls back to the field label, and a width of 0 or less leaves the column's
        // own width.
        column.SetTitleCaption(spec.title.isEmpty() ? spec.label : spec.title);
        column.SetTitleAlignment(spec.titleAlignment);
        if (spec.width > 0)
            column.SetWidth(spec.width);
        column.SetImeMode(spec.ime);
    }
}

void centreOnScreen(QWidget &window)
{
    // An available area of 1920 x 1040 at the origin and a window of 800 x 600 give the position
    // 560, 220.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace masterdlg
