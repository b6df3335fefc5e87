/*
 * Runs the item text exchange from its smallest rules up to its dialogs: splitting comma text,
 * building export records, telling a file's kind, importing into the item master, and driving the
 * export and import dialogs with scripted answers. The lower tests hand literal text and options
 * straight to the functions, while the table and dialog tests start from items that the fixture
 * adds and read the stored fields back afterwards. The round trips tie the two halves together:
 * what ExportItems or the export dialog writes must come back equal through Import or the import
 * dialog. In the dialog tests the file answers have to be queued before the click that opens the
 * file dialog, and the box texts are read after it. Bytes in files are Shift-JIS, so expected
 * widths count two bytes for a full-width character.
 */
#include "exchange/ItemText.h"
#include "core/FieldRules.h"
#include "core/TableCatalog.h"
#include "exchange/CommaText.h"
#include "exchange/ui/HinLoad.h"
#include "exchange/ui/HinOut.h"
#include "exchange/ui/ZMInpMei.h"
#include "masters/ui/ItemMasterFixture.h"
#include "platform/db/DbError.h"
#include "platform/text/Cp932.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace itemtext_tests {
using namespace itemtext;
namespace {

// Gives the bytes a Shift-JIS file would hold for a text, so that the cases can be typed as
// readable Japanese and still be compared byte by byte.
QByteArray sjis(const QString &text)
{
    return cp932::fromUnicode(text);
}

// ---- Comma text ---------------------------------------------------------------------------

struct CommaCase {
    // Becomes the last part of the test's name through the lambda at each instantiation.
    // GoogleTest takes only letters, digits and underscores there, and each name must be unique
    // within its suite.
    const char *name;
    // UTF-8 text; the tests decode it with fromUtf8 before splitting, so Japanese items compare as
    // characters and not as bytes.
    const char *text;
    QStringList items;
};
class CommaTextTest : public ::testing::TestWithParam<CommaCase> { };

TEST_P(CommaTextTest, SplitsAsTheSideFilesWriteIt)
{
    EXPECT_EQ(commatext::split(QString::fromUtf8(GetParam().text)), GetParam().items);
}

// A blank separates items here just as a comma does, but blanks next to a comma add no empty item:
// " a b ,c" gives a, b and c. Two commas in a row, or one at the end, do give an empty item, so
// "a,,c," has four. Inside quotes blanks and commas are text and a doubled quote stands for one.
// An unclosed quote runs to the end of the text, and an empty text has no items at all, not one
// empty item.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommaTextTest,
    ::testing::Values(CommaCase {"Plain", "a,b,c", {"a", "b", "c"}},
                      CommaCase {"EmptyItems", "a,,c,", {"a", "", "c", ""}},
                      CommaCase {"Quoted", "\"a b\",\"x,\"\"y\"\"\"", {"a b", "x,\"y\""}},
                      CommaCase {"BlankSeparates", " a b ,c", {"a", "b", "c"}},
                      CommaCase {"Unclosed", "1,\"ab", {"1", "ab"}}, CommaCase {"Empty", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Takes the same case type as CommaTextTest but goes through splitCsv, whose rules differ for
// blanks and for quotes in the middle of an item.
class CsvLineTest : public ::testing::TestWithParam<CommaCase> { };

TEST_P(CsvLineTest, SplitsAsSpreadsheetsWriteIt)
{
    EXPECT_EQ(commatext::splitCsv(QString::fromUtf8(GetParam().text)), GetParam().items);
}

// Unlike split, a blank inside an item stays part of it, so "空白 入り" is one item. A quote opens a
// quoted part at the start of an item, where blanks before it are dropped; further in, as in 5"管,
// it is an ordinary character. Text that follows the closing quote is joined on: "a"b gives ab. An
// unclosed quote takes the rest of the line, commas included.
INSTANTIATE_TEST_SUITE_P(
    Lines, CsvLineTest,
    ::testing::Values(
        CommaCase {"BlankStays", "1204,空白 入り,個,40", {"1204", "空白 入り", "個", "40"}},
        CommaCase {"Quoted", "\"a,b\",\"x \"\"y\"\"\",3", {"a,b", "x \"y\"", "3"}},
        CommaCase {"BlanksBeforeAQuote", "1, \"a,b\"", {"1", "a,b"}},
        CommaCase {"AfterTheQuote", "\"a\"b,c", {"ab", "c"}},
        CommaCase {"QuoteInsideAnItem", "5\"管,2", {"5\"管", "2"}},
        CommaCase {"EmptyItems", "a,,c,", {"a", "", "c", ""}},
        CommaCase {"Unclosed", "1,\"ab,c", {"1", "ab,c"}}, CommaCase {"Empty", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Join must be the inverse of split: items with a blank, a comma or a quote get quotes round them,
// and inner quotes are doubled. The Japanese item, the number and an empty item among others stay
// bare, since split returns those unchanged.
TEST(CommaTextJoin, QuotesWhatSplitWouldBreak)
{
    const QStringList items {"項目名", "a b", "", "x,\"y\"", "12"};
    EXPECT_EQ(commatext::join(items), QStringLiteral("項目名,\"a b\",,\"x,\"\"y\"\"\",12"));
    EXPECT_EQ(commatext::split(commatext::join(items)), items);
    // A list of one empty item cannot be written as empty text, because split turns empty text
    // into no items. It is written as a pair of quotes instead.
    EXPECT_EQ(commatext::join({QString()}), QStringLiteral("\"\""));
}

// ---- Records of the export ----------------------------------------------------------------

ExportOptions defaultFixed(bool crlf = true)
{
    // Every export field in its declared order and width, with the record length left at its
    // default. Tests that count on 481 bytes or on the default byte positions build on this
    // layout.
    ExportOptions options;
    options.crlf = crlf;
    for (const ExportField &field : ExportFields())
        options.columns << ExportColumn {field.field, field.bytes};
    return options;
}

// The fields take 479 bytes and CR LF the other two. Without line ends the record keeps its 481
// bytes, so a reader can step through the file by one fixed length either way.
TEST(ItemTextRecord, DefaultFixedRecordsHave481Bytes)
{
    EXPECT_EQ(DefaultRecordLength(), 481);
    // One value for each export field, in the order of ExportFields. The fields not set here stay
    // empty and come out as blanks, which is what fills the record to its full length.
    QStringList values(ExportFields().size());
    values[0] = QStringLiteral("1001");
    values[1] = QStringLiteral("鉄筋");
    const QByteArray withEnds = Record(values, defaultFixed(true));
    EXPECT_EQ(withEnds.size(), 481);
    EXPECT_TRUE(withEnds.endsWith("\r\n"));
    // The code column is 5 bytes wide, so 1001 gets one blank, and the name starts at byte 6 with
    // two characters of two bytes each: 5 + 4 = 9 bytes.
    EXPECT_EQ(withEnds.left(9), QByteArray("1001 ") + sjis(QStringLiteral("鉄筋")));
    const QByteArray without = Record(values, defaultFixed(false));
    EXPECT_EQ(without.size(), 481);
    EXPECT_FALSE(without.contains('\n'));
}

struct FixedCase {
    const char *name;
    const char *value;
    // Width of the single column and of the whole record, so that the result is just the field,
    // with no padding of the record behind it.
    int bytes;
    QByteArray field;
};
class FixedFieldTest : public ::testing::TestWithParam<FixedCase> { };

// A value is cut to its byte count at a character boundary and padded with blanks.
TEST_P(FixedFieldTest, CutsWholeCharactersAndPads)
{
    ExportOptions options;
    options.recordLength = GetParam().bytes;
    // Line ends are off so that the expected bytes are those of the field alone.
    options.crlf = false;
    options.columns = {ExportColumn {QStringLiteral("fMei"), GetParam().bytes}};
    EXPECT_EQ(Record({QString::fromUtf8(GetParam().value)}, options), GetParam().field);
}

// In DoubleByteNotSplit the a takes 1 byte and 鉄 2, which makes 3 of 4. 筋 would need bytes 4 and
// 5, so it is left out whole and a blank fills byte 4. Half-width kana take one byte each, so
// three of them fill 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedFieldTest,
    ::testing::Values(FixedCase {"Padded", "ab", 4, "ab  "}, FixedCase {"Cut", "abcdef", 4, "abcd"},
                      FixedCase {"DoubleByteFits", "鉄筋", 4, sjis(QStringLiteral("鉄筋"))},
                      FixedCase {"DoubleByteNotSplit", "a鉄筋", 4,
                                 QByteArray("a") + sjis(QStringLiteral("鉄")) + " "},
                      FixedCase {"HalfWidthKana", "ｱｲｳｴｵ", 3, sjis(QStringLiteral("ｱｲｳ"))}),
    [](const auto &info) { return std::string(info.param.name); });

// The two columns need 10 bytes while the record length says 6. The columns win: both are written
// in full and CR LF follows, 12 bytes in all. The record length can lengthen a record with padding
// but does not shorten one.
TEST(ItemTextRecord, FieldsLongerThanTheRecordAreNotCut)
{
    ExportOptions options;
    options.recordLength = 6;
    options.columns = {{QStringLiteral("fCD"), 5}, {QStringLiteral("fMei"), 5}};
    EXPECT_EQ(Record({"1", "a"}, options), QByteArray("1    a    \r\n"));
}

// Delimited records ignore column widths, so no columns are set here. CSV quotes a value that
// holds a comma or a quote and doubles its inner quotes, while an empty value stays bare between
// its commas.
TEST(ItemTextRecord, DelimitedKinds)
{
    ExportOptions options;
    options.kind = Csv;
    EXPECT_EQ(Record({"1001", "ab,c", "", "say \"x\""}, options),
              QByteArray("1001,\"ab,c\",,\"say \"\"x\"\"\"\r\n"));
    options.kind = Tab;
    // TAB text has no quoting, so a TAB inside a value would shift the items after it. It is
    // written as a blank, which keeps the item count right but means such a value does not come
    // back as it was.
    EXPECT_EQ(Record({"1001", "a\tb", "", "c"}, options), QByteArray("1001\ta b\t\tc\r\n"));
}

// ---- Detection ----------------------------------------------------------------------------

struct DetectCase {
    const char *name;
    QByteArray file;
    // When true, the test compares nothing further, because a file without records has no kind.
    bool empty;
    Kind kind;
    // True in the cases for fixed-length files whose records end in CR LF. The TAB and CSV cases
    // expect false although their lines end the same way.
    bool lineEnds;
    // Items per record for TAB and CSV files; 0 for fixed-length ones.
    int items;
    // Bytes of a fixed-length record with its CR LF, so abcde and a line end give 7. It is 0 for
    // delimited files and where no line end was found.
    int recordLength;
};
class DetectTest : public ::testing::TestWithParam<DetectCase> { };

TEST_P(DetectTest, TellsTheKindFromTheFirstLines)
{
    const DetectCase &c = GetParam();
    // The second argument is the size of the whole file. The cases pass complete files, so both
    // arguments describe the same bytes.
    const Detection d = Detect(c.file, c.file.size());
    EXPECT_EQ(d.empty, c.empty);
    if (c.empty)
        return;
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.lineEnds, c.lineEnds);
    EXPECT_EQ(d.items, c.items);
    EXPECT_EQ(d.recordLength, c.recordLength);
}

// The first lines must agree on their number of items for a file to count as delimited. Tabs332
// has lines of 4, 4 and 3 items and is still TAB text with 4. TabsDisagree has 2 and 3 and falls
// back to fixed length, with 7, the length of its second line, and not the 5 of its first. In
// CsvUnclosedQuote the open quote does not hide the comma after it, so the line counts 3 items
// like the next one. The last case puts its only line end behind 1100 bytes, too far in to be
// found.
INSTANTIATE_TEST_SUITE_P(
    Files, DetectTest,
    ::testing::Values(
        DetectCase {"Empty", "", true, itemtext::Fixed, false, 0, 0},
        // One record (an export of one item) is read as it was written.
        DetectCase {"OneLineOfTabs", "a\tb\tc\r\n", false, Tab, false, 3, 0},
        DetectCase {"OneLineOfCsv", "1001,\"a,b\"\r\n", false, Csv, false, 2, 0},
        DetectCase {"OneLineIsFixed", "abcde\r\n", false, itemtext::Fixed, true, 0, 7},
        DetectCase {"Tabs332", "a\tb\tc\td\r\n1\t2\t3\t4\r\nx\ty\tz\r\n", false, Tab, false, 4, 0},
        DetectCase {"Csv", "1,a\r\n2,b\r\n", false, Csv, false, 2, 0},
        // A comma inside an item in quotes is no delimiter, as the item export writes it.
        DetectCase {"CsvQuotedComma", "1,\"a,b\",3\r\n2,c,4\r\n", false, Csv, false, 3, 0},
        DetectCase {"CsvDoubledQuote", "1,\"a\"\",\"\"b\",3\r\n2,c,4\r\n", false, Csv, false, 3, 0},
        DetectCase {"CsvUnclosedQuote", "1,\"a,b\r\n2,c,4\r\n", false, Csv, false, 3, 0},
        DetectCase {"TabsDisagree", "a\tb\r\n1\t2\t3\r\n", false, itemtext::Fixed, true, 0, 7},
        DetectCase {"NoLineEndIn1024", QByteArray(1100, 'x') + "\r\n", false, itemtext::Fixed,
                    false, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Rules of the import ------------------------------------------------------------------

TEST(ItemTextRules, JoinsTheNameParts)
{
    // An empty part in the middle keeps its separator, so the place of the third part can still be
    // seen: A, nothing and C give two underscores in a row. FileCodesOutsideTheItemRangeAreSkipped
    // meets the same result through Import.
    EXPECT_EQ(JoinName("A", "", "C", "_"), QStringLiteral("A__C"));
    EXPECT_EQ(JoinName("A", "B", "C", "_"), QStringLiteral("A_B_C"));
    EXPECT_EQ(JoinName("A", "B", "", ""), QStringLiteral("AB"));
    // Only full-width spaces at the end go. The trimming stops at the half-width blank, so the
    // full-width space before that blank stays too.
    EXPECT_EQ(TrimFullWidthSpaces(QStringLiteral("鉄筋　 　　")), QStringLiteral("鉄筋　 "));
    // Codes that are multiples of 1000 are not given to items, so 1999 is followed by 2001.
    EXPECT_EQ(NextCode(1999), 2001);
    EXPECT_EQ(NextCode(5001), 5002);
}

// FieldText cuts one field out of a parsed record. For delimited kinds the second member of the
// row is the item number from 1; for fixed length it is the byte position from 1, with the byte
// count as third member. With true as last argument the blanks round the value are removed: " 12 "
// gives 12.
TEST(ItemTextRules, FieldTextsByKind)
{
    ImportOptions csv;
    csv.kind = Csv;
    const ParsedRecord plain = Parse("1001, 12 ,\"a,b\"", csv);
    EXPECT_EQ(FieldText(plain, {"fTanka", 2}, csv, true), QStringLiteral("12"));
    // Without quotedCsv a comma splits even inside quotes, so item 3 is a quote and an a, and b"
    // becomes item 4.
    EXPECT_EQ(FieldText(plain, {"fMei", 3}, csv, false), QStringLiteral("\"a"));
    // An item number past the end gives an empty text in plain CSV, while quoted CSV gives no
    // value at all below. A caller has to keep the two apart.
    EXPECT_EQ(FieldText(plain, {"fMei", 9}, csv, false), QString());
    csv.quotedCsv = true;
    const ParsedRecord quoted = Parse("1001,\"a,b\"", csv);
    EXPECT_EQ(FieldText(quoted, {"fMei", 2}, csv, false), QStringLiteral("a,b"));
    EXPECT_EQ(FieldText(quoted, {"fMei", 3}, csv, false), std::nullopt);
    ImportOptions fixed;
    const ParsedRecord record
        = Parse(QByteArray(" 1001") + sjis(QStringLiteral("鉄筋")) + "  ", fixed);
    EXPECT_EQ(FieldText(record, {"fCD", 1, 5}, fixed, true), QStringLiteral("1001"));
    // Bytes 6 to 8 hold 鉄 and the first half of 筋. The half character is dropped and not decoded
    // into something else.
    EXPECT_EQ(FieldText(record, {"fMei", 6, 3}, fixed, false), QStringLiteral("鉄"));
    // A position behind the end of the record reads as empty and is no error.
    EXPECT_EQ(FieldText(record, {"fMei", 40, 3}, fixed, false), QString());
    // NULs that pad a fixed field end it; one inside the text stays, for the import to refuse.
    const ParsedRecord nuls = Parse(sjis(QStringLiteral("鉄")) + QByteArray("\0\0", 2)
                                        + sjis(QStringLiteral("筋")) + QByteArray("\0\0", 2),
                                    fixed);
    // The record is 鉄, two NULs, 筋 and two NULs, 8 bytes in all. Bytes 1 to 4 end in NULs, which
    // are taken off; over all 8 bytes the last two go and the two in the middle stay.
    EXPECT_EQ(FieldText(nuls, {"fMei", 1, 4}, fixed, false), QStringLiteral("鉄"));
    EXPECT_EQ(FieldText(nuls, {"fMei", 1, 8}, fixed, false),
              QStringLiteral("鉄") + QString(2, QChar(0)) + QStringLiteral("筋"));
}

// ---- Import into the item master ----------------------------------------------------------

class ItemTextImportTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        // The base class comes first because it sets up the folders that the table is opened in.
        ItemMasterFixture::SetUp();
        items = std::make_unique<Table>(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items->Open();
    }
    void TearDown() override
    {
        // The open table is let go before the base class takes down what it was opened on, the
        // reverse of SetUp.
        items.reset();
        ItemMasterFixture::TearDown();
    }

    // Options for a CSV import in which each row names a field and the item number, from 1, that
    // fills it. File codes stay off, so Import numbers the records itself unless a test turns them
    // on.
    static ImportOptions csvOptions(std::initializer_list<ImportRow> rows)
    {
        ImportOptions options;
        options.kind = Csv;
        options.rows = rows;
        return options;
    }

    std::unique_ptr<Table> items;
};

TEST_F(ItemTextImportTest, CodeRangesNumberTheRecords)
{
    ImportOptions options = csvOptions({{"fMei", 1}});
    // 5000 is a multiple of 1000, so the first record gets 5001. The three codes up to 5003 are
    // used up by a, b and c, and the run ends before d, which is not counted as read either.
    options.startCode = 5000;
    options.endCode = 5003;
    Counts counts = Import("a,1\r\nb,1\r\nc,1\r\nd,1\r\n", options, *items, nullptr);
    EXPECT_EQ(counts.read, 3);
    EXPECT_EQ(counts.posted, 3);
    EXPECT_EQ(itemField(5003, "fMei").toString(), QStringLiteral("c"));

    // Between 1998 and 2002 there are four usable codes, since 2000 is passed over. The fifth
    // record finds none left. The items of the first run are still there, which is why the list
    // ends with 5001 to 5003.
    options.startCode = 1998;
    options.endCode = 2002;
    Import("a\r\nb\r\nc\r\nd\r\ne\r\n", options, *items, nullptr);
    EXPECT_EQ(itemCodes(), (QList<int> {1998, 1999, 2001, 2002, 5001, 5002, 5003}));
}

TEST_F(ItemTextImportTest, CodesNeverReachTheSpecialLineCodes)
{
    ImportOptions options = csvOptions({{"fMei", 1}});
    // No end code is set, so the limit here is the item range itself: 90998 and 90999 are given
    // out and the third record, which would need 91000, is not posted.
    options.startCode = 90998;
    const Counts counts = Import("a\r\nb\r\nc\r\n", options, *items, nullptr);
    EXPECT_EQ(counts.posted, 2);
    EXPECT_EQ(itemCodes(), (QList<int> {90998, 90999}));
}

TEST_F(ItemTextImportTest, FileCodesOutsideTheItemRangeAreSkipped)
{
    addItem(1001, {{"fTanka", 5.0}, {"fMei", QStringLiteral("旧")}});
    ImportOptions options = csvOptions({{"fCD", 1}, {"fTanka", 2}, {"fMei", 3}, {"fMei3", 4}});
    // The item's code comes from the field mapped to fCD and no longer from a running number. A
    // record whose code names an existing item changes that item; otherwise a new one is added.
    options.fileCodes = true;
    const Counts counts = Import(
        sjis(QStringLiteral("1000,1,a\r\n91000,2,b\r\nx,3,c\r\n1001,12.5,新,C\r\n1002,,b\r\n")),
        options, *items, nullptr);
    // 1000 lies below the first item code 1001, 91000 above the last one 90999, and x is no
    // number: three skipped. 1001 is changed and 1002 is new: two posted. Skipped records still
    // count as read, so 5 = 3 + 2.
    EXPECT_EQ(counts.read, 5);
    EXPECT_EQ(counts.skipped, 3);
    EXPECT_EQ(counts.posted, 2);
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 12.5);
    // The file fills the first and the third part of the name. The unmapped second part is empty
    // but keeps its separator, hence two underscores.
    EXPECT_EQ(itemField(1001, "fMei").toString(), QStringLiteral("新__C"));
    // A new item gets 0 in every number the file leaves empty, its colour included.
    EXPECT_EQ(itemField(1002, "fTanka").toDouble(), 0.0);
    EXPECT_EQ(itemField(1002, "fColor").toInt(), 0);
    EXPECT_FALSE(itemField(1002, "fColor").isNull());
}

TEST_F(ItemTextImportTest, UnitCodesBecomeUnitTexts)
{
    // The unit table knows code 3 only. The second record's code 4 therefore has no text to
    // become.
    addRow(folders.work, QStringLiteral("TaniTbl.db"),
           {{"fCD", 3}, {"fTan", QStringLiteral("ｍ２")}});
    Table units(folders.work, QStringLiteral("TaniTbl.db"));
    units.Open();
    ImportOptions options = csvOptions({{"fTani", 1}});
    options.convertUnits = true;
    // No start code is set, and the two records become items 1001 and 1002.
    Import("3\r\n4\r\n", options, *items, &units);
    EXPECT_EQ(itemField(1001, "fTani").toString(), QStringLiteral("ｍ２"));
    // An unknown unit code leaves the unit empty; the number itself is not stored as the text.
    EXPECT_TRUE(itemField(1002, "fTani").toString().isEmpty());
}

// A value its field cannot take stops the run, and nothing of the run stays.
TEST_F(ItemTextImportTest, AFailureMidFileLeavesTheMasterAsItWas)
{
    // An item that the first record changes before the third one fails. It shows that changes to
    // existing items are undone as well as additions.
    addItem(1001, {{"fTanka", 5.0}});
    ImportOptions options = csvOptions({{"fCD", 1}, {"fTanka", 2}});
    options.fileCodes = true;
    try {
        Import("1001,7\r\n1002,8\r\n1003,abc\r\n1004,9\r\n", options, *items, nullptr);
        FAIL() << "no failure";
    } catch (const ImportFailed &failed) {
        // Records are counted from 1, and the counts carried by the exception are those reached
        // before the failure: 2 posted, though neither of them stays in the table.
        EXPECT_EQ(failed.record, 3);
        EXPECT_EQ(failed.counts.posted, 2);
        EXPECT_TRUE(failed.Message().contains(u"abc")) << failed.Message().toStdString();
        EXPECT_TRUE(failed.Message().contains(u"品名ﾏｽﾀは変更されていません"));
    }
    EXPECT_EQ(itemCodes(), QList<int> {1001});
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 5.0);
}

// A default fixed export read back in file-code mode gives the very items.
TEST_F(ItemTextImportTest, AFixedExportReadsBackToTheSameItems)
{
    addItem(1001,
            {{"fMei", QStringLiteral("異形鉄筋　Ｄ１３")},
             {"fTani", QStringLiteral("ｔ")},
             {"fTanka", 85000.5},
             {"fKake3", 0.125},
             {"fHinsyu", 120},
             {"fHinban", QStringLiteral("A-01")},
             {"fURL", QStringLiteral("http://example.com/a")},
             {"fTiiki", QStringLiteral("東京")},
             {"fExpCD1", QStringLiteral("1203010001")},
             {"fExpCD2", QStringLiteral("X9")},
             {"fHokyu", 2.5},
             {"fRi1", 3},
             {"fTeika", 99000.0},
             {"fHinSu1", 1.5}});
    addItem(2001, {{"fMei", QStringLiteral("型枠")}});
    // Items as the item window stores them: no number left empty.
    for (items->First(); !items->Eof(); items->Next()) {
        items->Edit();
        for (int i = 0; i < items->FieldCount(); ++i) {
            Field &field = items->Fields(i);
            // Import writes 0 into a number that the file leaves empty. A null number would
            // therefore come back as 0 and the snapshots would differ although nothing was lost.
            if (isNumberType(field.DataType()) && field.IsNull())
                field.SetAsInteger(0);
        }
        items->Post();
    }
    const QString file
        = testsupport::freshDir(QStringLiteral("out")) + QStringLiteral("/items.dat");
    ExportItems(*items, defaultFixed(), 7, file);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    EXPECT_EQ(bytes.size(), 2 * 481);

    // Takes the value of every field of the table, also of fields that are not part of the export,
    // so a side effect of the import on those would show up too.
    const auto snapshot = [this] {
        QList<QVariantList> rows;
        for (items->First(); !items->Eof(); items->Next()) {
            QVariantList row;
            for (int i = 0; i < items->FieldCount(); ++i)
                row << items->Fields(i).Value();
            rows << row;
        }
        return rows;
    };
    const QList<QVariantList> before = snapshot();
    ImportOptions options;
    options.kind = itemtext::Fixed;
    options.recordLength = 481;
    options.fileCodes = true;
    // Byte positions count from 1 and follow from the widths of the fields before. They must match
    // defaultFixed, which lays out the same list in the same order.
    int position = 1;
    for (const ExportField &field : ExportFields()) {
        if (field.field != u"fHikCD")
            options.rows << ImportRow {field.field, position, field.bytes};
        // Stands outside the condition because fHikCD is not imported but still takes up its bytes
        // in the record. Without its width every later field would be read from the wrong place.
        position += field.bytes;
    }
    const Counts counts = Import(bytes, options, *items, nullptr);
    EXPECT_EQ(counts.posted, 2);
    // Reads the table again so that the snapshot compares what is stored.
    items->Refresh();
    EXPECT_EQ(snapshot(), before);
}

// A figure wider than its fixed-length column (the widest price is 13 bytes, the default
// column 10) would be cut into another figure: the export stops before the file is written,
// naming the item, the field and the bytes it needs; with the column that wide, the widest
// figures and negatives read back equal.
TEST_F(ItemTextImportTest, AFigureWiderThanItsFixedColumnStopsTheExport)
{
    // The price is the widest figure here: a sign, ten digits, a point and one decimal make 13
    // bytes, 3 more than its default column has.
    addItem(1001,
            {{"fTanka", -9999999999.9},
             {"fGenka", 9999999999.9},
             {"fHinSu1", -999999.999},
             {"fRi1", -999}});
    const QString file
        = testsupport::freshDir(QStringLiteral("out")) + QStringLiteral("/items.dat");
    try {
        ExportItems(*items, defaultFixed(), 7, file);
        // Records the failure without leaving the test, so the check for a file below still runs.
        ADD_FAILURE() << "written";
    } catch (const DbError &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("品名ｺｰﾄﾞ 1001 の単価 '-9999999999.9' は ﾊﾞｲﾄ数 10 に入りません。"
                                 "ﾊﾞｲﾄ数を 13 以上にしてください。"));
    }
    EXPECT_FALSE(QFile::exists(file));

    // The second half repeats the export with columns that are wide enough, building the export
    // columns and the import rows in one loop so that both describe the same layout.
    ExportOptions wide;
    ImportOptions options;
    options.kind = itemtext::Fixed;
    options.fileCodes = true;
    int position = 1;
    for (const char *name : {"fCD", "fTanka", "fGenka", "fHinSu1", "fRi1"}) {
        const int bytes = std::string_view(name) == "fCD" ? 5 : 13;
        wide.columns << ExportColumn {QString::fromLatin1(name), bytes};
        options.rows << ImportRow {QString::fromLatin1(name), position, bytes};
        position += bytes;
    }
    // After the loop the position is the byte behind the last column: 1 + 5 + 4 × 13 = 58. The
    // fields thus take 57 bytes, and with CR LF the record is 59 long, which is the position plus
    // 1.
    wide.recordLength = options.recordLength = position + 1;
    // ExportItems returns the number of items written. The rest of the test needs the file, so a
    // wrong count ends it here.
    ASSERT_EQ(ExportItems(*items, wide, 7, file), 1);
    const QVariantList before {itemField(1001, "fTanka"), itemField(1001, "fGenka"),
                               itemField(1001, "fHinSu1"), itemField(1001, "fRi1")};
    items->Refresh();
    ASSERT_TRUE(items->FindKey({1001}));
    // With the item gone, the import has to create it from the file alone. Otherwise values left
    // in the table could pass for values read back.
    items->Delete();
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(Import(read.readAll(), options, *items, nullptr).posted, 1);
    EXPECT_EQ((QVariantList {itemField(1001, "fTanka"), itemField(1001, "fGenka"),
                             itemField(1001, "fHinSu1"), itemField(1001, "fRi1")}),
              before);
}

// ---- The dialogs --------------------------------------------------------------------------

class ItemTextDialogTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        // The path ends in a slash, so the tests append bare file names to it.
        out = testsupport::freshDir(QStringLiteral("out")) + u'/';
    }

    static void type(QWidget *dialog, const char *name, const QString &text)
    {
        // The assertion leaves only this helper and not the test that called it. A wrong widget
        // name is reported under that name and the test runs on.
        auto *edit = testsupport::child<QLineEdit>(dialog, name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
    }
    static void click(QWidget *dialog, const char *name)
    {
        // Looked up by the common base class, so that push buttons and radio buttons can be
        // clicked through the same helper.
        auto *button = testsupport::child<QAbstractButton>(dialog, name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        // The file is closed when it goes out of scope at the end of this helper, so its bytes are
        // on disk before a dialog reads it.
        QFile file(out + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString out;
    // One kind of export: the radio button that chooses it in the export dialog, the file name to
    // write, and the text the import dialog must show once it has recognised the file. The first
    // two are plain ASCII; the last is UTF-8.
    struct ExportKind {
        const char *button;
        const char *file;
        const char *kind;
    };
    static constexpr ExportKind FixedKind {"rKind0", "items.dat", "固定長ﾚｺｰﾄﾞ（CR+LF）"};
    static constexpr ExportKind TabKind {"rKind1", "items.txt", "ﾃｷｽﾄ（ﾀﾌﾞ区切り)"};
    static constexpr ExportKind CsvKind {"rKind2", "items.csv", "CSV（ｶﾝﾏ区切り)"};

    // The items of the master, exported with every field in each kind and read back in
    // file-code mode through the dialogs, come back with every exported field equal.
    void expectEveryKindReadsBack(std::initializer_list<ExportKind> kinds)
    {
        // fHikCD is written by the export but has no row in the import, so it cannot be expected
        // to come back and is left out of the comparison.
        QStringList exported;
        for (const ExportField &field : ExportFields()) {
            if (field.field != u"fHikCD")
                exported << field.field;
        }
        // Items as the item window stores them: no number left empty.
        {
            // The table lives in a block of its own, so it is closed before the dialogs work on
            // the same one.
            Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
            items.Open();
            for (items.First(); !items.Eof(); items.Next()) {
                items.Edit();
                for (int i = 0; i < items.FieldCount(); ++i) {
                    if (isNumberType(items.Fields(i).DataType()) && items.Fields(i).IsNull())
                        items.Fields(i).SetAsInteger(0);
                }
                items.Post();
            }
        }
        // Opens the table anew on each call, so it sees what the dialogs stored and nothing held
        // from an earlier read.
        const auto snapshot = [this, &exported] {
            QList<QVariantList> rows;
            Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
            items.Open();
            for (items.First(); !items.Eof(); items.Next()) {
                QVariantList row;
                for (const QString &field : exported)
                    row << items.FieldByName(field).Value();
                rows << row;
            }
            return rows;
        };
        const QList<QVariantList> before = snapshot();
        // Two empty snapshots would compare equal, so a master without items must not get past
        // this point.
        ASSERT_FALSE(before.isEmpty());

        // The snapshot is taken once, before the loop. From the second kind on, the items exported
        // are those that the kind before brought back, so each kind must return the same values
        // for the next to start from.
        for (const ExportKind &kind : kinds) {
            SCOPED_TRACE(kind.file);
            const QString path = out + QString::fromLatin1(kind.file);
            {
                // The export dialog is destroyed at the end of its block, before the master is
                // emptied and the import dialog is made.
                TFrmHOut dialog;
                click(&dialog, kind.button);
                dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
                click(&dialog, "Button1");
                ASSERT_EQ(dialog.result(), QDialog::Accepted);
            }
            // Emptied so that every value compared later can only have come out of the file.
            Table(folders.items, QStringLiteral("Z9HINMEI.DB")).EmptyTable();

            TFrmHLd dialog;
            dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
            ASSERT_TRUE(dialog.Button3Click());
            // The kind is told from the file's content when it is chosen; nothing in the test sets
            // it. If it is wrong, the texts of the boxes shown so far are printed to help find the
            // cause.
            EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LFKind")->text(),
                      QString::fromUtf8(kind.kind))
                << dialogs.boxTexts().join(u'|').toStdString();
            const bool fixed = kind.button == std::string_view("rKind0");
            if (!fixed) {
                // One item for each of the 22 export fields, fHikCD included. Fixed-length files
                // have no count of items, so the label is not checked for them.
                EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LSum")->text(),
                          QStringLiteral("項目数 22"));
            }
            click(&dialog, "RbHin2"); // the file's codes
            // Without this mode a comma inside a quoted name would split it, and all items behind
            // it would move by one.
            if (kind.button == std::string_view("rKind2"))
                click(&dialog, "RbCSV1"); // items in double quotes
            auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
            // A new import dialog brings back the settings of the last run. Both the position and
            // the byte count columns are cleared so that none of the previous kind's layout is
            // mixed into this one.
            for (int row = 0; row < grid->rowCount(); ++row) {
                grid->item(row, 1)->setText({});
                grid->item(row, 2)->setText({});
            }
            int item = 0;
            int at = 1;
            for (const ExportField &field : ExportFields()) {
                // Both counters move on for every export field, before the test whether the import
                // knows it. The field that is skipped below therefore still takes its item number
                // and its bytes.
                ++item;
                const int start = at;
                at += field.bytes;
                int row = 0;
                // The rows of the grid follow the order of ImportFields, which is not taken to be
                // that of the export. The row is therefore looked up by field name.
                while (row < ImportFields().size() && ImportFields()[row].field != field.field)
                    ++row;
                if (row == ImportFields().size())
                    continue; // ﾏｽﾀ管理No.
                // The same column holds a byte position for fixed-length files and an item number
                // for the delimited kinds. Only the fixed kind needs a byte count beside it.
                grid->item(row, 1)->setText(QString::number(fixed ? start : item));
                if (fixed)
                    grid->item(row, 2)->setText(QString::number(field.bytes));
            }
            // Saves a picture of the filled dialog for each kind when the environment variable
            // names a folder. It changes nothing in the test otherwise.
            if (const QByteArray folder = qgetenv("ZM_SHOTS"); !folder.isEmpty())
                dialog.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/FrmHLd-")
                                   + QString::fromLatin1(kind.file) + QStringLiteral(".png"));
            click(&dialog, "Button1");
            EXPECT_EQ(dialog.result(), QDialog::Accepted)
                << dialogs.boxTexts().join(u'|').toStdString();
            // The text has %1 twice, and a single arg call replaces both, so as many items must be
            // updated as read.
            EXPECT_EQ(dialogs.boxTexts().last(),
                      QStringLiteral(
                          "処理終了\r\n読込み件数＝%1件\r\n更新件数＝%1件\r\n読み飛ばし数＝0件")
                          .arg(before.size()));
            EXPECT_EQ(snapshot(), before);
        }
    }
};

TEST_F(ItemTextDialogTest, ExportRefusesAReversedRangeAndWritesTheChosenKind)
{
    addItem(1001);
    addItem(1002, {{"fMei", QStringLiteral("a,b")}});
    TFrmHOut dialog;
    type(&dialog, "eStrCD", "2000");
    type(&dialog, "eEndCD", "1000");
    click(&dialog, "Button1");
    // The reversed range is refused before a file is asked for: there is one box with a single
    // button and no file dialog has been opened. The dialog stays usable for the second half of
    // the test.
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("品ｺｰﾄﾞ範囲設定の誤り")});
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);
    EXPECT_TRUE(dialogs.fileDialogs.isEmpty());

    // Only ｺｰﾄﾞ and 品名 stay, as CSV.
    auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
    while (grid->rowCount() > 2) {
        // BtnDel takes out the row of the current cell. Deleting row 2 again and again lets the
        // later rows move up until only the first two are left.
        grid->setCurrentCell(2, 2);
        click(&dialog, "BtnDel");
    }
    click(&dialog, "rKind2");
    // Empty limits mean no limit, so both items are written.
    type(&dialog, "eStrCD", "");
    type(&dialog, "eEndCD", "");
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("items.csv")}};
    click(&dialog, "Button1");
    // The file dialog follows the chosen kind: the third radio button selects the third filter and
    // its extension.
    EXPECT_EQ(dialogs.fileDialogs.last().filterIndex, 3);
    EXPECT_EQ(dialogs.fileDialogs.last().defaultExt, QStringLiteral("csv"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QFile file(out + QStringLiteral("items.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp932::toUnicode(file.readAll()), QStringLiteral("1001,品1001\r\n1002,\"a,b\"\r\n"));

    // The choices come back with the next dialog.
    TFrmHOut again;
    EXPECT_TRUE(testsupport::child<QRadioButton>(&again, "rKind2")->isChecked());
    EXPECT_EQ(testsupport::child<QTableWidget>(&again, "StrGrd1")->rowCount(), 2);
    // The sum of the bytes has a meaning for fixed-length records only, so the label is empty when
    // CSV comes back as the kind.
    EXPECT_TRUE(testsupport::child<QLabel>(&again, "LSum")->text().isEmpty());
}

// 品名ﾃｷｽﾄﾌｧｲﾙ出力 of a price wider than its fixed-length column says which item and field,
// writes no file and stays open for the byte count to be widened.
TEST_F(ItemTextDialogTest, AFixedExportOfAFigureWiderThanItsColumnIsRefused)
{
    addItem(1001, {{"fTanka", -9999999999.9}});
    TFrmHOut dialog;
    click(&dialog, FixedKind.button);
    const QString path = out + QString::fromLatin1(FixedKind.file);
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
    click(&dialog, "Button1");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(
        QStringLiteral("品名ｺｰﾄﾞ 1001 の単価 '-9999999999.9' は ﾊﾞｲﾄ数 10 に入りません。")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ItemTextDialogTest, DeletingRowsDownToOneDisablesDelete)
{
    TFrmHOut dialog;
    auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
    auto *del = testsupport::child<QPushButton>(&dialog, "BtnDel");
    // Bytes used by the columns against bytes there are for them: the record of 481 less the 2 of
    // CR LF.
    EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LSum")->text(), QStringLiteral("479/479"));
    while (grid->rowCount() > 1) {
        // Always takes the first row, so the field left in the end is the last of the default
        // layout. The steps below rely on that when they pick row 21 of the list.
        grid->setCurrentCell(0, 2);
        del->click();
    }
    // At least one column must stay, so the button is switched off at one row. Adding a second one
    // switches it on again, as the last check shows.
    EXPECT_FALSE(del->isEnabled());
    // Adding a field already in the grid does nothing; another one comes at the end.
    auto *list = testsupport::child<QListWidget>(&dialog, "ListBox1");
    list->setCurrentRow(21); // 数量, the row left
    click(&dialog, "BtnAdd");
    EXPECT_EQ(grid->rowCount(), 1);
    list->setCurrentRow(0);
    click(&dialog, "BtnAdd");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("ｺｰﾄﾞ"));
    // The first column numbers the rows from 1, so the added second row reads 2.
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_TRUE(del->isEnabled());
}

TEST_F(ItemTextDialogTest, ImportReadsTheChosenFileAndTellsTheCounts)
{
    writeFile(QStringLiteral("items.txt"),
              sjis(QStringLiteral("鉄筋\tｔ\t100\r\n型枠\tm2\t2.5\r\n")));
    TFrmHLd dialog;
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("items.txt")}};
    ASSERT_TRUE(dialog.Button3Click());
    EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LSum")->text(), QStringLiteral("項目数 3"));
    EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LFKind")->text(),
              QStringLiteral("ﾃｷｽﾄ（ﾀﾌﾞ区切り)"));
    // The list shows the lines of the chosen file, here its two records.
    EXPECT_EQ(testsupport::child<QListWidget>(&dialog, "ListBox1")->count(), 2);
    auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
    grid->item(2, 1)->setText(QStringLiteral("1")); // 品名
    grid->item(5, 1)->setText(QStringLiteral("2")); // 単位
    grid->item(6, 1)->setText(QStringLiteral("3")); // 単価
    // 3000 is accepted as a start but not given to an item, being a multiple of 1000, so the two
    // records become 3001 and 3002.
    type(&dialog, "eHinCD1", "3000");
    type(&dialog, "eHinCD2", "3999");
    click(&dialog, "Button1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("処理終了\r\n読込み件数＝2件\r\n更新件数＝2件\r\n読み飛ばし数＝0件"));
    EXPECT_EQ(itemCodes(), (QList<int> {3001, 3002}));
    EXPECT_EQ(itemField(3002, "fTanka").toDouble(), 2.5);

    // The settings come back; a start code below 1000 is refused.
    TFrmHLd again;
    EXPECT_EQ(testsupport::child<QTableWidget>(&again, "StrGrd1")->item(6, 1)->text(),
              QStringLiteral("3"));
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("items.txt")}};
    ASSERT_TRUE(again.Button3Click());
    // The refusal comes from the limits alone: the file has been chosen and the positions have
    // come back from the run before. The codes checked below are still those of that run, so
    // nothing was added.
    type(&again, "eHinCD1", "999");
    click(&again, "Button1");
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("品ｺｰﾄﾞは 1001 から 90999 の値が許されます"));
    EXPECT_EQ(itemCodes(), (QList<int> {3001, 3002}));
}

