/*
 * Checks how a typed code is judged and how a line is then filled from the masters. ParseTypedCode
 * is tested alone, with the Lookups stub in place of the master tables, while the LineCompletion
 * fixture runs the completion functions on real work tables. That fixture keeps one unposted
 * record in lines, which complete() fills and text() and figure() read back. AskingHost takes the
 * user's place, returning preset answers and recording what was asked. The last tests cover stored
 * rows: moving levels, naming a level's first line and inserting a line.
 */
#include "EngineFixture.h"

#include "core/FieldNumbers.h"
#include "core/LineEntry.h"

#include <set>

// The rules of a line being entered: its typed code, and what the masters give the line once
// the code is stored.

namespace {

// ---- The typed code ------------------------------------------------------------------------

struct Lookups : CodeLookups {
    // Level 5 is the only one taken and classes 1 and 12 the only ones that exist; the rows of the
    // code table rely on these numbers.
    std::set<int> levelsInUse {5};
    std::set<int> classes {1, 12};
    bool LevelInUse(int level) override { return levelsInUse.count(level) > 0; }
    bool ClassExists(int classCode) override { return classes.count(classCode) > 0; }
};

using Action = TypedCode::Action;

struct CodeCase {
    const char *name;
    const char *text;
    // In the rows, mode 0 goes with level numbers, modes 1 and 2 with item codes, and mode 3 takes
    // no number.
    int mode; // code entry mode before
    int taxMode, printTitle, paymentEntry;
    Action action;
    int code;
    int modeAfter;
    const char *message; // the start of the box's text
    bool error, marksColumn;
};

class TypedCodeTest : public ::testing::TestWithParam<CodeCase> { };

// What is compared depends on the action: the message and its two flags only for a refusal, the
// code only for Store and ShowClass. In other rows those columns are fillers, so changing them
// there tests nothing.
TEST_P(TypedCodeTest, StoresRefusesOrHandsTheCodeOn)
{
    const CodeCase c = GetParam();
    LineEntryRules rules;
    rules.taxMode = c.taxMode;
    rules.printTitle = c.printTitle;
    rules.paymentEntry = c.paymentEntry;
    Lookups masters;
    const TypedCode entry = ParseTypedCode(QString::fromUtf8(c.text), c.mode, rules, masters);
    EXPECT_EQ(entry.action, c.action);
    EXPECT_EQ(entry.mode, c.modeAfter);
    if (c.action == Action::Refuse) {
        EXPECT_TRUE(entry.message.startsWith(QString::fromUtf8(c.message)))
            << entry.message.toStdString();
        EXPECT_EQ(entry.error, c.error);
        EXPECT_EQ(entry.marksColumn, c.marksColumn);
    } else if (c.action == Action::Store || c.action == Action::ShowClass) {
        EXPECT_EQ(entry.code, c.code);
    }
}

constexpr Action Store = Action::Store, Refuse = Action::Refuse;

INSTANTIATE_TEST_SUITE_P(
    Codes, TypedCodeTest,
    ::testing::Values(
        CodeCase {"Empty", "  ", 1, 2, 1, 0, Action::None, 0, 1, "", false, true},
        CodeCase {"SixDigitsFirst", "123456", 0, 2, 1, 0, Refuse, 0, 0, "\r\n5桁以内", false, true},
        CodeCase {"PartNumber", "12a", 1, 2, 1, 0, Action::PartNumber, 0, 2, "", false, true},
        // Level numbers.
        CodeCase {"LevelNumber", "6", 0, 2, 1, 0, Store, 6, 0, "", false, true},
        CodeCase {"LevelNumberInUse", "5", 0, 2, 1, 0, Refuse, 0, 0, "項目番号がすでに", false,
                  true},
        CodeCase {"Level1000", "1000", 0, 2, 1, 0, Refuse, 0, 0, "\r\n項目番号は 1～999", false,
                  true},
        CodeCase {"Level0", "0", 0, 2, 1, 0, Refuse, 0, 0, "\r\n項目番号は 1～999", false, true},
        CodeCase {"ItemCodeInLevelMode", "1001", 0, 2, 1, 0, Store, 1001, 2, "", false, true},
        // Item codes.
        CodeCase {"ClassNumber", "55", 1, 2, 1, 0, Action::ShowClass, 55, 2, "", false, true},
        CodeCase {"Class91", "91", 1, 2, 1, 0, Refuse, 0, 1, "\r\n品種分類は1～90", true, true},
        CodeCase {"Item1000", "1000", 2, 2, 1, 0, Refuse, 0, 2, "\r\n品種分類は1～90", true, true},
        CodeCase {"Item0", "0", 1, 2, 1, 0, Refuse, 0, 1, "\r\n品名ｺｰﾄﾞ又は品種分類", true, true},
        CodeCase {"Item", "12002", 1, 2, 1, 0, Store, 12002, 2, "", false, true},
        CodeCase {"ItemOfAMissingClass", "2001", 1, 2, 1, 0, Refuse, 0, 1,
                  "このコードが属する分類 '2' がありません。分類 '2' を先に登録してください", false,
                  false},
        CodeCase {"Above91004", "91005", 1, 2, 1, 0, Refuse, 0, 1, "\r\n品名ｺｰﾄﾞは 1001 ～ 90999",
                  true, true},
        CodeCase {"OtherModesTakeNoNumber", "1001", 3, 2, 1, 0, Action::None, 0, 3, "", false,
                  true},
        // Special lines.
        CodeCase {"Subtotal", "91001", 1, 1, 1, 0, Store, 91001, 2, "", false, true},
        CodeCase {"TaxLineOfAutomaticTax", "91002", 1, 1, 1, 0, Refuse, 0, 1, "\r\n消費税行は",
                  false, true},
        CodeCase {"TaxLineOfTaxIncluded", "91002", 1, 3, 1, 0, Refuse, 0, 1, "\r\n消費税行は",
                  false, true},
        CodeCase {"TaxLineOfTaxLines", "91002", 1, 2, 1, 0, Store, 91002, 2, "", false, true},
        CodeCase {"PaymentOnAnEstimate", "91004", 1, 2, 1, 0, Refuse, 0, 1, "\r\n入金行は", false,
                  true},
        CodeCase {"PaymentTypedOnTheCover", "91004", 1, 2, 2, 1, Refuse, 0, 1,
                  "\r\n入金額が入力されています。", false, true},
        CodeCase {"PaymentOnABill", "91004", 1, 2, 2, 0, Store, 91004, 2, "", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Clearing depends on the text being read as a number, not on its being accepted: 91 is out of
// range and still clears the column, while six digits or letters leave it alone.
TEST(TypedCode, ANumberForgetsTheColumnToReturnTo)
{
    Lookups masters;
    EXPECT_TRUE(ParseTypedCode(QStringLiteral("55"), 1, {}, masters).clearsReturnColumn);
    EXPECT_TRUE(ParseTypedCode(QStringLiteral("91"), 1, {}, masters).clearsReturnColumn);
    EXPECT_FALSE(ParseTypedCode(QStringLiteral("123456"), 1, {}, masters).clearsReturnColumn);
    EXPECT_FALSE(ParseTypedCode(QStringLiteral("ab"), 1, {}, masters).clearsReturnColumn);
}

// ---- Entry in table-style input ------------------------------------------------------------

struct TakesCase {
    const char *field;
    int kind;
    int code;
    bool takes;
};

class TableInputTest : public ::testing::TestWithParam<TakesCase> { };

TEST_P(TableInputTest, TakesTextByTheLinesKind)
{
    const TakesCase c = GetParam();
    EXPECT_EQ(TableInputTakes(QString::fromLatin1(c.field), c.kind, c.code), c.takes);
}

// The same field can be open on one line and closed on another. With kind 0, fMTan is taken for
// item 1001 but not for level row 5, which still takes fMei. fKin is closed for kind 0 and open
// for kinds 2 and 7, where kind 7 closes fMGen instead.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TableInputTest,
    ::testing::Values(TakesCase {"fMTan", 0, 1001, true}, TakesCase {"fKin", 0, 1001, false},
                      TakesCase {"fMTan", 0, 5, false}, TakesCase {"fMei", 0, 5, true},
                      TakesCase {"fHinsyu", 4, 91002, false}, TakesCase {"fKake", 5, 91001, false},
                      TakesCase {"fMSu", 5, 91001, true}, TakesCase {"fHatCD", 6, 91003, false},
                      TakesCase {"fHinban", 6, 91003, true}, TakesCase {"fMGen", 7, 1001, false},
                      TakesCase {"fKin", 7, 1001, true}, TakesCase {"fKin", 2, 1001, true},
                      TakesCase {"fHokyu", 11, 91004, true}),
    [](const auto &info) {
        // The suffix keeps names unique: fMTan of kind 0 appears twice, once for code 1001 and
        // once for level row 5.
        return std::string(info.param.field) + "OfKind" + std::to_string(info.param.kind)
            + (isLevelRowCode(info.param.code) ? "LevelRow" : "");
    });

// ---- Other fields --------------------------------------------------------------------------

TEST(LineFields, NamesAndUnitsTypedAsCodes)
{
    // Only plain digits count as a code, and for names four digits are already too many. A second
    // argument other than 0, here 1, turns the reading off even for "12".
    EXPECT_EQ(TypedNameCode(QStringLiteral("12"), 0), 12);
    EXPECT_EQ(TypedNameCode(QStringLiteral("1234"), 0), std::nullopt);
    EXPECT_EQ(TypedNameCode(QStringLiteral("12A"), 0), std::nullopt);
    EXPECT_EQ(TypedNameCode(QStringLiteral("12"), 1), std::nullopt);
    EXPECT_EQ(TypedNameCode(QString(), 0), std::nullopt);
    EXPECT_EQ(TypedUnitCode(QStringLiteral("3")), 3);
    EXPECT_EQ(TypedUnitCode(QStringLiteral("m3")), std::nullopt);
    // Kind 0 is allowed, then nothing until 100; the checks sit on both sides of each limit, 99
    // and 100, 9999 and 10000.
    EXPECT_TRUE(KindInRange(0));
    EXPECT_TRUE(KindInRange(100));
    EXPECT_TRUE(KindInRange(9999));
    EXPECT_FALSE(KindInRange(99));
    EXPECT_FALSE(KindInRange(10000));
}

// ---- Completion from the masters -----------------------------------------------------------

struct AskingHost : ItemLineHost {
    int ChooseLineFactor() override
    {
        ++lineChoices;
        return lineAnswer;
    }
    std::optional<int> ChooseFormulaFactor(const QString &formula) override
    {
        formulas << formula;
        return formulaAnswer;
    }
    // An answer of 0 stands for a cancelled choice, after which factor 1 is used.
    int lineAnswer = 0;
    int lineChoices = 0;
    // Left empty, it stands for a refused choice. This differs from lineAnswer, where 0 has that
    // meaning.
    std::optional<int> formulaAnswer;
    QStringList formulas;
};

// A new line of level 0 being entered, on the work tables of one estimate whose item master
// holds class 1 (kind 200) and the items asked for.
class LineCompletion : public EngineTest {
protected:
    // The base class comes first, as the helpers and dbm used below belong to it. The appended
    // record is never posted here; it stays in edit state so that the tests can write fields and
    // complete it again and again.
    void SetUp() override
    {
        EngineTest::SetUp();
        cover();
        level(0, 0);
        settings({{"fHikCD", 1}, {"fTaniMd", "2"}, {"fKouRen", "1"}});
        addRow("Z9HIMST.DB", {{"fCD", 1}, {"fHinsyu", 200}, {"fMei", QStringLiteral("分類")}});
        lines = std::make_unique<Table>(folder, QStringLiteral("Z9MEISAI.DB"));
        lines->Open();
        lines->Append();
        lines->FieldByName("fMisNo").SetAsString(QString::fromLatin1(Key));
        // Defaults that single tests override: prices rounded to one decimal, quantities to three,
        // tax at 10 percent, and factor 1 taken without asking.
        rules.priceBasis = 1;
        rules.priceRate = 100;
        rules.priceRounding = 1;
        rules.taxRate = 10;
        rules.taxRounding = 1;
        rules.priceDigits = 1;
        rules.quantityRounding = 1;
        rules.quantityDigits = 3;
        rules.factorChoice = 1;
    }
    // The pending record is dropped and the table closed before the base class takes its own
    // set-up down.
    void TearDown() override
    {
        lines->Cancel();
        lines.reset();
        EngineTest::TearDown();
    }

    // The settings record, as the data module holds it open.
    void settings(FieldValues values)
    {
        Table &drv = dbm->TblDrv;
        // An existing record is edited, not replaced, so a later call changes only the fields it
        // names and the values from SetUp stay.
        if (drv.IsEmpty())
            drv.Append();
        else
            drv.Edit();
        for (const auto &[name, value] : values)
            drv.FieldByName(QString::fromLatin1(name)).SetValue(value);
        drv.Post();
    }
    // The row is first made with its code alone and then filled, so callers need not repeat the
    // code among the values.
    void itemRow(int code, FieldValues values)
    {
        addRow("Z9HINMEI.DB", {{"fCD", code}});
        setRow("Z9HINMEI.DB", {code}, values);
    }
    // Completes the pending record at level 0 with the current rules and the preset answers.
    // Nothing is posted, so the results are read from lines, and a second call works on what the
    // first one left.
    ItemLineOutcome complete(int code, bool composite = false)
    {
        return CompleteItemLine(*dbm, QString::fromLatin1(Key), 0, *lines, code, 1, rules,
                                composite, false, asking);
    }
    QString text(const char *field) { return lines->FieldByName(field).AsString(); }
    Fixed figure(const char *field) { return engine::num(lines->FieldByName(field)); }

    std::unique_ptr<Table> lines;
    LineEntryRules rules;
    AskingHost asking;
};

// The unit price is the cover's basis at the cover's rate, rounded as its prices; the
// tax-included price follows it.
struct PriceCase {
    const char *name;
    int basis, rate, rounding, digits;
    const char *price, *taxIncluded;
};

class ItemPriceTest : public LineCompletion, public ::testing::WithParamInterface<PriceCase> { };

TEST_P(ItemPriceTest, FollowsThePriceBasisAndRate)
{
    const PriceCase c = GetParam();
    itemRow(1001, {{"fTanka", 1234.5}, {"fGenka", 1000.25}, {"fTeika", 1234}});
    rules.priceBasis = c.basis;
    rules.priceRate = c.rate;
    rules.priceRounding = c.rounding;
    rules.priceDigits = c.digits;
    ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
    EXPECT_EQ(figure("fMTan"), F(c.price));
    EXPECT_EQ(figure("fSouTan"), F(c.taxIncluded));
    // The master's prices are never rated.
    EXPECT_EQ(figure("fMasTan"), F("1234.5"));
    EXPECT_EQ(figure("fMGen"), F("1000.25"));
    EXPECT_EQ(figure("fMasGen"), F("1000.25"));
    EXPECT_EQ(figure("fTeiTan"), F("1234"));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ItemPriceTest,
    ::testing::Values(PriceCase {"UnitPrice", 1, 100, 1, 1, "1234.5", "1358"},
                      PriceCase {"CostAtTheRateRoundedDown", 2, 90, 2, 1, "900.2", "990.2"},
                      PriceCase {"ListPriceRoundedUp", 3, 85, 3, 0, "1049", "1154"},
                      PriceCase {"ListPriceRoundedDown", 3, 85, 2, 0, "1048", "1153"},
                      PriceCase {"ListPriceHalfUp", 3, 85, 1, 0, "1049", "1154"},
                      PriceCase {"NoBasis", 0, 100, 1, 1, "0", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineCompletion, AnItemBringsItsNameUnitRatesAndDetails)
{
    itemRow(1001,
            {{"fMei", QStringLiteral("配管")},
             {"fTani", QStringLiteral("m")},
             {"fRi1", 3},
             {"fHokyu", 1.5},
             {"fHinban", QStringLiteral("AB-1")},
             {"fURL", QStringLiteral("http://example.invalid/")},
             {"fTiiki", QStringLiteral("東京")},
             {"fExpCD1", QStringLiteral("X1")},
             {"fHinSu1", 2.34567},
             {"fHinsyu", 0}});
    // The 9 and 4 here must lose to the item's own 3 and 1.5; only the 7 is used, as the item has
    // no second rate. This row is reached through class 1, whose kind is 200.
    addRow("Z7HINCD.DB",
           {{"fCD", 200},
            {"fRi1", 9},
            {"fRi2", 7},
            {"fHokyu", 4},
            {"fKakeMei1", QStringLiteral("普通")},
            {"fKakeMei2", QStringLiteral("難")}});
    ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
    EXPECT_EQ(text("fMei"), QStringLiteral("配管"));
    EXPECT_EQ(text("fTani"), QStringLiteral("m"));
    EXPECT_EQ(lines->FieldByName("fHinsyu").AsInteger(), 200); // kind 0: the class's
    EXPECT_EQ(lines->FieldByName("fHikCD").AsInteger(), 1);
    EXPECT_EQ(text("fHinban"), QStringLiteral("AB-1"));
    EXPECT_EQ(text("fURL"), QStringLiteral("http://example.invalid/"));
    EXPECT_EQ(text("fTiiki"), QStringLiteral("東京"));
    EXPECT_EQ(text("fExpCD1"), QStringLiteral("X1"));
    // The item's own rates stand; the kind fills the ones it lacks.
    EXPECT_EQ(figure("fRitsu1"), F("3"));
    EXPECT_EQ(figure("fRitsu2"), F("7"));
    EXPECT_EQ(figure("fHokyu"), F("1.5"));
    EXPECT_EQ(text("fKaMei1"), QStringLiteral("普通"));
    EXPECT_EQ(text("fKaMei0"), QStringLiteral("普通")); // the name of factor 1, in use
    // The item's quantity, rounded as quantities are.
    EXPECT_EQ(figure("fHinSu"), F("2.34567"));
    // fHinSu above keeps all the decimals, while both quantity fields get the value rounded to
    // three places, as text.
    EXPECT_EQ(text("fMSu"), QStringLiteral("2.346"));
    EXPECT_EQ(text("fGSu"), QStringLiteral("2.346"));
    EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), 0);
}

// The factor in use: the default number, else the only factor the item has, else the user's
// choice (factor 1 when cancelled); a number outside 1 to 5 is 1.
struct CompletionFactorCase {
    const char *name;
    int factorChoice;
    std::array<double, 5> factors;
    int answer;
    int number;
    const char *factor;
    // How often the user must have been asked, which separates a choice made by rule from one made
    // by answer.
    int asked;
};

class ItemFactorTest : public LineCompletion,
                       public ::testing::WithParamInterface<CompletionFactorCase> { };

TEST_P(ItemFactorTest, ChoosesTheFactorInUse)
{
    const CompletionFactorCase c = GetParam();
    itemRow(1001,
            {{"fKake1", c.factors[0]},
             {"fKake2", c.factors[1]},
             {"fKake3", c.factors[2]},
             {"fKake4", c.factors[3]},
             {"fKake5", c.factors[4]}});
    rules.factorChoice = c.factorChoice;
    asking.lineAnswer = c.answer;
    ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
    // Names shift between the tables: in the item master fKake1 is the first factor, but on the
    // line it holds the number of the factor in use, fKake holds that factor's value, and the
    // fMKake fields keep copies of the master's factors.
    EXPECT_EQ(lines->FieldByName("fKake1").AsInteger(), c.number);
    EXPECT_EQ(figure("fKake"), F(c.factor));
    EXPECT_EQ(asking.lineChoices, c.asked);
    EXPECT_EQ(figure("fMKake3"), Fixed::fromDouble(c.factors[2]));
}

// A factor of zero counts as absent. So {0, 2.5, 0, 0, 0} has one factor and number 2 is taken
// without asking, while {1, 0, 0, 4, 0} has two and asks once. With no factor at all, number 1 is
// used with the value 0. A default of 7 is out of range and falls back to 1, again without a
// question.
INSTANTIATE_TEST_SUITE_P(
    Choices, ItemFactorTest,
    ::testing::Values(
        CompletionFactorCase {"TheDefault", 3, {1, 2, 3.5, 4, 5}, 0, 3, "3.5", 0},
        CompletionFactorCase {"ADefaultOutOfRange", 7, {1.25, 2, 0, 0, 0}, 0, 1, "1.25", 0},
        CompletionFactorCase {"NoFactor", 0, {0, 0, 0, 0, 0}, 0, 1, "0", 0},
        CompletionFactorCase {"TheOnlyFactor", 0, {0, 2.5, 0, 0, 0}, 0, 2, "2.5", 0},
        CompletionFactorCase {"ChosenAmongSeveral", 0, {1, 0, 0, 4, 0}, 4, 4, "4", 1},
        CompletionFactorCase {"ChoiceCancelled", 0, {1.5, 2, 0, 0, 0}, 0, 1, "1.5", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineCompletion, ACodeTheItemMasterLacksLeavesZeroPricesAndTheClassKind)
{
    // Values are put in beforehand to tell clearing from leaving alone: the typed name must
    // survive, while the price of 500 and the rate of 8 must be reset to zero.
    lines->FieldByName("fMei").SetAsString(QStringLiteral("手入力"));
    lines->FieldByName("fMTan").SetAsString(QStringLiteral("500"));
    lines->FieldByName("fRitsu1").SetAsInteger(8);
    for (const int choice : {0, 4}) {
        rules.factorChoice = choice;
        // Code 1999 has no item row but falls in class 1, so the line is still completed and takes
        // kind 200 from the class.
        ASSERT_EQ(complete(1999), ItemLineOutcome::Completed);
        EXPECT_EQ(lines->FieldByName("fHinsyu").AsInteger(), 200);
        EXPECT_EQ(text("fMei"), QStringLiteral("手入力"));
        for (const char *zero : {"fMTan", "fSouTan", "fMasTan", "fMGen", "fKake", "fMKake2"})
            EXPECT_EQ(figure(zero), Fixed()) << zero;
        EXPECT_EQ(figure("fRitsu1"), Fixed()); // the kind does not exist
        // A default of 4 is kept as the number in use even though there is no factor behind it;
        // without a default the number is 1. Neither case asks the user.
        EXPECT_EQ(lines->FieldByName("fKake1").AsInteger(), choice == 0 ? 1 : choice);
    }
    EXPECT_EQ(asking.lineChoices, 0);
}

TEST_F(LineCompletion, AUnitOfOneWholeTakesQuantityOne)
{
    // The unit starts with a full-width space and must still be recognised. The master's quantity
    // of 3 is there to be overridden by 1.
    itemRow(1001, {{"fTani", QStringLiteral("　式")}, {"fHinSu1", 3}});
    ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
    EXPECT_EQ(text("fMSu"), QStringLiteral("1"));
    EXPECT_EQ(text("fGSu"), QStringLiteral("1"));

    // With this setting the unit loses its special meaning and the master's quantity of 3 comes
    // through.
    settings({{"fTaniMd", "1"}});
    ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
    EXPECT_EQ(text("fMSu"), QStringLiteral("3"));
}

TEST_F(LineCompletion, ASetItemIsLeftToItsExpansion)
{
    itemRow(1001, {{"fSetFlg", "1"}, {"fMei", QStringLiteral("セット")}});
    lines->FieldByName("fURL").SetAsString(QStringLiteral("before"));
    // The flag marks the item as a set, but no member rows exist yet, and the caller is told so by
    // a separate outcome. One row in Z9HINSET.DB is enough to change it to SetItem.
    EXPECT_EQ(complete(1001), ItemLineOutcome::SetWithoutMembers);
    addRow("Z9HINSET.DB", {{"fCD", 1001}, {"fGyo", 1}, {"fHinCD", 1002}, {"fbai", 2}});
    EXPECT_EQ(complete(1001), ItemLineOutcome::SetItem);
    // Completion stops before the set's own details.
    EXPECT_EQ(text("fURL"), QStringLiteral("before"));
}

TEST_F(LineCompletion, AnAutomaticFormulaMakesAFormulaLine)
{
    itemRow(1001, {{"fHinsyu", 300}, {"fTanka", 100}});
    // The formula row is found by kind 300 and code 1001, and its fKeiKu becomes the kind of the
    // line.
    for (const int keiKu : {2, 3}) {
        addRow("Z9KIS.DB",
               {{"fCD1", 300},
                {"fCD2", 1001},
                {"fSyuTai", 1},
                {"fSiki1", QStringLiteral("A*2")},
                {"fKeiKu", keiKu}});
        ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
        EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), keiKu);
        // Clears the formula before the next round, which adds a row with the same codes and a
        // different fKeiKu.
        Table(folder, QStringLiteral("Z9KIS.DB")).EmptyTable();
    }
}

TEST_F(LineCompletion, ACompositeFormulaPricesTheLineInCompositeMode)
{
    itemRow(1001,
            {{"fHinsyu", 300}, {"fTanka", 100}, {"fGenka", 80}, {"fKake1", 1}, {"fKake2", 2}});
    // The link runs from the item's kind 300 to formula 5 in Z9FUK.DB. It is there from the start,
    // so the first completion shows that the formula is ignored unless the composite argument is
    // set.
    addRow("Z7HINCD.DB", {{"fCD", 300}, {"fFTanCD", 5}});
    addRow("Z9FUK.DB", {{"fCD", 5}, {"fSiki1", QStringLiteral("A*T")}, {"fMaru1", 0}});
    rules.factorChoice = 1;

    ASSERT_EQ(complete(1001), ItemLineOutcome::Completed);
    EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), 0); // composite mode is off
    EXPECT_EQ(figure("fMTan"), F("100"));

    // Several factors and no factor chosen for the line: the formula's T is asked for.
    rules.factorChoice = 0;
    asking.lineAnswer = 0;
    // Factor 2 of the item is 2, so the price of 100 becomes 200, and 220 with 10 percent tax.
    asking.formulaAnswer = 2;
    ASSERT_EQ(complete(1001, true), ItemLineOutcome::Completed);
    EXPECT_EQ(asking.formulas, QStringList {QStringLiteral("A*T")});
    EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), int(LineKind::Composite));
    EXPECT_EQ(figure("fMTan"), F("200"));
    EXPECT_EQ(figure("fSouTan"), F("220"));

    // A refused choice keeps the prices.
    asking.formulaAnswer.reset();
    ASSERT_EQ(complete(1001, true), ItemLineOutcome::Completed);
    EXPECT_EQ(figure("fMTan"), F("100"));
    // The line stays composite after the refusal; only its price goes back to the master's 100.
    EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), int(LineKind::Composite));
}

