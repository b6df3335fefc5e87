/*
 * Tests the loading of a price book, a comma-separated CP932 file, into the item master. The first
 * two tests call the key and name functions directly with values in memory. The others use a
 * fixture that opens two item tables and writes small books into a work folder, then start the run
 * through RunKeyBook or through the dialog's button. The results are read back from the item
 * fields, the two logs, the counts and the recorded message boxes. Key rows carry state between
 * lines, since the last code given in a row decides where the next search begins.
 */
#include "exchange/PriceBook.h"
#include "exchange/ui/HinLoadSK.h"
#include "masters/ui/ItemMasterFixture.h"
#include "platform/text/Cp932.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace keybook_tests {
using namespace pricebook;
namespace {

TEST(KeyBookRows, KeysOfClass2AndTableCode)
{
    // Class 2 is filled with zeros on the left to four characters, the table code on the right to
    // five and raised to upper case, so ab9 becomes AB900. With fixed widths a plain string
    // comparison of the joined keys gives the right order.
    const KeyRow row = MakeKeyRow("1234", "AB1", "1234", "ab9", "5", "5");
    EXPECT_EQ(row.start, QStringLiteral("1234AB100"));
    EXPECT_EQ(row.end, QStringLiteral("1234AB900"));
    EXPECT_EQ(row.shownKeys, QStringLiteral("1234-AB100 ～ 1234-AB900"));
    EXPECT_EQ(PadClass2("12"), QStringLiteral("0012"));
    EXPECT_EQ(PadClass2(""), QStringLiteral("0000"));

    QList<KeyRow> rows {row};
    QSet<int> taken {5001};
    const auto exists = [](int) { return true; };
    const auto codeTaken = [&taken](int code) { return taken.contains(code); };
    // Puts each code it receives into the taken set, as storing the item would. Without that, the
    // effect of the row's last code could not be told apart from a simple search for a free
    // number.
    const auto code = [&](const char *key) {
        const int c = NewKeyItemCode(QString::fromLatin1(key), rows, exists, codeTaken, {});
        taken.insert(c);
        return c;
    };
    EXPECT_EQ(code("1234AB1"), 0); // below the start: a prefix is the smaller
    // 5001 is taken from the start, so the first free number of class 5 is 5002.
    EXPECT_EQ(code("1234AB105"), 5002);
    // The unpadded AB9 sorts before the row's end 1234AB900 for the same reason that AB1 fell
    // below the start, so it still lies in the range.
    EXPECT_EQ(code("1234AB9"), 5003);
    EXPECT_EQ(rows[0].lastCode, QStringLiteral("5003"));
    // A number freed below the row's last code is not given again in this opening.
    taken.remove(5002);
    EXPECT_EQ(code("1234AB200"), 5004);
    // After reading the settings again the search starts at number 1 of the first class.
    const KeySettings read = ReadKeySettings(KeySettingsLines({0, 0, 0, {}, rows}));
    EXPECT_TRUE(read.rows[0].lastCode.isEmpty());
    rows = read.rows;
    // 5003 and 5004 are still taken and 5002 was freed above, so 5002 comes back only because the
    // reread row has no last code to continue from.
    EXPECT_EQ(code("1234AB300"), 5002);
}

TEST(KeyBookNames, HalfWidthForms)
{
    // A voiced kana turns into two half-width characters, the kana and its mark, so the text can
    // gain characters while it loses bytes. Kanji and hiragana have no half-width form and stay as
    // they are.
    EXPECT_EQ(ToHalfWidth(QStringLiteral("ＡＢＣ１２３　カタカナ・ガパー（漢字）ひら")),
              QStringLiteral("ABC123 ｶﾀｶﾅ･ｶﾞﾊﾟｰ(漢字)ひら"));
    const QString shortName = QStringLiteral("ＰＶＣ管");
    const QString longName = QString(41, QChar(u'Ａ'));
    // Mode 0 converts even a short name, mode 1 converts only a name that is too long, and mode 2
    // leaves even a long one alone. The 41 full-width letters take 82 bytes in CP932, just past
    // the 80 bytes of the 40 kanji that the runs below keep of a name.
    EXPECT_EQ(ConvertName(shortName, 0), QStringLiteral("PVC管"));
    EXPECT_EQ(ConvertName(shortName, 1), shortName);
    EXPECT_EQ(ConvertName(longName, 1), QString(41, QChar(u'A')));
    EXPECT_EQ(ConvertName(longName, 2), longName);
}

class KeyBookRunTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the tables below are opened in the folder it
        // provides.
        ItemMasterFixture::SetUp();
        out = testsupport::freshDir(QStringLiteral("book")) + u'/';
        addClass(5, 100);
        items = std::make_unique<Table>(folders.items, QStringLiteral("Z9HINMEI.DB"));
        classes = std::make_unique<Table>(folders.items, QStringLiteral("Z9HIMST.DB"));
        items->Open();
        classes->Open();
        rows = {MakeKeyRow("1234", "AB1", "1234", "AB9", "5", "5")};
        // The options hold a pointer to the fixture's list, not a copy, so a run writes the last
        // code given back into rows, where a test can read it. The list must outlive each run.
        options.rows = &rows;
        options.workFolder = out;
        // A fixed start time lets the first line of the log be compared as a whole.
        options.started = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0));
    }
    void TearDown() override
    {
        // The tables are released before the base class tears down the folder they were opened in.
        items.reset();
        classes.reset();
        ItemMasterFixture::TearDown();
    }

    // A line of the book: code, name, specification, unit, price, region, key.
    static QString line(const QString &code, const QString &name, const QString &unit,
                        const char *price, const char *table)
    {
        // The line has 19 columns and those not set stay empty. Class 2 is fixed at 1234, so the
        // table argument alone decides whether the key falls in the fixture's row: AB200 does, ZZ
        // lies past the end. The local list hides the table member of the same name.
        QStringList items(19);
        items[2] = code;
        items[3] = name;
        items[4] = QStringLiteral("規格");
        items[5] = unit;
        items[6] = QString::fromLatin1(price);
        items[9] = QStringLiteral("東京");
        items[17] = QStringLiteral("1234");
        items[18] = QString::fromLatin1(table);
        return items.join(u',') + QStringLiteral("\r\n");
    }
    QString file(const QString &text) const
    {
        // Each call overwrites the same sk.csv, so a test has one book at a time. The file object
        // closes on return, which flushes the text before the run opens the path.
        QFile f(out + QStringLiteral("sk.csv"));
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a string, hence EXPECT.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cp932::fromUnicode(text));
        return f.fileName();
    }
    QString read(const QString &name) const
    {
        QFile f(out + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return cp932::toUnicode(f.readAll());
    }

    QString out;
    QList<KeyRow> rows;
    KeyRunOptions options;
    std::unique_ptr<Table> items, classes;
};

