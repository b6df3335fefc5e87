/*
 * Tests the formula rules and the two dialogs that use them, TFrmKis2 and TFrmFuk1. The static
 * CheckFormula judges a whole text and FormulaCharAllowed a single typed character, and the two do
 * not always agree. The dialog tests then work on fields and rows: a text is converted or refused
 * when it is set, and range rules run when the row is posted. Where a refusal surfaces as
 * SilentAbort, the user has already been told in a message box, so those tests check both the
 * exception and the recorded box texts.
 */
#include "MastersFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ui/ZMFuk1.h"
#include "masters/ui/ZMKis2.h"
#include "platform/db/DbError.h"
#include "support/CaseNames.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// ---- The formula check ---------------------------------------------------------------

struct FormulaCase {
    const char *text;
    bool kisWrong; // TFrmKis2: letters A to T and V
    bool fukWrong; // TFrmFuk1: letters A to V
};

class CheckFormulaTest : public ::testing::TestWithParam<FormulaCase> { };

TEST_P(CheckFormulaTest, JudgesTheTextForBothLetterSets)
{
    // CheckFormula returns true for a wrong formula, so an expected false means the text is
    // accepted.
    const FormulaCase c = GetParam();
    EXPECT_EQ(TFrmKis2::CheckFormula(QString::fromLatin1(c.text)), c.kisWrong) << c.text;
    EXPECT_EQ(TFrmFuk1::CheckFormula(QString::fromLatin1(c.text)), c.fukWrong) << c.text;
}

// Only "A*U" separates the two letter sets. A minus may follow an operator ("A*-B") but neither
// another minus nor the start of the text, and a digit may not touch a letter on either side. Zero
// divisors are refused in any spelling (0, 00, 0.0), whereas 0.5 and 05 pass because their value
// is not zero. Lower case counts as the same letters.
INSTANTIATE_TEST_SUITE_P(
    Texts, CheckFormulaTest,
    ::testing::Values(FormulaCase {"A+B", false, false}, FormulaCase {"A*-B", false, false},
                      FormulaCase {"1.5*A", false, false}, FormulaCase {"(A+B)*C", false, false},
                      FormulaCase {"A+", false, false}, // the last character is not tested
                      FormulaCase {"-A", true, true}, FormulaCase {".5*A", true, true},
                      FormulaCase {"(A+B", true, true}, FormulaCase {"A+B)", true, true},
                      FormulaCase {"A(B)", true, true}, FormulaCase {"(A)(B)", true, true},
                      FormulaCase {"2A", true, true}, FormulaCase {"2V", true, true},
                      FormulaCase {"A2", true, true}, FormulaCase {"A--B", true, true},
                      FormulaCase {"A*/B", true, true}, FormulaCase {"A/0", true, true},
                      FormulaCase {"A/00", true, true}, FormulaCase {"A/0.0", true, true},
                      FormulaCase {"A/0.5", false, false}, FormulaCase {"A/05", false, false},
                      FormulaCase {"A/0+1", false, false}, FormulaCase {"A*U", true, false},
                      FormulaCase {"N+O+P", false, false}, FormulaCase {"A+W", true, true},
                      FormulaCase {"A B", true, true}, FormulaCase {"a*(b+c)", false, false}),
    [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores in a case name and no duplicates,
        // so the formula cannot serve as the name unchanged.
        const auto &p = info.param;
        return testsupport::caseName(p.text);
    });

struct TypedCase {
    char ch;
    bool kis;
    bool fuk;
};

// The dialogs need the fixture's set-up, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class FormulaTypingTest : public MastersFixture,
                          public ::testing::WithParamInterface<TypedCase> { };

TEST_P(FormulaTypingTest, PassesOnlyFormulaCharacters)
{
    const TypedCase c = GetParam();
    TFrmKis2 kis;
    TFrmFuk1 fuk;
    EXPECT_EQ(kis.FormulaCharAllowed(QChar(c.ch)), c.kis) << c.ch;
    EXPECT_EQ(fuk.FormulaCharAllowed(QChar(c.ch)), c.fuk) << c.ch;
}

