/*
 * Checks the import of a price book from its smallest steps up to the dialog: picking a layout,
 * reading a line, finding a new item code, saving the settings, then whole runs. The run tests
 * write a Shift-JIS book into a fresh folder, run it against open item, class and unit tables, and
 * compare the stored fields, the counts, the log and the message boxes. The dialog tests go the
 * same way through scripted boxes and file choices, which have to be set before the click that
 * uses them. Failure cases also check that the item master is unchanged.
 */
#include "exchange/PriceBook.h"
#include "exchange/ui/HinLoadKB.h"
#include "masters/ui/ItemMasterFixture.h"
#include "platform/db/Database.h"
#include "platform/text/Cp932.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace pricebook_tests {
using namespace pricebook;
namespace {

// The reader takes the bytes of a book, so Japanese test text is encoded first; widths in the
// fixed layouts then count bytes, two for each full-width character.
QByteArray sjis(const QString &text)
{
    return cp932::fromUnicode(text);
}

// ---- Lines --------------------------------------------------------------------------------

struct LayoutCase {
    const char *name;
    QByteArray firstLine;
    // 0 stands for comma-separated items, 1 for records of fixed width.
    int kind;
    Layout layout;
};
class LayoutTest : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(LayoutTest, TheFirstLineChoosesTheLayout)
{
    EXPECT_EQ(LayoutOf(GetParam().firstLine, GetParam().kind), GetParam().layout);
}

// Each pair sits on both sides of a limit: 11 items are still the short form and 12 the long one,
// 60 bytes are one fixed form and 61 the other.
INSTANTIATE_TEST_SUITE_P(
    FirstLines, LayoutTest,
    ::testing::Values(LayoutCase {"Csv11", "0,1,2,3,4,5,6,7,8,9,10", 0, Layout::CsvShort},
                      LayoutCase {"Csv12", "0,1,2,3,4,5,6,7,8,9,10,11", 0, Layout::CsvLong},
                      LayoutCase {"Fixed60", QByteArray(60, 'x'), 1, Layout::Fixed14},
                      LayoutCase {"Fixed61", QByteArray(61, 'x'), 1, Layout::Fixed74}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PriceBookLine, ReadsEachLayout)
{
    // In the long form the unit is the seventh item and the price the tenth. Name and
    // specification, the second and third items, are joined by the given text, and the quotes
    // around the specification are dropped. The price counts hundredths, so 12345 is 123.45.
    Line line
        = ReadLine(sjis(QStringLiteral("1203010001,異形棒鋼,\"SD295 D13\",x,x,x,3,x,x,12345,x,x")),
                   Layout::CsvLong, "_");
    EXPECT_EQ(line.code, QStringLiteral("1203010001"));
    EXPECT_EQ(line.name, QStringLiteral("異形棒鋼_SD295 D13"));
    EXPECT_EQ(line.unitCode, 3);
    EXPECT_EQ(line.price, Fixed::parse("123.45"));
    // The short form has the unit fifth and the price eighth, and carries no name; hasName tells a
    // caller that there is none to store.
    line = ReadLine("1203010001,x,x,x,5,x,x,100", Layout::CsvShort, "_");
    EXPECT_FALSE(line.hasName);
    EXPECT_EQ(line.unitCode, 5);
    EXPECT_EQ(line.price, Fixed::fromInt(1));
    // Three items end before the unit and the price, and abc is no number: both give a LineError
    // rather than a line with zeros in it.
    EXPECT_THROW(ReadLine("1,2,3", Layout::CsvShort, "_"), LineError);
    EXPECT_THROW(ReadLine("1203010001,x,x,x,5,x,x,abc", Layout::CsvShort, "_"), LineError);

    // Fixed base 74: names padded with full-width spaces lose them.
    const QByteArray name = sjis(QStringLiteral("鉄筋") + QString(13, QChar(0x3000)));
    const QByteArray spec = sjis(QStringLiteral("Ｄ１３") + QString(12, QChar(0x3000)));
    // Two characters and 13 spaces, or three and 12, make 15 full-width characters, so each part
    // is 30 bytes. If this sum were wrong, the fields behind the names would shift and the checks
    // below would fail for the wrong reason.
    ASSERT_EQ(name.size() + spec.size(), 60);
    // The code and both names fill 70 bytes, and padding to 73 puts the unit at the 74th byte. The
    // unit takes 8 bytes and the price the last 11, set to the right.
    const QByteArray record = (QByteArray("1203010001") + name + spec).leftJustified(73, ' ')
        + "07      " + "      98765";
    line = ReadLine(record, Layout::Fixed74, "/");
    EXPECT_EQ(line.name, QStringLiteral("鉄筋/Ｄ１３"));
    EXPECT_EQ(line.unitCode, 7);
    EXPECT_EQ(line.price, Fixed::parse("987.65"));
}

// The file's hundredths rounded half away from zero to the stored four decimals, up to the
// largest price an item's rule takes (it becomes a line's price); one beyond it is refused,
// naming it and the range as a typed price's is said.
TEST(PriceBookLine, PricesAreHundredthsUpToTheLargestItemPrice)
{
    // The second value is the stored count of ten-thousandths. For example, 0.005 hundredths are
    // 0.00005, half of the smallest step, which rounds to 1, while 0.0049 falls to 0. The last two
    // are the ends of the range, 9999999999.9 either way.
    const std::pair<const char *, std::int64_t> cases[] = {
        {"12345", 1234500},
        {"0.005", 1},
        {"-0.005", -1},
        {"0.0049", 0},
        {"999999999990", 99999999999000},
        {"-999999999990", -99999999999000},
    };
    for (const auto &[price, raw] : cases) {
        SCOPED_TRACE(price);
        const QByteArray line = QByteArray("1203010001,x,x,x,5,x,x,") + price;
        EXPECT_EQ(ReadLine(line, Layout::CsvShort, "_").price, Fixed::fromRaw(raw));
    }
    // The second text is the price divided by 100, as the message has to show it. The third price
    // is the largest that a signed 64-bit count of ten-thousandths can hold, so it is readable but
    // still far out of range.
    const std::pair<const char *, const char *> beyond[] = {
        {"999999999999", "9999999999.99"},
        {"-1234567890123", "-12345678901.23"},
        {"922337203685477.5807", "9223372036854.7758"},
        {"99999999999999999999", "99999999999999999999"}, // beyond every amount: as read
    };
    for (const auto &[price, held] : beyond) {
        SCOPED_TRACE(price);
        try {
            ReadLine(QByteArray("1203010001,x,x,x,5,x,x,") + price, Layout::CsvShort, "_");
            // Does not leave the test, so the remaining prices are still tried.
            ADD_FAILURE() << "taken";
        } catch (const LineError &error) {
            // Said as the price the item would hold, within the range it takes.
            EXPECT_TRUE(QString::fromUtf8(error.what())
                            .contains(QStringLiteral("'%1' は -9999999999.9 から 9999999999.9 "
                                                     "の範囲が許されます")
                                          .arg(QLatin1StringView(held))));
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(u"単価"));
        }
    }
}

// ---- New item codes -------------------------------------------------------------------------

TEST(PriceBookCodes, TheFirstFreeNumberOfTheRowsClasses)
{
    // The first three arguments are the lowest code, the next three the highest, and the last two
    // the first and last item class to try. The first two rows overlap on purpose: 1203010001 fits
    // both, and the earlier row has to win.
    const QList<ConversionRow> rows {MakeRow("12", "03", "01", "12", "03", "99", "5", "7"),
                                     MakeRow("12", "00", "00", "12", "99", "99", "9", "9")};
    EXPECT_EQ(rows[0].shownCodes, QStringLiteral("12-03-01 ～ 12-03-99"));
    EXPECT_EQ(rows[0].start, QStringLiteral("120301"));
    QStringList messages;
    const auto message = [&messages](const QString &text) { messages << text; };
    // Captured by reference below, so numbers added to it later count as used in the following
    // calls.
    QSet<int> taken {5001, 5002};
    const auto exists = [](int cls) { return cls != 6; };
    // Stands in for the search in the item table: a code is the class times 1000 plus a number
    // from 1 to 999, and 0 says that the class is full.
    const auto firstFree = [&taken](int cls) {
        for (int n = 1; n <= 999; ++n) {
            if (!taken.contains(cls * 1000 + n))
                return cls * 1000 + n;
        }
        return 0;
    };
    // 5001 and 5002 are used, so the first class of the row gives 5003.
    EXPECT_EQ(NewItemCode("1203010001", rows, exists, firstFree, message), 5003);
    for (int n = 1; n <= 999; ++n)
        taken.insert(5000 + n);
    // Class 5 full, class 6 missing: class 7.
    EXPECT_EQ(NewItemCode("1203010001", rows, exists, firstFree, message), 7001);
    // Outside the first row's range: the second row.
    EXPECT_EQ(NewItemCode("1204000001", rows, exists, firstFree, message), 9001);
    // A code that no row covers gives 0, and so does an empty table. Neither is a fault of the
    // table, so no message is sent.
    EXPECT_EQ(NewItemCode("1300000001", rows, exists, firstFree, message), 0);
    EXPECT_EQ(NewItemCode("1203010001", {}, exists, firstFree, message), 0);
    EXPECT_TRUE(messages.isEmpty());
    // The classes run backwards, from 8 to 3. That is a fault of the row itself, so besides the 0
    // a message is sent.
    EXPECT_EQ(NewItemCode("1203010001", {MakeRow("12", "0", "0", "12", "99", "99", "8", "3")},
                          exists, firstFree, message),
              0);
    EXPECT_EQ(messages, QStringList {QStringLiteral("start Hme > end Hme error")});
    // Classes from 91 on would give the special line codes.
    EXPECT_EQ(NewItemCode("1203010001", {MakeRow("12", "0", "0", "12", "99", "99", "91", "99")},
                          exists, firstFree, message),
              0);
}

TEST(PriceBookSettings, KeepTheChoicesAndTheTable)
{
    Settings settings;
    settings.kind = 1;
    settings.updateNames = 1;
    settings.join = 1;
    settings.joinText = QStringLiteral(" ");
    // The parts are given without leading zeros; the row pads them, so 3 and 1 come out as 03 and
    // 01 in the saved line.
    settings.rows = {MakeRow("12", "3", "1", "12", "3", "99", "5", "7")};
    const QStringList lines = SettingsLines(settings);
    // The joining text is a single blank. It is written in quotes and must come back untrimmed, or
    // names would be joined without a gap after the settings are loaded again.
    EXPECT_EQ(lines[0], QStringLiteral("1,1,1,\" \""));
    EXPECT_EQ(lines[1],
              QStringLiteral("1,\"12-03-01 ～ 12-03-99\",→,\"5 ～ 7\",120301,120399,5,7"));
    const Settings read = ReadSettings(lines);
    EXPECT_EQ(read.kind, 1);
    EXPECT_EQ(read.joinText, QStringLiteral(" "));
    ASSERT_EQ(read.rows.size(), 1);
    // Comparing all cells covers the shown texts as well as the codes and classes behind them.
    EXPECT_EQ(read.rows[0].cells(), settings.rows[0].cells());
}

// ---- The run --------------------------------------------------------------------------------

class PriceBookRunTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        // Ends in a slash because the book, the log and work.dat are named by appending to it
        // directly.
        out = testsupport::freshDir(QStringLiteral("book")) + u'/';
        // Of the classes 5 to 7 in the conversion row below, only 5 and 7 are added here, so new
        // codes start at 5001.
        addClass(5, 100);
        addClass(7, 100);
        // The one unit in the table. A book line with another unit code, such as 9, finds no unit
        // name.
        addRow(folders.work, QStringLiteral("TaniTbl.db"),
               {{"fCD", 3}, {"fTan", QStringLiteral("ｍ")}});
        items = std::make_unique<Table>(folders.items, QStringLiteral("Z9HINMEI.DB"));
        classes = std::make_unique<Table>(folders.items, QStringLiteral("Z9HIMST.DB"));
        units = std::make_unique<Table>(folders.work, QStringLiteral("TaniTbl.db"));
        for (Table *t : {items.get(), classes.get(), units.get()})
            t->Open();
        options.workFolder = out;
        // Covers every code that begins with 12; one that begins with 99 finds no row and cannot
        // become a new item.
        options.rows = {MakeRow("12", "0", "0", "12", "99", "99", "5", "7")};
        // A fixed start time makes the log's heading predictable. The hour 9 shows that it is
        // written without a leading zero, unlike the minutes and seconds.
        options.started = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
    }
    void TearDown() override
    {
        // The tables are released before the base class clears up what they were opened on.
        items.reset();
        classes.reset();
        units.reset();
        ItemMasterFixture::TearDown();
    }

    // Writes the text as the book and returns its path. A second call in the same test replaces
    // the first book, and the file is closed on return, so a run started afterwards reads all of
    // it.
    QString file(const QString &text) const
    {
        const QString path = out + QStringLiteral("book.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(sjis(text));
        return path;
    }
    QString log() const
    {
        QFile f(out + LogFileName());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return cp932::toUnicode(f.readAll());
    }

    // A line of the long form with twelve items: code, name, a fixed specification, the unit
    // seventh and the price tenth, in hundredths. The line end is part of it, so lines can simply
    // be strung together and compared with the log.
    static QString longLine(const char *code, const char *name, const char *unit, const char *price)
    {
        return QStringLiteral("%1,%2,規格,x,x,x,%3,x,x,%4,x,x\r\n")
            .arg(QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(unit),
                 QString::fromUtf8(price));
    }

    QString out;
    RunOptions options;
    std::unique_ptr<Table> items, classes, units;
};

