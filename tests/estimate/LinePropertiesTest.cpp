/*
 * Tests the editing of a single estimate line: formula letters put into words, the line dialog
 * writing to the item master and to the line, composite prices, and the commands that fill a
 * price, a tax line or a selection. The fixtures build on one another, from a one-line estimate to
 * one with a formula kind or several lines. Commands act on the estimate's current record and
 * selected column, so tests set both before triggering. Handlers for modal dialogs are registered
 * before the command that opens them. Results often sit in an unposted edit, which is read there
 * and then cancelled.
 */
#include "LineFixture.h"

#include "core/ZMGlobals.h"
#include "core/controls/SelKake.h"
#include "estimate/ChgFuku.h"
#include "estimate/MisEdit.h"
#include "estimate/ZMHani.h"
#include "platform/ui/DbGrid.h"
#include "support/CaseNames.h"
#include "support/TextTyping.h"
#include "tools/ui/ZMHani1.h"

#include "ui_SelKake.h"
#include "ui_ZMHani1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <array>

namespace {

// One formula with the factor class it is read under and the wording expected for the pair.
struct WordsCase {
    const char *formula;
    int factorClass;
    // UTF-8, unlike the formula, which is read as Latin-1 and so has to stay plain ASCII.
    const char *words;
};

// Needs no estimate or tables: the function under test takes just the formula and the class.
class AutoFormulaWordsTest : public ::testing::TestWithParam<WordsCase> { };

TEST_P(AutoFormulaWordsTest, LettersBecomeTheirNames)
{
    const WordsCase c = GetParam();
    EXPECT_EQ(AutoFormulaInWords(QString::fromLatin1(c.formula), c.factorClass),
              QString::fromUtf8(c.words));
}

// T is the letter that depends on the class: class 3 turns "T*E" into 歩3*労A, while class 0 names
// no factor and leaves the T standing. Digits, operators and brackets pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoFormulaWordsTest,
    ::testing::Values(WordsCase {"A*J/100", 2, "単価*単価率/100"}, WordsCase {"T*E", 3, "歩3*労A"},
                      WordsCase {"T*E", 0, "T*労A"},
                      WordsCase {"(B+V)*K-L", 1, "(原価+定価)*見積計-原価計"},
                      WordsCase {"M+N+O+P", 5, "歩計(見積)+歩計(原価)+数量計(見積)+数量計(原価)"}),
    [](const auto &info) {
        // "T*E" occurs twice, so the class has to be part of the name; gtest refuses duplicate
        // names within a suite.
        const auto &p = info.param;
        return testsupport::caseName(p.formula, "Factor", p.factorClass);
    });

// Works on an estimate with one line at level 0, row 1. item() and lineField() open tables of
// their own, so they show what has reached the tables, not what a dialog displays.
class LinePropertiesTest : public EstimateFixture {
protected:
    // The line is added before its level is shown, so that the grid and the estimate's cursor have
    // a line to stand on when a test starts.
    TFrmMis *withLine(const QVariantMap &values)
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        // Defaults for a plain line of item 1500. The map is keyed by field name, so a value
        // passed for fHinCD or fGyoKu replaces the default instead of adding a second entry.
        QVariantMap all {
            {"fHinCD", QStringLiteral("1500")}, {"fGyoKu", 0}, {"fMei", QStringLiteral("品")}};
        for (auto it = values.begin(); it != values.end(); ++it)
            all[it.key()] = it.value();
        addLine(w, 0, 1, all);
        w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
        w->ShowLevel(0);
        return w;
    }

    // A missing code gives an invalid QVariant, which also counts as null. A test for an emptied
    // field should therefore check another field of the item as well, to know that the item is
    // there.
    QVariant item(int code, const char *field) const
    {
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        return items.FindKey({code}) ? items.FieldByName(field).Value() : QVariant();
    }

    // Looks up the key withLine() uses: this estimate, level 0, row 1. Edits still pending in the
    // estimate's own cursor have to be posted before this can be expected to show them.
    QString lineField(TFrmMis *w, const char *field) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.FindKey({w->Key(), 0, 1});
        return lines.FieldByName(field).AsString();
    }
};