TEST_F(LineCompletion, ALevelRowTakesItsLevelsTotals)
{
    // Each total has a different value, so a total copied into the wrong field of the line is
    // noticed.
    level(4, 0,
          {{"fTKin", 1000},
           {"fTGen", 600},
           {"fTSouKin", 1100},
           {"fTZai", 700},
           {"fTEGen4", 5},
           {"fTNyukin", 30},
           {"fTKakeF1", 2.5},
           {"fTTeiKin", 1200}});
    // Left over from an item, this has to be emptied, while the name typed for the level row
    // stays.
    lines->FieldByName("fHinban").SetAsString(QStringLiteral("X"));
    lines->FieldByName("fMei").SetAsString(QStringLiteral("基礎工事"));
    Table levels(folder, QStringLiteral("Z9KBN.DB"));
    levels.Open();
    CompleteLevelRow(*lines, levels, QString::fromLatin1(Key), 4);
    EXPECT_EQ(text("fMei"), QStringLiteral("基礎工事"));
    EXPECT_TRUE(text("fHinban").isEmpty());
    EXPECT_EQ(text("fTani"), QStringLiteral("式"));
    EXPECT_EQ(text("fGSu"), QStringLiteral("1"));
    EXPECT_EQ(figure("fMTan"), F("1000"));
    EXPECT_EQ(figure("fMGen"), F("600"));
    EXPECT_EQ(figure("fSouTan"), F("1100"));
    EXPECT_EQ(figure("fZai"), F("700"));
    EXPECT_EQ(figure("fEGen4"), F("5"));
    // This total ends up in a text field, written with all four decimals, unlike Fixed::toString,
    // which would give "30".
    EXPECT_EQ(text("fTanStr"), QStringLiteral("30.0000"));
    EXPECT_EQ(figure("fKake"), F("2.5"));
    EXPECT_EQ(figure("fTeiTan"), F("1200"));

    // A level that does not exist yet leaves the prices empty.
    CompleteLevelRow(*lines, levels, QString::fromLatin1(Key), 8);
    EXPECT_TRUE(lines->FieldByName("fMTan").IsNull());
    EXPECT_EQ(text("fTani"), QStringLiteral("式"));
}