TEST_F(PriceBookRunTest, UpdatesByExternalCodeAndAddsTheRest)
{
    // Both items carry the same external code. The one with the higher code has the lower fHinban,
    // so the test can tell which of the two orders decides.
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}, {"fHinban", QStringLiteral("B")}});
    addItem(5002, {{"fExpCD1", QStringLiteral("1200000001")}, {"fHinban", QStringLiteral("A")}});
    const QString path = file(
        QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n")
        + longLine("1200000001", "棒鋼", "3", "12345") + longLine("1200000002", "新品", "3", "100")
        + longLine("1200000003", "新品2", "9", "200") + longLine("9900000001", "外", "3", "1"));
    const Counts counts = pricebook::Run(path, options, *items, *classes, *units);
    // The header is not counted. The four lines split into one update, two additions and one whose
    // code no conversion row covers.
    EXPECT_EQ(counts.read, 4);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.unprocessed, 1);
    // Only the first item in item-number order carries the update.
    EXPECT_EQ(itemField(5002, "fTanka").toDouble(), 123.45);
    EXPECT_EQ(itemField(5002, "fMei").toString(), QStringLiteral("棒鋼_規格"));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 0.0);
    // New items take the first free numbers in the order of the book: 5003 and then 5004.
    EXPECT_EQ(itemField(5003, "fExpCD1").toString(), QStringLiteral("1200000002"));
    EXPECT_EQ(itemField(5003, "fTani").toString(), QStringLiteral("ｍ"));
    EXPECT_EQ(itemField(5003, "fTanka").toDouble(), 1.0);
    // Unit code 9 is not in the unit table; the item is added all the same, with an empty unit.
    EXPECT_TRUE(itemField(5004, "fTani").toString().isEmpty());
    // An added item leaves the colour null but gets a real zero in fGenka, so the two kinds of
    // empty must not be mixed up.
    EXPECT_TRUE(itemField(5004, "fColor").isNull());
    EXPECT_EQ(itemField(5004, "fGenka").toDouble(), 0.0);
    EXPECT_FALSE(itemField(5004, "fGenka").isNull());
    // Under the heading the log repeats the unprocessed line exactly as the book has it.
    EXPECT_EQ(log(),
              QStringLiteral("更新開始　2026/12/15 9:05:07\r\n")
                  + longLine("9900000001", "外", "3", "1"));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("work.dat")));
}