// Runs the write-back twice against item 1500: first to create it, then to overwrite it after the
// master and the line's name have both changed.
TEST_F(LinePropertiesTest, WritingBackAppendsOrOverwritesAndEmptiesTheColour)
{
    TFrmMis *w = withLine({{"fMasTan", 1200}, {"fTani", QStringLiteral("個")}, {"fHokyu", 5}});
    // This edit stays open across both dialogs; the new name set between them relies on it.
    w->Document().TblMei.Edit();
    {
        TFrMeiEd1 dialog(w, w);
        // The scripted Yes answers the dialog's question and is set afresh for the second run.
        dialogs.boxAnswers = {ui::Answer::Yes};
        dialog.BtHinAddClick();
    }
    EXPECT_EQ(item(1500, "fMei").toString(), QStringLiteral("品"));
    EXPECT_EQ(item(1500, "fTanka").toDouble(), 1200);
    EXPECT_EQ(item(1500, "fGenka").toDouble(), 0); // empty master cost: left, then 0

    // Prepares the master so that the overwrite has something to keep and something to clear. The
    // line has no master cost, so 800 must survive, while the colour 255 must become null.
    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    items.FindKey({1500});
    items.Edit();
    items.FieldByName("fGenka").SetAsFloat(800);
    items.FieldByName("fColor").SetAsInteger(255);
    items.Post();
    w->Document().TblMei.FieldByName("fMei").SetAsString(QStringLiteral("新名"));
    {
        TFrMeiEd1 dialog(w, w);
        dialogs.boxAnswers = {ui::Answer::Yes};
        dialog.BtHinAddClick();
    }
    EXPECT_EQ(item(1500, "fMei").toString(), QStringLiteral("新名"));
    EXPECT_EQ(item(1500, "fGenka").toDouble(), 800);
    EXPECT_TRUE(item(1500, "fColor").isNull());
    // Drops the line's new name, which was never posted; the master keeps its own copy.
    w->Document().TblMei.Cancel();
}

// Kind 6 is a note line, whose amount is read-only and which has no way into the item master. Kind
// 7 carries a price text: its amount can be typed and its cost cannot.
TEST_F(LinePropertiesTest, ANoteLineCannotBeWrittenBackAndKindSevenSwapsTheEditableAmounts)
{
    TFrmMis *w = withLine({{"fHinCD", QStringLiteral("91003")}, {"fGyoKu", 6}});
    w->Document().TblMei.Edit();
    {
        TFrMeiEd1 dialog(w, w);
        EXPECT_FALSE(child<QPushButton>(&dialog, "BtHinAdd")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(&dialog, "EdKuMei")->text(), QStringLiteral("注釈"));
        EXPECT_TRUE(child<QLineEdit>(&dialog, "DbKin")->isReadOnly());
    }
    // Changed between two dialogs, so the second one is constructed with kind 7 already in the
    // record.
    w->Document().TblMei.FieldByName("fGyoKu").SetAsInteger(7);
    TFrMeiEd1 dialog(w, w);
    EXPECT_FALSE(child<QLineEdit>(&dialog, "DbKin")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(&dialog, "DbMGen")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>(&dialog, "EdKuMei")->text(), QStringLiteral("単価文字"));
    // The button must end the edit opened above, which is why no Cancel follows.
    dialog.Button1Click();
    EXPECT_EQ(w->Document().TblMei.State(), DataSetState::Browse);
}

