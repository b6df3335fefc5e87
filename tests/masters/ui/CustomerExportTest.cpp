/*
 * Checks the customer export from the rows to the finished files. CustomerExportRows joins each
 * customer with the texts for rounding and group, CustomerExportText turns such rows into comma or
 * tab separated text, and TFrTisExp lets the user choose range, kind and file name. The dialog
 * tests go through exportWith, which presets the answer of the save dialog and presses the button.
 * The files are then read back: text as CP932 lines, workbooks through xlsread and, where it is
 * installed, LibreOffice.
 */
#include "MastersFixture.h"
#include "XlsReader.h"
#include "support/RawRows.h"

#include "masters/ui/TisOut.h"
#include "platform/text/Cp932.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

class CustomerExportTest : public MastersFixture {
protected:
    // Three customers cover the cases: 7 has values in full, with a comma, a tab and quotes inside
    // its texts; 50 has a group that does not exist and a rounding of 0; 51 has nothing but its
    // code.
    void SetUp() override
    {
        MastersFixture::SetUp();
        addRow("Z8GRP.DB", {{"fCD", 3}, {"fMei", QStringLiteral("関東")}});
        addRow("Z8TIS.DB",
               {{"fTeiCD", 7},
                {"fTei1", QStringLiteral("山田, 田中建設")},
                {"fTei2", QStringLiteral("営業部\t\"本社\"")},
                {"fTRitsu", 90},
                {"fHasu", 2},
                {"fCD2", 3}});
        addRow("Z8TIS.DB", {{"fTeiCD", 50}, {"fCD2", 9}});
        // An older master's rounding of 0, outside the list: stored below the table layer.
        testsupport::storeBelowRules(
            masters, QStringLiteral("UPDATE \"Z8TIS.DB\" SET fHasu=0 WHERE fTeiCD=50"));
        addRow("Z8TIS.DB", {{"fTeiCD", 51}});
        // Ends in a slash, so the tests can append a file name directly.
        folder = testsupport::freshDir(QStringLiteral("out")) + u'/';
    }

    // Runs 出力 with the range, the kind and the file name the save dialog answers.
    void exportWith(TFrTisExp &dialog, const char *start, const char *end, const char *kind,
                    const QString &file, int filterIndex = 0)
    {
        dialog.findChild<QLineEdit *>(QStringLiteral("eStrCD"))
            ->setText(QString::fromLatin1(start));
        dialog.findChild<QLineEdit *>(QStringLiteral("eEndCD"))->setText(QString::fromLatin1(end));
        dialog.findChild<QRadioButton *>(QString::fromLatin1(kind))->setChecked(true);
        // The answer must be in place before the click, because the button asks for the file name
        // during the click.
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file, filterIndex}};
        dialog.findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
    }

    static QStringList lines(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = cp932::toUnicode(file.readAll());
        EXPECT_TRUE(text.endsWith(u"\r\n"));
        QStringList list = text.split(QStringLiteral("\r\n"));
        // The text ends in a line break, so the split leaves an empty last piece: two lines give
        // three pieces. Without this the counts would be one too high.
        list.removeLast();
        return list;
    }

    QString folder;
};

TEST_F(CustomerExportTest, RowsCarryRoundingAndGroupTexts)
{
    // A row has thirteen values; from index 9 on they are the rounding code, its text, the group
    // code and its name.
    const QList<CustomerExportRow> rows = CustomerExportRows(0, 99999);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0],
              (QStringList {"7", "山田, 田中建設", "営業部\t\"本社\"", "", "", "", "", "", "90",
                            "2", "切り捨て", "3", "関東"}));
    // A code without a matching text is still exported, with an empty text beside it; the customer
    // is not dropped.
    EXPECT_EQ(rows[1].mid(9), (QStringList {"0", "", "9", ""})); // rounding 0, no group 9
    EXPECT_EQ(rows[2].mid(9), (QStringList {"", "", "", ""}));
    // Both ends count as inside: 8 to 50 takes customer 50 and leaves out 7 and 51.
    EXPECT_EQ(CustomerExportRows(8, 50).size(), 1);
}