// A name or unit wider than its field keeps what the field holds of it, and the counts' box
// says which, naming the item, the field and the text read and kept.
TEST_F(ItemTextDialogTest, ANameOrUnitWiderThanItsFieldIsSaid)
{
    // 41 full-width characters take 82 bytes of Shift-JIS, one character more than the 40 that the
    // name field keeps.
    const QString wide = QString(41, QChar(u'鉄'));
    writeFile(QStringLiteral("items.txt"),
              sjis(QStringLiteral("型枠\t平方メートル\r\n") + wide + QStringLiteral("\tm2\r\n")));
    TFrmHLd dialog;
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("items.txt")}};
    ASSERT_TRUE(dialog.Button3Click());
    auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
    grid->item(2, 1)->setText(QStringLiteral("1")); // 品名
    grid->item(5, 1)->setText(QStringLiteral("2")); // 単位
    type(&dialog, "eHinCD1", "3000");
    type(&dialog, "eHinCD2", "3999");
    click(&dialog, "Button1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_FALSE(dialogs.boxes.isEmpty());
    const QString text = dialogs.boxTexts().last();
    // The run succeeds and both records count as updated, but the box is a warning and not a plain
    // message because values were changed on the way in.
    EXPECT_EQ(dialogs.boxes.last().kind, ui::BoxKind::Warning) << text.toStdString();
    EXPECT_EQ(text,
              QStringLiteral("処理終了\r\n読込み件数＝2件\r\n更新件数＝2件\r\n読み飛ばし数＝0件"
                             "\r\n\r\n次の値はその項目に入らないため、変えて読み込みました。"
                             "\r\n品名ｺｰﾄﾞ 3001 の単位 '平方メートル' → '平方'"
                             "\r\n品名ｺｰﾄﾞ 3002 の品名 '")
                  + wide + QStringLiteral("' → '") + wide.left(40) + u'\'')
        << text.toStdString();
    EXPECT_EQ(itemField(3001, "fTani").toString(), QStringLiteral("平方"));
    EXPECT_EQ(itemField(3002, "fMei").toString(), wide.left(40));
}