TEST_F(LineCompletion, SpecialLinesTakeTheirKindNameAndRange)
{
    // The two stored rows feed the subtotal below: 1000 + 234 = 1234.
    item(0, 1, "1000");
    item(0, 2, "234");
    lines->FieldByName("fHinban").SetAsString(QStringLiteral("X"));
    lines->FieldByName("fHinsyu").SetAsInteger(100);
    // Run before FillSpecialLine, so that no part number or kind of a former item stays on the
    // special line.
    ClearForSpecialLine(*lines);
    EXPECT_TRUE(text("fHinban").isEmpty());
    EXPECT_EQ(lines->FieldByName("fHinsyu").AsInteger(), 0);

    const QString key = QString::fromLatin1(Key);
    // An empty name selects the default one, while a given name is used as it is, as the second
    // call shows. For a subtotal, fMSu and fGSu hold the range of rows, here 1 to 2.
    FillSpecialLine(*dbm, key, 0, *lines, 91001, 0, 2, QString());
    EXPECT_EQ(text("fMei"), QString::fromUtf8(DefaultSubtotalName));
    EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), int(LineKind::Subtotal));
    EXPECT_EQ(text("fMSu"), QStringLiteral("1"));
    EXPECT_EQ(text("fGSu"), QStringLiteral("2"));
    EXPECT_EQ(figure("fKin"), F("1234"));
    FillSpecialLine(*dbm, key, 0, *lines, 91001, 0, 1, QStringLiteral("計"));
    EXPECT_EQ(text("fMei"), QStringLiteral("計"));

    FillSpecialLine(*dbm, key, 0, *lines, 91004, 0, 2, QString());
    EXPECT_EQ(text("fMei"), QString::fromUtf8(PaymentLineName));
    EXPECT_EQ(lines->FieldByName("fGyoKu").AsInteger(), int(LineKind::Payment));
    // A payment line has no range, so this is 1 although the same 2 was passed as for the
    // subtotal.
    EXPECT_EQ(text("fGSu"), QStringLiteral("1"));
}