TEST_F(PriceBookRunTest, NamesStayWhenNotUpdatedAndAOneLineFileDoesNothing)
{
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}});
    options.updateNames = false;
    pricebook::Run(file(QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n")
                        + longLine("1200000001", "棒鋼", "3", "500")),
                   options, *items, *classes, *units);
    EXPECT_EQ(itemField(5001, "fMei").toString(), QStringLiteral("品5001"));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 5.0);

    // The single line counts as the header, so nothing is left to process.
    const Counts counts = pricebook::Run(file(QStringLiteral("only,one,line\r\n")), options, *items,
                                         *classes, *units);
    EXPECT_EQ(counts.read + counts.updated + counts.added + counts.unprocessed, 0);
    // One heading after two runs: the log does not grow from run to run.
    EXPECT_EQ(log(), QStringLiteral("更新開始　2026/12/15 9:05:07\r\n"));
}

// A line that cannot be read stops the run; nothing of it stays, and work.dat goes.
TEST_F(PriceBookRunTest, AFailureLeavesTheMasterAsItWas)
{
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}, {"fTanka", 7.0}});
    // The unreadable price comes last, after an update and an addition have been made, so the run
    // has real work to undo.
    const QString path = file(QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n")
                              + longLine("1200000001", "棒鋼", "3", "12345")
                              + longLine("1200000002", "新品", "3", "100")
                              + longLine("1200000003", "壊", "3", "abc"));
    try {
        pricebook::Run(path, options, *items, *classes, *units);
        FAIL() << "no failure";
    } catch (const RunFailed &failed) {
        EXPECT_EQ(failed.line, 4);
        EXPECT_EQ(failed.counts.updated, 1);
        EXPECT_TRUE(failed.Message().contains(u"abc"));
        EXPECT_TRUE(failed.Message().contains(QStringLiteral("ﾌｧｲﾙ %1 の 4 行目").arg(path)));
        EXPECT_TRUE(failed.Message().contains(u"品名ﾏｽﾀは変更されていません"));
    }
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 7.0);
    EXPECT_EQ(itemCodes(), QList<int> {5001});
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("work.dat")));
}

