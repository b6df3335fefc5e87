/*
 * Checks the material guide window and the rules beneath it, first without a window and then on
 * small item tables. The plain tests call the kind tree, the kind query, the column stepping and
 * GuideSearch directly. The window tests share a fixture that writes two classifications, three
 * items and two kinds, opens the guide and records the item codes picked. Text goes into the
 * window's search boxes and takes effect at SearchStart. The two broad search tests use
 * GuideSearch::matches as the yardstick for what the window lists.
 */
#include "ItemMasterFixture.h"

#include "core/FieldRules.h"
#include "core/links/GuideLink.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/ui/DbGrid.h"
#include "support/CaseNames.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

// Kinds share a branch when their hundreds agree: 105 comes first and becomes the parent, 110
// hangs below it, and 230 opens a new branch. A parent is thus a real kind, not a made-up heading.
TEST(KindTreeTest, EachHundredHangsUnderItsFirstKind)
{
    const auto tree = KindTree(
        {{105, QStringLiteral("a")}, {110, QStringLiteral("b")}, {230, QStringLiteral("c")}});
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].text, QStringLiteral("105 a"));
    ASSERT_EQ(tree[0].children.size(), 1u);
    EXPECT_EQ(tree[0].children[0].text, QStringLiteral("110 b"));
    EXPECT_EQ(tree[1].text, QStringLiteral("230 c"));
    EXPECT_TRUE(tree[1].children.empty());
    // Kinds 1 to 99 all stand at the top.
    EXPECT_EQ(KindTree({{5, QStringLiteral("x")}, {7, QStringLiteral("y")}}).size(), 2u);
}

TEST(KindTreeTest, TheKindQueryTakesItsClassificationsDefaultKind)
{
    // The first line of the SQL is skipped and only the part added for classifications 3 and 7 is
    // compared. Whole-number division gives an item's classification, so 3001 / 1000 = 3. Kind 0
    // and null both count as having no kind.
    EXPECT_EQ(KindQuerySql(120, {3, 7}).mid(1),
              (QStringList {
                  QStringLiteral("or (((fHinsyu = 0) or (fHinsyu is null)) and ((fCD / 1000 = 3)"),
                  QStringLiteral("or (fCD / 1000 = 7)"), QStringLiteral("))")}));
    // With no classification using the kind, the extra clause must vanish entirely, as an empty
    // pair of brackets would not be valid SQL.
    EXPECT_EQ(KindQuerySql(120, {}).size(), 1);
}

TEST(GuideColumnsTest, PlusAndMinusGoRound)
{
    // The count stays within 1 to 5 and wraps at both ends: 5 + 1 gives 1, and 1 - 1 gives 5.
    EXPECT_EQ(NextColumnCount(5, 1), 1);
    EXPECT_EQ(NextColumnCount(1, -1), 5);
    EXPECT_EQ(NextColumnCount(3, 1), 4);
}

// One part number and whether the prefix "ab" admits it. The text is read as UTF-8.
struct SearchCase {
    const char *partNo;
    bool accepted;
};
class PrefixSearchTest : public ::testing::TestWithParam<SearchCase> { };