// The supplier box of a line without a supplier is empty also while it is typed in: a click
// into it and 「1」 give supplier 1, and 率１ likewise.
TEST_F(LinePropertiesTest, TypingIntoAnEmptySupplierBoxGivesWhatWasTyped)
{
    // Gives the typed number 1 a supplier to refer to.
    addRow(folders.masters, QStringLiteral("Z6HAT.db"),
           {{"fCD", 1}, {"fMei", QStringLiteral("山田商店")}});
    // Both fields hold zero, which the boxes must show as empty.
    TFrmMis *w = withLine({{"fHatCD", 0}, {"fRitsu1", 0}});
    whenShown<TFrMeiEd1>([](TFrMeiEd1 *dialog) {
        QApplication::setActiveWindow(dialog); // as on the screen, where a click gives focus
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        for (const char *name : {"DbHatCD", "DbRitsu1"}) {
            auto *box = child<QLineEdit>(dialog, name);
            ASSERT_NE(box, nullptr) << name;
            EXPECT_TRUE(box->text().isEmpty()) << name;
            // Clicks near the left edge at mid-height. The text is checked again afterwards
            // because focus could bring the stored zero into view, and typing 1 beside it would
            // then give 10 or 01.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            EXPECT_TRUE(box->text().isEmpty()) << name << ": " << box->text().toStdString();
            QTest::keyClicks(box, QStringLiteral("1"));
        }
        // Closes the dialog with the values kept; the fields are read back from the table after
        // the command returns.
        child<QPushButton>(dialog, "Button2")->click();
    });
    w->Item("MnMEdit")->trigger();
    EXPECT_EQ(lineField(w, "fHatCD"), QStringLiteral("1"));
    EXPECT_EQ(lineField(w, "fRitsu1"), QStringLiteral("1"));
}

// 歩区 takes a number of its own list typed full-width (the input method on) as that number.
TEST_F(LinePropertiesTest, TheFactorClassTakesAFullWidthNumberOfItsList)
{
    // Starts from class 1, so a stored 3 can only have come from the typing.
    TFrmMis *w = withLine({{"fKake1", 1}});
    whenShown<TFrMeiEd1>([](TFrMeiEd1 *dialog) {
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto *factor = child<QComboBox>(dialog, "DbKake1");
        ASSERT_NE(factor, nullptr);
        factor->setFocus();
        // Typing must replace the present entry, not be added to it.
        factor->lineEdit()->selectAll();
        testsupport::typeText(factor->lineEdit(), QStringLiteral("３"));
        child<QPushButton>(dialog, "Button2")->click();
    });
    w->Item("MnMEdit")->trigger();
    // A full-width digit has to be accepted without a message, not merely corrected after one.
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(lineField(w, "fKake1"), QStringLiteral("3"));
}

// A kind whose composite formula is price "T*100" and cost "B*2".
class CompositeConversionTest : public LinePropertiesTest {
protected:
    // The base set-up comes first because it prepares the tables. The two rows then hang together
    // by number: kind 300 names formula 7 in fFTanCD, and formula 7 holds both expressions. A line
    // reaches them through fHinsyu 300.
    void SetUp() override
    {
        LinePropertiesTest::SetUp();
        Table formulas(folders.masters, QStringLiteral("Z9FUK.DB"));
        formulas.Open();
        formulas.Append();
        formulas.FieldByName("fCD").SetAsInteger(7);
        formulas.FieldByName("fSiki1").SetAsString(QStringLiteral("T*100"));
        formulas.FieldByName("fSiki2").SetAsString(QStringLiteral("B*2"));
        formulas.Post();
        Table kinds(folders.masters, QStringLiteral("Z7HINCD.DB"));
        kinds.Open();
        kinds.Append();
        kinds.FieldByName("fCD").SetAsInteger(300);
        kinds.FieldByName("fMei").SetAsString(QStringLiteral("配管"));
        kinds.FieldByName("fFTanCD").SetAsInteger(7);
        kinds.Post();
    }
};

// B stands for the master cost, so 40*2 gives 80; taking the line's present cost of 10 would give
// 20. The price of 55 has to stay, although the kind has a price formula too.
TEST_F(CompositeConversionTest, TheCostColumnTakesTheCostFormulaOnly)
{
    TFrmMis *w = withLine({{"fHinsyu", 300},
                           {"fMasGen", 40},
                           {"fMGen", QStringLiteral("10")},
                           {"fMTan", QStringLiteral("55")}});
    // The selected column decides which of the two formulas is applied.
    w->LineGrid()->SetSelectedField(QStringLiteral("fMGen"));
    whenShown<TFrChgFuku>(
        [](TFrChgFuku *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
    chooseItem(w, "MnSelFuku");
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString().toDouble(), 80);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("55"));
    w->Document().TblMei.Cancel();
}