// ---- The dialog ----------------------------------------------------------------------------

TEST_F(PriceBookRunTest, TheDialogKeepsItsTableAndRunsTheChosenFile)
{
    const QString path = file(QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n")
                              + longLine("1200000002", "新品", "3", "100"));
    {
        // Lives in its own block so that it is gone before the second dialog is made, which then
        // has to get the table from what was saved.
        TFrLoadKB dialog;
        // Without a chosen file the button only asks for one.
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
        EXPECT_EQ(dialogs.boxTexts(),
                  QStringList {QStringLiteral("\r\n入力ファイルを選択してください")});
        const char *const edits[]
            = {"EdKB1S", "EdKB2S", "EdKB3S", "EdKB1E", "EdKB2E", "EdKB3E", "EdHmeS", "EdHmeE"};
        // In the order of the boxes above: lowest code, highest code, first and last class. Class
        // 7 alone makes the new item 7001 instead of the usual 5001.
        const char *const values[] = {"12", "0", "0", "12", "99", "99", "7", "7"};
        for (int i = 0; i < 8; ++i)
            testsupport::child<QLineEdit>(&dialog, edits[i])
                ->setText(QString::fromLatin1(values[i]));
        testsupport::child<QPushButton>(&dialog, "Button1")->click();
        auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("12-00-00 ～ 12-99-99"));
        EXPECT_TRUE(testsupport::child<QLineEdit>(&dialog, "EdKB1S")->text().isEmpty());
        // Has to be ready before the click, which asks for the file at once.
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
        testsupport::child<QPushButton>(&dialog, "BtOpen")->click();
        EXPECT_TRUE(testsupport::child<QRadioButton>(&dialog, "RgKind0")->isChecked());
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
        EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LbAdd")->text(),
                  QStringLiteral("追加件数　1"));
        EXPECT_EQ(itemField(7001, "fExpCD1").toString(), QStringLiteral("1200000002"));
    }
    TFrLoadKB again;
    EXPECT_EQ(testsupport::child<QTableWidget>(&again, "StrGrd1")->rowCount(), 1);
}

