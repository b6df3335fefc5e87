/*
 * Tests the tools that work on the lines of an estimate: print flags and page layout, copies and
 * carry-over, automatic item registration, set expansion, search, replacement, quantity sums and
 * line ranges. Most tests build an estimate with the fixture's addLevel, line and setCover, show a
 * level, then trigger a menu item or press a dialog button and read the outcome back from the
 * tables. A modal dialog blocks its caller, so the callback that answers it is given to whenShown
 * before the action that opens it. The search tests need no window or database and run on a
 * LineSearch filled in memory. FrmMis, UndoAvailable and the recorded message boxes are shared
 * state, which is why loops set them back between rounds.
 */
#include "LineFixture.h"

#include "core/FieldRules.h"
#include "core/ZMGlobals.h"
#include "estimate/EstimateCopies.h"
#include "estimate/HinFind.h"
#include "estimate/HinHen1.h"
#include "estimate/Kurikosi.h"
#include "estimate/SelLayout.h"
#include "estimate/ZMHani5.h"
#include "platform/ui/DbGrid.h"
#include "support/CaseNames.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class LineToolsTest : public LineFixture {
protected:
    // Reads through a table of its own on the work folder, so it sees what was posted and not what
    // a window still holds in edit. A level without a row gives an invalid QVariant, which the
    // carry-over test uses to tell whether a level exists.
    QVariant levelField(TFrmMis *w, int level, const char *name) const
    {
        Table levels(folders.work, QStringLiteral("Z9KBN.DB"));
        levels.Open();
        return levels.FindKey({w->Key(), level}) ? levels.FieldByName(name).Value() : QVariant();
    }

    // The result of FindKey is not looked at, so the estimate must already have its cover row.
    QVariant coverField(TFrmMis *w, const char *name) const
    {
        Table cover(folders.work, QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        cover.FindKey({w->Key()});
        return cover.FieldByName(name).Value();
    }

    // Nodes without a parent are passed over, so the root cannot be taken for level 0. A missing
    // level gives -1, which keeps it apart from a node whose image is 0.
    int nodeImage(TFrmMis *w, int level) const
    {
        for (QTreeWidgetItemIterator node(w->ui->Tree1); *node; ++node) {
            if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level)
                return (*node)->data(0, ImageIndexRole).toInt();
        }
        return -1;
    }
};

// ---- Print flags and layout -----------------------------------------------------------------

// Levels 1 > 2 > 3 > 4 nested, and 5 beside them.
TEST_F(LineToolsTest, APrintFlagSpreadsDownTheNestedLevelsWithTheirNodes)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0);
    addLevel(w, 2, 1);
    addLevel(w, 3, 2);
    addLevel(w, 4, 3);
    addLevel(w, 5, 0);
    // A line whose code is a level's number is the row that stands for that level: code 1 in level
    // 0 opens level 1, code 2 in level 1 opens level 2, and so on down to 4.
    line(w, 0, 1, "1");
    line(w, 0, 2, "5");
    line(w, 1, 1, "2");
    line(w, 2, 1, "3");
    line(w, 3, 1, "4");
    showLines(w, 1);

    // Level 1 is the one shown, so the flag starts there and must reach 2, 3 and 4 through their
    // parents. Level 5 shares the parent 0 with it and has to stay at 0.
    w->Item("MnPrtNo")->trigger();
    for (int level : {1, 2, 3, 4}) {
        EXPECT_EQ(levelField(w, level, "fPrtFlg").toInt(), 1) << level;
        EXPECT_EQ(nodeImage(w, level), 52) << level;
    }
    EXPECT_EQ(levelField(w, 5, "fPrtFlg").toInt(), 0);
    EXPECT_EQ(w->ui->LMHead->text(), QStringLiteral("内訳印刷しない"));

    // 印刷する on a sub-level changes it and what is below it only.
    w->ShowLevel(3);
    w->Item("MnPrtYes")->trigger();
    // Turned on again from level 3: 3 and 4 go back to 0, while 1 and 2 above keep the 1 they got
    // before.
    const std::map<int, int> expected {{1, 1}, {2, 1}, {3, 0}, {4, 0}};
    for (const auto &[level, flag] : expected)
        EXPECT_EQ(levelField(w, level, "fPrtFlg").toInt(), flag) << level;
    EXPECT_EQ(nodeImage(w, 4), 0);

    // The item that already carries the mark posts nothing.
    int posts = 0;
    // The handler already in place is copied and called from the counting one, so the work it does
    // before a post goes on while the posts are counted.
    const auto before = w->Document().TblKbn.BeforePost;
    w->Document().TblKbn.BeforePost = [&posts, before](DataSet &levels) {
        ++posts;
        before(levels);
    };
    // Level 3 got its mark from the step before, so choosing the same item again has nothing to
    // change and must not reach BeforePost.
    openMenu(w, "MnPrtFlgMenu");
    EXPECT_TRUE(w->Item("MnPrtYes")->isChecked());
    w->Item("MnPrtYes")->trigger();
    EXPECT_EQ(posts, 0);

    // Level 3 is still shown, and 1 and 2 above it still hold 1. A1 has to clear those as well, so
    // it cannot be limited to the shown level and what is below it.
    chooseItem(w, "A1");
    for (int level : {1, 2, 3, 4, 5})
        EXPECT_EQ(levelField(w, level, "fPrtFlg").toInt(), 0) << level;
}

