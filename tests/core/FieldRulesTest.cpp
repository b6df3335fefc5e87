// The one declaration per field, kept by the table layer on every write: a value that fits is
// stored, one with more decimals than the field keeps is rounded as the field rounds, and one
// beyond the range, the width, the list or Shift-JIS, or no finite number, is refused with
// the field's caption and the old value kept.
#include "DataModuleFixture.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "platform/db/DbError.h"
#include "support/CaseNames.h"

#include <functional>
#include <limits>

namespace {

// Names the fixture folder a case's table is opened in; RuleFolders::folderOf turns it into a path
// when the test runs, because the case tables are built without a fixture at hand.
enum class Folder { Work, Masters, Items };

// One value offered to one field. Whether stored is null decides which half of the test runs, so a
// case is either a stored one with an empty said, or a refused one with a part of its message.
struct RuleCase {
    const char *name;
    Folder folder;
    const char *table;
    const char *field;
    // Kept as a QVariant so that a case can offer text, an integer or a double, including the
    // infinities and NaN that text could not carry as plainly.
    QVariant written;
    const char *stored; // what AsString gives after; nullptr: refused
    // Matched with contains, so a bare caption is enough where the rest of the message doesn't
    // matter to the case.
    const char *said; // a part of the refusal (the caption and why)
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

// Decodes as UTF-8 because the cases hold Japanese text; fromLatin1, which serves for the table
// names, would turn each byte into a character of its own.
QVariant text(const char *utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

// Adds the folder lookup to the data fixture. The parameterised suites below derive from it and
// from WithParamInterface with their own case type, so they share the folders without sharing a
// case structure.
class RuleFolders : public DataModuleFixture {
protected:
    // Whatever is neither Work nor Masters ends at the items folder, so a new Folder value needs
    // an arm of its own here.
    QString folderOf(Folder f) const
    {
        return f == Folder::Work   ? folders.work
            : f == Folder::Masters ? folders.masters
                                   : folders.items;
    }
};

class FieldRuleTest : public RuleFolders, public ::testing::WithParamInterface<RuleCase> { };

// Works on an appended row that is not posted, so it judges the field's own rule and nothing that
// applies to a whole row. A refused case here goes through the two checks and is not written; the
// later suites make the refused write itself.
TEST_P(FieldRuleTest, TakesWhatFitsAndRefusesTheRestByCaption)
{
    const RuleCase &c = GetParam();
    Table table(folderOf(c.folder), QString::fromLatin1(c.table));
    table.Open();
    table.Append();
    Field &field = table.FieldByName(c.field);
    // The 1 has to be a value that each field in the case table takes, whether text, code, list or
    // range: this write stands outside the try block, so a refusal here would fail the test before
    // its real check.
    field.SetAsString(QStringLiteral("1")); // the old value a refusal keeps
    // Read back rather than assumed to be 1, so the comparison at the end doesn't depend on how
    // the field shows its value.
    const QString before = field.AsString();
    if (c.stored) {
        // Asks the check first and then writes, which proves that the two agree: a value the check
        // lets through must also be stored by SetValue.
        EXPECT_NO_THROW(field.CheckDomain(c.written));
        field.SetValue(c.written);
        // Compares what the field gives back, not what was written, since the two may differ: the
        // full-width digit ３ is stored as 3.
        EXPECT_EQ(field.AsString(), QString::fromUtf8(c.stored));
        return;
    }
    // What a command checks before it writes anything.
    try {
        field.CheckDomain(c.written);
        // FAIL records the failure and returns from the test; it stands after the call, so it is
        // reached just when CheckDomain has thrown nothing.
        FAIL() << "taken";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.said))) << e.Message().toStdString();
    }
    // The same verdict without an exception: DomainRefusal returns the reason as text, and an
    // empty text would mean that the value is taken.
    EXPECT_FALSE(field.DomainRefusal(c.written).isEmpty());
    // Asking must not change anything: after both checks the field still shows the value it had
    // before.
    EXPECT_EQ(field.AsString(), before);
}

// Every write keeps a text's characters, a code of digits and a list kept as text: refused
// naming the caption, the old value kept.
TEST_F(DataModuleFixture, EveryWriteKeepsTheCharactersDigitsAndListsOfTexts)
{
    // Two tables are open at once because the cases come from both. Each has an appended row to
    // write into, and both must outlive the array below, which refers to their fields.
    Table lines(folders.work, QStringLiteral("Z9meisai.DB"));
    lines.Open();
    lines.Append();
    Table cover(folders.work, QStringLiteral("Z9kenmei.DB"));
    cover.Open();
    cover.Append();
    const struct {
        // A reference, not a copy, so the writes in the loop reach the open rows of lines and
        // cover.
        Field &field;
        const char *text, *said;
    } cases[] = {
        {lines.FieldByName("fMei"), "内装工事–A",
         "項目 '名称' : '内装工事–A' の '–' は使えない文字です。"},
        {cover.FieldByName("fTeiCD"), "AB", "項目 '提出先No.' : 'AB' は数字ではありません。"},
        {cover.FieldByName("fZSyori"), "5", "項目 '消費税' : '5' は一覧の値ではありません。"},
    };
    for (const auto &c : cases) {
        // Sets the old value anew in each round; all three fields take a 1, the last because it is
        // in the field's list.
        c.field.SetAsString(QStringLiteral("1"));
        try {
            // Unlike the suite above, this makes the refused write itself, so the check after the
            // catch shows that SetAsString throws before it changes the field.
            c.field.SetAsString(QString::fromUtf8(c.text));
            FAIL() << c.text;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.said)))
                << e.Message().toStdString();
        }
        EXPECT_EQ(c.field.AsString(), QStringLiteral("1"));
    }
}

// Offered as a double: it lies neither below nor above a range, since every ordered comparison
// with NaN is false, so a plain test against the two ends would not catch it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Offered to the list price, cost and price fields, which must refuse it on a write, and to the
// reading road, which must replace it with 0.
const double kInf = std::numeric_limits<double>::infinity();
// Counts 51 kana, which take two bytes each in Shift-JIS: 102 bytes, beyond both the 80 of a
// line's name and the 64 of the payment terms. The refusal for the terms quotes this text whole,
// so changing it means changing that message too.
const char *const kFifty = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも"
                           "やゆよらりるれろわをんアイウエオ";