// A faulty row of the conversion table is told in its own words once the run's write has
// ended, and the run goes on: while the box stands, another program can write the master.
TEST_F(PriceBookRunTest, TheTablesMessagesComeOnceTheWriteHasEnded)
{
    const QString path = file(QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n")
                              + longLine("1200000002", "新品", "3", "100"));
    TFrLoadKB dialog;
    const char *const edits[]
        = {"EdKB1S", "EdKB2S", "EdKB3S", "EdKB1E", "EdKB2E", "EdKB3E", "EdHmeS", "EdHmeE"};
    // The first class is 0, which the run reports as a faulty start. The search still goes on up
    // to 7 and finds class 5, so the item is added as 5001.
    const char *const values[] = {"12", "0", "0", "12", "99", "99", "0", "7"};
    for (int i = 0; i < 8; ++i)
        testsupport::child<QLineEdit>(&dialog, edits[i])->setText(QString::fromLatin1(values[i]));
    testsupport::child<QPushButton>(&dialog, "Button1")->click();
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
    testsupport::child<QPushButton>(&dialog, "BtOpen")->click();
    // Drops the boxes of the preparation, so that only those of the run are compared.
    dialogs.boxes.clear();
    QList<int> otherWrites; // what another program's write of the master met, box by box
    // Runs while a box is showing. BEGIN IMMEDIATE asks SQLite for the write lock and reports busy
    // if another connection is in the middle of a write; the ROLLBACK gives the lock back at once.
    // An OK therefore shows that the run had already ended its own write.
    dialogs.onBox = [&](const ui::MessageBoxInfo &) {
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open((folders.items + Database::FileName()).toUtf8().constData(), &other),
                  SQLITE_OK);
        otherWrites << sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    };
    testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
    // The callback refers to local variables of this test, so it is taken out as soon as the run
    // is over.
    dialogs.onBox = {};
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("start Hme error")});
    EXPECT_EQ(otherWrites, QList<int> {SQLITE_OK});
    EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LbAdd")->text(), QStringLiteral("追加件数　1"));
    EXPECT_EQ(itemField(5001, "fExpCD1").toString(), QStringLiteral("1200000002"));
}