TEST_F(KeyBookRunTest, UpdatesAddsAndLogsLongNames)
{
    // S-1 matches the external code of item 5001 and updates it. S-2 matches no item, but its key
    // 1234AB200 is in the row, so it is added as 5002. S-3 matches nothing and its key 1234ZZ is
    // past 1234AB900, so it is left unprocessed.
    addItem(5001, {{"fExpCD2", QStringLiteral("S-1")}});
    const QString longName = QString(45, QChar(u'鉄'));
    const QString text = line(QStringLiteral("S-1"), QStringLiteral("ＰＶＣ管"),
                              QStringLiteral("ｍ"), "1500", "AB105")
        + line(QStringLiteral("S-2"), longName, QStringLiteral("ｍｍ２"), "20", "AB200")
        + line(QStringLiteral("S-3"), QStringLiteral("外"), QStringLiteral("個"), "1", "ZZ");
    const QString path = file(text);
    options.convert = 0;
    const KeyCounts counts = RunKeyBook(path, options, *items, *classes);
    EXPECT_EQ(counts.read, 3); // the first line is data too
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.unprocessed, 1);
    EXPECT_EQ(counts.overlong, 1);
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 1500.0);
    EXPECT_EQ(itemField(5001, "fMei").toString(), QStringLiteral("PVC管_規格"));
    EXPECT_EQ(itemField(5002, "fExpCD2").toString(), QStringLiteral("S-2"));
    EXPECT_EQ(itemField(5002, "fTani").toString(),
              QStringLiteral("mm2")); // 6 bytes made half-width
    EXPECT_EQ(itemField(5002, "fTiiki").toString(), QStringLiteral("東京"));
    EXPECT_EQ(itemField(5002, "fMei").toString(), QString(40, QChar(u'鉄')));
    EXPECT_EQ(rows[0].lastCode, QStringLiteral("5002"));
    const QStringList overlong = read(OverlongLogFileName()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(overlong[0], QStringLiteral("品名ｺｰﾄﾞ        読込データ"));
    // The overlong log holds the item code, a tab and the line as it was read, with the full name
    // of 45 characters, not the 40 that were stored.
    EXPECT_EQ(overlong[1], QStringLiteral("5002\t") + text.split(QStringLiteral("\r\n"))[1]);
    EXPECT_TRUE(read(KeyLogFileName()).endsWith(text.split(QStringLiteral("\r\n"))[2] + "\r\n"));
}