TEST_F(CustomerExportTest, TextKindsKeepEveryValueInItsField)
{
    const QList<CustomerExportRow> rows = CustomerExportRows(7, 7);
    // The flag asks for the title line. A value with a comma or quotes is put in quotes and its
    // own quotes are doubled; the tab inside it may stay, as it separates nothing here.
    const QString csv = cp932::toUnicode(CustomerExportText(rows, true, ExportSeparator::Comma));
    EXPECT_EQ(csv,
              QStringLiteral(
                  "ｺｰﾄﾞ,提出先上段,提出先下段,住所１,住所２,電話１,電話２,郵便番号,単価率,"
                  "ｺｰﾄﾞ,端数処理,ｺｰﾄﾞ,グループ\r\n"
                  "7,\"山田, 田中建設\",\"営業部\t\"\"本社\"\"\",,,,,,90,2,切り捨て,3,関東\r\n"));
    const QString tab = cp932::toUnicode(CustomerExportText(rows, false, ExportSeparator::Tab));
    // Thirteen pieces prove that no value brought a tab of its own: the one in 営業部 has become a
    // space. Titles are switched off, so this is a single record.
    EXPECT_EQ(tab.split(u'\t').size(), 13);
    EXPECT_TRUE(tab.contains(u"\t\"営業部 \"\"本社\"\"\"\t"));
}

// Tab-separated text read as spreadsheets and Python's csv read it (a field that begins with a
// quote runs to its closing quote; doubled quotes inside stand for one): the records.
static QList<QStringList> readQuotedTabText(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    // True only before the first character of a field, the one place where a quote opens a quoted
    // field. Elsewhere it is an ordinary character.
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, tabs and line breaks belong to the value, which is why this comes before
        // the tests for them. For example, "a""b" in quotes reads as a"b.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"' && fieldStart) {
            quoted = true;
        } else if (c == u'\t') {
            fields << field;
            field.clear();
            fieldStart = true;
            continue;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            // The last field of a line has no tab after it, so the line break has to add it before
            // the record is stored.
            records << (fields << field);
            fields.clear();
            field.clear();
            fieldStart = true;
            continue;
        } else {
            field += c;
        }
        // Separators leave the loop body early and keep the flag set; anything else ends the start
        // of the field.
        fieldStart = false;
    }
    // A record is stored only at its line break, so text without a final one would lose its last
    // record and fail the comparison.
    return records;
}

TEST_F(CustomerExportTest, TabTextKeepsOneRowPerRecordForQuoteAwareReaders)
{
    // Both rows hold a field that begins with a quote. Written bare, it would make a reader run on
    // over tabs and line ends and merge the records. The tab becomes one space and the line break
    // two, one for each of its characters.
    const QList<CustomerExportRow> rows {
        {QStringLiteral("1"), QStringLiteral("\"倉庫"), QStringLiteral("A\"B\tC\r\nD")},
        {QStringLiteral("2"), QStringLiteral("普通"), QStringLiteral("\"")}};
    const QList<QStringList> read = readQuotedTabText(
        cp932::toUnicode(CustomerExportText(rows, false, ExportSeparator::Tab)));
    EXPECT_EQ(read,
              (QList<QStringList> {
                  {QStringLiteral("1"), QStringLiteral("\"倉庫"), QStringLiteral("A\"B C  D")},
                  {QStringLiteral("2"), QStringLiteral("普通"), QStringLiteral("\"")}}));
}

