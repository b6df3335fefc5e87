/*
 * Gives the item text import and its sibling dialogs their access to the item master's settings,
 * to side files and to grid cells. The master's number comes from the data module's settings
 * table; it is then the key under which the name and the folder are looked up in the master list.
 * Side files are read and written as whole lists of CP932 lines.
 */
#include "exchange/ui/ExchangeSupport.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"
#include "platform/ui/KeyFilter.h"

#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

namespace exchange {

namespace {

// The item-master list's row of the master in use, through a component of our own.
QString masterListField(const char *field)
{
    if (!FrmDbm)
        return {};
    // A table of its own leaves the position of other components on the list undisturbed; it
    // closes again with this call.
    Table list(ZMROINI7.toString(), QStringLiteral("Z9hink.DB"));
    list.SetSessionName(QStringLiteral("Session0"));
    list.Open();
    return list.FindKey({ItemMasterNumber()}) ? list.FieldByName(field).AsString() : QString();
}

} // namespace

int ItemMasterNumber()
{
    if (!FrmDbm)
        return 0;
    // The shared table is opened on first need and stays open for later callers.
    Table &drv = FrmDbm->TblDrv;
    if (!drv.Active())
        drv.Open();
    return drv.FieldByName("fHikCD").AsInteger();
}

QString ItemMasterName()
{
    return masterListField("fMei");
}

QString ItemMasterPath()
{
    return masterListField("fPath");
}

QStringList ReadSideFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = cp932::toUnicode(file.readAll()).split(QStringLiteral("\r\n"));
    // The closing CR LF leaves one empty piece after the split: "a\r\nb\r\n" gives "a", "b" and
    // "". Only that piece goes; blank lines further up stay and keep the later lines at their
    // index.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WriteSideFile(const QString &fileName, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    filewrite::replaceFile(fileName, cp932::fromUnicode(text));
}

QWidget *DigitsDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        ui::closeInputMethod(line);
        ui::CharacterFilter::digits(line);
    }
    return editor;
}

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *cell = grid->item(row, column);
    return cell ? cell->text() : QString();
}

void setCellText(QTableWidget *grid, int row, int column, const QString &text, bool editable)
{
    QTableWidgetItem *cell = grid->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        grid->setItem(row, column, cell);
    }
    // The flags are built anew at each call, so setting a text without editable makes an editable
    // cell read-only again.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    cell->setFlags(flags);
    cell->setText(text);
}

} // namespace exchange