TEST_F(LineToolsTest, ThePrintFlagItemsAreOffOnTheTopLevel)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0);
    // Level 0 is shown first and level 1 afterwards, so the same items are seen off and then on.
    // The menus are opened again after the change of level, before their items are read.
    showLines(w, 0);
    openMenu(w, "MnPrtFlgMenu");
    EXPECT_FALSE(w->Item("MnPrtYes")->isEnabled());
    EXPECT_FALSE(w->Item("MnPrtNo")->isEnabled());
    openMenu(w, "K1");
    EXPECT_FALSE(w->Item("MnLayout")->isEnabled());
    EXPECT_TRUE(w->Item("MnPrtFlg")->isEnabled()); // its 全て印刷する serves every level
    EXPECT_TRUE(w->Item("A1")->isEnabled());
    w->ShowLevel(1);
    openMenu(w, "MnPrtFlgMenu");
    EXPECT_TRUE(w->Item("MnPrtNo")->isEnabled());
    openMenu(w, "K1");
    EXPECT_TRUE(w->Item("MnLayout")->isEnabled());
}

TEST_F(LineToolsTest, TheLayoutDialogShowsAndStoresThePagePattern)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0, {{"fLayout", 5}});
    showLines(w, 1);
    // Starting at 5 and choosing the first entry tests both directions: the stored pattern has to
    // appear in the box, and OK has to write 0 over it.
    whenShown<TFrmLay>([](TFrmLay *dialog) {
        auto *box = child<QComboBox>(dialog, "CbLayout");
        EXPECT_EQ(box->currentText(), QStringLiteral("5"));
        box->setCurrentIndex(0);
        child<QPushButton>(dialog, "BtOk")->click();
    });
    chooseItem(w, "MnLayout");
    EXPECT_EQ(levelField(w, 1, "fLayout").toInt(), 0);
}

TEST_F(LineToolsTest, ALevelRowPostedWithEmptyNumbersStoresZeros)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0);
    w->Document().TblKbn.FindKey({w->Key(), 1});
    w->Document().TblKbn.Edit();
    // Clear leaves the field without a value, as when a number is deleted by hand; posting has to
    // turn that into 0.
    w->Document().TblKbn.FieldByName("fTKin").Clear();
    w->Document().TblKbn.Post();
    EXPECT_EQ(levelField(w, 1, "fTKin"), QVariant(0.0));
}

// ---- Copies and carry-over ------------------------------------------------------------------

TEST_F(LineToolsTest, DuplicatesTakeTheLowestFreeNumberAndLeaveNoScratchFile)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    w->setWindowTitle(QStringLiteral("見積A"));
    line(w, 0, 1, "1001", {{"fMSu", QStringLiteral("2")}});
    // The process id in the name keeps two running programs from using the same scratch file.
    EXPECT_TRUE(
        ScratchEstimateFile().contains(QString::number(QCoreApplication::applicationPid())));

    QStringList captions;
    for (int n = 0; n < 3; ++n) {
        // Choosing MnCopy2 leaves FrmMis on the new copy, so it is pointed back at the source
        // before the next round.
        FrmMis = w;
        chooseItem(w, "MnCopy2");
        captions << FrmMis->Window()->windowTitle();
    }
    EXPECT_EQ(captions,
              (QStringList {QStringLiteral("コピー1 ～ 見積A"), QStringLiteral("コピー2 ～ 見積A"),
                            QStringLiteral("コピー3 ～ 見積A")}));
    // The copies pass through the scratch file, and it must be gone once they are made.
    EXPECT_FALSE(QFile::exists(ScratchEstimateFile()));
    // Index 0 is the source and 1 the first copy. The caption is asserted before the window is
    // used, as the checks below mean nothing on another window.
    auto *second = static_cast<TFrmMis *>(windows()[2]);
    ASSERT_EQ(second->windowTitle(), QStringLiteral("コピー2 ～ 見積A"));
    // Without subject and number the tree root shows the copy's caption, not the scratch file's.
    EXPECT_EQ(second->findChild<QTreeWidget *>(QStringLiteral("Tree1"))->topLevelItem(0)->text(0),
              QStringLiteral("コピー2 ～ 見積A"));
    EXPECT_EQ(rowsOf(second, 0, "fMSu"), QStringList {"1:2"});
    // A copy has no file of its own yet: closing asks, and No drops it.
    dialogs.boxAnswers = {ui::Answer::No};
    // The answer has to be waiting before the window closes, because the question comes up during
    // the close.
    closeWindow(second);
    EXPECT_EQ(dialogs.boxes.size(), 1);
    FrmMis = w;
    // Copies 1 and 3 are still open and 2 has just been closed, so the lowest free number is 2 and
    // not 4.
    chooseItem(w, "MnCopy2");
    EXPECT_EQ(FrmMis->Window()->windowTitle(), QStringLiteral("コピー2 ～ 見積A"));
}

// One bill to carry over: its tax mode goes into fZSyori and its rate into fZRitsu, while the
// amounts are the same for the whole suite.
struct BilledCase {
    int taxMode;
    double expectedBalance;
    int rate = 10;
};

class CarryOverTest : public LineToolsTest, public ::testing::WithParamInterface<BilledCase> { };