// ---- Storing a line ------------------------------------------------------------------------

TEST_F(LineCompletion, ChangingALevelRowsCodeMovesItsLevel)
{
    // Level 6 lies below level 5, so it has to follow whatever happens to 5.
    level(5, 0);
    level(6, 5);
    const QString key = QString::fromLatin1(Key);
    Table levels(folder, QStringLiteral("Z9KBN.DB"));
    levels.Open();
    // Neither code is a level number, so nothing is relinked and the result is false.
    EXPECT_FALSE(RelinkLevelRows(*dbm, levels, key, 0, 1001, 1002));
    EXPECT_TRUE(RelinkLevelRows(*dbm, levels, key, 0, 5, 7));
    // The level that was left is kept, not deleted: its flag goes to 0 and its parent to 1000,
    // which is outside the level numbers 1 to 999. Level 6 goes out of use with it, and level 7
    // takes the place below level 0.
    EXPECT_EQ(value("Z9KBN.DB", {Key, 5}, "fFLG").toInt(), 0);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 5}, "fOKouNo").toInt(), 1000);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 6}, "fFLG").toInt(), 0);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 7}, "fFLG").toInt(), 1);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 7}, "fOKouNo").toInt(), 0);

    // Taken up again below level 7: the level and its own levels are in use once more.
    EXPECT_TRUE(RelinkLevelRows(*dbm, levels, key, 7, 0, 5));
    EXPECT_EQ(value("Z9KBN.DB", {Key, 5}, "fOKouNo").toInt(), 7);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 6}, "fFLG").toInt(), 1);
}