TEST_P(PrefixSearchTest, ThePrefixIgnoresLetterCase)
{
    GuideSearch s;
    s.prefix = QStringLiteral("ab");
    EXPECT_EQ(s.matches(QString::fromUtf8(GetParam().partNo), {}, 0), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefixSearchTest,
                         ::testing::Values(SearchCase {"AB", true}, SearchCase {"ab-12", true},
                                           SearchCase {"Abz", true}, SearchCase {"AA9", false},
                                           SearchCase {"B", false}),
                         [](const auto &info) {
                             // The part number becomes the case name. GoogleTest accepts only
                             // letters, digits and underscores there, so a value such as "ab-12"
                             // cannot be used as it stands.
                             const auto &p = info.param;
                             return testsupport::caseName(p.partNo);
                         });

// The search is emptied between the groups, so a condition left from one cannot decide the next.
// Arguments that the current condition does not look at are passed empty or 0.
TEST(GuideSearchTest, ContainsNameAndPriceBounds)
{
    GuideSearch s;
    s.contains = {QStringLiteral("x1")};
    // The wanted text is lower case and the part number upper case: letter case is ignored here as
    // well, and the match may begin inside the part number.
    EXPECT_TRUE(s.matches(QStringLiteral("AX1-9"), {}, 0));
    EXPECT_FALSE(s.matches(QStringLiteral("AX2"), {}, 0));
    s = {};
    s.name = QStringLiteral("鉄");
    EXPECT_TRUE(s.matches({}, QStringLiteral("異形鉄筋"), 0));
    EXPECT_FALSE(s.matches({}, QStringLiteral("型枠"), 0));
    s = {};
    s.lowPrice = 100; // an empty upper bound sets no upper limit
    EXPECT_TRUE(s.matches({}, {}, 150));
    EXPECT_FALSE(s.matches({}, {}, 99));
    // The lower bound of 100 still stands, so 150 passes it and is turned down by the upper bound
    // of 120 alone.
    s.highPrice = 120;
    EXPECT_FALSE(s.matches({}, {}, 150));
}

// Stands in for the window that receives picks. Item codes are kept in the order they arrive, so a
// test can check both that a pick happened and that it happened once. Code picks are accepted but
// leave no trace.
class MaterialRecordingTarget : public guide::PickTarget {
public:
    bool PutCodePick(int, const QString &, const QString &) override { return true; }
    bool PutItemPick(int itemCode) override
    {
        picks.append(itemCode);
        return true;
    }
    QList<int> picks;
};

// Item codes carry their classification in the thousands: 1001 and 1002 belong to classification 1
// with default kind 100, and 2001 to classification 2 with default kind 120. The first two items
// are written without a kind and 2001 with kind 0, which gives the tests both forms of a missing
// kind.
class MaterialGuideTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        addClass(1, 100, QStringLiteral("鉄筋"));
        addClass(2, 120, QStringLiteral("型枠"));
        addItem(1001, {{"fHinban", QStringLiteral("AB-1")}, {"fTanka", 100.0}});
        addItem(1002, {{"fHinban", QStringLiteral("ab-12")}, {"fTanka", 200.0}});
        addItem(2001, {{"fHinban", QStringLiteral("CD")}, {"fHinsyu", 0}});
        addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
               {{"fCD", 100}, {"fMei", QStringLiteral("鉄")}});
        addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
               {{"fCD", 120}, {"fMei", QStringLiteral("木")}});
        // The guide is made after the rows are written, so it opens on filled tables.
        guideWindow.reset(NewMaterialGuide(nullptr));
        guide::setPickTarget(&target);
    }
    void TearDown() override
    {
        // The pick target is a plain pointer to a member of this fixture, so it is withdrawn
        // before that member goes. The window follows, and with it its tables and queries, before
        // the base fixture tears down.
        guide::setPickTarget(nullptr);
        guideWindow.reset();
        ItemMasterFixture::TearDown();
    }
    // Only fills the box; the list does not change until SearchStart. The box is used without a
    // null check, so the name must be that of an existing QLineEdit.
    void search(const char *box, const QString &text)
    {
        guideWindow->findChild<QLineEdit *>(QString::fromLatin1(box))->setText(text);
    }
    std::unique_ptr<TFrmGid2> guideWindow;
    MaterialRecordingTarget target;
};