TEST_P(CarryOverTest, ThePreviousBalanceTakesWhatTheBillAskedFor)
{
    const BilledCase c = GetParam();
    TFrmMis *w = NewEstimate(*FrmDbm);
    for (const auto &[field, value] :
         std::initializer_list<std::pair<const char *, QVariant>> {{"fPHyo", 2},
                                                                   {"fZSyori", c.taxMode},
                                                                   {"fKin", 100000},
                                                                   {"fZRitsu", 10},
                                                                   {"fZHasu", 1},
                                                                   {"fZenSei", 50000},
                                                                   {"fNyukin", 30000},
                                                                   {"fSouKin", 108000}})
        setCover(w, field, value);
    // Replaces the 10 set above, so the bill is saved with -100 and carrying it over has to cope
    // with such a rate.
    if (c.rate != 10)
        writeCoverBelowRules(w, "fZRitsu", c.rate); // as a file may hold it
    const QString file = files + QStringLiteral("bill.zk7");
    // CarryOverEstimate reads a file and not the open window, so the bill has to be saved first.
    zmio::SaveEstimateFile(*FrmDbm, file, w->Key(), w->Context().state);
    TFrmMis *next = CarryOverEstimate(*FrmDbm, file, QStringLiteral("請求A"), CarryOver::NoLines);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->windowTitle(), QStringLiteral("繰越1 ～ 請求A"));
    EXPECT_DOUBLE_EQ(coverField(next, "fZenSei").toDouble(), c.expectedBalance);
    // The receipts are already taken off in the new balance; if they stayed here, the next
    // carry-over would subtract them a second time.
    EXPECT_DOUBLE_EQ(coverField(next, "fNyukin").toDouble(), 0);
    EXPECT_TRUE(coverField(next, "fEdDate").isNull());
    EXPECT_EQ(coverField(next, "fCrDate").toDateTime().date(), QDate::currentDate());
}

// The bill leaves 50000 - 30000 = 20000 open from before. Mode 1 adds 100000 and 10 % tax, giving
// 130000; mode 2 adds 100000 without tax, giving 120000; mode 3 adds the 108000 of fSouKin, giving
// 128000; mode 0 adds nothing. In the last case mode 3 still gives 128000, so the rate of -100
// plays no part in it.
INSTANTIATE_TEST_SUITE_P(TaxModes, CarryOverTest,
                         ::testing::Values(BilledCase {1, 130000}, BilledCase {2, 120000},
                                           BilledCase {3, 128000}, BilledCase {0, 20000},
                                           BilledCase {3, 128000, -100}),
                         [](const auto &info) {
                             // The rate belongs in the name because mode 3 occurs twice, and
                             // GoogleTest needs a different name for each case of a suite.
                             const auto &p = info.param;
                             return testsupport::caseName("TaxMode", p.taxMode, "Rate", p.rate);
                         });

TEST_F(LineToolsTest, CarryOverOptionsKeepOrRemoveTheConstructionItems)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0);
    // Level 0 mixes the row of level 1, two items and a name line of kind 8. Level 1 has its name
    // line between two items, so that both the choice of lines and their renumbering can be seen.
    line(w, 0, 1, "1", {{"fMei", QStringLiteral("A工事")}});
    line(w, 0, 2, "1001");
    line(w, 0, 3, "91000", {{"fGyoKu", 8}, {"fMei", QStringLiteral("名称")}});
    line(w, 0, 4, "1002");
    line(w, 1, 1, "1003");
    line(w, 1, 2, "91000", {{"fGyoKu", 8}, {"fMei", QStringLiteral("内訳名")}});
    line(w, 1, 3, "1004");
    // Both carry-overs below read this one file, so the second starts from the full set of lines
    // and not from what the first one left.
    const QString file = files + QStringLiteral("bill.zk7");
    zmio::SaveEstimateFile(*FrmDbm, file, w->Key(), w->Context().state);

    TFrmMis *keep
        = CarryOverEstimate(*FrmDbm, file, QStringLiteral("請求A"), CarryOver::ConstructionItems);
    // The items 1001 and 1002 are gone, and what stays is numbered again without gaps: the level
    // row keeps 1, and the name line moves from 4 to 2. In level 1 the name line moves from 2 to
    // 1.
    EXPECT_EQ(rowsOf(keep, 0), (QStringList {"1:A工事", "2:名称"}));
    EXPECT_EQ(rowsOf(keep, 1), QStringList {"1:内訳名"});
    EXPECT_TRUE(levelField(keep, 1, "fKouNo").isValid());

    TFrmMis *clean = CarryOverEstimate(*FrmDbm, file, QStringLiteral("請求A"), CarryOver::NoLines);
    // The number is 2 because the first carry-over of the same bill is still open under 1.
    EXPECT_EQ(clean->windowTitle(), QStringLiteral("繰越2 ～ 請求A"));
    EXPECT_TRUE(rowsOf(clean, 0).isEmpty());
    EXPECT_TRUE(rowsOf(clean, 1).isEmpty());
    // NoLines removes the level itself and not just its lines, so a search for its row finds
    // nothing.
    EXPECT_FALSE(levelField(clean, 1, "fKouNo").isValid());
    // The qualified call counts the rows of a table for a key, unlike the rowsOf used above, which
    // lists a window's lines. One level row is left, and by the check before it is not that of
    // level 1.
    EXPECT_EQ(EstimateFixture::rowsOf("Z9KBN.DB", clean->Key()), 1);
}