TEST_F(CustomerExportTest, RangesAndFileNames)
{
    {
        TFrTisExp dialog;
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("rKind2"))->isEnabled());
        EXPECT_EQ(dialog.findChild<QRadioButton *>(QStringLiteral("rKind2"))->text(),
                  u"ｴｸｾﾙﾌｧｲﾙ .xls");
        // Two empty ends mean all customers. The name is given without an extension, and the text
        // kind adds .txt.
        exportWith(dialog, "", "", "rKind0", folder + QStringLiteral("all"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialogs.fileDialogs.last().filterIndex, 1);
        EXPECT_EQ(lines(folder + QStringLiteral("all.txt")).size(),
                  4); // titles and three customers
    }
    {
        TFrTisExp dialog;
        exportWith(dialog, "", "50", "rKind1", folder + QStringLiteral("upto50"), 1);
        const QStringList written
            = lines(folder + QStringLiteral("upto50.csv")); // by kind, not by filter
        // An empty start counts from the lowest code: the title line and customers 7 and 50.
        ASSERT_EQ(written.size(), 3);
        EXPECT_TRUE(written[2].startsWith(u"50,"));
    }
    {
        TFrTisExp dialog;
        dialog.findChild<QCheckBox *>(QStringLiteral("CbHyousi"))->setChecked(false);
        // Without the title line only customer 51 remains, its code followed by twelve commas for
        // the thirteen fields. The extension given in the name is not added twice.
        exportWith(dialog, "51", "60", "rKind1", folder + QStringLiteral("one.csv"));
        EXPECT_EQ(lines(folder + QStringLiteral("one.csv")),
                  QStringList {QStringLiteral("51,,,,,,,,,,,,")});
    }
    // An empty end is refused when a start is given, and so is a start above the end. Either way
    // the dialog must stay open and write nothing.
    for (const auto &[start, end] : {std::pair {"10", ""}, std::pair {"60", "50"}}) {
        TFrTisExp dialog;
        dialogs.boxes.clear();
        exportWith(dialog, start, end, "rKind0", folder + QStringLiteral("refused.txt"));
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("提出先ｺｰﾄﾞ範囲設定の誤り")});
        EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("refused.txt")));
    {
        TFrTisExp dialog; // the save dialog cancelled: nothing written, the dialog stays
        // Removes the file name left over from the refused runs, which never came to ask for it.
        dialogs.fileAnswers.clear();
        dialog.findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

// The workbook kind: one row of thirteen cells per customer under the titles; codes and rates
// are numbers, the other values texts.
TEST_F(CustomerExportTest, WorkbookKind)
{
    TFrTisExp dialog;
    exportWith(dialog, "", "50", "rKind2", folder + QStringLiteral("customers"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The filter offered follows the kind, counted from 1: the text kind above asks for 1, the
    // workbook for 3.
    EXPECT_EQ(dialogs.fileDialogs.last().filterIndex, 3);
    const xlsread::File file = xlsread::readFile(folder + QStringLiteral("customers.xls"));
    ASSERT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
    const sheet::Worksheet &ws = file.book->sheet(0);
    // Cells are counted from 1, so row 1 has the titles and customer 7 stands in row 2.
    EXPECT_EQ(ws.displayText(1, 2), QStringLiteral("提出先上段"));
    EXPECT_EQ(ws.displayText(1, 13), QStringLiteral("グループ"));
    EXPECT_EQ(ws.cell(2, 1)->kind, sheet::Cell::Kind::Number);
    EXPECT_EQ(ws.displayText(2, 1), QStringLiteral("7"));
    EXPECT_EQ(ws.displayText(2, 2), QStringLiteral("山田, 田中建設"));
    // A cell needs no separators, so the tab and the quotes are kept unchanged, unlike in the tab
    // separated text.
    EXPECT_EQ(ws.displayText(2, 3), QStringLiteral("営業部\t\"本社\""));
    EXPECT_EQ(ws.displayText(2, 9), QStringLiteral("90"));
    EXPECT_EQ(ws.displayText(2, 11), QStringLiteral("切り捨て"));
    EXPECT_EQ(ws.displayText(2, 13), QStringLiteral("関東"));
    EXPECT_EQ(ws.displayText(3, 1), QStringLiteral("50"));
    // The range ends at 50, so customer 51 must not appear: one title row and two customers.
    EXPECT_EQ(ws.lastRow(), 3);
}

// LibreOffice reads the same cells (skipped without it).
TEST_F(CustomerExportTest, WorkbookOpensInLibreOffice)
{
    if (xlsread::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TFrTisExp dialog;
    exportWith(dialog, "", "", "rKind2", folder + QStringLiteral("customers"));
    const auto sheets = xlsread::sheetsThroughLibreOffice(folder + QStringLiteral("customers.xls"),
                                                          folder + QStringLiteral("lo"));
    ASSERT_EQ(sheets.size(), 1u);
    const QList<QStringList> &rows = sheets.begin()->second;
    // The whole range this time: the titles and three customers. These rows are plain lists
    // counted from 0, so index 12 is the column the workbook test reads as 13.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].value(12), QStringLiteral("グループ"));
    EXPECT_EQ(rows[1],
              (QStringList {"7", "山田, 田中建設", "営業部\t\"本社\"", "", "", "", "", "", "90",
                            "2", "切り捨て", "3", "関東"}));
    EXPECT_EQ(rows[3].value(0), QStringLiteral("51"));
}