// Of the factors only the third is set, so T needs no question: 1.5*100 gives 150. The
// tax-included price must be filled in along with it.
TEST_F(CompositeConversionTest, TheOnlyMasterFactorStandsForT)
{
    TFrmMis *w = withLine({{"fHinsyu", 300}, {"fMKake1", 0}, {"fMKake3", 1.5}});
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    whenShown<TFrChgFuku>(
        [](TFrChgFuku *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
    chooseItem(w, "MnSelFuku");
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString().toDouble(), 150);
    EXPECT_FALSE(w->Document().TblMei.FieldByName("fSouTan").IsNull());
    w->Document().TblMei.Cancel();
}

// With several master factors the factor dialog asks which one T stands for, with the
// formula: OK takes the chosen row's factor; cancel writes nothing and leaves 複合単価に変更
// open.
TEST_F(CompositeConversionTest, SeveralMasterFactorsAskWhichOneStandsForT)
{
    // The chosen number is the factor's own number, with zero factors still counted: row 3 gives
    // 1.5*100 = 150, row 5 gives 0.5*100 = 50 and row 1 gives 2*100 = 200. In the second set, row
    // 5 is the third factor that is not zero, so counting only those would miss it.
    const struct {
        std::array<double, 5> factors;
        int chosen; // 0: cancel
        const char *price; // nullptr: nothing written
    } cases[] = {{{2, 0, 1.5, 0, 0}, 3, "150"},
                 {{2, 0, 1.5, 0, 0.5}, 5, "50"},
                 {{2, 0, 1.5, 0, 0.5}, 1, "200"},
                 {{2, 0, 1.5, 0, 0}, 0, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        // The price of 55 is there to show that a cancelled choice leaves it alone.
        QVariantMap values {{"fHinsyu", 300}, {"fMTan", QStringLiteral("55")}};
        for (int n = 1; n <= 5; ++n)
            values[QStringLiteral("fMKake%1").arg(n)] = c.factors[n - 1];
        TFrmMis *w = withLine(values);
        w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
        QStringList asked;
        // Answers the factor dialog from code: false stands for cancel, true for a row chosen and
        // confirmed. It is set anew in each round because it captures that round's case and list.
        TFrSelKake::ModalHook = [&](TFrSelKake &dialog) {
            asked << dialog.ui->LbMsg1->text() + u'|' + dialog.ui->LbMsg2->text();
            if (c.chosen == 0)
                return false;
            dialog.SelectRow(c.chosen);
            dialog.BtnOkClick();
            return true;
        };
        bool leftOpen = false;
        whenShown<TFrChgFuku>([&leftOpen](TFrChgFuku *dialog) {
            child<QPushButton>(dialog, "Button1")->click();
            // By now the factor question has been answered within the click, so visibility tells
            // whether the conversion was finished or given up.
            leftOpen = dialog->isVisible();
            // A dialog left open has to be closed here, or the command that opened it would not
            // return.
            if (leftOpen)
                child<QPushButton>(dialog, "Button2")->click();
        });
        chooseItem(w, "MnSelFuku");
        // Comparing the whole list also proves that the question came exactly once, cancelled or
        // not.
        EXPECT_EQ(asked,
                  QStringList {
                      QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。|"
                                     "式：T*100")});
        EXPECT_EQ(leftOpen, c.price == nullptr);
        EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString().toDouble(),
                  c.price ? QString::fromLatin1(c.price).toDouble() : 55);
        // A cancelled choice may leave no edit open, so the state is checked first.
        if (w->Document().TblMei.State() != DataSetState::Browse)
            w->Document().TblMei.Cancel();
    }
}

// ---- Range and special-line commands --------------------------------------------------------

class RangeCommandsTest : public LinePropertiesTest {
protected:
    // Adds a line at level 0 whose material cost is half its material price: 1000 brings a cost of
    // 500. Sums for the price and cost columns therefore differ and cannot be mistaken for each
    // other.
    void line(TFrmMis *w, int row, int kind, double material, int rate1)
    {
        addLine(w, 0, row,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", kind},
                 {"fZai", material},
                 {"fZGen", material / 2},
                 {"fRitsu1", rate1},
                 {"fMei", QStringLiteral("品")}});
    }
};