TEST_F(KeyBookRunTest, AnEmptyFileWritesOnlyTheFirstLinesAndAShortLineStopsTheRun)
{
    const KeyCounts counts = RunKeyBook(file({}), options, *items, *classes);
    EXPECT_EQ(counts.read + counts.updated + counts.added + counts.unprocessed + counts.overlong,
              0);
    EXPECT_EQ(read(KeyLogFileName()), QStringLiteral("更新開始　2026/12/15 10:00:00\r\n"));
    EXPECT_EQ(read(OverlongLogFileName()), QStringLiteral("品名ｺｰﾄﾞ        読込データ\r\n"));

    // The first line is valid and would add an item by itself. The second has three columns and
    // makes the run throw, and the empty item list shows that nothing of the first line was stored
    // either.
    const QString path
        = file(line(QStringLiteral("S-2"), QStringLiteral("a"), QStringLiteral("m"), "20", "AB200")
               + QStringLiteral("a,b,c\r\n"));
    EXPECT_THROW(RunKeyBook(path, options, *items, *classes), KeyRunFailed);
    EXPECT_TRUE(itemCodes().isEmpty());
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("work.dat")));
}

TEST_F(KeyBookRunTest, TheDialogFillsClass2AndKeepsItsRows)
{
    TFrLoadSK dialog;
    EXPECT_FALSE(testsupport::child<QPushButton>(&dialog, "BtAdd")->isEnabled());
    auto *class2 = testsupport::child<QLineEdit>(&dialog, "EdKB1S");
    class2->setText(QStringLiteral("12"));
    // Setting the text from code does not count as leaving the field, so the focus event is sent
    // by hand to trigger the padding of 12 to 0012.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(class2, &leave);
    EXPECT_EQ(class2->text(), QStringLiteral("0012"));
    testsupport::child<QLineEdit>(&dialog, "EdKB2S")->setText(QStringLiteral("AB1"));
    testsupport::child<QLineEdit>(&dialog, "EdKB1E")->setText(QStringLiteral("0012"));
    testsupport::child<QLineEdit>(&dialog, "EdKB2E")->setText(QStringLiteral("AB9"));
    testsupport::child<QLineEdit>(&dialog, "EdHmeS")->setText(QStringLiteral("5"));
    testsupport::child<QLineEdit>(&dialog, "EdHmeE")->setText(QStringLiteral("5"));
    testsupport::child<QPushButton>(&dialog, "Button1")->click();
    testsupport::child<QPushButton>(&dialog, "Button6")->click();
    auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("0012-AB100 ～ 0012-AB900"));
    // Qt's item delegate keeps this margin on both sides of a cell's text, and the grid line takes
    // one more pixel. A text wider than the rest would be cut short with an ellipsis.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    EXPECT_LE(QFontMetricsF(grid->font()).horizontalAdvance(grid->item(0, 1)->text()),
              grid->columnWidth(1) - 1 - 2 * margin);
    // The widened keys column leaves the classes column in view: every shown column fits the
    // grid without scrolling, its header 分類コード included.
    dialog.show();
    // The viewport gets its final width only once the shown window has been laid out.
    QApplication::processEvents();
    int shown = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        shown += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    EXPECT_LE(shown, grid->viewport()->width());
    // The second dialog is built while the first still exists, so the row must have been kept
    // outside the dialog object and before it closes.
    TFrLoadSK again;
    EXPECT_EQ(testsupport::child<QTableWidget>(&again, "StrGrd1")->rowCount(), 1);
}

// A book that is no Shift-JIS text is refused before anything is written, naming the file
// and the line.
TEST_F(KeyBookRunTest, TheDialogRefusesABookThatIsNoShiftJis)
{
    addItem(5001, {{"fExpCD2", QStringLiteral("S-1")}, {"fTanka", 7.0}});
    const QString text = QStringLiteral("0,0,S-9,a,b,m,20,0,0,t,0,0,0,0,0,0,0,1234,AB200\r\n")
        + line(QStringLiteral("S-1"), QStringLiteral("ＰＶＣ管"), QStringLiteral("ｍ"), "1500",
               "AB105");
    QFile f(out + QStringLiteral("sk.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    TFrLoadSK dialog;
    dialog.ChooseFile(f.fileName());
    // Drops boxes recorded earlier, so that the single one counted below comes from the click.
    dialogs.boxes.clear();
    testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(f.fileName() + QStringLiteral(" は Shift-JIS")));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("2 行目で更新を中止しました。")));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 7.0);
    EXPECT_EQ(itemCodes(), QList<int> {5001});
}

