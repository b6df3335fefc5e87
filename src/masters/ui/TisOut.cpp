/*
 * Exports the customers of a code range as tab-separated text, comma-separated text or a
 * spreadsheet. BtnOkClick has the range read into FirstCode and LastCode, then ChooseFileAndExport
 * asks for a file and passes it to one of the two writers. Both writers take their rows from
 * CustomerExportRows, whose values stand in the order of CustomerExportTitles. The format follows
 * the checked radio button, not the extension of the chosen file name.
 */
#include "masters/ui/TisOut.h"

#include "core/TableCatalog.h"
#include "core/links/MainWindowHost.h"
#include "masters/ui/MasterDialogs.h"
#include "platform/db/Table.h"
#include "platform/sheet/Workbook.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCells.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "ui_TisOut.h"

namespace {

QString fieldText(const Field &field)
{
    return field.IsNull() ? QString() : field.AsString();
}

// Null and codes outside 1 to 3 give an empty text; the code itself is exported in the column
// before, so it is not lost.
QString roundingText(const Field &hasu)
{
    if (hasu.IsNull())
        return {};
    switch (hasu.AsInteger()) {
    case 1:
        return QStringLiteral("四捨五入");
    case 2:
        return QStringLiteral("切り捨て");
    case 3:
        return QStringLiteral("切り上げ");
    default:
        return {};
    }
}

// Tabs and line breaks become blanks; a value holding a double quote is quoted, its quotes
// doubled, so that readers that take quotes in tab-separated text (spreadsheets, Python's
// csv) keep one row per record.
QString tabValue(QString value)
{
    value = textcells::tab(value);
    if (!value.contains(u'"'))
        return value;
    // The inner quotes are doubled before the outer ones are added, or those would be doubled too:
    // A"B becomes "A""B".
    value.replace(u'"', QStringLiteral("\"\""));
    return u'"' + value + u'"';
}

} // namespace

// One title repeats because three columns hold codes: customer, rounding and group. The order must
// match the values built in CustomerExportRows and the table of numeric columns in
// ExportSpreadsheet.
const QStringList &CustomerExportTitles()
{
    static const QStringList titles {
        QStringLiteral("ｺｰﾄﾞ"),    QStringLiteral("提出先上段"), QStringLiteral("提出先下段"),
        QStringLiteral("住所１"),  QStringLiteral("住所２"),     QStringLiteral("電話１"),
        QStringLiteral("電話２"),  QStringLiteral("郵便番号"),   QStringLiteral("単価率"),
        QStringLiteral("ｺｰﾄﾞ"),    QStringLiteral("端数処理"),   QStringLiteral("ｺｰﾄﾞ"),
        QStringLiteral("グループ")};
    return titles;
}

// Both ends belong to the range: 10 to 20 takes customers 10 and 20 as well. The loop stops at the
// first code above last, which relies on the customers coming in ascending order of fTeiCD.
QList<CustomerExportRow> CustomerExportRows(int first, int last)
{
    Table customers(ZMROTBL7.toString(), QStringLiteral("Z8TIS.DB"));
    customers.SetSessionName(QStringLiteral("Session1"));
    Table groups(ZMROTBL7.toString(), QStringLiteral("Z8GRP.DB"));
    groups.SetSessionName(QStringLiteral("Session1"));
    customers.Open();
    groups.Open();
    QList<CustomerExportRow> rows;
    for (customers.First(); !customers.Eof(); customers.Next()) {
        const int code = customers.FieldByName("fTeiCD").AsInteger();
        if (code > last)
            break;
        if (code < first)
            continue;
        CustomerExportRow row;
        for (const char *name : {"fTeiCD", "fTei1", "fTei2", "fAdd1", "fAdd2", "fTel1", "fTel2",
                                 "fYubin", "fTRitsu", "fHasu"})
            row << fieldText(customers.FieldByName(name));
        row << roundingText(customers.FieldByName("fHasu"));
        const Field &group = customers.FieldByName("fCD2");
        row << fieldText(group);
        // No group, or a group number that is not found, gives an empty name. The value is still
        // added, so each row keeps its 13 columns.
        row << (!group.IsNull() && groups.FindKey({group.AsInteger()})
                    ? fieldText(groups.FieldByName("fMei"))
                    : QString());
        rows << row;
    }
    return rows;
}

QByteArray CustomerExportText(const QList<CustomerExportRow> &rows, bool titles,
                              ExportSeparator separator)
{
    const QChar joint = separator == ExportSeparator::Tab ? QChar(u'\t') : QChar(u',');
    // Quoting depends on the separator, so values go through the rule for tabs or the one for
    // commas before they are joined. Title and data lines share this path, and each ends with CR
    // LF.
    const auto line = [&](const QStringList &values) {
        QStringList cells;
        for (const QString &value : values)
            cells << (separator == ExportSeparator::Tab ? tabValue(value) : textcells::csv(value));
        return cells.join(joint) + QStringLiteral("\r\n");
    };
    QString text;
    if (titles)
        text += line(CustomerExportTitles());
    for (const CustomerExportRow &row : rows)
        text += line(row);
    // The text is returned as bytes in code page 932, ready to be written without further
    // conversion.
    return cp932::fromUnicode(text);
}

TFrTisExp::TFrTisExp(QWidget *parent) : QDialog(parent), ui(new Ui::TFrTisExp)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"eStrCD", "範囲設定 開始提出先ｺｰﾄﾞ"}, {"eEndCD", "範囲設定 終了提出先ｺｰﾄﾞ"}});
    setFixedSize(279, 206);
    for (QLineEdit *edit : {ui->eStrCD, ui->eEndCD})
        ui::closeInputMethod(edit);
    connect(ui->BtnOk, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnOkClick(); }); });
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    masterdlg::centreOnScreen(*this);
}