// A book that is no Shift-JIS text is refused before anything is written: the box names the
// file and the line, and the master stays as it was.
TEST_F(PriceBookRunTest, TheDialogRefusesABookThatIsNoShiftJis)
{
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}, {"fTanka", 7.0}});
    const QByteArray head = "header,1,2,3,4,5,6,7,8,9,10,11\r\n";
    const QByteArray books[] = {
        head + longLine("1200000001", "棒鋼", "3", "12345").toUtf8(),
        head
            + sjis(longLine("1200000001", "棒鋼", "3", "12345"))
                  .replace(sjis(QStringLiteral("鋼")), "\x80\x80"),
    };
    for (const QByteArray &book : books) {
        const QString path = out + QStringLiteral("book.csv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as raw bytes, since the helper for books would turn the text into proper
        // Shift-JIS.
        f.write(book);
        // Closed by hand because the file object is still in scope when the dialog reads the book,
        // and unwritten bytes could otherwise be missing.
        f.close();
        TFrLoadKB dialog;
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
        testsupport::child<QPushButton>(&dialog, "BtOpen")->click();
        dialogs.boxes.clear();
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
        // Stops the test here if there is no box, as the next line takes the first one.
        ASSERT_EQ(dialogs.boxes.size(), 1);
        const QString text = dialogs.boxes[0].text;
        EXPECT_TRUE(text.contains(path + QStringLiteral(" は Shift-JIS のﾃｷｽﾄではありません。")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("2 行目で更新を中止しました。")))
            << text.toStdString();
        EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 7.0);
        EXPECT_EQ(itemField(5001, "fMei").toString(), QStringLiteral("品5001"));
        EXPECT_EQ(itemCodes(), QList<int> {5001});
    }
}