// The price is 50 + 200 = 250, and the cover's 10 % tax makes it 275. Kind 3 counts towards the
// sum, while kind 5 and the line receiving the result do not.
TEST_F(RangeCommandsTest, TheMaterialRateSumsTheOtherPricedLinesByTheirOwnRates)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    setCover(w, "fZRitsu", 10);
    setCover(w, "fHasu", 1);
    line(w, 1, 0, 1000, 5); // 50
    line(w, 2, 3, 2000, 10); // 200
    line(w, 3, 5, 9000, 50); // a subtotal: left out
    line(w, 4, 0, 7000, 50); // the current line: left out
    w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
    w->ShowLevel(0);
    // Makes row 4 the target. Its 7000 at 50 % would add 3500 if it were counted.
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    w->MnZai1Click(1);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString().toDouble(), 250);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fSouTan").AsFloat(), 275);
    w->Document().TblMei.Cancel();

    // The same command on the cost column sums the halved amounts: 500 at 5 % is 25 and 1000 at 10
    // % is 100, together 125.
    w->LineGrid()->SetSelectedField(QStringLiteral("fMGen"));
    w->MnZai1Click(1);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString().toDouble(), 125);
    w->Document().TblMei.Cancel();

    // Here the only line is also the target, so nothing is left to sum. The result must be a
    // written 0, not an empty price.
    TFrmMis *alone = NewEstimate(*FrmDbm);
    line(alone, 1, 0, 1000, 5);
    alone->ui->PgcMis->setCurrentWidget(alone->ui->Tbs2);
    alone->ShowLevel(0);
    alone->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    alone->MnZai1Click(1);
    EXPECT_EQ(alone->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("0"));
    EXPECT_EQ(alone->Document().TblMei.FieldByName("fSouTan").AsFloat(), 0);
    alone->Document().TblMei.Cancel();
}

// From the menu the cursor may stand in any column: the sum goes into the price or the cost
// column only, never into the line number, the code or the name.
TEST_F(RangeCommandsTest, TheMaterialRateFromTheMenuWritesThePriceOrCostColumnOnly)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 1, 0, 1000, 5);
    line(w, 2, 0, 2000, 10);
    w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
    w->ShowLevel(0);
    w->Document().TblMei.FindKey({w->Key(), 0, 2});
    for (const char *item : {"MnZai1", "MnZai2"}) {
        for (const char *column : {"fGyoNo", "fHinCD", "fMei"}) {
            SCOPED_TRACE(std::string(item) + ' ' + column);
            w->LineGrid()->SetSelectedField(QString::fromLatin1(column));
            w->Item(item)->trigger();
            // Still browsing means that the command did not even open the line for editing.
            EXPECT_EQ(w->Document().TblMei.State(), DataSetState::Browse);
            EXPECT_EQ(w->Document().TblMei.FieldByName("fGyoNo").AsInteger(), 2);
            EXPECT_EQ(w->Document().TblMei.FieldByName("fHinCD").AsString(),
                      QStringLiteral("1001"));
            EXPECT_EQ(w->Document().TblMei.FieldByName("fMei").AsString(), QStringLiteral("品"));
            // Keeps an edit left behind by a failed round out of the next one, since EXPECT does
            // not stop the loop.
            w->Document().TblMei.Cancel();
        }
    }
    // The same menu item on the price column does its work.
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    // Row 2 is current, so only row 1 counts: 1000 at 5 % gives 50.
    w->Item("MnZai1")->trigger();
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString().toDouble(), 50);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fGyoNo").AsInteger(), 2);
    w->Document().TblMei.Cancel();
}