// What the item export writes, in each of its kinds, the item import reads back with every
// exported field equal: commas, quotes, blanks and full-width text in the values.
TEST_F(ItemTextDialogTest, EveryKindOfTheExportImportsBackEqual)
{
    // The values are chosen for what breaks delimited text: a comma next to quotes in the name, a
    // comma in the address, a single quote mark in the middle of a code, and half-width and
    // full-width blanks.
    addItem(1001,
            {{"fMei", QStringLiteral("異形鉄筋 Ｄ１３,\"SD345\"")},
             {"fTani", QStringLiteral("ｔ")},
             {"fTanka", 85000.5},
             {"fGenka", 70000},
             {"fKake3", 0.125},
             {"fHinsyu", 120},
             {"fHinban", QStringLiteral("A-01 2")},
             {"fURL", QStringLiteral("http://example.com/a,b")},
             {"fTiiki", QStringLiteral("東京 都")},
             {"fExpCD1", QStringLiteral("12\"03")},
             {"fExpCD2", QStringLiteral("X9")},
             {"fHokyu", 2.5},
             {"fRi1", 3},
             {"fTeika", 99000.0},
             {"fHinSu1", 1.5}});
    addItem(1002, {{"fMei", QStringLiteral("空白 入り")}, {"fTani", QStringLiteral("個")}});
    // Quotes at both ends belong to the name itself and must not be taken for the quoting of the
    // file.
    addItem(2001, {{"fMei", QStringLiteral("\"型枠\"")}, {"fTanka", -12.25}});
    expectEveryKindReadsBack({FixedKind, TabKind, CsvKind});
}

