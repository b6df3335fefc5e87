#pragma once

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QTableWidget;

// What the import and export dialogs share: the item master in use, their side files of
// choices and the digit-only cells of their grids.
namespace exchange {

// The number (settings field fHikCD) and the name and folder (Z9hink.DB) of the item master
// in use; 0 and empty texts without a data module.
int ItemMasterNumber();
QString ItemMasterName();
QString ItemMasterPath();

// A side file's lines (CP932, CR LF); empty when it is missing or cannot be read.
QStringList ReadSideFile(const QString &fileName);
// Writes the lines, each ended by CR LF, replacing the file as a whole.
void WriteSideFile(const QString &fileName, const QStringList &lines);

// The cells of a grid take digits only (a refused key beeps).
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

// The text of a grid cell, "" for none; sets a cell, making it when missing.
QString cellText(const QTableWidget *grid, int row, int column);
void setCellText(QTableWidget *grid, int row, int column, const QString &text,
                 bool editable = false);

} // namespace exchange