TEST_F(LineToolsTest, TheCarryOverDialogCancelsOrGivesItsOption)
{
    TFrKuri1 dialog;
    // The option is the index of the chosen radio button, with 0 set from the start. These numbers
    // must go on matching the order of the buttons.
    EXPECT_EQ(dialog.Option(), 0);
    child<QRadioButton>(&dialog, "RadioGroup1Item1")->setChecked(true);
    EXPECT_EQ(dialog.Option(), 1);

    TFrmMis *w = NewEstimate(*FrmDbm);
    setCover(w, "fPHyo", QStringLiteral("2")); // a bill: only a bill is carried over
    // Button2 leaves the dialog without carrying over, so the bill has to remain the one open
    // window.
    whenShown<TFrKuri1>([](TFrKuri1 *shown) { child<QPushButton>(shown, "Button2")->click(); });
    chooseItem(w, "MnKuri");
    EXPECT_EQ(windows().size(), 1);
}

// ---- Automatic registration -----------------------------------------------------------------

struct RegisterCase {
    // Becomes the end of the test's name, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char *name;
    const char *code;
    int lineMaster; // the line's fHikCD; the settings' is 1
    // Goes into the line's fGyoKu.
    int kind;
    // Given as text, as fMSu holds it, like the two prices set in the test.
    const char *quantity;
    const char *unit;
    double rate; // the cover's fTRitsu
    bool registered;
    double price; // the item's fTanka when registered
    const char *itemUnit;
};

class AutoRegisterTest : public LineToolsTest,
                         public ::testing::WithParamInterface<RegisterCase> { };

TEST_P(AutoRegisterTest, WritesNewItemsOfTheMasterInUse)
{
    const RegisterCase c = GetParam();
    dbm->TblDrv.Edit();
    // Sets the master in use to 1, against which the line's own fHikCD is judged, and gives the
    // colour 255 that a newly registered item has to take over.
    dbm->TblDrv.FieldByName("fHikCD").SetAsInteger(1);
    dbm->TblDrv.FieldByName("fAColor").SetAsInteger(255);
    dbm->TblDrv.Post();
    TFrmMis *w = NewEstimate(*FrmDbm);
    setCover(w, "fTRitsu", c.rate);
    line(w, 0, 1, c.code,
         {{"fHikCD", c.lineMaster},
          {"fGyoKu", c.kind},
          {"fMSu", QString::fromLatin1(c.quantity)},
          {"fTani", QString::fromUtf8(c.unit)},
          {"fMTan", QStringLiteral("1200")},
          {"fMGen", QStringLiteral("900")},
          {"fMei", QStringLiteral("新品")}});
    showLines(w, 0);
    // Registration takes the line while it is being edited. The edit is cancelled afterwards, so
    // the item found below was written by the registration and not by posting the line.
    w->Document().TblMei.Edit();
    windowAccess(w).AutoRegisterLineItem();
    w->Document().TblMei.Cancel();

    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    const bool found = items.FindKey({QString::fromLatin1(c.code).toInt()});
    // Stops the test on a mismatch, because the field checks below need the record that FindKey
    // found. The cases that expect no item end just after it.
    ASSERT_EQ(found, c.registered);
    if (!found)
        return;
    EXPECT_EQ(items.FieldByName("fMei").AsString(), QStringLiteral("新品"));
    EXPECT_EQ(items.FieldByName("fTanka").AsFloat(), c.price);
    EXPECT_EQ(items.FieldByName("fTani").AsString(), QString::fromUtf8(c.itemUnit));
    EXPECT_EQ(items.FieldByName("fColor").AsInteger(), 255);

    // Registered again unchanged: nothing is written (the colour set meanwhile stays).
    items.Edit();
    items.FieldByName("fColor").SetAsInteger(7);
    items.Post();
    w->Document().TblMei.Edit();
    windowAccess(w).AutoRegisterLineItem();
    w->Document().TblMei.Cancel();
    // The second registration writes through another table object. Without reading again, the 7
    // could be this table's own earlier value and the check would prove nothing.
    items.Refresh();
    items.FindKey({QString::fromLatin1(c.code).toInt()});
    EXPECT_EQ(items.FieldByName("fColor").AsInteger(), 7);
}

