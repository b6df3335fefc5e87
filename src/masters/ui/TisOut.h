#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

namespace Ui {
class TFrTisExp;
}

// One customer as the export writes it: code, the two name lines, addresses, phones, post
// code, unit-price rate, rounding as number and as text, group code and group name.
using CustomerExportRow = QStringList;

// The customers whose codes lie in first..last, in code order, with their group names.
QList<CustomerExportRow> CustomerExportRows(int first, int last);
// The thirteen titles of the title row.
const QStringList &CustomerExportTitles();

// How a text export separates and protects its values.
enum class ExportSeparator { Tab, Comma };
// The lines of a text export in CP932, each ending in CR LF. Tab text replaces tabs and line
// breaks inside values by blanks; CSV quotes a value holding a comma, a double quote or a
// line break (its double quotes doubled), so that every row keeps its thirteen fields.
QByteArray CustomerExportText(const QList<CustomerExportRow> &rows, bool titles,
                              ExportSeparator separator);

// The customer export: the customers of a code range to a tab text, a CSV file or a
// workbook, with or without a title row.
class TFrTisExp : public QDialog {
    Q_OBJECT
public:
    explicit TFrTisExp(QWidget *parent = nullptr);
    ~TFrTisExp() override;

    int FirstCode = 0;
    int LastCode = 99999;

    int Kind() const; // 0 tab text, 1 CSV, 2 workbook

    void BtnOkClick();
    // The save dialog, then the export into the chosen file; false when cancelled.
    bool ChooseFileAndExport();
    void ExportText(const QString &fileName);
    void ExportSpreadsheet(const QString &fileName);

private:
    bool readRange();

    std::unique_ptr<Ui::TFrTisExp> ui;
};