// Widths count Shift-JIS bytes, not characters: the 17 digits of CodeBeyondWidth exceed 16 bytes
// by one, while the six full-width characters of ItemUnitBeyondWidth already make 12. The form
// matters as well as the size: 1.5E+03 would be 1500 and within range, yet it is refused as no
// number. A price field also takes words, so 一式 is stored as it stands.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldRuleTest,
    ::testing::Values(
        // Lines: quantities, prices, amounts, rates, codes and texts.
        RuleCase {"QuantityFits", Folder::Work, "Z9meisai.DB", "fMSu", text("-999999.999"),
                  "-999999.999", ""},
        RuleCase {"QuantityBeyondRange", Folder::Work, "Z9meisai.DB", "fMSu", text("1234567"),
                  nullptr, "項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます"},
        // Wider than the field: refused by its range, never cut to a tenth.
        RuleCase {"QuantityBeyondWidth", Folder::Work, "Z9meisai.DB", "fGSu", text("123456789012"),
                  nullptr, "項目 '原価数' は -999999.999 から 999999.999 の範囲が許されます"},
        RuleCase {
            "CodeBeyondWidth", Folder::Work, "Z9meisai.DB", "fHinCD", text("12345678901234567"),
            nullptr,
            "項目 'コード' : '12345678901234567' は 16 バイトを超えます（全角 8 文字まで）。"},
        RuleCase {"QuantityExponent", Folder::Work, "Z9meisai.DB", "fMSu", text("1.5E+03"), nullptr,
                  "'1.5E+03' は数値ではありません。"},
        RuleCase {"QuantityNotFinite", Folder::Work, "Z9meisai.DB", "fMSu", QVariant(kNaN), nullptr,
                  "見積数"},
        RuleCase {"PriceKeepsFourDecimals", Folder::Work, "Z9meisai.DB", "fMTan", text("100.5555"),
                  "100.5555", ""},
        RuleCase {"PriceBeyondRange", Folder::Work, "Z9meisai.DB", "fMTan", text("12345678901.2"),
                  nullptr, "項目 '単価'"},
        RuleCase {"PriceTextKept", Folder::Work, "Z9meisai.DB", "fMTan", text("一式"), "一式", ""},
        // Digits beyond every amount the program counts, within the field's width.
        RuleCase {"AmountBeyondEveryAmount", Folder::Work, "Z9meisai.DB", "fKin",
                  text("922337203685478"), nullptr,
                  "項目 '金額' は -99999999999999 から 99999999999999 の範囲が許されます"},
        RuleCase {"ListPriceNotFinite", Folder::Work, "Z9meisai.DB", "fTeiTan", QVariant(kInf),
                  nullptr, "定価"},
        RuleCase {"RateBeyondRange", Folder::Work, "Z9meisai.DB", "fRitsu1", QVariant(5000),
                  nullptr, "項目 '率1' は -999 から 999 の範囲が許されます"},
        RuleCase {"FactorKindFromList", Folder::Work, "Z9meisai.DB", "fKake1", text("３"), "3", ""},
        RuleCase {"FactorKindOutsideList", Folder::Work, "Z9meisai.DB", "fKake1", QVariant(7),
                  nullptr, "項目 '歩区' : '7' は一覧の値ではありません。"},
        RuleCase {"NameBeyondWidth", Folder::Work, "Z9meisai.DB", "fMei", text(kFifty), nullptr,
                  "は 80 バイトを超えます（全角 40 文字まで）。"},
        RuleCase {"NameOutsideShiftJis", Folder::Work, "Z9meisai.DB", "fMei", text("内装工事–A"),
                  nullptr, "項目 '名称' : '内装工事–A' の '–' は使えない文字です。"},
        RuleCase {"NoteWithEmoji", Folder::Work, "Z9meisai.DB", "fBikou", text("済😀"), nullptr,
                  "備考"},
        RuleCase {"NameFits", Folder::Work, "Z9meisai.DB", "fMei", text("ｶﾞｽ管 ①～Ⅹ"), "ｶﾞｽ管 ①～Ⅹ",
                  ""},
        // The cover: digits-only codes, ranges and lists.
        RuleCase {"CustomerNumberDigits", Folder::Work, "Z9kenmei.DB", "fTeiCD", text("12"), "12",
                  ""},
        RuleCase {"CustomerNumberLetters", Folder::Work, "Z9kenmei.DB", "fTeiCD", text("ＡＢ"),
                  nullptr, "項目 '提出先No.' : 'ＡＢ' は数字ではありません。"},
        RuleCase {"StaffLetters", Folder::Work, "Z9kenmei.DB", "fTanCD", text("A1"), nullptr,
                  "担当者"},
        RuleCase {"PriceRateBeyondRange", Folder::Work, "Z9kenmei.DB", "fTRitsu", QVariant(9999),
                  nullptr, "単価率"},
        RuleCase {"TaxRateBeyondRange", Folder::Work, "Z9kenmei.DB", "fZRitsu", QVariant(250),
                  nullptr, "項目 '消費税 率' は 1 から 100 の範囲が許されます"},
        RuleCase {"MonthBeyondRange", Folder::Work, "Z9kenmei.DB", "fMM2", QVariant(13), nullptr,
                  "提出日 月"},
        RuleCase {"RoundingFromList", Folder::Work, "Z9kenmei.DB", "fHasu", QVariant(2), "2", ""},
        RuleCase {"RoundingEmptyAsZero", Folder::Work, "Z9kenmei.DB", "fHasu", QVariant(0), "0",
                  ""},
        RuleCase {"AmountRoundingOutsideList", Folder::Work, "Z9kenmei.DB", "fKinHa", QVariant(-56),
                  nullptr, "'-56' は一覧の値ではありません。"},
        RuleCase {"TaxModeOutsideList", Folder::Work, "Z9kenmei.DB", "fZSyori", text("5"), nullptr,
                  "消費税"},
        // The settings record.
        RuleCase {"SettingsTaxRate", Folder::Work, "Z9drv.DB", "fZRitsu", QVariant(250), nullptr,
                  "消費税率(％)"},
        RuleCase {"SettingsRounding", Folder::Work, "Z9drv.DB", "fKinHa", text("7"), nullptr,
                  "金額端数処理"},
        RuleCase {"SettingsDecimals", Folder::Work, "Z9drv.DB", "fSuSyo", text("2"), "2", ""},
        // The item master, its sets and the customers.
        RuleCase {"ItemQuantityKeepsFourDecimals", Folder::Items, "Z9HINMEI.DB", "fHinSu1",
                  QVariant(1.2345), "1.2345", ""},
        RuleCase {"ItemQuantityBeyondRange", Folder::Items, "Z9HINMEI.DB", "fHinSu1",
                  QVariant(123456789012.0), nullptr, "項目 '数量'"},
        RuleCase {"ItemPriceBeyondRange", Folder::Items, "Z9HINMEI.DB", "fTanka",
                  QVariant(12345678901.23), nullptr, "項目 '単価'"},
        RuleCase {"ItemPriceNotFinite", Folder::Items, "Z9HINMEI.DB", "fGenka", QVariant(kInf),
                  nullptr, "原価"},
        RuleCase {"ItemUnitBeyondWidth", Folder::Items, "Z9HINMEI.DB", "fTani",
                  text("平方メートル"), nullptr, "項目 '単位'"},
        RuleCase {"SetMarkOutsideList", Folder::Items, "Z9HINMEI.DB", "fSetFlg", text("3"), nullptr,
                  "項目 'ｾｯﾄ' : '3' は一覧の値ではありません。"},
        RuleCase {"SetMarkFromList", Folder::Items, "Z9HINMEI.DB", "fSetFlg", text("1"), "1", ""},
        RuleCase {"MemberKindOutsideList", Folder::Items, "Z9HINSET.DB", "fKu1", QVariant(2),
                  nullptr, "数量区分"},
        RuleCase {"CustomerRateBeyondRange", Folder::Masters, "Z8TIS.DB", "fTRitsu", QVariant(301),
                  nullptr, "単価率"},
        RuleCase {"CustomerRoundingOutsideList", Folder::Masters, "Z8TIS.DB", "fHasu", QVariant(4),
                  nullptr, "端数処理"},
        RuleCase {"CustomerNameOutsideShiftJis", Folder::Masters, "Z8TIS.DB", "fTei1",
                  text("株式会社–"), nullptr, "提出先上段"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

// Every road that writes a field keeps its whole rule: a text wider than the field, a number
// beyond its range or with more decimals than it keeps is refused naming the caption, and
// nothing is stored (never cut, never rounded in silence).
enum class Road { AsString, Value, AsInteger, AsFloat, Appender, Put };

// The same shape as RuleCase with the road added. The suite below sends each value down one road
// and looks at what the field or the table holds afterwards.
struct WriteCase {
    const char *name;
    Road road;
    Folder folder;
    const char *table;
    const char *field;
    // For the Appender road the type held here picks the setter: a QString goes to setText, a
    // double to setFloat and anything else to setInteger.
    QVariant written;
    const char *stored; // what AsString gives after; nullptr: refused
    const char *said; // the refusal's end
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has its own case type and therefore its own class, since a GoogleTest parameterised suite is
// bound to a single parameter type.
class WriteRoadTest : public RuleFolders, public ::testing::WithParamInterface<WriteCase> { };

// The two lambdas hide the difference between the roads: write sends the value, and storedNow
// reads what came of it. Five roads work on the appended row through field; the Appender road
// gives that row up and has to be read back from the reopened table.
TEST_P(WriteRoadTest, RefusesWhatLiesOutsideTheRuleAndStoresNothing)
{
    const WriteCase &c = GetParam();
    Table table(folderOf(c.folder), QString::fromLatin1(c.table));
    table.Open();
    table.Append();
    // The row's key, and the old value a refusal keeps.
    const bool lines = QByteArray(c.table) == "Z9meisai.DB";
    // The tables in this suite use two key fields: fMisNo for Z9meisai.DB and fCode for the other
    // one. A case for a table with another key needs this choice extended here and in the Appender
    // road.
    table.FieldByName(lines ? "fMisNo" : "fCode").SetAsString(QStringLiteral("1"));
    Field &field = table.FieldByName(c.field);
    // Kept as a number because the Appender addresses fields by index, and because storedNow looks
    // the field up again after the table has been closed and reopened.
    const int at = field.Index();
    const QVariant &v = c.written;
    // Captures by reference and lets a DbError pass through, so the same lambda serves the stored
    // cases and the refused ones.
    auto write = [&] {
        switch (c.road) {
        case Road::AsString:
            field.SetAsString(v.toString());
            break;
        case Road::Value:
            field.SetValue(v);
            break;
        case Road::AsInteger:
            field.SetAsInteger(v.toInt());
            break;
        case Road::AsFloat:
            field.SetAsFloat(v.toDouble());
            break;
        case Road::Put:
            // Parses the text to a Fixed, so no double comes between: -0.0005 reaches the field
            // with its four decimals exact.
            engine::put(field, Fixed::parse(v.toString()));
            break;
        case Road::Appender: {
            // Drops the row begun at the top of the test, as the appender builds rows of its own;
            // the row written below is then the one that storedNow finds.
            table.Cancel();
            Table::Appender rows(table);
            // The key is set again because the one given earlier belonged to the row just
            // cancelled.
            rows.setText(table.FieldByName(lines ? "fMisNo" : "fCode").Index(),
                         QStringLiteral("1"));
            // Covers just the value under test; a refusal of the key above would go straight to
            // the caller without a row being appended.
            try {
                // The type is asked for rather than tried by conversion, since a QVariant would
                // convert freely: text that reads as a number could otherwise slip into setFloat
                // and leave setText untested.
                if (v.typeId() == QMetaType::QString)
                    rows.setText(at, v.toString());
                else if (v.typeId() == QMetaType::Double)
                    rows.setFloat(at, v.toDouble());
                else
                    rows.setInteger(at, v.toLongLong());
            } catch (...) {
                // Writes the row with its key alone, so that storedNow has a row to read and can
                // show that the refused value left the field empty. Without it an empty answer
                // could also mean that there was no row.
                rows.append(); // the row without the refused value
                // Passes the refusal on unchanged, for the test's own catch to compare its
                // message.
                throw;
            }
            // Reached when the setter has taken the value: the row is appended with both its key
            // and the value.
            rows.append();
            break;
        }
        }
    };
    // Gives what the road left behind, as text; it is also called for the failure message when a
    // value that should be refused was taken.
    auto storedNow = [&] {
        if (c.road != Road::Appender)
            return field.AsString();
        // Closes and reopens so that the answer comes from the table as written. It then reads the
        // first row, which relies on the appended row being the first one in the table.
        table.Close();
        table.Open();
        table.First();
        return table.Fields(at).AsString();
    };
    // The Appender road has no old value: its row starts fresh, and anything set on this one would
    // be lost with the Cancel.
    if (c.road != Road::Appender)
        field.SetAsString(QStringLiteral("1"));
    if (c.stored) {
        write();
        // For example, FitsAppender sends 1.235 as text, closes the table and must read 1.235 from
        // the reopened one, while FitsAsString reads 12.5 from the row still being edited.
        EXPECT_EQ(storedNow(), QString::fromUtf8(c.stored));
        return;
    }
    try {
        write();
        // When the write goes through, the message shows what was stored, which tells a value that
        // was cut or rounded from one that was kept whole.
        FAIL() << "stored " << storedNow().toStdString();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.said))) << e.Message().toStdString();
    }
    // Two meanings of nothing stored: the appended row has an empty field, as the refused value
    // was the first it was offered, while the other roads still hold the 1 set beforehand.
    EXPECT_EQ(storedNow(), c.road == Road::Appender ? QString() : QStringLiteral("1"));
}