// The cases vary the first one. Code 90500, or a line of master 2 while 1 is in use, registers
// nothing. Quantity 1 of 式, kind 7, or a cover rate of 90 registers the item but with price 0,
// since the line's 1200 is then not taken as a unit price. The ditto mark 〃 as unit leaves the
// price at 1200.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoRegisterTest,
    ::testing::Values(RegisterCase {"item", "1500", 1, 0, "2", "個", 100, true, 1200, "個"},
                      RegisterCase {"classNinety", "90500", 1, 0, "2", "個", 100, false, 0, ""},
                      RegisterCase {"otherMaster", "1500", 2, 0, "2", "個", 100, false, 0, ""},
                      RegisterCase {"lumpSum", "1501", 1, 0, "1", "式", 100, true, 0, "式"},
                      RegisterCase {"priceText", "1502", 1, 7, "2", "個", 100, true, 0, "個"},
                      RegisterCase {"rated", "1503", 1, 0, "2", "個", 90, true, 0, "個"},
                      RegisterCase {"ditto", "1504", 1, 0, "2", "〃", 100, true, 1200, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Set expansion --------------------------------------------------------------------------

class SetExpansionTest : public LineToolsTest {
protected:
    // Items 2001 to 2003 (2003 a lump sum priced 500) and the set 2100 of 2001 × 1.5,
    // 2002 × 1, 2003 × 1; with a missing child 2009 between the first two when asked.
    void makeSet(bool withMissingChild)
    {
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        for (const auto &[code, unit, price] :
             {std::tuple {2001, "m", 100.0}, std::tuple {2002, "本", 30.0},
              std::tuple {2003, "式", 500.0}, std::tuple {2100, "組", 0.0}}) {
            items.Append();
            items.FieldByName("fCD").SetAsInteger(code);
            items.FieldByName("fTani").SetAsString(QString::fromUtf8(unit));
            items.FieldByName("fTanka").SetAsFloat(price);
            // The cost is half the price, so the two cannot be mistaken for each other: 50 for
            // item 2001, 250 for the lump sum 2003.
            items.FieldByName("fGenka").SetAsFloat(price / 2);
            items.FieldByName("fMei").SetAsString(QStringLiteral("子%1").arg(code));
            items.Post();
        }
        Table set(folders.items, QStringLiteral("Z9HINSET.DB"));
        set.Open();
        int row = 0;
        std::vector<std::pair<int, double>> children {{2001, 1.5}, {2002, 1}, {2003, 1}};
        // Gives the set rows 2001, 2009, 2002, 2003 with fGyo 1 to 4. No item 2009 is made, so row
        // 2 is one the expansion must pass over.
        if (withMissingChild)
            children.insert(children.begin() + 1, {2009, 4});
        for (const auto &[code, perSet] : children) {
            set.Append();
            set.FieldByName("fCD").SetAsInteger(2100);
            set.FieldByName("fGyo").SetAsInteger(++row);
            set.FieldByName("fHinCD").SetAsInteger(code);
            set.FieldByName("fBai").SetAsFloat(perSet);
            set.FieldByName("fKu1").SetAsInteger(0);
            set.Post();
        }
    }

    // The code's completion from the item master as line entry gives it: name, unit, prices.
    void completeCodes(TFrmMis *w)
    {
        // Setting fHinCD runs this handler, which is how the lines made by an expansion come to
        // their name, unit and prices. It must be in place before the set's code is entered.
        w->Document().TblMei.FieldByName("fHinCD").OnValidate = [this](Field &code) {
            Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
            items.Open();
            // A code that is not in the item master leaves the line as it is.
            if (!items.FindKey({code.AsString().toInt()}))
                return;
            DataSet &line = code.Owner();
            line.FieldByName("fMei").SetAsString(items.FieldByName("fMei").AsString());
            line.FieldByName("fTani").SetAsString(items.FieldByName("fTani").AsString());
            // QString::number keeps six significant digits by default, which is enough for the
            // prices here, the highest being 500.
            line.FieldByName("fMTan").SetAsString(
                QString::number(items.FieldByName("fTanka").AsFloat()));
            line.FieldByName("fMGen").SetAsString(
                QString::number(items.FieldByName("fGenka").AsFloat()));
            line.FieldByName("fGyoKu").SetAsInteger(0);
        };
    }

    // A level of 7 lines whose line 7 subtotals rows 1 to 6.
    TFrmMis *sevenLines()
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        for (int row = 1; row <= 6; ++row)
            line(w, 0, row, "1001",
                 {{"fMSu", QStringLiteral("1")}, {"fMTan", QStringLiteral("10")}});
        // The summed range stands in fMSu and fGSu, here 1 and 6. Lines added inside it have to
        // move fGSu along, or the subtotal would miss the last ones.
        line(w, 0, 7, "91001",
             {{"fGyoKu", 5},
              {"fMSu", QStringLiteral("1")},
              {"fGSu", QStringLiteral("6")},
              {"fMei", QStringLiteral("小計")}});
        showLines(w, 0);
        // Connected last, so the seven lines keep the values given to them above.
        completeCodes(w);
        return w;
    }
};

TEST_F(SetExpansionTest, ANewLineBecomesTheChildrenAndTheSubtotalFollows)
{
    makeSet(false);
    TFrmMis *w = sevenLines();
    // The inserted record gets no line number below, just its estimate, level and code; the place
    // where the new lines go in comes from here.
    windowAccess(w).SetNextInsertLine(4);
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    w->Document().TblMei.Insert();
    w->Document().TblMei.FieldByName("fMisNo").SetAsString(w->Key());
    w->Document().TblMei.FieldByName("fKouNo").SetAsInteger(0);
    w->Document().TblMei.FieldByName("fHinCD").SetAsString(QStringLiteral("2100"));
    windowAccess(w).SetGridEditing(true); // the set's code was typed into the grid
    windowAccess(w).ExpandSetLine(2);
    EXPECT_FALSE(w->GridEditing());
    EXPECT_TRUE(w->LineGrid()->Options() & DBGrid::RowSelect); // choosing lines again
    EXPECT_EQ(rowsOf(w, 0, "fHinCD"),
              (QStringList {"1:1001", "2:1001", "3:1001", "4:2001", "5:2002", "6:2003", "7:1001",
                            "8:1001", "9:1001", "10:91001"}));
    // Two sets need 1.5 × 2 = 3 of item 2001 and 1 × 2 = 2 of item 2002. The lump sum 2003 stays
    // at quantity 1, and its price takes the factor instead: 500 × 2 = 1000.
    EXPECT_EQ(rowsOf(w, 0, "fMSu").mid(3, 3), (QStringList {"4:3", "5:2", "6:1"}));
    EXPECT_EQ(rowsOf(w, 0, "fMTan")[5], QStringLiteral("6:1000"));
    // The subtotal ended at row 6 and three lines went in above that, so it now ends at row 9.
    EXPECT_EQ(rowsOf(w, 0, "fGSu").last(), QStringLiteral("10:9"));
    // The cursor stands on the last child, not on the first or on the line that was pushed down.
    EXPECT_EQ(w->CurrentLineNo(), 6);
    EXPECT_TRUE(UndoAvailable);
}

TEST_F(SetExpansionTest, AnExistingLineIsReplacedAndAMissingChildLeavesNoGap)
{
    makeSet(true);
    TFrmMis *w = sevenLines();
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    w->Document().TblMei.Edit();
    w->Document().TblMei.FieldByName("fHinCD").SetAsString(QStringLiteral("2100"));
    windowAccess(w).ExpandSetLine(1);
    EXPECT_EQ(rowsOf(w, 0, "fHinCD"),
              (QStringList {"1:1001", "2:1001", "3:1001", "4:2001", "5:2002", "6:2003", "7:1001",
                            "8:1001", "9:91001"}));
    EXPECT_EQ(rowsOf(w, 0, "fMSu")[3], QStringLiteral("4:1.5"));
    EXPECT_EQ(rowsOf(w, 0, "fGSu").last(), QStringLiteral("9:8"));
}

// An expansion refused (a member's quantity of the sets beyond its field) writes nothing and
// takes no undo of its own: Undo stays as the line being changed left it.
TEST_F(SetExpansionTest, ARefusedExpansionWritesNothingAndTakesNoUndo)
{
    makeSet(false);
    TFrmMis *w = sevenLines();
    const QStringList codes = rowsOf(w, 0, "fHinCD");
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    w->Document().TblMei.Edit();
    w->Document().TblMei.FieldByName("fHinCD").SetAsString(QStringLiteral("2100"));
    // Remembered rather than assumed, since preparing the lines and starting the edit may have set
    // it.
    const bool undo = UndoAvailable;
    // Item 2001 alone would need 1.5 × 999999 = 1499998.5. The refusal has to come before the
    // first child is written, or the codes compared below would already differ.
    EXPECT_THROW(windowAccess(w).ExpandSetLine(999999), CommandRefusal);
    EXPECT_EQ(rowsOf(w, 0, "fHinCD"), codes);
    EXPECT_EQ(UndoAvailable, undo);
    EXPECT_FALSE(w->Document().IsModified());
}

// ---- Search ---------------------------------------------------------------------------------

class LineSearchTest : public ::testing::Test {
protected:
    // Level 0: 1 item ABC, 2 level row of 5 "仕上", 3 item; level 5: 1 "abc内装", 2 level
    // row of 6; level 6: 1 "ABC下地". Level 7 exists only as lines (not in use).
    LineSearchTest()
    {
        // Each entry holds row, code and name. As in the estimate, a code equal to a level's
        // number makes the row that level's entrance: row 2 here leads to 5, and row 2 of level 5
        // leads to 6.
        walk.lines[0] = {{1, 1001, QStringLiteral("ABC材")},
                         {2, 5, QStringLiteral("仕上")},
                         {3, 1002, QStringLiteral("その他")}};
        walk.lines[5] = {{1, 1003, QStringLiteral("abc内装")}, {2, 6, QStringLiteral("下地")}};
        walk.lines[6] = {{1, 1004, QStringLiteral("ABC下地")}};
        walk.lines[7] = {{1, 1005, QStringLiteral("abc")}};
        // Maps a level to its parent. Level 0 names itself, so a climb has to stop there, and 7
        // has no entry, which is what makes it not in use.
        walk.parents = {{0, 0}, {5, 0}, {6, 5}};
        walk.wholeEstimate = true;
    }
    LineSearch walk;
};

TEST_F(LineSearchTest, ForwardEntersSubLevelsAndClimbsBackToTheParent)
{
    walk.text = QStringLiteral("abc");
    using P = LineSearch::Place;
    // The second argument tells whether the starting place is skipped: false lets it match itself,
    // true goes on from it, as for a repeated search.
    EXPECT_EQ(walk.next({0, 1}, false), (P {0, 1}));
    // Row 2 of level 0 does not match, but the walk goes down through it and meets "abc内装" in
    // level 5 before it looks at row 3.
    EXPECT_EQ(walk.next({0, 1}, true), (P {5, 1}));
    EXPECT_EQ(walk.next({5, 1}, true), (P {6, 1}));
    // After level 6 the walk climbs through 5 to row 3 of level 0, which does not match. It ends
    // there and does not start over from the top.
    EXPECT_EQ(walk.next({6, 1}, true), std::nullopt);
    walk.text = QStringLiteral("その");
    EXPECT_EQ(walk.next({6, 1}, false), (P {0, 3})); // after the level rows in 5 and 0

    // A found level row, searched again, goes into its level.
    walk.text = QStringLiteral("仕上");
    EXPECT_EQ(walk.next({0, 1}, false), (P {0, 2}));
    walk.text = QStringLiteral("下地");
    // Row 1 of level 5 does not match, and its row 2 does. That level row comes before the text in
    // level 6, which holds 下地 too.
    EXPECT_EQ(walk.next({0, 2}, true), (P {5, 2}));
}

TEST_F(LineSearchTest, BackwardFindsInsideASubLevelBeforeItsRow)
{
    walk.text = QStringLiteral("下地");
    using P = LineSearch::Place;
    // Going back, row 2 of level 0 leads into level 5 from its end, and row 2 there leads into
    // level 6. So the deepest match comes first, and the level row that leads to it comes with the
    // next search.
    EXPECT_EQ(walk.previous({0, 3}, false), (P {6, 1}));
    EXPECT_EQ(walk.previous({6, 1}, true), (P {5, 2}));
    walk.text = QStringLiteral("ABC");
    // Nothing stands before row 1 of level 5, so the walk climbs to row 2 of level 0 and goes on
    // back to row 1.
    EXPECT_EQ(walk.previous({5, 1}, true), (P {0, 1}));
}

TEST_F(LineSearchTest, ScopesCaseAndLevelsNotInUse)
{
    using P = LineSearch::Place;
    walk.text = QStringLiteral("abc");
    walk.matchCase = true;
    // With case respected "ABC材" no longer matches, so the first hit is in level 5.
    EXPECT_EQ(walk.next({0, 1}, false), (P {5, 1}));
    walk.matchCase = false;
    EXPECT_TRUE(walk.matches(QStringLiteral("xABCx")));
    EXPECT_FALSE(walk.matches(QStringLiteral("")));
    walk.text.clear();
    // QString::contains finds an empty text in any string, so an empty search text has to be ruled
    // out separately, or the walk would stop at the first line.
    EXPECT_FALSE(walk.matches(QStringLiteral("abc")));

    // The shown level only: no descent, no climb.
    walk.text = QStringLiteral("下地");
    walk.wholeEstimate = false;
    walk.scopeRoot = 0;
    // 下地 stands in levels 5 and 6 but not in 0, so a hit here would mean the walk had left the
    // shown level.
    EXPECT_EQ(walk.next({0, 1}, false), std::nullopt);

    // Started in a level that is not in use: it ends as not found instead of repeating.
    walk.wholeEstimate = true;
    walk.text = QStringLiteral("その");
    // Level 7 has a line but no parent, so there is no way up to level 0, where その他 would match.
    // Both directions have to notice this and stop.
    EXPECT_EQ(walk.next({7, 1}, false), std::nullopt);
    EXPECT_EQ(walk.previous({7, 1}, false), std::nullopt);
}

// ---- Replace and quantity sum ---------------------------------------------------------------

TEST_F(LineToolsTest, ReplacingCountsTheChangedLinesOfTheRangeOnly)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    const char *names[] = {"abc", "ABC材", "Abc", "xyz", "abcabc", "abc"};
    for (int row = 1; row <= 6; ++row)
        line(w, 0, row, "1001", {{"fMei", QString::fromUtf8(names[row - 1])}});
    showLines(w, 0);
    struct Case {
        bool matchCase;
        QStringList names;
        const char *message;
    };
    for (const Case &c : {Case {false,
                                {"1:abc", "2:ABC材", "3:木", "4:xyz", "5:木木", "6:abc"},
                                "\r\n2 件の明細を処理しました"},
                          Case {true,
                                {"1:abc", "2:ABC材", "3:木", "4:xyz", "5:木木", "6:abc"},
                                "\r\n0 件の明細を処理しました"}}) {
        dialogs.boxes.clear();
        // Reset for both rounds; otherwise the undo of the first would still be seen in the
        // second.
        UndoAvailable = false;
        whenShown<TFrHinHen1>([&c](TFrHinHen1 *dialog) {
            child<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("3"));
            child<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral("5"));
            child<QLineEdit>(dialog, "EdOldMei")->setText(QStringLiteral("abc"));
            child<QLineEdit>(dialog, "EdNewMei")->setText(QStringLiteral("木"));
            child<QCheckBox>(dialog, "Cb1")->setChecked(c.matchCase);
            child<QPushButton>(dialog, "Button1")->click();
        });
        TFrHinHen1 dialog(w, w);
        dialog.exec();
        EXPECT_EQ(rowsOf(w, 0), c.names);
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.message)});
        // Undo is expected from the first round alone, where matchCase is false and lines changed.
        // A replacement that changes nothing must not offer one.
        EXPECT_EQ(UndoAvailable, !c.matchCase);
    }
}