TEST_F(MaterialGuideTest, StartsOnTheClassificationsAndDrillsDown)
{
    EXPECT_EQ(guide::materialGuide(), guideWindow.get());
    EXPECT_EQ(guideWindow->windowTitle(), QStringLiteral("材料 ｶﾞｲﾄﾞ [ﾃﾞﾌｫﾙﾄ]"));
    EXPECT_TRUE(guideWindow->ShowsClassList());
    EXPECT_EQ(guideWindow->TblHme5.RecordCount(), 2);
    guideWindow->PickItem(); // a pick on a classification drills down
    EXPECT_FALSE(guideWindow->ShowsClassList());
    // The pick opened classification 1, which holds 1001 and 1002; 2001 belongs to the other one.
    EXPECT_EQ(guideWindow->TblGHin.RecordCount(), 2);
    EXPECT_TRUE(target.picks.isEmpty());
    guideWindow->GoToCode(1002);
    guideWindow->PickItem();
    EXPECT_EQ(target.picks, (QList<int> {1002}));
    // The classification of the item shown leaves the list as it is.
    guideWindow->GoToCode(1);
    EXPECT_EQ(guideWindow->TblGHin.FieldByName("fCD").AsInteger(), 1002);
    guideWindow->GoToCode(2001);
    EXPECT_EQ(guideWindow->TblGHin.FieldByName("fCD").AsInteger(), 2001);
    // Kind 0 shows the classification's default kind.
    EXPECT_EQ(guideWindow->TblGHin.FieldByName("fHinsyu").DisplayText(), QStringLiteral("120"));
    guideWindow->GoToCode(0);
    EXPECT_TRUE(guideWindow->ShowsClassList());
}