// Counts 41 kana, or 82 bytes in Shift-JIS: one character more than the 40 that fit the 80 bytes
// of fMei, so the smallest step beyond the width is tested.
const char *const kFortyOne
    = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも"
      "やゆよらりる";

// The groups repeat one fault along several roads, so a road that skips part of the rule shows up
// by name. Numbers written to a text field are measured as text: 12345 and 123.5 both make five
// bytes, one more than the 4 of fMei in Z6TANI.DB. Decimals are refused even where rounding would
// stay in range: 1.2345 has four against the three that fMSu keeps.
INSTANTIATE_TEST_SUITE_P(
    Roads, WriteRoadTest,
    ::testing::Values(
        // Fits.
        WriteCase {"FitsAsString", Road::AsString, Folder::Work, "Z9meisai.DB", "fMSu",
                   text("12.5"), "12.5", ""},
        WriteCase {"FitsValue", Road::Value, Folder::Work, "Z9meisai.DB", "fMei", text("配管"),
                   "配管", ""},
        WriteCase {"FitsAsInteger", Road::AsInteger, Folder::Work, "Z9meisai.DB", "fRitsu1",
                   QVariant(-999), "-999", ""},
        WriteCase {"FitsAsFloat", Road::AsFloat, Folder::Work, "Z9meisai.DB", "fMSu",
                   QVariant(999999.999), "999999.999", ""},
        WriteCase {"FitsAppender", Road::Appender, Folder::Work, "Z9meisai.DB", "fMSu",
                   text("1.235"), "1.235", ""},
        WriteCase {"FitsPut", Road::Put, Folder::Work, "Z9meisai.DB", "fRitsu1", text("999"), "999",
                   ""},
        // Beyond the width: never cut.
        WriteCase {"WideAsString", Road::AsString, Folder::Work, "Z9meisai.DB", "fMei",
                   text(kFortyOne), nullptr, "項目 '名称' : 'あいうえお"},
        WriteCase {"WideValue", Road::Value, Folder::Work, "Z9meisai.DB", "fMei", text(kFortyOne),
                   nullptr, "は 80 バイトを超えます（全角 40 文字まで）。"},
        WriteCase {"WideAsInteger", Road::AsInteger, Folder::Masters, "Z6TANI.DB", "fMei",
                   QVariant(12345), nullptr,
                   "項目 '単位' : '12345' は 4 バイトを超えます（全角 2 文字まで）。"},
        WriteCase {"WideAsFloat", Road::AsFloat, Folder::Masters, "Z6TANI.DB", "fMei",
                   QVariant(123.5), nullptr, "項目 '単位' : '123.5' は 4 バイトを超えます"},
        WriteCase {"WideAppender", Road::Appender, Folder::Work, "Z9meisai.DB", "fMei",
                   text(kFortyOne), nullptr, "項目 '名称' : 'あいうえお"},
        // Beyond the range.
        WriteCase {"RangeAsString", Road::AsString, Folder::Work, "Z9meisai.DB", "fMSu",
                   text("1234567"), nullptr,
                   "項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます"},
        WriteCase {"RangeValue", Road::Value, Folder::Work, "Z9meisai.DB", "fGSu", text("-1000000"),
                   nullptr, "項目 '原価数' は -999999.999 から"},
        WriteCase {"RangeAsInteger", Road::AsInteger, Folder::Work, "Z9meisai.DB", "fMSu",
                   QVariant(1000000), nullptr, "項目 '見積数' は -999999.999 から"},
        WriteCase {"RangeAsFloat", Road::AsFloat, Folder::Work, "Z9meisai.DB", "fMSu",
                   QVariant(1000000.0), nullptr, "項目 '見積数' は -999999.999 から"},
        WriteCase {"RangeAppenderInteger", Road::Appender, Folder::Work, "Z9meisai.DB", "fGSu",
                   QVariant(-1000000), nullptr, "項目 '原価数' は -999999.999 から"},
        WriteCase {"RangeAppenderText", Road::Appender, Folder::Work, "Z9meisai.DB", "fMSu",
                   text("-1000000"), nullptr, "項目 '見積数' は -999999.999 から"},
        WriteCase {"RangePut", Road::Put, Folder::Work, "Z9meisai.DB", "fMSu", text("1234567"),
                   nullptr, "項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます"},
        // More decimals than the field keeps: never rounded in silence.
        WriteCase {"DecimalsAsString", Road::AsString, Folder::Work, "Z9meisai.DB", "fMSu",
                   text("1.2345"), nullptr,
                   "項目 '見積数' : '1.2345' は小数点以下 3 桁までが許されます。"},
        WriteCase {"DecimalsValue", Road::Value, Folder::Work, "Z9meisai.DB", "fGSu",
                   text("0.0001"), nullptr, "項目 '原価数' : '0.0001' は小数点以下 3 桁まで"},
        WriteCase {"DecimalsAsFloat", Road::AsFloat, Folder::Work, "Z9meisai.DB", "fMSu",
                   QVariant(1.2345), nullptr, "'1.2345' は小数点以下 3 桁までが許されます。"},
        WriteCase {"DecimalsAppender", Road::Appender, Folder::Work, "Z9meisai.DB", "fMSu",
                   QVariant(1.2345), nullptr, "項目 '見積数' : '1.2345' は小数点以下 3 桁まで"},
        WriteCase {"DecimalsPut", Road::Put, Folder::Work, "Z9meisai.DB", "fMSu", text("-0.0005"),
                   nullptr, "項目 '見積数' : '-0.0005' は小数点以下 3 桁まで"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

// A reading road keeps what fits, rounds to the field's decimals and puts the field's default
// for the rest, saying what it did.
struct BringCase {
    // One value brought in by reading. Unlike the write cases there is no refusal: kept always
    // holds an expected value, and changed tells whether it differs from what was read.
    const char *name;
    const char *table;
    const char *field;
    QVariant read;
    // Has the same kind as the value read: the text 12345678 falls back to the text 0, and the
    // number 5000 to the number 0.
    QVariant kept;
    // Also decides whether a note is expected, so a case with true stands for a message that the
    // reader of the data gets to see.
    bool changed;
};

void PrintTo(const BringCase &c, std::ostream *os)
{
    *os << c.name;
}

// Needs no data fixture: dbdomain::bring works on a rule and a value, without an open table.
class BringTest : public ::testing::TestWithParam<BringCase> { };

TEST_P(BringTest, KeepsRoundsOrFallsBackWithANote)
{
    const BringCase &c = GetParam();
    // Looks the rule up by table and field, so the expected results follow the declarations the
    // program uses and not a rule made up for the test.
    const FieldDomain &rule = FieldRuleOf(c.table, c.field);
    const dbdomain::Brought brought = dbdomain::bring(rule, c.read);
    EXPECT_EQ(brought.value, c.kept);
    EXPECT_EQ(brought.changed, c.changed);
    // The note and the flag must agree both ways: no silent change, and no message about a value
    // that was kept.
    EXPECT_EQ(brought.note.isEmpty(), !c.changed);
    if (c.changed) {
        // Checks for the caption alone and leaves the wording of the note free.
        EXPECT_TRUE(brought.note.contains(rule.caption)) << brought.note.toStdString();
    }
}

// Rounding goes half up on the digits: 1.2345 becomes 1.235 in a field of three decimals. The
// price becomes 100.6 from 100.55 here, although a write of 100.5555 to the same field is stored
// whole, so reading and writing a price follow different limits. A unit is cut at a whole
// character: 平方 fills its 4 bytes. The fallback is the field's own default and not always 0:
// fKinHa gets 1 and fTRitsu 100.
INSTANTIATE_TEST_SUITE_P(
    Roads, BringTest,
    ::testing::Values(
        BringCase {"QuantityFits", "Z9meisai.DB", "fMSu", text("12.5"), text("12.5"), false},
        BringCase {"QuantityRounds", "Z9meisai.DB", "fMSu", text("1.2345"), text("1.235"), true},
        BringCase {"QuantityBeyond", "Z9meisai.DB", "fMSu", text("12345678"), text("0"), true},
        BringCase {"PriceRoundsAsTyped", "Z9meisai.DB", "fMTan", text("100.55"), text("100.6"),
                   true},
        BringCase {"UnitCut", "Z9HINMEI.DB", "fTani", text("平方メートル"), text("平方"), true},
        BringCase {"RateBeyond", "Z9meisai.DB", "fRitsu1", QVariant(5000), QVariant(0), true},
        BringCase {"CodeOutside", "Z9kenmei.DB", "fKinHa", QVariant(-56), QVariant(qint64(1)),
                   true},
        BringCase {"PriceRateBeyond", "Z9kenmei.DB", "fTRitsu", QVariant(9999), QVariant(100),
                   true},
        BringCase {"PriceNotFinite", "Z9HINMEI.DB", "fTanka", QVariant(kInf), QVariant(0.0), true},
        BringCase {"TaxModeFits", "Z9drv.DB", "fZSyori", text("2"), text("2"), false}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

// The fields declared with their lists and ranges: what each table's window, dialog or file
// takes, refused beyond it by the caption (the old value kept), whatever the road writes.
struct ListCase {
    // Turned into the test's name by caseName, and printed by PrintTo in place of the structure's
    // raw bytes.
    const char *name;
    Folder folder;
    const char *table;
    const char *field;
    // Must itself satisfy the rule, since it is written outside the try block. It is chosen per
    // case because no single value would fit every field here: fHinsyu starts at 150, fCD1 at 100
    // and fHinE2 at 1001.
    QVariant before; // what the field held
    QVariant written;
    const char *stored; // what AsString gives after; nullptr: refused
    // Compared for equality, not as a part, so it has to carry the caption exactly, including
    // blanks inside it as in '名  称' and half-width letters as in 'ｺｰﾄﾞ'.
    const char *said; // the whole refusal
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeclaredFieldTest : public RuleFolders, public ::testing::WithParamInterface<ListCase> { };

// Each case makes one SetValue from a known old value. The row is not posted, so the key and the
// rules for a whole row play no part and a case needs nothing but its own field.
TEST_P(DeclaredFieldTest, TakesWhatItsListOrRangeHoldsAndRefusesTheRestByCaption)
{
    const ListCase &c = GetParam();
    installFieldRules();
    Table table(folderOf(c.folder), QString::fromLatin1(c.table));
    table.Open();
    table.Append();
    Field &field = table.FieldByName(c.field);
    field.SetValue(c.before);
    // Taken after the first write, so it holds the field's own form of the old value for the
    // comparison at the end.
    const QString before = field.AsString();
    if (c.stored) {
        field.SetValue(c.written);
        EXPECT_EQ(field.AsString(), QString::fromUtf8(c.stored));
        return;
    }
    try {
        field.SetValue(c.written);
        // Quotes the stored text, so that an empty result is visible in the failure message.
        FAIL() << "stored '" << field.AsString().toStdString() << '\'';
    } catch (const DbError &e) {
        // The refusal, then the table and its folder.
        EXPECT_EQ(e.Message().section(u'\n', 0, 0), QString::fromUtf8(c.said));
    }
    // SetValue was really called with the refused value, so this shows that the rule is applied
    // before the field changes.
    EXPECT_EQ(field.AsString(), before);
}

// Several rules have gaps that a lowest and highest value alone would miss. fHinCD takes 999 and
// 91004 but not 1000, which lies between two of its ranges. fGyoKu takes 11 but neither 9 nor 10,
// and fLayout takes 7 but not 2. A line's fHinsyu takes 0 although its message names 100 to 9999,
// whereas the item master's own fHinsyu counts 0 into its range. 99999 doesn't fit 16 bits and
// must still get the range message, not wrap to a value that passes.
INSTANTIATE_TEST_SUITE_P(
    Fields, DeclaredFieldTest,
    ::testing::Values(
        // The cover: its texts by the names the cover page gives them, its lists.
        ListCase {"SubjectOutsideShiftJis", Folder::Work, "Z9kenmei.DB", "fKMei", text("改修"),
                  text("内装工事–A"), nullptr,
                  "項目 '工事名' : '内装工事–A' の '–' は使えない文字です。"},
        ListCase {"PlaceOutsideShiftJis", Folder::Work, "Z9kenmei.DB", "fKBasyo", text("東京"),
                  text("🏠"), nullptr, "項目 '工事場所' : '🏠' の '🏠' は使えない文字です。"},
        ListCase {"EraOutsideShiftJis", Folder::Work, "Z9kenmei.DB", "fNengo2", text("令和"),
                  text("令–"), nullptr, "項目 '年号' : '令–' の '–' は使えない文字です。"},
        ListCase {"TermsBeyondWidth", Folder::Work, "Z9kenmei.DB", "fHarai", text("月末"),
                  text(kFifty), nullptr,
                  "項目 '支払条件' : 'あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
                  "まみむめもやゆよらりるれろわをんアイウエオ' は 64 バイトを超えます（全角 32 "
                  "文字まで）。"},
        ListCase {"HonorificFromList", Folder::Work, "Z9kenmei.DB", "fKeiCD", text("1"), text("4"),
                  "4", ""},
        ListCase {"HonorificOutsideList", Folder::Work, "Z9kenmei.DB", "fKeiCD", text("1"),
                  text("9"), nullptr, "項目 '敬称' : '9' は一覧の値ではありません。"},
        ListCase {"PercentRuleFromList", Folder::Work, "Z9kenmei.DB", "fTaniPer", 1, 0, "0", ""},
        ListCase {"PercentRuleOutsideList", Folder::Work, "Z9kenmei.DB", "fTaniPer", 1, -56,
                  nullptr, "項目 '単位「％」の計算' : '-56' は一覧の値ではありません。"},
        ListCase {"PaymentEntryOutsideList", Folder::Work, "Z9kenmei.DB", "fNyuKu", 0, 2, nullptr,
                  "項目 '入金の入力' : '2' は一覧の値ではありません。"},
        // The file's path: any character, and what fits of a longer one.
        ListCase {"PathOfAnyCharacter", Folder::Work, "Z9kenmei.DB", "fPass", text(""),
                  text("/home/é/見積–1.zk7"), "/home/é/見積–1.zk7", ""},
        // A line's code, kind and item kind.
        ListCase {"LineCodeOfALevel", Folder::Work, "Z9meisai.DB", "fHinCD", text("1001"),
                  text("999"), "999", ""},
        ListCase {"LineCodeOfThePayment", Folder::Work, "Z9meisai.DB", "fHinCD", text("1001"),
                  text("91004"), "91004", ""},
        ListCase {
            "LineCodeBetweenLevelsAndItems", Folder::Work, "Z9meisai.DB", "fHinCD", text("1001"),
            text("1000"), nullptr,
            "項目 'コード' は 1 から 999、1001 から 90999、91000 から 91004 の範囲が許されます"},
        ListCase {
            "LineCodeBeyond", Folder::Work, "Z9meisai.DB", "fHinCD", text("1001"),
            text("2147483647"), nullptr,
            "項目 'コード' は 1 から 999、1001 から 90999、91000 から 91004 の範囲が許されます"},
        ListCase {"LineKindOfAPayment", Folder::Work, "Z9meisai.DB", "fGyoKu", 0, 11, "11", ""},
        ListCase {"LineKindNine", Folder::Work, "Z9meisai.DB", "fGyoKu", 0, 9, nullptr,
                  "項目 '区' : '9' は一覧の値ではありません。"},
        ListCase {"LineKindTen", Folder::Work, "Z9WMei.db", "fGyoKu", 0, 10, nullptr,
                  "項目 '区' : '10' は一覧の値ではありません。"},
        ListCase {"LineItemKindNone", Folder::Work, "Z9meisai.DB", "fHinsyu", 150, 0, "0", ""},
        ListCase {"LineItemKindBelow", Folder::Work, "Z9meisai.DB", "fHinsyu", 150, 99, nullptr,
                  "項目 '品種' は 100 から 9999 の範囲が許されます"},
        ListCase {"LineItemKindBeyond", Folder::Work, "Z9meisai.DB", "fHinsyu", 150, 20000, nullptr,
                  "項目 '品種' は 100 から 9999 の範囲が許されます"},
        ListCase {"LineItemKindBeyondTheType", Folder::Work, "Z9meisai.DB", "fHinsyu", 150, 99999,
                  nullptr, "項目 '品種' は 100 から 9999 の範囲が許されます"},
        // The item master's kind: 0 for its classification's.
        ListCase {"ItemKindBeyond", Folder::Items, "Z9HINMEI.DB", "fHinsyu", 150, text("20000"),
                  nullptr, "項目 '品種' は 0 から 9999 の範囲が許されます"},
        // The levels.
        ListCase {"LevelBreakdownNotPrinted", Folder::Work, "Z9kbn.DB", "fPrtFlg", 0, 1, "1", ""},
        ListCase {"LevelBreakdownOutsideList", Folder::Work, "Z9kbn.DB", "fPrtFlg", 0, -56, nullptr,
                  "項目 '内訳印刷' : '-56' は一覧の値ではありません。"},
        ListCase {"LevelLayoutOutsideList", Folder::Work, "Z9kbn.DB", "fLayout", 0, 2, nullptr,
                  "項目 '明細ﾚｲｱｳﾄ' : '2' は一覧の値ではありません。"},
        ListCase {"LevelLayoutSeven", Folder::Work, "Z9WKbn.db", "fLayout", 0, 7, "7", ""},
        ListCase {"LevelHeaderBeyond", Folder::Work, "Z9kbn.DB", "fPNo", 0, 100, nullptr,
                  "項目 '明細ﾍｯﾀﾞ' は 0 から 99 の範囲が許されます"},
        ListCase {"LevelDetached", Folder::Work, "Z9kbn.DB", "fOKouNo", 0, 1000, "1000", ""},
        ListCase {"LevelParentBeyond", Folder::Work, "Z9kbn.DB", "fOKouNo", 0, 1001, nullptr,
                  "項目 '上位の工事項目No' は 0 から 1000 の範囲が許されます"},
        ListCase {"LevelInUseOutsideList", Folder::Work, "Z9kbn.DB", "fFLG", 1, 2, nullptr,
                  "項目 '使用区分' : '2' は一覧の値ではありません。"},
        // The memo pages and the grid's columns.
        ListCase {"MemoOutsideShiftJis", Folder::Work, "Z9memo.db", "fMemo", text("覚え"),
                  text("済😀"), nullptr, "項目 'メモ欄' : '済😀' の '😀' は使えない文字です。"},
        ListCase {"TitleAlignmentCentred", Folder::Work, "Z7Grid.DB", "fTAlign", 0, 2, "2", ""},
        ListCase {"TitleAlignmentOutsideList", Folder::Work, "Z7Grid.DB", "fTAlign", 0, -56,
                  nullptr, "項目 '見出しの位置' : '-56' は一覧の値ではありません。"},
        ListCase {"ColumnFieldBeyondWidth", Folder::Work, "Z7Grid.DB", "fFldName", text("fMei"),
                  text("fMeiMeiMei"), nullptr,
                  "項目 '項目名' : 'fMeiMeiMei' は 8 バイトを超えます（全角 4 文字まで）。"},
        // The list of item masters, the price book's units, the kinds and the formulas.
        ListCase {"ItemMasterNumberBeyond", Folder::Work, "Z9hink.DB", "fCD", 1, 10000, nullptr,
                  "項目 'コード' は 1 から 9999 の範囲が許されます"},
        ListCase {"ItemMasterFolderOfAnyCharacter", Folder::Work, "Z9hink.DB", "fPath", text(""),
                  text("/home/é/品名/"), "/home/é/品名/", ""},
        ListCase {"ItemMasterNameOutsideShiftJis", Folder::Work, "Z9hink.DB", "fMei", text("本社"),
                  text("本社–2"), nullptr, "項目 '名  称' : '本社–2' の '–' は使えない文字です。"},
        ListCase {"PriceBookUnitBeyond", Folder::Work, "TaniTbl.db", "fCD", 1, 100, nullptr,
                  "項目 'コード' は 1 から 99 の範囲が許されます"},
        ListCase {"KindNumberZero", Folder::Masters, "Z7HINCD.DB", "fCD", 1, 0, nullptr,
                  "項目 'コード' は 1 から 9999 の範囲が許されます"},
        ListCase {"KindRateBeyond", Folder::Masters, "Z7HINCD.DB", "fRi1", 0, 1000, nullptr,
                  "項目 '率１' は 0 から 999 の範囲が許されます"},
        ListCase {"KindFormulaNone", Folder::Masters, "Z7HINCD.DB", "fFTanCD", 5, 0, "0", ""},
        ListCase {"CompositeFormulaNumberBeyond", Folder::Masters, "Z9FUK.DB", "fCD", 1, 10000,
                  nullptr, "項目 'ｺｰﾄﾞ' は 1 から 9999 の範囲が許されます"},
        ListCase {"AutoFormulaKindBelow", Folder::Masters, "Z9KIS.DB", "fCD1", 100, 99, nullptr,
                  "項目 '品 種' は 100 から 9999 の範囲が許されます"},
        ListCase {"AutoFormulaItemBeyond", Folder::Masters, "Z9KIS.DB", "fHinE2", 1001, 91000,
                  nullptr, "項目 '終了品番２' は 1001 から 90999 の範囲が許されます"},
        ListCase {"AutoFormulaRangeOutsideList", Folder::Masters, "Z9KIS.DB", "fSyuTai", 1, 5,
                  nullptr, "項目 '範 囲' : '5' は一覧の値ではありません。"},
        ListCase {"AutoFormulaRecalculationOutsideList", Folder::Masters, "Z9KIS.DB", "fKeiKu", 1,
                  4, nullptr, "項目 'ｵｰﾄ' : '4' は一覧の値ではありません。"},
        ListCase {"AutoFormulaBreakdownOutsideList", Folder::Masters, "Z9KIS.DB", "fKeiKu2", 1, 3,
                  nullptr, "項目 '工事項目行の内訳' : '3' は一覧の値ではありません。"},
        // The settings record's item kinds and the item master in use.
        ListCase {"SettingsRemainderKindBelow", Folder::Work, "Z9drv.DB", "fHaHin", 150, 99,
                  nullptr, "項目 '端数調整品番 品種' は 100 から 9999 の範囲が許されます"},
        ListCase {"SettingsAutomaticKindNone", Folder::Work, "Z9drv.DB", "fAHsyCD", 150, 0, "0",
                  ""},
        ListCase {"SettingsItemMasterBeyond", Folder::Work, "Z9drv.DB", "fHikCD", 1, 10000, nullptr,
                  "項目 '使用中の品名ﾏｽﾀ' は 1 から 9999 の範囲が許されます"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

// A path longer than the field keeps what fits: the program writes it, no user types it.
TEST_F(DataModuleFixture, TheFilesPathKeepsWhatFitsAndEveryOtherTextIsRefused)
{
    installFieldRules();
    Table cover(folders.work, QStringLiteral("Z9kenmei.DB"));
    cover.Open();
    cover.Append();
    // Makes 305 characters: the slash, 300 letters and the four of the ending. All are one byte
    // long, so 255 bytes and 255 characters are the same cut.
    const QString path = u'/' + QString(300, u'a') + QStringLiteral(".zk7");
    cover.FieldByName("fPass").SetAsString(path);
    // The end is what goes: of the 305 characters the first 255 stay, and the .zk7 ending is lost
    // with the rest.
    EXPECT_EQ(cover.FieldByName("fPass").AsString(), path.left(255));
    // The contrast to the path: eleven characters are too many for fID, and they are refused
    // instead of being cut to fit.
    EXPECT_THROW(cover.FieldByName("fID").SetAsString(QString(11, u'a')), DbError);
    // Gives up the row, which was needed just to have fields to write to.
    cover.Cancel();
}

// A line's prices hold an item line's range (-9999999999.9 to 9999999999.9) on every line but
// a level row (a code of 1 to 999), which holds its level's totals in their place as wide as
// the fields (13 characters): kept once the row is written, whatever wrote it, and a refusal
// names the line and the field as the commands' refusals do.
enum class RowWrite { Post, Edit, Appended };

// One line with a code and a price. The rule under test joins the two fields, so neither could be
// judged from a single field as in the suites above.
struct RowCase {
    const char *name;
    // Post fills a new row field by field, Edit changes the code of a row already stored, and
    // Appended goes through Table::Appender.
    RowWrite write;
    // Decides which range holds for the price: 21234986003 is stored with code 1, 2 or 12 and
    // refused with 1001.
    const char *code; // the line's code (fHinCD)
    const char *field;
    QVariant price;
    // Null means stored here, the reverse of the other case types, where a null stored means
    // refused.
    const char *said; // the refusal; nullptr: stored
};

void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.name;
}

// Uses no more than the work folder, as its cases all write to Z9meisai.DB.
class RowRuleTest : public RuleFolders, public ::testing::WithParamInterface<RowCase> { };

// Runs one write, then looks the line up through a separate table object. A stored case expects
// the code and price it wrote; a refused one expects the former line after an edit, or no line at
// all.
TEST_P(RowRuleTest, ALineKeepsThePricesRangeOfItsKind)
{
    const RowCase &c = GetParam();
    Table lines(folders.work, QStringLiteral("Z9meisai.DB"));
    lines.Open();
    // Takes the setter as a function so that one key, E, 0, 1, serves both the fields of an open
    // row and the appender. FindKey in stored looks for the same three values, and the messages
    // name the last two as 工事項目 0, 行 1.
    const auto keyed = [](const std::function<void(const char *, const QVariant &)> &set) {
        set("fMisNo", QStringLiteral("E"));
        set("fKouNo", 0);
        set("fGyoNo", 1);
    };
    const auto write = [&] {
        switch (c.write) {
        case RowWrite::Post:
            lines.Append();
            keyed([&](const char *f, const QVariant &v) { lines.FieldByName(f).SetValue(v); });
            lines.FieldByName("fHinCD").SetAsString(QString::fromLatin1(c.code));
            lines.FieldByName(c.field).SetValue(c.price);
            // Code and price are judged together here, when both are known. Each has passed its
            // own field's rule before, so 10000000000 gets into the field and is stopped by Post
            // when the code is 1001.
            lines.Post();
            break;
        case RowWrite::Edit:
            // A level row holding a total beyond an item's price becomes an item line.
            lines.Append();
            keyed([&](const char *f, const QVariant &v) { lines.FieldByName(f).SetValue(v); });
            // Starts with code 1, under which a total beyond an item's price is allowed, so the
            // first Post succeeds and the second can be the one that refuses.
            lines.FieldByName("fHinCD").SetAsString(QStringLiteral("1"));
            lines.FieldByName(c.field).SetValue(c.price);
            lines.Post();
            lines.Edit();
            // Changes the code alone. The price isn't written again, so a rule that looked just at
            // changed fields would let 21234986003 through on an item line.
            lines.FieldByName("fHinCD").SetAsString(QString::fromLatin1(c.code));
            lines.Post();
            break;
        case RowWrite::Appended: {
            // Fills a row by index without opening one in lines; the fields of lines serve just to
            // look the indexes up.
            Table::Appender rows(lines);
            keyed([&](const char *f, const QVariant &v) {
                rows.setValue(lines.FieldByName(f).Index(), v);
            });
            // Refuses a code outside its ranges, such as 0, at once, so that case ends before the
            // price is set and append is not reached.
            rows.setText(lines.FieldByName("fHinCD").Index(), QString::fromLatin1(c.code));
            rows.setValue(lines.FieldByName(c.field).Index(), c.price);
            // The appender's counterpart of Post: the price is held against the range for the
            // line's code when the row is added.
            rows.append();
            break;
        }
        }
    };
    // Opens the table a second time, so it reports what was written and not the row that lines may
    // still hold after a refusal. It gives code and price parted by a blank, for example 1001
    // 9999999999.9, or none when the key isn't found.
    const auto stored = [&] {
        Table t(folders.work, QStringLiteral("Z9meisai.DB"));
        t.Open();
        return t.FindKey({QStringLiteral("E"), 0, 1})
            ? t.FieldByName("fHinCD").AsString() + u' ' + t.FieldByName(c.field).AsString()
            : QStringLiteral("none");
    };
    if (!c.said) {
        ASSERT_NO_THROW(write());
        // The price is compared in its text form, which makes the double 21234986003.0 the same as
        // the text 21234986003.
        EXPECT_EQ(stored(), QString::fromLatin1(c.code) + u' ' + c.price.toString());
        return;
    }
    try {
        write();
        FAIL() << "stored " << stored().toStdString();
    } catch (const DbError &e) {
        // The reason, before the table and folder the layer's messages add.
        EXPECT_EQ(e.Message().section(u'\n', 0, 0).toStdString(), std::string(c.said));
    }
    if (c.write == RowWrite::Edit) {
        // The refused Post leaves the edit open; Cancel ends it before the stored line is checked.
        lines.Cancel();
        // The line must be as the first Post left it, with code 1 and its total, so a refused edit
        // damages neither field.
        EXPECT_EQ(stored(), QStringLiteral("1 ") + c.price.toString());
    } else {
        // Neither a refused Post nor a refused append may leave a partly filled line behind.
        EXPECT_EQ(stored(), QStringLiteral("none"));
    }
}

// The bounds are met from both sides: 9999999999.9 is stored, and 10000000000 is refused on an
// item line although its 11 characters fit the field. On a level row the width is the limit:
// -999999999999 fills the 13 characters exactly, and 12345678901234 has one too many. That refusal
// and the two for the codes 0 and 1000 come from the field itself, so their messages lack the line
// number.
INSTANTIATE_TEST_SUITE_P(
    Lines, RowRuleTest,
    ::testing::Values(
        RowCase {"ItemPriceAtItsEnd", RowWrite::Post, "1001", "fMTan", text("9999999999.9"),
                 nullptr},
        RowCase {"ItemPriceBeyond", RowWrite::Post, "1001", "fMTan", text("10000000000"),
                 "工事項目 0, 行 1 : 項目 '単価' は -9999999999.9 から 9999999999.9 の範囲が"
                 "許されます"},
        RowCase {"ItemCostBeyond", RowWrite::Post, "91001", "fMGen", text("-10000000000"),
                 "工事項目 0, 行 1 : 項目 '原価' は -9999999999.9 から 9999999999.9 の範囲が"
                 "許されます"},
        RowCase {"ItemListPriceBeyond", RowWrite::Appended, "2001", "fTeiTan",
                 QVariant(12345678901.5),
                 "工事項目 0, 行 1 : 項目 '定価' は -9999999999.9 から 9999999999.9 の範囲が"
                 "許されます"},
        RowCase {"ItemPriceText", RowWrite::Post, "1001", "fMTan", text("一式"), nullptr},
        RowCase {"LevelRowTotal", RowWrite::Post, "1", "fMTan", text("21234986003"), nullptr},
        RowCase {"LevelRowNegativeTotal", RowWrite::Appended, "999", "fMGen", text("-999999999999"),
                 nullptr},
        RowCase {"LevelRowListPriceTotal", RowWrite::Appended, "12", "fTeiTan",
                 QVariant(21234986003.0), nullptr},
        RowCase {"LevelRowWiderThanTheField", RowWrite::Post, "1", "fMTan", text("12345678901234"),
                 "項目 '単価' : '12345678901234' は 13 バイトを超えます（全角 6 文字まで）。"},
        RowCase {"LevelRowBecomesAnItem", RowWrite::Edit, "1001", "fMGen", text("21234986003"),
                 "工事項目 0, 行 1 : 項目 '原価' は -9999999999.9 から 9999999999.9 の範囲が"
                 "許されます"},
        RowCase {"LevelRowBecomesALevelRow", RowWrite::Edit, "2", "fMTan", text("21234986003"),
                 nullptr},
        // Codes 0 and 1000 stand for no line: the code is refused.
        RowCase {
            "CodeZeroIsNoLevelRow", RowWrite::Appended, "0", "fMTan", text("21234986003"),
            "項目 'コード' は 1 から 999、1001 から 90999、91000 から 91004 の範囲が許されます"},
        RowCase {
            "Code1000IsNoLevelRow", RowWrite::Post, "1000", "fMTan", text("21234986003"),
            "項目 'コード' は 1 から 999、1001 から 90999、91000 から 91004 の範囲が許されます"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });

// Every field of the tables the windows, dialogs and files write has its caption (the
// estimate's key is the window's own name).
TEST(FieldRulesDeclaration, EveryFieldAUserSeesHasItsCaption)
{
    // Listed by hand and not taken from the catalog, because the catalog test below asks for a
    // rule but not for a caption. A table added to a window or dialog has to be added here to be
    // covered.
    for (const char *table : {"Z9kenmei.DB", "Z9WKen.db", "Z9meisai.DB", "Z9WMei.db", "Z9kbn.DB",
                              "Z9WKbn.db", "Z9memo.db", "Z7Grid.DB", "Z9drv.DB", "Z9hink.DB",
                              "TaniTbl.db", "Z7HINCD.DB", "Z9FUK.DB", "Z9KIS.DB"}) {
        // Goes by the catalog's definition, so a field newly added to one of these tables fails
        // here until its caption is declared.
        for (const FieldDef &def : catalogDef(table).fields) {
            if (def.name == u"fMisNo")
                continue;
            // The byte array made by toLatin1 lives until the end of the whole expression, long
            // enough for FieldRuleOf to read the pointer.
            EXPECT_FALSE(FieldRuleOf(table, def.name.toLatin1().constData()).caption.isEmpty())
                << table << ' ' << def.name.toStdString();
        }
    }
}

// Every field of the catalog has a rule, with a caption wherever a user or a message meets it.
TEST(FieldRulesDeclaration, EveryCatalogFieldHasARuleAndTheTextsTheirWidth)
{
    for (const CatalogTable &table : tableCatalog()) {
        for (const FieldDef &def : table.def.fields) {
            // Returns a pointer, null when no rule is declared, so a missing rule can be reported
            // by the field's name.
            const FieldDomain *rule = FieldRule(table.def.fileName, def.name);
            // An ASSERT, not an EXPECT, because the width check below reads through the pointer;
            // the first field without a rule ends the test.
            ASSERT_NE(rule, nullptr) << def.name.toStdString();
            // Limited to text fields, where the declared size is a width; both state the same
            // limit, so changing the size in the catalog means changing the rule with it.
            if (def.type == FieldType::String) {
                EXPECT_EQ(rule->width, def.size) << def.name.toStdString();
            }
        }
    }
    // A sample of the captions themselves: the field of the same name must be called 見積数 in both
    // tables, so that messages agree whichever of them is written.
    for (const char *table : {"Z9meisai.DB", "Z9WMei.db"})
        EXPECT_EQ(FieldRuleOf(table, "fMSu").caption, QStringLiteral("見積数"));
}

} // namespace