TFrTisExp::~TFrTisExp() = default;

// 0 is tab-separated, 1 comma-separated and 2 a spreadsheet; 0 is also the answer when neither of
// the other buttons is checked. ChooseFileAndExport uses the number as an index, so it must stay
// within 0 to 2.
int TFrTisExp::Kind() const
{
    return ui->rKind2->isChecked() ? 2 : ui->rKind1->isChecked() ? 1 : 0;
}

// Empty fields: 0 to 99999; only the end: from 0; an empty end with a start reads as 0.
bool TFrTisExp::readRange()
{
    const QString start = ui->eStrCD->text().trimmed();
    const QString end = ui->eEndCD->text().trimmed();
    if (start.isEmpty() && end.isEmpty()) {
        FirstCode = 0;
        LastCode = 99999;
        return true;
    }
    // Both texts are converted before the range is stored, so a refused entry leaves FirstCode and
    // LastCode as they were. An empty start with the end 500 gives 0 to 500.
    int values[2] = {0, 0};
    const QString texts[2] = {start, end};
    for (int i = 0; i < 2; ++i) {
        if (texts[i].isEmpty())
            continue;
        bool ok = false;
        values[i] = texts[i].toInt(&ok);
        if (!ok) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("\r\n'") + texts[i]
                          + QStringLiteral("' は有効な整数値ではありません。"),
                      ui::BoxKind::Error, ui::Buttons::Ok, this);
            return false;
        }
    }
    FirstCode = values[0];
    LastCode = values[1];
    return true;
}

void TFrTisExp::BtnOkClick()
{
    if (!readRange())
        return;
    // Equal ends pass: 5 to 5 exports the single customer 5. A reversed range is refused before a
    // file is asked for.
    if (LastCode < FirstCode) {
        ui::alert(ui::Beep::Information, QStringLiteral("提出先ｺｰﾄﾞ範囲設定の誤り"),
                  ui::BoxKind::Error, ui::Buttons::Yes, this);
        ui->eStrCD->setFocus();
        return;
    }
    if (ChooseFileAndExport())
        accept();
}

bool TFrTisExp::ChooseFileAndExport()
{
    ui::FileDialog local(ui::FileDialog::Save);
    // The main window's dialog is shared when there is one, so the settings used here, the empty
    // file name among them, are set afresh for each export.
    ui::FileDialog &dialog = mainWindowHost() ? mainWindowHost()->SaveDialog() : local;
    dialog.filter = QStringLiteral("ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|"
                                   "ｴｸｾﾙﾌｧｲﾙ (*.xls)|*.xls|全てのﾌｧｲﾙ (*.*)|*.*");
    // The kind chosen here gives a name typed without one its extension: the dialog adds it
    // before it asks about replacing a file, so that it asks about the file written.
    static const char *const extensions[] = {"txt", "csv", "xls"};
    dialog.defaultExt = QString::fromLatin1(extensions[Kind()]);
    dialog.fileName.clear();
    // Filters count from 1 and kinds from 0: kind 1, comma-separated, selects the second filter.
    dialog.filterIndex = Kind() + 1;
    dialog.overwritePrompt = true;
    // Cancelling the file dialog returns false, and BtnOkClick then keeps this dialog open with
    // its entries.
    if (!dialog.execute(this))
        return false;
    const QString fileName = dialog.fileName;
    if (Kind() == 2)
        ExportSpreadsheet(fileName);
    else
        ExportText(fileName);
    return true;
}

void TFrTisExp::ExportText(const QString &fileName)
{
    ui::BusyCursor busy;
    // Rows and bytes are complete before replaceFile is called, so an error while reading the
    // tables leaves an existing file untouched.
    const QList<CustomerExportRow> rows = CustomerExportRows(FirstCode, LastCode);
    filewrite::replaceFile(
        fileName,
        CustomerExportText(rows, ui->CbHyousi->isChecked(),
                           Kind() == 1 ? ExportSeparator::Comma : ExportSeparator::Tab));
}

void TFrTisExp::ExportSpreadsheet(const QString &fileName)
{
    ui::BusyCursor busy;
    const QList<CustomerExportRow> rows = CustomerExportRows(FirstCode, LastCode);
    sheet::Workbook book;
    sheet::Worksheet &ws = book.sheet(0);
    // Sheet rows and columns count from 1, the values from 0, hence the c + 1 below. Without
    // titles the first customer goes into row 1.
    int row = 1;
    if (ui->CbHyousi->isChecked()) {
        const QStringList &titles = CustomerExportTitles();
        for (int c = 0; c < titles.size(); ++c)
            ws.setText(row, c + 1, titles[c]);
        ++row;
    }
    // Codes, rate and rounding are numbers; names, addresses, telephone numbers and postal
    // codes stay texts, so that their leading zeros and dashes stay as typed.
    static const bool numeric[]
        = {true, false, false, false, false, false, false, false, true, true, false, true, false};
    for (const CustomerExportRow &values : rows) {
        // The second limit keeps a row with more values than the table of numeric columns from
        // reading past its end.
        for (int c = 0; c < values.size() && c < int(std::size(numeric)); ++c) {
            if (numeric[c])
                ws.setNumberText(row, c + 1, values[c]);
            else
                ws.setText(row, c + 1, values[c]);
        }
        ++row;
    }
    // Saved once all the rows are in the workbook, so an error while they are read comes before
    // the file is written.
    book.save(fileName);
}