// A price no item can hold (a line would refuse it) stops the run before anything is stored: the
// box names the field, the price, the file and the line, and the master stays as it was.
TEST_F(PriceBookRunTest, TheDialogRefusesAPriceNoItemCanHold)
{
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}, {"fTanka", 7.0}});
    // 1234567890123 hundredths are 12345678901.23, above the limit of 9999999999.9. The box shows
    // the price after the division, not the figure in the book.
    const QString path = file(QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n")
                              + longLine("1200000001", "棒鋼", "3", "1234567890123"));
    TFrLoadKB dialog;
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
    testsupport::child<QPushButton>(&dialog, "BtOpen")->click();
    dialogs.boxes.clear();
    testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    const QString text = dialogs.boxes[0].text;
    EXPECT_TRUE(text.contains(u"項目 '単価' : '12345678901.23' は -9999999999.9 から "
                              u"9999999999.9 の範囲が許されます"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ﾌｧｲﾙ %1 の 2 行目で更新を中止しました。").arg(path)))
        << text.toStdString();
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 7.0);
    EXPECT_EQ(itemCodes(), QList<int> {5001});
}

// Every value of the book an item's field cannot hold as read is kept as far as the field's
// rule takes it, and the run says each in one box: the caption, the item and the value read and
// kept. A book whose values all fit ends with the beep alone.
TEST_F(PriceBookRunTest, TheDialogSaysEveryValueCutToItsField)
{
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}, {"fTanka", 7.0}});
    const QString head = QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n");
    // 45 characters are 90 bytes in Shift-JIS; the name keeps 40 of them, so the joined
    // specification is lost as well.
    const QString longName = QString(45, QChar(u'鉄'));
    // 36 digits, of which 32 are kept. It begins with 12, so the conversion row still covers it
    // and the item is added.
    const QString longCode = QStringLiteral("120000") + QString(30, QChar(u'9'));
    const QString said
        = QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。\r\n");
    // The cases share one dialog and one master, so their order matters: the first adds 7001, and
    // the last therefore gets 7002.
    const struct {
        const char *name;
        QString line;
        int item;
        const char *field;
        QVariant stored;
        QString says; // the box after the run; empty: none
    } cases[] = {
        {"Fits",
         longLine("1200000002", "新品", "3", "100"),
         7001,
         "fMei",
         QStringLiteral("新品_規格"),
         {}},
        {"LongNameOfAnUpdate", longLine("1200000001", longName.toUtf8().constData(), "3", "12345"),
         5001, "fMei", QString(40, QChar(u'鉄')),
         said
             + QStringLiteral("品名ｺｰﾄﾞ 5001 の品名 '%1_規格' → '%2'")
                   .arg(longName, QString(40, QChar(u'鉄')))},
        {"LongCodeOfANewItem", longLine(longCode.toUtf8().constData(), "新品", "3", "100"), 7002,
         "fExpCD1", longCode.left(32),
         said
             + QStringLiteral("品名ｺｰﾄﾞ 7002 の外部ｺｰﾄﾞ1 '%1' → '%2'")
                   .arg(longCode, longCode.left(32))},
    };
    TFrLoadKB dialog;
    const char *const edits[]
        = {"EdKB1S", "EdKB2S", "EdKB3S", "EdKB1E", "EdKB2E", "EdKB3E", "EdHmeS", "EdHmeE"};
    const char *const values[] = {"12", "0", "0", "12", "99", "99", "7", "7"};
    for (int i = 0; i < 8; ++i)
        testsupport::child<QLineEdit>(&dialog, edits[i])->setText(QString::fromLatin1(values[i]));
    testsupport::child<QPushButton>(&dialog, "Button1")->click();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file(head + c.line)}};
        testsupport::child<QPushButton>(&dialog, "BtOpen")->click();
        dialogs.boxes.clear();
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
        EXPECT_EQ(itemField(c.item, c.field), c.stored);
        EXPECT_EQ(dialogs.boxTexts(), c.says.isEmpty() ? QStringList() : QStringList {c.says});
    }
    // Cutting the name does not hold back the rest of the line: the price of the same update is
    // stored.
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 123.45);
    EXPECT_EQ(itemField(7002, "fTani").toString(), QStringLiteral("ｍ"));
}

} // namespace
} // namespace pricebook_tests