// Typing is filtered by other rules than the finished text: N, O and P are refused as keys in
// TFrmFuk1, yet its CheckFormula accepts "N+O+P". U goes the same way in both, refused by TFrmKis2
// and accepted by TFrmFuk1.
INSTANTIATE_TEST_SUITE_P(
    Characters, FormulaTypingTest,
    ::testing::Values(TypedCase {'a', true, true}, TypedCase {'V', true, true},
                      TypedCase {'U', false, true}, TypedCase {'n', true, false},
                      TypedCase {'O', true, false}, TypedCase {'P', true, false},
                      TypedCase {'W', false, false}, TypedCase {'(', true, true},
                      TypedCase {'7', true, true}, TypedCase {' ', false, false},
                      TypedCase {'=', false, false}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(std::string(1, p.ch), int(p.ch));
    });

// ---- Automatically calculated items ----------------------------------------------------

class Kis2Test : public MastersFixture {
protected:
    // A new row that posts as it stands: code range kind, ranges in order, recalculated.
    void fillRow(TFrmKis2 &dialog)
    {
        // The row is left in insert state for the caller to alter and post. Range two (fHinS2,
        // fHinE2) stays empty, which the posting rules accept.
        Table &t = dialog.Tbl;
        t.Append();
        t.FieldByName("fCD1").SetAsInteger(100);
        t.FieldByName("fCD2").SetAsInteger(1001);
        t.FieldByName("fSyuTai").SetText(QStringLiteral("1 ｺｰﾄﾞ"));
        t.FieldByName("fHSyuS").SetAsInteger(100);
        t.FieldByName("fHSyuE").SetAsInteger(200);
        t.FieldByName("fHinS1").SetAsInteger(1001);
        t.FieldByName("fHinE1").SetAsInteger(2000);
        t.FieldByName("fKeiKu").SetText(QStringLiteral("2 再計算する"));
    }
};

TEST_F(Kis2Test, RangeTwoIsCheckedBeforePosting)
{
    struct Case {
        QVariant start, end;
        const char *message;
    };
    // A start without an end counts as a range error, an end without a start asks for the start,
    // and 6000 to 5001 runs backwards.
    for (const Case &c : {Case {5001, {}, "\r\n品番２範囲の誤り"},
                          Case {{}, 5001, "\r\n開始品番２を入力してください"},
                          Case {6000, 5001, "\r\n品番２範囲の誤り"}}) {
        TFrmKis2 dialog;
        fillRow(dialog);
        dialog.Tbl.FieldByName("fHinS2").SetValue(c.start);
        dialog.Tbl.FieldByName("fHinE2").SetValue(c.end);
        // Drops earlier boxes so that the comparison below sees only what this Post reports.
        dialogs.boxes.clear();
        EXPECT_THROW(dialog.Tbl.Post(), SilentAbort);
        ASSERT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.message)});
        // The refused row stays open for correction, with the grid moved to the start of range two
        // whichever end was at fault.
        EXPECT_EQ(dialog.Tbl.State(), DataSetState::Insert);
        EXPECT_EQ(dialog.Grid()->SelectedField()->FieldName(), u"fHinS2");
        dialog.Tbl.Cancel();
    }
    TFrmKis2 dialog;
    fillRow(dialog);
    // The range becomes 300 to 100 and is refused. Setting the start to 100 then makes both ends
    // equal, which is allowed, and the same row posts without being entered again.
    dialog.Tbl.FieldByName("fHSyuE").SetAsInteger(100);
    dialog.Tbl.FieldByName("fHSyuS").SetAsInteger(300);
    EXPECT_THROW(dialog.Tbl.Post(), SilentAbort);
    EXPECT_EQ(dialogs.boxTexts().last(), u"\r\n品種範囲の誤り");
    dialog.Tbl.FieldByName("fHSyuS").SetAsInteger(100);
    dialog.Tbl.Post();
    EXPECT_EQ(dialog.Count(), u"登録件数 1 件");
    EXPECT_EQ(dialog.Tbl.FieldByName("fKeiKu2").AsInteger(), 1); // a new row starts with 1
}