TEST_F(LineToolsTest, ReplacingRefusesAWrongRangeAndAnEmptyText)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001");
    line(w, 0, 2, "1001");
    showLines(w, 0);
    TFrHinHen1 dialog(w, w);
    child<QLineEdit>(&dialog, "Edit1")->setText(QStringLiteral("2"));
    child<QLineEdit>(&dialog, "Edit2")->setText(QStringLiteral("1"));
    // The range is backwards and no text has been entered yet, but the message is about the range,
    // so that is checked first. With the range put right, the same press reports the text.
    dialog.Button1Click();
    child<QLineEdit>(&dialog, "Edit2")->setText(QStringLiteral("2"));
    dialog.Button1Click();
    EXPECT_EQ(dialogs.boxTexts(),
              (QStringList {QStringLiteral("\r\n行範囲指定の誤り"),
                            QStringLiteral("\r\n置換する文字を入力してください")}));
    // The value 0 is QDialog::Rejected, so neither press has accepted the dialog.
    EXPECT_EQ(dialog.result(), 0);
}

// A replacement that gives a line a name its field does not hold (beyond its 80 bytes, a
// character outside Shift-JIS) is refused naming the field and the line, before anything is
// written: every name, the undo the user had and the unchanged mark stay as they were, and the
// dialog stays open.
TEST_F(LineToolsTest, ReplacingRefusesANameItsFieldDoesNotHold)
{
    const struct {
        const char *name;
        const char *newText;
        const char *refused;
    } cases[] = {
        {"BeyondTheWidth", "abcd", "工事項目 0, 行 2 : 項目 '名称' : "},
        {"OutsideShiftJis", "a–c", "工事項目 0, 行 1 : 項目 '名称' : "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmMis *w = NewEstimate(*FrmDbm);
        line(w, 0, 1, "1001", {{"fMei", QStringLiteral("abc")}});
        line(w, 0, 2, "1001", {{"fMei", QStringLiteral("abc") + QString(77, u'y')}});
        showLines(w, 0);
        w->Document().TakeUndoSnapshot(); // an undo the user has
        // Clears the mark left by building the lines, so the check at the end shows whether the
        // refused replacement set it again.
        w->Document().ForgetChanges();
        const QStringList before = rowsOf(w, 0);
        dialogs.boxes.clear();
        bool open = false;
        whenShown<TFrHinHen1>([&c, &open](TFrHinHen1 *dialog) {
            child<QCheckBox>(dialog, "CkAll")->click();
            child<QLineEdit>(dialog, "EdOldMei")->setText(QStringLiteral("abc"));
            child<QLineEdit>(dialog, "EdNewMei")->setText(QString::fromUtf8(c.newText));
            child<QPushButton>(dialog, "Button1")->click();
            // Read straight after the click and before reject, which is needed to end the dialog
            // and would hide it anyway.
            open = dialog->isVisible();
            dialog->reject();
        });
        w->Item("MnHinHen")->trigger();
        EXPECT_TRUE(open);
        // Asserted because the text of the first box is read next.
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.refused)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(rowsOf(w, 0), before);
        EXPECT_FALSE(w->Document().IsModified());
        ASSERT_TRUE(w->Item("Undo1")->isEnabled());
    }
}