// One item exported as TAB text or CSV is read back as what it was written as (not as a
// fixed-length record), with the widest figures the import takes and negatives.
TEST_F(ItemTextDialogTest, OneItemOfTheExportImportsBackEqual)
{
    addItem(1001,
            {{"fMei", QStringLiteral("\"ab\",c")},
             {"fTanka", 9999999999.9},
             {"fGenka", -9999999999.9},
             {"fTeika", -0.0001},
             {"fKake1", -0.125},
             {"fHinSu1", 1.5}});
    // The fixed kind is left out because the cost of -9999999999.9 needs 13 bytes, more than its
    // default column has, and such an export is refused. With a single item the kind has to be
    // told from one line.
    expectEveryKindReadsBack({TabKind, CsvKind});
}

// Every field of the item export at the edges of its declared rule reads back equal through
// the import in TAB text and CSV: texts of their full width holding quotes, commas and blanks
// or full-width characters, figures at both ends of their ranges (four decimals where the field
// has no range of its own). The values are made from the item master's declaration, so a field
// the export comes to offer is walked without a row written for it. (Fixed-length records hold
// a figure only as wide as its column: AFigureWiderThanItsFixedColumnStopsTheExport.)
TEST_F(ItemTextDialogTest, EveryFieldAtTheEdgesOfItsRuleImportsBackEqual)
{
    const QString table = QStringLiteral("Z9HINMEI.DB");
    const auto defOf = [&table](const QString &name) -> const FieldDef & {
        for (const FieldDef &def : catalogDef(table).fields)
            if (def.name == name)
                return def;
        // Does not return: a name that the catalog does not have ends the whole test program.
        qFatal("no field");
    };
    // Makes a value at the upper or lower edge of what a field may hold, from its declared type,
    // size and range. High gives a text full of delimiters or the largest figure, low a text of
    // full-width characters or the smallest.
    const auto valueOf = [&](const QString &name, bool high) -> QVariant {
        // May be null for a field without a rule, which is why it is tested before its range is
        // used.
        const FieldDomain *rule = FieldRule(table, name);
        const FieldDef &def = defOf(name);
        if (def.type == FieldType::String) {
            QString text;
            if (high) {
                // Starts with a blank and holds a quote, a comma and a doubled quote, then is
                // filled with x up to the field's size. In a field of 4 bytes nothing is added and
                // the text is cut below to a blank followed by a"b.
                text = QStringLiteral(" a\"b,c\"\" d");
                while (cp932::byteLength(text) < def.size)
                    text += u'x';
            } else {
                // Each 鉄 takes two bytes, so the loop stops while a whole one still fits: a field
                // of 5 bytes gets two of them and one byte stays unused.
                while (cp932::byteLength(text) + 2 <= def.size)
                    text += u'鉄';
            }
            while (cp932::byteLength(text) > def.size)
                text.chop(1);
            return text;
        }
        // Ranges are held in ten-thousandths, so the bounds can be whole numbers. Without a range
        // the edges are 999999999999 units, which is 99999999.9999, and -1 unit, which is -0.0001.
        const qint64 units = rule && rule->hasRange() ? (high ? rule->high : rule->low)
                                                      : (high ? Q_INT64_C(999999999999) : -1);
        if (def.type == FieldType::Float)
            return double(units) / 10000;
        // Whole-number fields drop the decimals by integer division, so the lower edge of -1 unit
        // becomes 0 in a field without a range.
        return units / 10000;
    };
    for (const bool high : {true, false}) {
        // The code is given to addItem by itself and fHikCD is not read back, so both are left out
        // of the map.
        QVariantMap values;
        for (const ExportField &field : ExportFields())
            if (field.field != u"fCD" && field.field != u"fHikCD")
                values.insert(field.field, valueOf(field.field, high));
        addItem(high ? 1001 : 1002, values);
    }
    expectEveryKindReadsBack({TabKind, CsvKind});
}