TEST_F(Kis2Test, OtherRangeKindsEmptyTheRangeFieldsAndLockTheirColumns)
{
    TFrmKis2 dialog;
    fillRow(dialog);
    // Fills range two as well, so that all six range fields hold a value before the kind changes
    // and the emptying is visible in each.
    dialog.Tbl.FieldByName("fHinS2").SetAsInteger(3000);
    dialog.Tbl.FieldByName("fHinE2").SetAsInteger(4000);
    dialog.Tbl.FieldByName("fSyuTai").SetText(QStringLiteral("2 材料"));
    for (const char *name : {"fHSyuS", "fHSyuE", "fHinS1", "fHinE1", "fHinS2", "fHinE2"}) {
        EXPECT_TRUE(dialog.Tbl.FieldByName(name).IsNull()) << name;
        EXPECT_TRUE(dialog.Grid()
                        ->Columns()[dialog.Grid()->Columns().IndexOf(QString::fromLatin1(name))]
                        .ReadOnly())
            << name;
    }
    // The field must stop being required along with being emptied, or the Post below would refuse
    // the null value.
    EXPECT_FALSE(dialog.Tbl.FieldByName("fHSyuS").Required());
    dialog.Tbl.Post(); // no range rule for material rows
    EXPECT_EQ(dialog.Tbl.FieldByName("fSyuTai").DisplayText(), u"2 材料");

    // Tab from column 3 lands on column 10, Left from column 10 on column 3.
    dialog.show();
    // Key events reach the grid through its focus. Both moves skip indices 4 to 9.
    dialog.Grid()->setFocus();
    dialog.Grid()->SetSelectedIndex(3);
    QTest::keyClick(dialog.Grid(), Qt::Key_Tab);
    EXPECT_EQ(dialog.Grid()->SelectedIndex(), 10);
    QTest::keyClick(dialog.Grid(), Qt::Key_Left);
    EXPECT_EQ(dialog.Grid()->SelectedIndex(), 3);
}

TEST_F(Kis2Test, AutomaticRowsNeverTakeTheBreakdown)
{
    TFrmKis2 dialog;
    fillRow(dialog);
    Field &keiKu = dialog.Tbl.FieldByName("fKeiKu");
    Field &keiKu2 = dialog.Tbl.FieldByName("fKeiKu2");
    // The breakdown is switched on first, so that choosing automatic calculation has something to
    // reset: fKeiKu2 goes from 2 back to 1 with a message.
    keiKu2.SetText(QStringLiteral("2 内訳を含む"));
    EXPECT_EQ(keiKu2.AsInteger(), 2);
    keiKu.SetText(QStringLiteral("3 自動計算"));
    EXPECT_EQ(keiKu.AsInteger(), 3);
    EXPECT_EQ(keiKu2.AsInteger(), 1);
    EXPECT_EQ(
        dialogs.boxTexts(),
        QStringList {QStringLiteral("自動計算の場合、工事項目行の内訳を含むことはできません。\n\r"
                                    "工事項目行の内訳を含まないに変更します。")});
    // In the opposite order the entry is not refused by an exception. The field simply ends up at
    // 1 again, and a different message explains it.
    keiKu2.SetText(QStringLiteral("2 内訳を含む"));
    EXPECT_EQ(keiKu2.AsInteger(), 1);
    EXPECT_EQ(dialogs.boxTexts().last(),
              u"\n\r自動計算の場合、工事項目行の内訳を含むことはできません。");
}

TEST_F(Kis2Test, CodedFieldsReadEntriesEmptyAndNumbers)
{
    TFrmKis2 dialog;
    fillRow(dialog);
    Field &syuTai = dialog.Tbl.FieldByName("fSyuTai");
    // Empty text selects entry 1, and a bare "4" is matched to its full entry. The refused "5"
    // leaves the stored 4 untouched.
    syuTai.SetText(QString());
    EXPECT_EQ(syuTai.AsInteger(), 1);
    syuTai.SetText(QStringLiteral("4"));
    EXPECT_EQ(syuTai.DisplayText(), u"4 労務費");
    EXPECT_THROW(syuTai.SetText(QStringLiteral("5")), DbError);
    EXPECT_EQ(syuTai.AsInteger(), 4);
}