// Enter on the list picks the item; with Ctrl, Shift or Alt held it is another key.
TEST_F(MaterialGuideTest, EnterAlonePicksFromTheList)
{
    // The window must be shown first, because isVisible() is false for children of a hidden window
    // and the loop below would find no list.
    guideWindow->show();
    guideWindow->GoToCode(1002);
    QWidget *list = nullptr;
    // Which of the four lists is in use depends on the display, so the visible one is taken
    // instead of a fixed name.
    for (const char *name : {"DBCtrGrd2", "HinGrd1", "ZaiGrd1", "DbGrdHin1"}) {
        auto *shown = guideWindow->findChild<QWidget *>(QString::fromLatin1(name));
        if (shown && shown->isVisible())
            list = shown;
    }
    ASSERT_TRUE(list);
    for (const Qt::KeyboardModifiers held :
         {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(list, Qt::Key_Return, held);
        // Qt reports the Enter key of the number pad with KeypadModifier set. That flag is added
        // to the held key so the press looks like a real one.
        QTest::keyClick(list, Qt::Key_Enter, held | Qt::KeypadModifier);
    }
    EXPECT_TRUE(target.picks.isEmpty());
    QTest::keyClick(list, Qt::Key_Return);
    // The list holds exactly one code, which also shows that the six presses with a held key left
    // nothing behind.
    EXPECT_EQ(target.picks, (QList<int> {1002}));
}

TEST_F(MaterialGuideTest, SearchFiltersAllItemsAndGoToCodeRemovesIt)
{
    // The prefix keeps AB-1 and ab-12 and drops CD. The search starts from the classification
    // list, so it also has to switch to the items.
    search("Edit1", QStringLiteral("ab"));
    guideWindow->SearchStart();
    EXPECT_EQ(guideWindow->TblGHin.RecordCount(), 2);
    EXPECT_FALSE(guideWindow->ShowsClassList());
    // Edit1 still holds "ab", so the price narrows the same two items. Their prices are 100 and
    // 200, and a bound of 150 parts them.
    search("Edit6", QStringLiteral("150"));
    guideWindow->SearchStart();
    EXPECT_EQ(guideWindow->TblGHin.RecordCount(), 1);
    guideWindow->GoToCode(0);
    EXPECT_FALSE(guideWindow->TblGHin.Filtered());
    // GoToCode 0 on the classification list only removes the filter.
    guideWindow->GoToCode(0);
    EXPECT_TRUE(guideWindow->ShowsClassList());
}

TEST_F(MaterialGuideTest, APriceBoundThatIsNoNumberIsRefusedAtTheStart)
{
    search("Edit1", QStringLiteral("ab"));
    search("Edit5", QStringLiteral("1x"));
    guideWindow->SearchStart();
    // The whole list of boxes is compared, so one refusal may show only one message. The refusal
    // comes before anything changes: the list stays on the classifications and no filter is set,
    // although the prefix was valid.
    EXPECT_EQ(dialogs.boxTexts(),
              (QStringList {QStringLiteral("\r\n単価の範囲には数値を入力してください。")}));
    EXPECT_TRUE(guideWindow->ShowsClassList());
    EXPECT_FALSE(guideWindow->TblGHin.Filtered());
}

TEST_F(MaterialGuideTest, PartNumberLookUpTakesTheOneMatchingItem)
{
    EXPECT_EQ(guideWindow->LookUpPartNumber(QStringLiteral("cd")), 2001);
    // The return value 0 means no single answer. The narrowed list stays in place, so the two
    // candidates can still be seen.
    EXPECT_EQ(guideWindow->LookUpPartNumber(QStringLiteral("ab")), 0); // two items remain
    EXPECT_EQ(guideWindow->TblGHin.RecordCount(), 2);
}

TEST_F(MaterialGuideTest, KindViewListsItemsOfTheClassificationsDefaultKind)
{
    guideWindow->GoToCode(2001);
    guideWindow->SetDisplay(TFrmGid2::KindView);
    ASSERT_TRUE(guideWindow->QryHin1.Active());
    // Item 2001 has kind 0 and is found through the default kind 120 of classification 2. Items
    // 1001 and 1002 fall under kind 100 and stay out.
    EXPECT_EQ(guideWindow->QryHin1.RecordCount(), 1);
    EXPECT_EQ(guideWindow->QryHin1.FieldByName("fCD").AsInteger(), 2001);
    guideWindow->PickItem();
    EXPECT_EQ(target.picks, (QList<int> {2001}));
    guideWindow->SetDisplay(TFrmGid2::ClassView);
    EXPECT_TRUE(guideWindow->QryHin2.Active());
    // Changing the display keeps the current item, although the two views read from different
    // queries.
    EXPECT_EQ(guideWindow->QryHin2.FieldByName("fCD").AsInteger(), 2001);
}

// The part-number index narrows the rows before the record filter: whatever the prefix, the
// search lists exactly the items whose part numbers the prefix admits.
TEST_F(MaterialGuideTest, ThePrefixSearchListsWhatThePrefixAdmits)
{
    // Many values sit at the edges of the letter ranges in character order: "`" comes just before
    // "a", "[" just after "Z" and "{" just after "z". An index range that ignores case can easily
    // take in or lose such neighbours. For the prefix "z" only Z9 and z-1 may appear, not "{".
    const char *const partNos[]
        = {"AB", "ab-12", "Abz", "AA9",  "B",  "`x", "a`",   "[1",   "Z9",    "z-1",
           "{",  "~A",    "9",   "ａｂ", "ｱｲ", "ｱ",  "鉄筋", "Ab鉄", "AB鉄x", "ab'c"};
    // Codes from 3001 keep these items apart from the fixture's own, two of which also begin with
    // "ab". The check for codes above 3000 below relies on this.
    int code = 3001;
    std::map<int, QString> parts;
    for (const char *partNo : partNos) {
        parts[code] = QString::fromUtf8(partNo);
        addItem(code++, {{"fHinban", QString::fromUtf8(partNo)}});
    }
    // This item gets code 3021 and is not entered in the map, so listing it for any of the
    // prefixes makes the comparison fail.
    addItem(code, {}); // no part number
    for (const char *prefix :
         {"ab", "AB", "a", "`", "z", "Z", "[", "~", "9", "ab'", "ｱ", "鉄", "ab鉄", "ａ"}) {
        SCOPED_TRACE(prefix);
        GuideSearch rule;
        rule.prefix = QString::fromUtf8(prefix);
        QList<int> expected;
        for (const auto &[c, part] : parts)
            if (rule.matches(part, {}, 0))
                expected.append(c);
        search("Edit1", rule.prefix);
        guideWindow->SearchStart();
        QList<int> found;
        for (guideWindow->TblGHin.First(); !guideWindow->TblGHin.Eof(); guideWindow->TblGHin.Next())
            if (const int c = guideWindow->TblGHin.FieldByName("fCD").AsInteger(); c > 3000)
                found.append(c);
        // The map runs in ascending code order, so the comparison also requires the window to list
        // the items by code.
        EXPECT_EQ(found, expected);
    }
}

// A name searched in the window finds the items matches() admits: the database narrows the
// rows by the name, and letter case, quotes and texts CP932 cannot hold change nothing.
TEST_F(MaterialGuideTest, TheNameSearchFindsWhatTheRuleAdmits)
{
    // "管鋼" has the characters of "鋼管" in the other order and must not match it. "?管" is there
    // because a conversion to CP932 may turn "𠮷" into a question mark, and a search for "𠮷" would
    // then wrongly find it.
    const char *const names[] = {"鋼管 15A", "鋼管 15a", "SGP鋼管",   "ｺｳｶﾝ", "it's 鋼管",
                                 "鋼",       "管鋼",     "𠮷野 鋼管", "?管",  "15A"};
    int code = 3001;
    std::map<int, QString> stored;
    dbdomain::install({}); // an older master holds a name CP932 cannot hold
    for (const char *name : names) {
        stored[code] = QString::fromUtf8(name);
        addItem(code++, {{"fMei", QString::fromUtf8(name)}});
    }
    // The rules are lifted only while the rows are written; the searches below run with the field
    // rules installed.
    installFieldRules();
    for (const char *wanted : {"鋼管", "15A", "15a", "it's", "ｺｳ", "𠮷", "?", "鋼管 15A"}) {
        SCOPED_TRACE(wanted);
        GuideSearch rule;
        rule.name = QString::fromUtf8(wanted);
        QList<int> expected;
        for (const auto &[c, name] : stored)
            if (rule.matches({}, name, 0))
                expected.append(c);
        search("EdMei", rule.name);
        guideWindow->SearchStart();
        QList<int> found;
        for (guideWindow->TblGHin.First(); !guideWindow->TblGHin.Eof(); guideWindow->TblGHin.Next())
            if (const int c = guideWindow->TblGHin.FieldByName("fCD").AsInteger(); c > 3000)
                found.append(c);
        EXPECT_EQ(found, expected);
    }
}

// Items written without a kind stand, like items of kind 0, under their classification's kind.
TEST_F(MaterialGuideTest, KindViewListsItemsWithoutAKindUnderTheirClassificationsKind)
{
    // Makes sure the fixture really left the kind null; with a 0 stored, this test would only
    // repeat the case of item 2001.
    ASSERT_TRUE(itemField(1002, "fHinsyu").isNull());
    guideWindow->GoToCode(1002);
    guideWindow->SetDisplay(TFrmGid2::KindView);
    auto *tree = guideWindow->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree->currentItem(), nullptr);
    // The tree stands on kind 100, which the item does not hold itself: it comes from
    // classification 1, and the name from the kind table.
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("100 鉄"));
    QList<int> listed;
    for (guideWindow->QryHin1.First(); !guideWindow->QryHin1.Eof(); guideWindow->QryHin1.Next())
        listed.append(guideWindow->QryHin1.FieldByName("fCD").AsInteger());
    EXPECT_EQ(listed, (QList<int> {1001, 1002}));
    // The classification view shows their classification's kind too.
    guideWindow->SetDisplay(TFrmGid2::ClassView);
    EXPECT_EQ(guideWindow->QryHin2.FieldByName("fCD").AsInteger(), 1002);
    EXPECT_EQ(guideWindow->QryHin2.FieldByName("fHinsyu").DisplayText(), QStringLiteral("100"));
}