// A price no item can hold (a line would refuse it) stops the run before anything is stored,
// naming the field, the price, the file and the line.
TEST_F(KeyBookRunTest, TheDialogRefusesAPriceNoItemCanHold)
{
    addItem(5001, {{"fExpCD2", QStringLiteral("S-1")}, {"fTanka", 7.0}});
    const QString path = file(line(QStringLiteral("S-1"), QStringLiteral("ＰＶＣ管"),
                                   QStringLiteral("ｍ"), "99999999999999", "AB105"));
    TFrLoadSK dialog;
    dialog.ChooseFile(path);
    dialogs.boxes.clear();
    testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    const QString text = dialogs.boxes[0].text;
    EXPECT_TRUE(text.contains(u"項目 '単価' : '99999999999999' は -9999999999.9 から "
                              u"9999999999.9 の範囲が許されます"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ﾌｧｲﾙ %1 の 1 行目で更新を中止しました。").arg(path)))
        << text.toStdString();
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 7.0);
    EXPECT_EQ(itemCodes(), QList<int> {5001});
}

// Every value of the book an item's field cannot hold as read (a name, a unit even in its
// half-width form, the book's code, the region) is kept as far as the field's rule takes it, and
// the run says each in one box: the caption, the item and the value read and kept. A book whose
// values all fit ends with the beep alone.
TEST_F(KeyBookRunTest, TheDialogSaysEveryValueCutToItsField)
{
    addItem(5001, {{"fExpCD2", QStringLiteral("S-1")}, {"fTanka", 7.0}});
    const QString longName = QString(45, QChar(u'鉄'));
    const QString longCode = QStringLiteral("S-") + QString(20, QChar(u'9'));
    const QString longRegion = QString(12, QChar(u'県'));
    const QString said
        = QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。\r\n");
    // Unlike the fixture's line, this one takes the region as an argument and fixes the price and
    // the key, because the region is one of the values to be cut.
    const auto bookLine
        = [](const QString &code, const QString &name, const QString &unit, const QString &region) {
              QStringList items(19);
              items[2] = code;
              items[3] = name;
              items[4] = QStringLiteral("規格");
              items[5] = unit;
              items[6] = QStringLiteral("1500");
              items[9] = region;
              items[17] = QStringLiteral("1234");
              items[18] = QStringLiteral("AB200");
              return items.join(u',') + QStringLiteral("\r\n");
          };
    const QString tokyo = QStringLiteral("東京");
    const QString metre = QStringLiteral("ｍ");
    // The cases share one dialog and one item master, so their order matters: the three that add
    // items receive 5002, 5003 and 5004 in turn, while the update leaves the numbering alone.
    const struct {
        const char *name;
        QString line;
        int item;
        const char *field;
        QVariant stored;
        QString says; // the box after the run; empty: none
    } cases[] = {
        {"Fits",
         bookLine(QStringLiteral("S-2"), QStringLiteral("ＰＶＣ管"), metre, tokyo),
         5002,
         "fMei",
         QStringLiteral("PVC管_規格"),
         {}},
        {"LongNameOfAnUpdate", bookLine(QStringLiteral("S-1"), longName, metre, tokyo), 5001,
         "fMei", QString(40, QChar(u'鉄')),
         said
             + QStringLiteral("品名ｺｰﾄﾞ 5001 の品名 '%1_規格' → '%2'")
                   .arg(longName, QString(40, QChar(u'鉄')))},
        {"LongUnit",
         bookLine(QStringLiteral("S-3"), QStringLiteral("管"), QStringLiteral("立方メートル"),
                  tokyo),
         5003, "fTani", QStringLiteral("立方"),
         said + QStringLiteral("品名ｺｰﾄﾞ 5003 の単位 '立方ﾒｰﾄﾙ' → '立方'")},
        {"LongCodeAndRegion", bookLine(longCode, QStringLiteral("管"), metre, longRegion), 5004,
         "fExpCD2", longCode.left(18),
         said
             + QStringLiteral("品名ｺｰﾄﾞ 5004 の外部ｺｰﾄﾞ2 '%1' → '%2'\r\n")
                   .arg(longCode, longCode.left(18))
             + QStringLiteral("品名ｺｰﾄﾞ 5004 の地域名 '%1' → '%2'")
                   .arg(longRegion, longRegion.left(10))},
    };
    TFrLoadSK dialog;
    const std::pair<const char *, const char *> edits[]
        = {{"EdKB1S", "1234"}, {"EdKB2S", "AB1"}, {"EdKB1E", "1234"},
           {"EdKB2E", "AB9"},  {"EdHmeS", "5"},   {"EdHmeE", "5"}};
    for (const auto &[edit, value] : edits)
        testsupport::child<QLineEdit>(&dialog, edit)->setText(QString::fromLatin1(value));
    testsupport::child<QPushButton>(&dialog, "Button1")->click();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.ChooseFile(file(c.line));
        dialogs.boxes.clear();
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
        EXPECT_EQ(itemField(c.item, c.field), c.stored);
        EXPECT_EQ(dialogs.boxTexts(), c.says.isEmpty() ? QStringList() : QStringList {c.says});
    }
    // The update with the cut name still stored its price, 1500 in place of 7. The region is
    // checked here because a case compares only one field.
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 1500.0);
    EXPECT_EQ(itemField(5004, "fTiiki").toString(), longRegion.left(10));
}

} // namespace
} // namespace keybook_tests