TEST_F(Kis2Test, FormulasAreStoredUpperCasedOnceTheyPass)
{
    TFrmKis2 dialog;
    fillRow(dialog);
    Field &price = dialog.Tbl.FieldByName("fSiki1");
    price.SetText(QStringLiteral("a*(b+c)"));
    EXPECT_EQ(price.AsString(), u"A*(B+C)");
    // A refused formula does not overwrite the stored one, which is why the earlier text is still
    // expected afterwards.
    EXPECT_THROW(price.SetText(QStringLiteral("2a")), SilentAbort);
    EXPECT_EQ(price.AsString(), u"A*(B+C)");
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n単価計算式入力の誤り")});
    // U is outside this dialog's letter set. The message names the cost formula here, so each
    // formula field has its own wording.
    EXPECT_THROW(dialog.Tbl.FieldByName("fSiki2").SetText(QStringLiteral("A*U")), SilentAbort);
    EXPECT_EQ(dialogs.boxTexts().last(), u"\r\n原価計算式入力の誤り");
    // Empty text clears the formula to null instead of being judged as a wrong one.
    price.SetText(QString());
    EXPECT_TRUE(price.IsNull());
}

// ---- Composite unit prices ---------------------------------------------------------------

TEST_F(MastersFixture, CompositeFormulaDialogOpensOnItsTableAndLegend)
{
    TFrmFuk1 dialog;
    EXPECT_EQ(dialog.windowTitle(), u"複合単価計算式設定");
    EXPECT_EQ(dialog.Count(), u"登録件数 0 件");
    EXPECT_EQ(dialog.Prompt(), u"複合単価式 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）");
    QTableWidget *legend = dialog.LegendGrid();
    // Row 0 holds the heading, so the symbols begin at row 1 and U, L and M occupy rows 17, 18 and
    // 19.
    EXPECT_EQ(legend->rowCount(), 20);
    EXPECT_EQ(legend->item(0, 1)->text(), u"計算式記号");
    EXPECT_EQ(legend->item(17, 0)->text(), u"U");
    EXPECT_EQ(legend->item(18, 1)->text(), QString()); // L not set
    Field &cost = dialog.Tbl.FieldByName("fSiki2");
    dialog.Tbl.Append();
    dialog.Tbl.FieldByName("fCD").SetAsInteger(1);
    cost.SetText(QStringLiteral("n+o+p")); // typed refused, checked fine
    EXPECT_EQ(cost.AsString(), u"N+O+P");
    // The check refuses the zero divisor while the row stays in insert state, so it can still be
    // posted below.
    EXPECT_THROW(cost.SetText(QStringLiteral("A/0")), SilentAbort);
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n複合原価計算式入力の誤り")});
    dialog.Tbl.Post();
    EXPECT_EQ(dialog.Count(), u"登録件数 1 件");
}

TEST_F(MastersFixture, FormulaConstantsAreAskedForUntilTheyAreNumbers)
{
    TFrmFuk1 dialog;
    QTableWidget *legend = dialog.LegendGrid();
    // Remembers the U row's text to prove later that setting L changes only its own row.
    const QString supply = legend->item(17, 1)->text();
    // The first answer is no number, so a box quotes it and the question is put again. The second
    // answer ends the loop, which gives two inputs and one box.
    dialogs.inputAnswers = {QStringLiteral("abc"), QStringLiteral("1.5")};
    dialog.ConstantButton(QStringLiteral("fFLSu1"))->click();
    ASSERT_EQ(dialogs.inputs.size(), 2);
    EXPECT_EQ(dialogs.inputs[0].caption, u"定数 Ｌの入力");
    EXPECT_EQ(dialogs.inputs[0].prompt, u"定数 Ｌの値を入力してください");
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(u"\r\n"));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(u"abc"));
    // The accepted value shows in the legend at once and is also stored in the shared table
    // dbm->TblDrv.
    EXPECT_EQ(legend->item(18, 1)->text(), u"定数＝ 1.5");
    EXPECT_EQ(legend->item(17, 1)->text(), supply);
    EXPECT_DOUBLE_EQ(dbm->TblDrv.FieldByName("fFLSu1").AsFloat(), 1.5);

    // An empty answer leaves the constant null and its legend cell blank.
    dialogs.inputAnswers = {QString()};
    dialog.ConstantButton(QStringLiteral("fFMSu1"))->click();
    EXPECT_TRUE(dbm->TblDrv.FieldByName("fFMSu1").IsNull());
    EXPECT_EQ(legend->item(19, 1)->text(), QString());
    // The shared table must be back in browse state, with no edit left open once the constant has
    // been handled.
    EXPECT_EQ(dbm->TblDrv.State(), DataSetState::Browse);
}