// A value the item master cannot hold, a NUL in a text or a file that is no Shift-JIS text
// stops the run before anything is written, naming the field by its caption, the file and the
// record.
TEST_F(ItemTextDialogTest, ImportRefusesWhatTheMasterCannotHold)
{
    addItem(1001, {{"fTanka", 5.0}});
    // A good record in front of each bad one. It would change the name and price of item 1001, so
    // the checks at the end can tell whether it was taken back.
    const QByteArray first = "1001\tbar\t100\t100\r\n";
    // Each case is wrong in its second record. The range messages quote the figure as a number, so
    // a 1 with twenty zeros appears as 1E20. The NUL is added with an explicit length because a
    // plain literal would end at it. The last two cases are bytes that do not decode as Shift-JIS,
    // and their message names the file instead of a field.
    const struct {
        const char *name;
        QByteArray file;
        QString says;
        int record;
    } cases[] = {
        {"TwentyDigits", first + "1002\tb\t100000000000000000000\t100\r\n",
         QStringLiteral(
             "項目 '単価' : '1E20' は -9999999999.9 から 9999999999.9 の範囲が許されます"),
         2},
        {"Exponent", first + "1002\tb\t1E300\t100\r\n",
         QStringLiteral(
             "項目 '単価' : '1E300' は -9999999999.9 から 9999999999.9 の範囲が許されます"),
         2},
        {"NotANumber", first + "1002\tb\t12a\t100\r\n",
         QStringLiteral("項目 '単価' : '12a' は有効な数値ではありません。"), 2},
        // An item's kind is 0 (its classification's) to 9999: a line takes nothing else.
        {"KindBeyondItsRange", first + "1002\tb\t1\t20000\r\n",
         QStringLiteral("項目 '品種' は 0 から 9999 の範囲が許されます"), 2},
        {"KindBeyondEveryKind", first + "1002\tb\t1\t99999\r\n",
         QStringLiteral("項目 '品種' は 0 から 9999 の範囲が許されます"), 2},
        {"NulInAName",
         first + sjis(QStringLiteral("1002\t型")) + QByteArray("\0", 1)
             + sjis(QStringLiteral("枠\t1\t100\r\n")),
         QStringLiteral("項目 '品名' : 文字コード 0 (NUL) を含む値は入力できません。"), 2},
        {"Utf8", first + QStringLiteral("1002\t型枠\t1\t100\r\n").toUtf8(),
         QStringLiteral("は Shift-JIS のﾃｷｽﾄではありません。"), 2},
        {"NoCp932", first + sjis(QStringLiteral("1002\t型")) + "\x80\t1\t100\r\n",
         QStringLiteral("は Shift-JIS のﾃｷｽﾄではありません。"), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".txt");
        writeFile(name, c.file);
        TFrmHLd dialog;
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + name}};
        ASSERT_TRUE(dialog.Button3Click());
        click(&dialog, "RbHin2");
        auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
        grid->item(0, 1)->setText(QStringLiteral("1")); // コード
        grid->item(2, 1)->setText(QStringLiteral("2")); // 品名
        grid->item(6, 1)->setText(QStringLiteral("3")); // 単価
        grid->item(13, 1)->setText(QStringLiteral("4")); // 品種
        // Clears what choosing the file may have shown, so that the one box counted below is the
        // one from the import itself.
        dialogs.boxes.clear();
        click(&dialog, "Button1");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(dialogs.boxes.size(), 1);
        const QString text = dialogs.boxes[0].text;
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("%1 件目のﾚｺｰﾄﾞで入力を中止しました。").arg(c.record)))
            << text.toStdString();
        // The full path is part of every refusal, whatever its cause.
        EXPECT_TRUE(text.contains(out + name)) << text.toStdString();
        EXPECT_EQ(itemCodes(), QList<int> {1001});
        EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 5.0);
        EXPECT_EQ(itemField(1001, "fMei").toString(), QStringLiteral("品1001"));
    }
}

