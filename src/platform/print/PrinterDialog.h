#pragma once

#include "platform/print/Printer.h"

#include <QDialog>
#include <QList>
#include <QPageSize>

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace print {

// The printer dialog ("ﾌﾟﾘﾝﾀの設定"): the printers of printerNames() (the system's and the
// PDF-file printer, so the list is never empty), the papers of the one chosen, orientation,
// page range and copies, started from a setup; setup() returns what the user chose.
class PrinterDialog : public QDialog {
    Q_OBJECT
public:
    PrinterDialog(const PrinterSetup &setup, int minPage, int maxPage, QWidget *parent = nullptr);

    PrinterSetup setup() const;

private:
    void fillPapers(const QPageSize &wanted);

    PrinterSetup setup_;
    QComboBox *printers_;
    QComboBox *papers_;
    QList<QPageSize> paperSizes_;
    QRadioButton *portrait_;
    QRadioButton *landscape_;
    QRadioButton *allPages_;
    QRadioButton *pageRange_;
    QSpinBox *from_;
    QSpinBox *to_;
    QSpinBox *copies_;
};

} // namespace print