// Switches the price text off and on again within one unposted edit. With no master price or cost
// to fall back on, switching off writes zeros and returns the line to kind 0.
TEST_F(RangeCommandsTest, PriceTextOffWithoutMasterValuesZeroesThePrices)
{
    TFrmMis *w = withLine({{"fGyoKu", 7}, {"fMTan", QStringLiteral("応相談")}});
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    openMenu(w, "MnTanMenu");
    QAction *item = w->Item("MnTMoji");
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("0"));
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString(), QStringLiteral("0"));
    EXPECT_EQ(w->Document().TblMei.FieldByName("fSouTan").AsFloat(), 0);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fGyoKu").AsInteger(), 0);
    // Switching back on does not bring the old text back: the kind is 7 again, but the wording is
    // gone and the price remains 0.
    item->trigger();
    EXPECT_EQ(w->Document().TblMei.FieldByName("fGyoKu").AsInteger(), 7);
    // The price column's entry: an empty price text, no numeric price left in the totals.
    EXPECT_EQ(w->Document().TblMei.FieldByName("fTanStr").AsString(), QString());
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("0"));
    w->Document().TblMei.Cancel();
}

// 単価文字 switched off takes the master price at the cover's rate: a price the line does not
// hold (9,999,999,999.9 at 500 %) is refused naming the field and the line, and the line stays
// a price text as it was.
TEST_F(RangeCommandsTest, PriceTextOffToAPriceBeyondTheLineIsRefused)
{
    // At 500 % the master price becomes 49,999,999,999.5, about five times the largest value the
    // field takes.
    TFrmMis *w
        = withLine({{"fGyoKu", 7}, {"fMTan", QStringLiteral("応相談")}, {"fMasTan", 9999999999.9}});
    setCover(w, "fTRitsu", 500);
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    openMenu(w, "MnTanMenu");
    QAction *item = w->Item("MnTMoji");
    // Clears earlier messages so that the count below covers this command alone.
    dialogs.boxes.clear();
    item->trigger();
    // Has to be an ASSERT, as the next check reads the first box.
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(
        QStringLiteral("工事項目 0, 行 1 : 項目 '単　価' は -9999999999.9 から 9999999999.9 の範囲"
                       "が許されます")))
        << dialogs.boxes[0].text.toStdString();
    // The refusal must undo the switch completely: the tick, the kind and the text are each as
    // before.
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(w->Document().TblMei.FieldByName("fGyoKu").AsInteger(), 7);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("応相談"));
    w->Document().TblMei.Cancel();
}

// 単価文字 switched off takes the master cost as the line's cost field keeps it: 13 characters
// hold 123,456,789.1234 with three decimals, 123456789.123, stored with the rated price.
TEST_F(RangeCommandsTest, PriceTextOffBringsTheMasterCostToWhatTheLineKeeps)
{
    // Written out, 123456789.1234 has 14 characters, one more than fits, so the last decimal has
    // to go. This must happen without a message, unlike a price out of range.
    TFrmMis *w = withLine({{"fGyoKu", 7},
                           {"fMTan", QStringLiteral("応相談")},
                           {"fMasTan", 1000},
                           {"fMasGen", 123456789.1234}});
    setCover(w, "fTRitsu", 100);
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    openMenu(w, "MnTanMenu");
    QAction *item = w->Item("MnTMoji");
    dialogs.boxes.clear();
    item->trigger();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString(),
              QStringLiteral("123456789.123"));
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("1000"));
    // Posting and reading back shows that the table holds the same shortened cost as the open edit
    // did.
    w->Document().TblMei.Post();
    EXPECT_EQ(lineField(w, "fMGen"), QStringLiteral("123456789.123"));
}