TEST_F(ItemTextDialogTest, ImportRefusesAnEmptyFileAndAFileCodeWithoutPosition)
{
    writeFile(QStringLiteral("empty.txt"), {});
    TFrmHLd dialog;
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("empty.txt")}};
    // True does not mean that the file was accepted: the call returns it for an empty file as
    // well, and the refusal shows in the box.
    ASSERT_TRUE(dialog.Button3Click());
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("ﾌｧｲﾙ %1 には\r\nﾚｺｰﾄﾞが１件も存在しません")
                               .arg(out + QStringLiteral("empty.txt"))});

    // The same dialog takes another file after the refusal, so no state of the empty one may be
    // left over.
    writeFile(QStringLiteral("a.csv"), "1001,a\r\n1002,b\r\n");
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("a.csv")}};
    ASSERT_TRUE(dialog.Button3Click());
    // The file's codes are asked for while no item number has been entered for the code, so the
    // run must stop before it adds anything.
    click(&dialog, "RbHin2");
    click(&dialog, "Button1");
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("入力ファイルの品ｺｰﾄﾞ位置が設定されていません"));
    EXPECT_TRUE(itemCodes().isEmpty());
}

// A UTF-16 file, with or without its byte-order mark, is refused when it is chosen, naming
// it: read as Shift-JIS it has no CR LF and would be taken for fixed-length records whose
// layout the user is then asked for. 入力 then asks for a file.
TEST_F(ItemTextDialogTest, AUtf16FileIsRefusedWhenChosen)
{
    const QString text = QStringLiteral("1001\t鉄筋\t100\r\n1002\t型枠\t200\r\n");
    // Encodes the text with or without a byte-order mark. The explicit QByteArray finishes the
    // encoding before the local encoder is destroyed; returning the result of encode directly
    // would not.
    const auto utf16 = [&text](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(
            encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"LittleEndianWithMark", utf16(QStringConverter::Utf16LE, true)},
        {"LittleEndian", utf16(QStringConverter::Utf16LE, false)},
        {"BigEndianWithMark", utf16(QStringConverter::Utf16BE, true)},
        {"BigEndian", utf16(QStringConverter::Utf16BE, false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = out + QString::fromLatin1(c.name) + QStringLiteral(".txt");
        writeFile(QString::fromLatin1(c.name) + QStringLiteral(".txt"), c.bytes);
        const QList<int> before = itemCodes();
        TFrmHLd dialog;
        dialogs.boxes.clear();
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
        ASSERT_TRUE(dialog.Button3Click());
        EXPECT_EQ(dialogs.boxTexts(),
                  QStringList {QStringLiteral("ﾌｧｲﾙ %1 は Shift-JIS のﾃｷｽﾄではありません。"
                                              "Shift-JIS で保存したﾌｧｲﾙを指定してください。")
                                   .arg(path)});
        // No kind is shown, since guessing one from UTF-16 bytes would lead the user into entering
        // a fixed-length layout.
        EXPECT_EQ(testsupport::child<QLabel>(&dialog, "LFKind")->text(), QString());
        click(&dialog, "Button1");
        EXPECT_EQ(dialogs.boxTexts().last(), QStringLiteral("\r\n入力ファイルを選択してください"));
        EXPECT_EQ(itemCodes(), before);
    }
}

// A file refused when it is chosen (empty, UTF-16) leaves the dialog naming no file and showing
// no lines, also after a file taken before it: 入力 then reads none (the item-text import asks
// for a file, the line import finds none).
TEST_F(ItemTextDialogTest, ARefusedFileLeavesNoFileNamed)
{
    writeFile(QStringLiteral("good.txt"),
              cp932::fromUnicode(QStringLiteral("1001\t鉄筋\t100\r\n")));
    writeFile(QStringLiteral("empty.txt"), {});
    QStringEncoder wide(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    writeFile(QStringLiteral("wide.txt"), wide.encode(QStringLiteral("1001\t鉄筋\t100\r\n")));
    // Both import dialogs run through the same steps and share the names of the label, the list
    // and the start button. What differs is held here: how to make the dialog, the button that
    // chooses a file, the input needed first, and the closing message.
    const struct {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *choose;
        std::function<void(QDialog *)> fill; // what 入力 asks before it reads the file
        const char *asks;
    } cases[] = {
        {"ItemTextImport", [] { return std::make_unique<TFrmHLd>(); }, "Button3", [](QDialog *) {},
         "\r\n入力ファイルを選択してください"},
        {"LineImport", [] { return std::make_unique<TFrInpMei>(QString(), 0); }, "BtFile1",
         [](QDialog *dialog) {
             testsupport::child<QTableWidget>(dialog, "InGrd1")
                 ->item(0, 1)
                 ->setText(QStringLiteral("1"));
             testsupport::child<QLineEdit>(dialog, "EdHinCD")->setText(QStringLiteral("2001"));
             testsupport::child<QLineEdit>(dialog, "EdHsyCD")->setText(QStringLiteral("100"));
         },
         "\r\nファイルが見つかりません。\r\n"},
    };
    for (const auto &c : cases) {
        for (const char *refused : {"empty.txt", "wide.txt"}) {
            SCOPED_TRACE(std::string(c.name) + ' ' + refused);
            // A new dialog for each refused file, so that the second round does not start from the
            // cleared state of the first.
            const std::unique_ptr<QDialog> dialog = c.make();
            auto *label = testsupport::child<QLabel>(dialog.get(), "LFName");
            auto *lines = testsupport::child<QListWidget>(dialog.get(), "ListBox1");
            dialogs.fileAnswers
                = {ui::ScriptedDialogs::FileAnswer {out + QStringLiteral("good.txt")}};
            click(dialog.get(), c.choose);
            // Makes sure the good file was really taken. Otherwise an empty label after the
            // refusal would prove nothing.
            ASSERT_EQ(label->text(), out + QStringLiteral("good.txt"));
            ASSERT_EQ(lines->count(), 1);
            dialogs.boxes.clear();
            dialogs.fileAnswers
                = {ui::ScriptedDialogs::FileAnswer {out + QString::fromLatin1(refused)}};
            click(dialog.get(), c.choose);
            ASSERT_EQ(dialogs.boxes.size(), 1);
            EXPECT_EQ(label->text(), QString());
            EXPECT_EQ(lines->count(), 0);
            // The line import checks its positions and codes before it looks for the file, so they
            // are filled in to get as far as the message about the file.
            c.fill(dialog.get());
            click(dialog.get(), "Button1");
            EXPECT_EQ(dialogs.boxTexts().last(), QString::fromUtf8(c.asks));
            EXPECT_TRUE(itemCodes().isEmpty());
        }
    }
}

// In the grids whose cells take positions and byte counts, Enter is the grid's: the Enter
// that closes a cell editor, and the one after it, leave the dialog as it is (the default
// button is not pressed, nothing is read or written); an Enter in a box outside the grid
// presses it.
TEST_F(ItemTextDialogTest, EnterInTheFieldGridNeverPressesTheDefaultButton)
{
    const struct {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *grid;
        // The cell that is typed into: one that takes an item position or a byte count, not a
        // caption.
        int row, column;
        const char *box;
    } cases[] = {
        {"ItemTextImport", [] { return std::make_unique<TFrmHLd>(); }, "StrGrd1", 2, 1, "eStrCD"},
        {"LineImport", [] { return std::make_unique<TFrInpMei>(QString(), 0); }, "InGrd1", 0, 1,
         "EdStart"},
        {"ItemTextExport", [] { return std::make_unique<TFrmHOut>(); }, "StrGrd1", 0, 2, "eStrCD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        dialog->activateWindow();
        // Key presses go to the widget with the focus, which there is only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        auto *grid = testsupport::child<QTableWidget>(dialog.get(), c.grid);
        grid->setFocus();
        grid->setCurrentCell(c.row, c.column);
        dialogs.boxes.clear();
        dialogs.fileDialogs.clear();
        // The 5 opens the cell's editor, the first Return closes it, and the second one reaches
        // the grid with no editor open. The last key is the Enter of the number pad, which Qt
        // reports as a different key.
        for (const Qt::Key key : {Qt::Key_5, Qt::Key_Return, Qt::Key_Return, Qt::Key_Enter}) {
            // The focus moves between the editor and the grid, so the target is looked up again
            // for each key and not kept from the start.
            QTest::keyClick(QApplication::focusWidget(), key);
            QApplication::processEvents();
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.fileDialogs.isEmpty());
        // An Enter on the grid may have opened the editor again. Closing it puts the text into the
        // item before it is compared.
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != grid)
            QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid->item(c.row, c.column)->text(), QStringLiteral("5"));

        auto *box = testsupport::child<QLineEdit>(dialog.get(), c.box);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        // The default button answers with a message box in some dialogs and a file dialog in
        // others, so either one is proof that it was pressed.
        EXPECT_FALSE(dialogs.boxes.isEmpty() && dialogs.fileDialogs.isEmpty());
        dialog->reject();
    }
}

} // namespace
} // namespace itemtext_tests