// Every caption of the tool bar fits its button, and the item list shows the guide's eight
// item fields under their labels (not every field of the item table). Pictures of the four
// displays and of the search panel go to the folder ZM_SHOTS names, for a look.
TEST_F(MaterialGuideTest, TheToolBarFitsItsCaptionsAndTheListShowsTheItemFields)
{
    for (auto *button : guideWindow->findChild<QWidget *>(QStringLiteral("Panel3"))
                            ->findChildren<QToolButton *>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The 4 pixels leave a little room around the caption, so text that only just fits is
        // refused.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 4, button->width());
    }
    const QString shots = qEnvironmentVariable("ZM_SHOTS");
    const auto picture = [&](const char *name) {
        // Without the variable no picture is taken, and the checks of the test do not depend on
        // one.
        if (!shots.isEmpty())
            guideWindow->grab().save(shots + u'/' + QString::fromLatin1(name));
    };
    guideWindow->resize(740, 300);
    guideWindow->show();
    picture("guide-tiles.png");
    guideWindow->GoToCode(1001);
    picture("guide-item-tiles.png");
    guideWindow->SetDisplay(TFrmGid2::Grid);
    auto *grid = guideWindow->findChild<DBGrid *>(QStringLiteral("HinGrd1"));
    QStringList columns;
    // Field name and title are joined into one text per column, so a single comparison covers
    // number, order and labels.
    for (int i = 0; i < grid->Columns().Count(); ++i)
        columns.append(grid->Columns()[i].FieldName() + u' ' + grid->Columns()[i].TitleCaption());
    EXPECT_EQ(columns,
              (QStringList {"fCD ｺｰﾄﾞ", "fHinsyu 品種", "fHinban 品番", "fMei 品名", "fTani 単位",
                            "fTanka 単価", "fGenka 原価", "fTeika 定価"}));
    picture("guide-grid.png");
    guideWindow->SetDisplay(TFrmGid2::ClassView);
    picture("guide-class-view.png");
    guideWindow->SetDisplay(TFrmGid2::KindView);
    picture("guide-kind-view.png");
    guideWindow->ShowSearch(true);
    search("Edit1", QStringLiteral("ab"));
    guideWindow->SearchStart();
    picture("guide-search.png");
}