TEST_F(LineToolsTest, TheQuantitySumSkipsSumLinesLevelRowsAndTheCurrentLine)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    addLevel(w, 1, 0);
    line(w, 0, 1, "1001", {{"fMSu", QStringLiteral("2.5")}, {"fTani", QStringLiteral("m")}});
    line(w, 0, 2, "91001",
         {{"fGyoKu", 5}, {"fMSu", QStringLiteral("1")}, {"fGSu", QStringLiteral("1")}});
    line(w, 0, 3, "1", {{"fMSu", QStringLiteral("1")}});
    line(w, 0, 4, "1002", {{"fMSu", QStringLiteral("7")}});
    line(w, 0, 5, "1003", {{"fMSu", QStringLiteral("4")}, {"fTani", QStringLiteral("本")}});
    showLines(w, 0);
    struct Case {
        bool byUnit;
        const char *unit;
        const char *end;
        const char *sum;
    };
    for (const Case &c : {Case {false, "", "4", "2.5"}, Case {false, "", "5", "6.5"},
                          Case {true, "本", "5", "4"}}) {
        w->Document().TblMei.FindKey({w->Key(), 0, 4});
        w->Document().TblMei.Edit();
        TFrmHani5 dialog(w, w);
        dialog.SetMaxLine(5);
        dialog.SetRange(QStringLiteral("1"), QString::fromLatin1(c.end));
        child<QCheckBox>(&dialog, "CbTani")->setChecked(c.byUnit);
        child<QLineEdit>(&dialog, "EdTani")->setText(QString::fromUtf8(c.unit));
        child<QPushButton>(&dialog, "Button1")->click();
        EXPECT_EQ(w->Document().TblMei.FieldByName("fMSu").AsString().toDouble(),
                  QString::fromLatin1(c.sum).toDouble())
            << c.end;
        // The dialog puts the sum into the current line's fMSu; cancelling drops it, so the next
        // case starts from 7 again.
        w->Document().TblMei.Cancel();
    }
}

TEST_F(LineToolsTest, TheRangeBaseRefusesZeroTooFarAndBackwards)
{
    struct Case {
        const char *start, *end, *message;
    };
    // With five lines, an end of 6 is one too far, and 4 to 2 lies within the limit but runs
    // backwards. After a refusal the dialog must not be accepted, so its result stays 0.
    for (const Case &c :
         {Case {"0", "3", "行に 0 は指定できません。"}, Case {"2", "", "行に 0 は指定できません。"},
          Case {"1", "6", "指定範囲が明細の最大行を超えています。"},
          Case {"4", "2", "開始行が終了行より大きい。"}}) {
        dialogs.boxes.clear();
        TFrmHani0 dialog;
        dialog.SetMaxLine(5);
        dialog.SetRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        child<QPushButton>(&dialog, "Button1")->click();
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.message)})
            << c.start << c.end;
        EXPECT_EQ(dialog.result(), 0);
    }
    TFrmHani0 dialog;
    dialog.SetMaxLine(5);
    // An end of 999 stands for the last line and comes back as 5, whereas the 6 above is refused
    // as too far.
    dialog.SetRange(QStringLiteral("2"), QStringLiteral("999"));
    EXPECT_EQ(dialog.EndLine(), 5);
}

} // namespace