TEST_F(LineCompletion, ALevelBeginsWithALineNamedAfterItsRow)
{
    const QString key = QString::fromLatin1(Key);
    Table stored(folder, QStringLiteral("Z9MEISAI.DB"));
    stored.Open();
    // Made under fKouRen "1" from SetUp. The line gets row 1 of the level and the code 91000.
    ASSERT_TRUE(FillFirstLineOfLevel(stored, dbm->TblDrv, key, 5, QStringLiteral("基礎")));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 5, 1}, "fHinCD").toString(), QStringLiteral("91000"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 5, 1}, "fMei").toString(), QStringLiteral("基礎"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 5, 1}, "fGyoKu").toInt(), int(LineKind::LevelName));

    // Renamed only while the names follow (fKouRen "0"); never made when they are not written.
    ASSERT_TRUE(FillFirstLineOfLevel(stored, dbm->TblDrv, key, 5, QStringLiteral("躯体")));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 5, 1}, "fMei").toString(), QStringLiteral("基礎"));
    settings({{"fKouRen", "0"}});
    ASSERT_TRUE(FillFirstLineOfLevel(stored, dbm->TblDrv, key, 5, QStringLiteral("躯体")));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 5, 1}, "fMei").toString(), QStringLiteral("躯体"));
    settings({{"fKouRen", "2"}});
    EXPECT_FALSE(FillFirstLineOfLevel(stored, dbm->TblDrv, key, 6, QStringLiteral("外構")));
    EXPECT_FALSE(exists("Z9MEISAI.DB", {Key, 6, 1}));
}

TEST_F(LineCompletion, AnInsertedLineTakesItsRowAndTheRestMoveDown)
{
    for (int row : {1, 2, 3})
        line(0, row, QString::number(1000 + row), 0);
    // The new line waits at row 0, ahead of the numbered rows, until it is given its place.
    line(0, 0, QStringLiteral("1009"), 0);
    Table stored(folder, QStringLiteral("Z9MEISAI.DB"));
    stored.Open();
    // Inserting at row 2 moves the old rows 2 and 3 to 3 and 4 and the waiting line to 2. Row 0
    // must be free again afterwards, ready for another insertion.
    NumberInsertedLine(stored, QString::fromLatin1(Key), 0, 2);
    QStringList codes;
    for (int row = 1; row <= 4; ++row)
        codes << value("Z9MEISAI.DB", {Key, 0, row}, "fHinCD").toString();
    EXPECT_EQ(codes, QStringList({"1001", "1009", "1002", "1003"}));
    EXPECT_FALSE(exists("Z9MEISAI.DB", {Key, 0, 0}));
}

} // namespace