TEST_F(MaterialGuideTest, PlusAndMinusChangeTheTileColumns)
{
    guideWindow->SetColumnCount(5);
    // SpBtn4 steps up and SpBtn5 steps down. Starting at 5 makes both clicks cross the wrap, from
    // 5 to 1 and back.
    guideWindow->findChild<QToolButton *>(QStringLiteral("SpBtn4"))->click();
    EXPECT_EQ(guideWindow->ColumnCount(), 1);
    guideWindow->findChild<QToolButton *>(QStringLiteral("SpBtn5"))->click();
    EXPECT_EQ(guideWindow->ColumnCount(), 5);
}

} // namespace

namespace {

// The main window makes the guide through the maker the guide unit installs.
TEST_F(MaterialGuideTest, TheInstalledMakerMakesTheGuide)
{
    // The fixture's own guide goes first, so the guide found by materialGuide() below can only be
    // the newly made one.
    guideWindow.reset();
    InstallMaterialGuideMaker();
    ASSERT_TRUE(guide::MaterialGuideMaker);
    std::unique_ptr<guide::MaterialGuideLink> made(guide::MaterialGuideMaker(nullptr));
    // Ownership stays with the smart pointer, and this is only a second view of the same object.
    // The cast shows that the maker really returns this window type.
    auto *materials = dynamic_cast<TFrmGid2 *>(made.get());
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(guide::materialGuide(), materials);
    made->SetColumnCount(4);
    EXPECT_EQ(made->ColumnCount(), 4);
}

} // namespace
