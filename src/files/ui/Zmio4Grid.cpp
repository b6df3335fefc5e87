#include "Zmio4Grid.h"

#include "platform/db/Field.h"
#include "platform/ui/DbGridModel.h"

namespace zmio {

void ApplyLineGridColumns(DBGridColumns &columns, const QList<LineGridColumn> &fileColumns)
{
    if (fileColumns.isEmpty())
        return;
    // The columns the grid shows of itself become its own, so that reopening its lines keeps
    // what the file gives them.
    if (!columns.Customized())
        columns.Assign(columns);
    // A file may name more columns than the grid has: the grid gains them.
    while (columns.Count() < fileColumns.size())
        columns.Add();
    for (int i = 0; i < fileColumns.size(); ++i) {
        const LineGridColumn &c = fileColumns[i];
        DBGridColumn &column = columns[i];
        column.SetFieldName(c.fieldName);
        column.SetWidth(c.width);
        column.SetReadOnly(c.readOnly && c.fieldName != QLatin1String("fKin"));
        const Field *field = column.field();
        column.SetTitleCaption(field ? field->DisplayLabel() : c.fieldName);
        column.SetTitleAlignment(c.titleAlignment == 1       ? Qt::AlignRight
                                     : c.titleAlignment == 2 ? Qt::AlignHCenter
                                                             : Qt::AlignLeft);
        column.SetImeMode(c.fieldName == QLatin1String("fMei")
                                  || c.fieldName == QLatin1String("fBikou")
                              ? ImeMode::Hiragana
                              : ImeMode::Closed);
    }
    while (columns.Count() > fileColumns.size())
        columns.Delete(columns.Count() - 1);
}

} // namespace zmio