// The commands that put a price into the line give it the tax-included price that typing the
// price gives, whatever their own rounding: 雑材率 rounds the sum 50.05 half up by the price
// rounding to 50.1, whose tax rounded up is 55.2 (not the sum's 55.1); 単価文字 switched off
// takes the master price at 80 %, 800, with its tax 880 (not the master's 1,100).
TEST_F(RangeCommandsTest, APriceACommandPutsTakesTheTaxIncludedPriceOfThatPrice)
{
    const struct {
        const char *name;
        const char *price, *taxIncluded;
    } cases[] = {{"MnZai1", "50.1", "55.2"}, {"MnTMoji", "800", "880"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmMis *w = NewEstimate(*FrmDbm);
        setCover(w, "fZRitsu", 10);
        setCover(w, "fHasu", 1);
        // This setting takes the tax-included 55.11 up to 55.2. Rounding to the nearest tenth
        // would give 55.1, the same as taxing the unrounded sum, and the two ways could not be
        // told apart.
        setCover(w, "fZHasu", QStringLiteral("3"));
        setCover(w, "fTRitsu", 80);
        line(w, 1, 0, 1001, 5);
        // The second line receives the price. It starts as kind 7 for MnTMoji, which has to find
        // the price text switched on, and as an ordinary line for MnZai1. The std::string makes
        // the comparison one of characters, not of pointers.
        addLine(w, 0, 2,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", c.name == std::string("MnTMoji") ? 7 : 0},
                 {"fMasTan", 1000},
                 {"fMei", QStringLiteral("品")}});
        w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
        w->ShowLevel(0);
        // With row 2 current, the material sum is row 1 alone: 1001 at 5 % is 50.05.
        w->Document().TblMei.FindKey({w->Key(), 0, 2});
        w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
        openMenu(w, "MnTanMenu");
        w->Item(c.name)->trigger();
        EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(),
                  QString::fromLatin1(c.price));
        EXPECT_EQ(w->Document().TblMei.FieldByName("fSouTan").AsString(),
                  QString::fromLatin1(c.taxIncluded));
        w->Document().TblMei.Cancel();
    }
}

// Mode 1 must leave the item disabled. The mode is set before the menu is opened, so the item's
// state is read for the new mode, on a fresh estimate in each round.
TEST_F(RangeCommandsTest, TheTaxLineIsOfferedForTaxModesTwoAndThreeAndWrittenAsAValue)
{
    for (const int mode : {1, 2, 3}) {
        TFrmMis *w = withLine({});
        setCover(w, "fZSyori", mode);
        openMenu(w, "K1");
        EXPECT_EQ(w->Item("MnZei")->isEnabled(), mode != 1) << mode;
    }
    TFrmMis *w = withLine({});
    setCover(w, "fZSyori", 3);
    // The line becomes code 91002 in a still open edit, with the cursor moved to the name column.
    w->SpecialLineClick(SpecialLineCode::Tax);
    EXPECT_EQ(w->Document().TblMei.FieldByName("fHinCD").AsString(), QStringLiteral("91002"));
    EXPECT_EQ(w->LineGrid()->SelectedField()->FieldName(), QStringLiteral("fMei"));
    w->Document().TblMei.Cancel();
}

TEST_F(RangeCommandsTest, TheRangeChoiceSelectsItsLinesOnly)
{
    TFrmMis *w = shownNewEstimate();
    for (int row = 1; row <= 10; ++row)
        line(w, row, 0, 0, 0);
    w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
    w->ShowLevel(0);
    w->ui->DBGrd1->setFocus(); // the pop-up offers the range on the grid it was opened on
    QApplication::processEvents();
    // The dialog must come up with the last line, 10, as its upper end and with Rg1 hidden. The
    // handler then narrows the range to 3 to 5.
    whenShown<TFrmHani1>([](TFrmHani1 *dialog) {
        EXPECT_EQ(dialog->ui->Label1->text(), QStringLiteral("選択範囲"));
        EXPECT_EQ(dialog->ui->Edit2->text(), QStringLiteral("10"));
        EXPECT_TRUE(dialog->ui->Rg1->isHidden());
        dialog->ui->Edit1->setText(QStringLiteral("3"));
        dialog->ui->Edit2->setText(QStringLiteral("5"));
        child<QPushButton>(dialog, "Button1")->click();
    });
    choosePopUpItem(w, "MnHani2");
    QList<int> rows;
    // Bookmarks carry no line number of their own, so the cursor visits each one to read it. The
    // comparison covers order too: 3, 4, 5, with no line outside the range.
    for (const Bookmark &row : w->LineGrid()->SelectedRows().Items()) {
        w->Document().TblMei.GotoBookmark(row);
        rows << w->Document().TblMei.FieldByName("fGyoNo").AsInteger();
    }
    EXPECT_EQ(rows, (QList<int> {3, 4, 5}));
}

} // namespace
