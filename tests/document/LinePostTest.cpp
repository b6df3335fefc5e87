#include "core/EngineFixture.h"

#include "core/LineEntry.h"
#include "document/EstimateDocument.h"
#include "document/LineRules.h"
#include "document/TestView.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

// Lines stored through the document's own storage: posted into its lines table as any view
// posts them, with nothing wired by the caller. The document completes and numbers the line,
// posts it whole with the totals it carries up, relinks and begins levels, and tells what it
// stored.

namespace {

class NoQuestions : public ItemLineHost {
public:
    int ChooseLineFactor() override { return 0; }
    std::optional<int> ChooseFormulaFactor(const QString &) override { return std::nullopt; }
};

class LinePostTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cover({{"fTanKu", 1}});
        level(0, 0);
        level(1, 0);
        levelRow(0, 1, 1);
        item(1, 1, "1000", "600",
             {{"fMSu", "1"}, {"fGSu", "1"}, {"fMTan", "1000"}, {"fMGen", "600"}});
        item(1, 2, "2000", "1500",
             {{"fMSu", "2"}, {"fGSu", "2"}, {"fMTan", "1000"}, {"fMGen", "750"}});
        sumLine(1, 3, LineKind::Subtotal, 1, 2);
        document = std::make_unique<EstimateDocument>(*dbm, QString::fromLatin1(Key));
        document->Open();
        document->RecalculateAll(2, 0);
        document->ForgetChanges();
        document->ShowLines(1);
        document->SetView(&view);
        QObject::connect(document.get(), &EstimateDocument::LineStored,
                         [this](const EstimateDocument::StoredLine &line) {
                             told << QStringLiteral("stored %1/%2%3")
                                         .arg(line.level)
                                         .arg(line.row)
                                         .arg(line.inserted ? QStringLiteral(" inserted")
                                                            : QString());
                         });
        QObject::connect(
            document.get(), &EstimateDocument::LevelStarted, [this](int level, bool firstLine) {
                told << QStringLiteral("level %1%2")
                            .arg(level)
                            .arg(firstLine ? QStringLiteral(" with its name line") : QString());
            });
    }

    void TearDown() override
    {
        document.reset();
        EngineTest::TearDown();
    }

    Table &lines() { return document->TblMei; }

    // The stored rows of level 1 as "row:code:amount", and sum lines with their range.
    std::string levelOne()
    {
        QStringList rows;
        Table t(folder, QStringLiteral("Z9MEISAI.DB"));
        t.Open();
        t.SetRange({Key, 1}, {Key, 1});
        for (t.First(); !t.Eof(); t.Next()) {
            QString text = t.FieldByName("fGyoNo").AsString() + u':'
                + t.FieldByName("fHinCD").AsString() + u':'
                + Fixed::fromDouble(t.FieldByName("fKin").AsFloat()).toString();
            if (t.FieldByName("fGyoKu").AsInteger() == int(LineKind::Subtotal))
                text += u'[' + t.FieldByName("fMSu").AsString() + u'-'
                    + t.FieldByName("fGSu").AsString() + u']';
            rows << text;
        }
        return rows.join(u' ').toStdString();
    }

    std::string amountOf(const char *table, const QVariantList &key)
    {
        return Fixed::fromDouble(value(table, key, "fKin").toDouble()).toString().toStdString();
    }

    // A new line of the shown level standing at row `at`: inserted before the line there, or
    // appended after the last.
    void newLineAt(int at)
    {
        if (lines().FindKey({Key, document->LinesLevel(), at}))
            lines().Insert();
        else
            lines().Append();
    }

    // A new item line of `quantity` at `price`, posted at row `at`.
    void postNewLine(int at, const char *quantity, const char *price)
    {
        newLineAt(at);
        lines().FieldByName("fHinCD").SetAsString(QStringLiteral("1001"));
        lines().FieldByName("fHinsyu").SetAsInteger(100);
        lines().FieldByName("fMSu").SetAsString(QString::fromLatin1(quantity));
        lines().FieldByName("fGSu").SetAsString(QString::fromLatin1(quantity));
        lines().FieldByName("fMTan").SetAsString(QString::fromLatin1(price));
        document->CalcLineAmounts();
        lines().Post();
    }

    std::unique_ptr<EstimateDocument> document;
    TestView view;
    QStringList told; // what the document's signals told
};

// Inserted before row 2, appended after the subtotal, over the stored row 1: each is stored
// with its number, the rows and the subtotal's range after an inserted line move down, the
// totals follow up to the cover, the estimate is changed and what was stored is told.
TEST_F(LinePostTest, ALineIsNumberedWhereItStandsAndItsTotalsCarriedUpToTheCover)
{
    const struct {
        const char *name;
        std::function<void()> post;
        const char *rows, *total, *told;
    } cases[] = {
        {"Inserted", [this] { postNewLine(2, "3", "1000"); },
         "1:1001:1000 2:1001:3000 3:1001:2000 4:91001:6000[1-3]", "6000", "stored 1/2 inserted"},
        {"Appended", [this] { postNewLine(4, "2", "1000"); },
         "1:1001:1000 2:1001:2000 3:91001:3000[1-2] 4:1001:2000", "5000", "stored 1/4 inserted"},
        {"Changed",
         [this] {
             ASSERT_TRUE(lines().FindKey({Key, 1, 1}));
             lines().Edit();
             lines().FieldByName("fMSu").SetAsString(QStringLiteral("5"));
             document->CalcLineAmounts();
             lines().Post();
         },
         "1:1001:5000 2:1001:2000 3:91001:7000[1-2]", "7000", "stored 1/1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        document->TakeUndoSnapshot();
        told.clear();
        c.post();
        EXPECT_EQ(levelOne(), c.rows);
        EXPECT_EQ(amountOf("Z9MEISAI.DB", {Key, 0, 1}), c.total);
        EXPECT_EQ(amountOf("Z9KENMEI.DB", {Key}), c.total);
        EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
        EXPECT_EQ(told, QStringList {QString::fromUtf8(c.told)});
        EXPECT_TRUE(document->IsModified());
        EXPECT_TRUE(document->BackupPending());
        document->Undo();
        document->ForgetChanges();
        document->FlushBackup();
    }
}

// What a command puts into an inserted line before it is stored, its row number included
// (a special line preset at the row it stands at), does not decide where it goes.
TEST_F(LinePostTest, AnInsertedLineTakesItsPlaceWhateverNumberACommandGaveIt)
{
    newLineAt(2);
    lines().FieldByName("fGyoNo").SetAsInteger(2);
    lines().FieldByName("fHinCD").SetAsString(QString::number(int(SpecialLineCode::Note)));
    lines().FieldByName("fGyoKu").SetAsInteger(int(LineKind::Note));
    lines().FieldByName("fMei").SetAsString(QStringLiteral("注記"));
    lines().Post();

    EXPECT_EQ(levelOne(), "1:1001:1000 2:91003:0 3:1001:2000 4:91001:3000[1-3]");
    EXPECT_EQ(told, QStringList {QStringLiteral("stored 1/2 inserted")});
}

// Nothing stored, nothing changed: an inserted line without a code is given up, a stored
// line left without its code and a line of a level that has gone are refused with their
// reasons, a line whose entry the view still refuses stays in edit, and an edit that changes
// no value writes nothing.
TEST_F(LinePostTest, ALineNotStoredLeavesTheEstimateUnchanged)
{
    postNewLine(4, "1", "1000"); // a line as the document stores it
    document->ForgetChanges();
    document->FlushBackup();
    told.clear();
    const std::string before = levelOne();
    int givenUp = 0;
    QObject::connect(document.get(), &EstimateDocument::LineGivenUp, [&givenUp] { ++givenUp; });

    newLineAt(2);
    lines().FieldByName("fMei").SetAsString(QStringLiteral("名前だけ"));
    EXPECT_ANY_THROW(lines().Post());
    EXPECT_EQ(lines().State(), DataSetState::Browse);
    EXPECT_EQ(givenUp, 1);

    view.mayStore = false;
    ASSERT_TRUE(lines().FindKey({Key, 1, 1}));
    lines().Edit();
    lines().FieldByName("fMei").SetAsString(QStringLiteral("直し中"));
    EXPECT_ANY_THROW(lines().Post());
    EXPECT_EQ(lines().State(), DataSetState::Edit);
    lines().Cancel();
    view.mayStore = true;

    // Its figures would stay in the level's total, and the file would leave it out.
    ASSERT_TRUE(lines().FindKey({Key, 1, 1}));
    lines().Edit();
    lines().FieldByName("fHinCD").Clear();
    EXPECT_ANY_THROW(lines().Post());
    EXPECT_EQ(lines().State(), DataSetState::Edit);
    EXPECT_EQ(view.refusals,
              QStringList {QStringLiteral(
                  "\r\nコードのない明細は登録できません。コードを入力してください。")});
    lines().Cancel();
    view.refusals.clear();

    ASSERT_TRUE(lines().FindKey({Key, 1, 4}));
    lines().Edit();
    lines().Post();
    told.clear();

    // Level 1 gone, as an undo may take it: no level record, no level row leading to it.
    {
        Table levels(folder, QStringLiteral("Z9KBN.DB"));
        levels.Open();
        ASSERT_TRUE(levels.FindKey({Key, 1}));
        levels.Delete();
    }
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fHinCD", "1001"}});
    document->Refresh();
    // Its box comes once the post has ended, not while its transaction is open.
    bool refusedInsideWrite = false;
    view.whenRefused = [this, &refusedInsideWrite] {
        refusedInsideWrite = Connection::find(folder)->inTransaction();
    };
    EXPECT_ANY_THROW(postNewLine(5, "1", "1"));
    EXPECT_FALSE(refusedInsideWrite);
    EXPECT_EQ(
        view.refusals,
        QStringList {QStringLiteral("\r\nこの工事項目は削除されています。明細を登録できません。")});
    lines().Cancel();

    EXPECT_EQ(levelOne(), before);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->BackupPending());
}

// 99,999 × 99,999,999 still fits the level's total; a line of 5 × 10^13 does not: it is
// stored nowhere, every total stays as it was, the estimate is not changed by it, nothing is
// told of it and what the view would write elsewhere for it is never written.
TEST_F(LinePostTest, ALineWhoseTotalsDoNotFitLeavesTheEstimateAsItWas)
{
    postNewLine(3, "99999", "99999999");
    EXPECT_EQ(view.storedElsewhere, 1);
    const std::string before = levelOne();
    const std::string levelTotal = amountOf("Z9MEISAI.DB", {Key, 0, 1});
    const std::string coverTotal = amountOf("Z9KENMEI.DB", {Key});
    document->ForgetChanges();
    told.clear();

    EXPECT_ANY_THROW(postNewLine(4, "250000", "200000000"));
    lines().Cancel();
    EXPECT_EQ(view.aboutToStore, 2);
    EXPECT_EQ(view.storedElsewhere, 1);
    EXPECT_TRUE(told.isEmpty());

    EXPECT_EQ(levelOne(), before);
    EXPECT_EQ(amountOf("Z9MEISAI.DB", {Key, 0, 1}), levelTotal);
    EXPECT_EQ(amountOf("Z9KENMEI.DB", {Key}), coverTotal);
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    EXPECT_FALSE(document->IsModified());
}

// A level holds 999 lines: a line inserted or appended beyond them is refused before it is
// entered, the user told, whoever inserts it; a level with room for one takes it.
TEST_F(LinePostTest, ALevelTakesNoLineBeyondItsLast)
{
    // Lines stored straight into level 1 after its three, up to `last`.
    int next = 4;
    const auto fillTo = [this, &next](int last) {
        Table t(folder, QStringLiteral("Z9MEISAI.DB"));
        t.Open();
        Transaction transaction(t);
        for (int row = std::exchange(next, last + 1); row <= last; ++row) {
            t.Append();
            t.FieldByName("fMisNo").SetAsString(QString::fromLatin1(Key));
            t.FieldByName("fKouNo").SetAsInteger(1);
            t.FieldByName("fGyoNo").SetAsInteger(row);
            t.FieldByName("fHinCD").SetAsString(QStringLiteral("1001"));
            t.Post();
        }
        transaction.Commit();
        document->Refresh();
    };
    fillTo(998);
    lines().Append();
    EXPECT_EQ(lines().State(), DataSetState::Insert);
    lines().Cancel();
    EXPECT_EQ(view.levelFull, 0);

    fillTo(999);
    ASSERT_EQ(lines().RecordCount(), 999);
    lines().Last();
    EXPECT_ANY_THROW(lines().Append());
    ASSERT_TRUE(lines().FindKey({Key, 1, 500}));
    EXPECT_ANY_THROW(lines().Insert());
    EXPECT_EQ(lines().State(), DataSetState::Browse);
    EXPECT_EQ(lines().RecordCount(), 999);
    EXPECT_EQ(view.levelFull, 2);
    EXPECT_TRUE(document->LevelTakesLines(0));
    EXPECT_FALSE(document->LevelTakesLines(1));
}

// A line of level 0 that takes up the code 2 makes level 2 below it, which begins with its
// name line; given up again (an item's code), the level is detached from the tree.
TEST_F(LinePostTest, ALevelRowMakesItsLevelAndGivingItUpDetachesIt)
{
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fKouRen").SetAsString(QStringLiteral("1")); // name lines wanted
    dbm->TblDrv.Post();
    int relinked = 0;
    QObject::connect(document.get(), &EstimateDocument::LevelsRelinked,
                     [&relinked] { ++relinked; });
    document->ShowLines(0);
    lines().Append();
    lines().FieldByName("fHinCD").SetAsString(QStringLiteral("2"));
    lines().FieldByName("fMei").SetAsString(QStringLiteral("内装工事"));
    lines().Post();
    EXPECT_EQ(told,
              (QStringList {QStringLiteral("stored 0/2 inserted"),
                            QStringLiteral("level 2 with its name line")}));
    EXPECT_EQ(relinked, 1);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 2}, "fOKouNo").toInt(), 0);
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 2, 1}, "fHinCD").toString(), QStringLiteral("91000"));
    EXPECT_EQ(value("Z9MEISAI.DB", {Key, 2, 1}, "fMei").toString(), QStringLiteral("内装工事"));

    ASSERT_TRUE(lines().FindKey({Key, 0, 2}));
    lines().Edit();
    lines().FieldByName("fHinCD").SetAsString(QStringLiteral("1001"));
    lines().Post();
    EXPECT_EQ(relinked, 2);
    EXPECT_EQ(value("Z9KBN.DB", {Key, 2}, "fOKouNo").toInt(), 1000);
}

// A line changed behind the totals (a tool, an import): the recalculation takes every total
// from the lines again, up to the cover, and the estimate is changed by it.
TEST_F(LinePostTest, TheRecalculationTakesEveryTotalFromTheLines)
{
    setRow("Z9MEISAI.DB", {Key, 1, 2}, {{"fMSu", "5"}, {"fGSu", "5"}});
    setRow("Z9MEISAI.DB", {Key, 0, 1}, {{"fKin", "1"}});
    EXPECT_NE(dbm->CheckLevelTotals(Key), -1);

    document->RecalculateAll(2, 0);
    EXPECT_EQ(levelOne(), "1:1001:1000 2:1001:5000 3:91001:6000[1-2]");
    EXPECT_EQ(amountOf("Z9MEISAI.DB", {Key, 0, 1}), "6000");
    EXPECT_EQ(amountOf("Z9KENMEI.DB", {Key}), "6000");
    EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
    EXPECT_TRUE(document->IsModified());

    // Once more there is nothing to recompute: nothing written, nothing changed.
    document->ForgetChanges();
    document->RecalculateAll(2, 0);
    EXPECT_FALSE(document->IsModified());
}

// ---- Set items -----------------------------------------------------------------------------

class SetExpansionTest : public LinePostTest {
protected:
    void SetUp() override
    {
        LinePostTest::SetUp();
        addRow("Z9HIMST.DB", {{"fCD", 1}, {"fHinsyu", 100}});
        const struct {
            int code;
            const char *name, *unit;
            int price, cost;
        } items[] = {{1500, "足場セット", "組", 0, 0},
                     {1501, "単管", "本", 300, 200},
                     {1502, "クランプ", "個", 120, 80},
                     {1503, "足場運搬", "式", 5000, 3500}};
        for (const auto &i : items)
            addRow("Z9HINMEI.DB",
                   {{"fCD", i.code},
                    {"fMei", QString::fromUtf8(i.name)},
                    {"fTani", QString::fromUtf8(i.unit)},
                    {"fTanka", i.price},
                    {"fGenka", i.cost},
                    {"fHinSu1", 4},
                    {"fSetFlg", i.code == 1500 ? QStringLiteral("1") : QStringLiteral("0")}});
        // 1599 is no longer an item; 1502 takes its own quantity (fKu1 1).
        const struct {
            int code;
            double multiplier;
            int ownQuantity;
        } members[] = {{1501, 3, 0}, {1599, 7, 0}, {1502, 9, 1}, {1503, 1, 0}};
        int row = 0;
        for (const auto &m : members)
            addRow("Z9HINSET.DB",
                   {{"fCD", 1500},
                    {"fGyo", ++row},
                    {"fHinCD", m.code},
                    {"fBai", m.multiplier},
                    {"fKu1", m.ownQuantity}});
    }

    // Puts the member's code into the line and completes it from the item master.
    void complete(int code)
    {
        lines().FieldByName("fHinCD").SetAsString(QString::number(code));
        NoQuestions host;
        CompleteItemLine(*dbm, QString::fromLatin1(Key), 1, lines(), code,
                         lines().FieldByName("fGyoNo").AsInteger(), LineEntryRulesOf(TblKen()),
                         false, false, host);
    }

    DataSet &TblKen() { return document->TblKen; }
};

TEST_F(SetExpansionTest, TheMembersComeInSetOrderWithoutTheMissingOne)
{
    const std::vector<EstimateDocument::SetMember> members = document->SetMembers(1500);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].code, 1501);
    EXPECT_EQ(members[0].perSet, 3);
    EXPECT_EQ(members[1].code, 1502);
    EXPECT_EQ(members[1].perSet, 4);
    EXPECT_EQ(members[2].code, 1503);
    EXPECT_TRUE(document->SetMembers(1501).empty());
}

// Two sets typed into a line inserted before line 2, and over the stored line 2: 1501 × 3 × 2,
// 1502 × 4 × 2 and the lump sum 1503 at 2 × 5,000 take the line's place, the lines after
// them and the subtotal's range move down, the totals follow; one undo gives the level back.
TEST_F(SetExpansionTest, TheMembersTakeTheLinesPlaceAndOneUndoGivesTheLevelBack)
{
    const struct {
        const char *name;
        bool overStoredLine;
        const char *expected;
        const char *levelTotal;
    } cases[] = {
        {"Inserted", false,
         "1:1001:1000 2:1501:1800 3:1502:960 4:1503:10000 5:1001:2000 6:91001:15760[1-5]", "15760"},
        {"OverLine2", true, "1:1001:1000 2:1501:1800 3:1502:960 4:1503:10000 5:91001:13760[1-4]",
         "13760"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = levelOne();
        UndoAvailable = false;
        document->ForgetChanges();
        if (c.overStoredLine) {
            ASSERT_TRUE(lines().FindKey({Key, 1, 2}));
            lines().Edit();
        } else {
            newLineAt(2);
        }
        lines().FieldByName("fHinCD").SetAsString(QStringLiteral("1500"));
        const int last = document->ExpandSet(2, document->SetMembers(1500),
                                             [this](int code) { complete(code); });

        EXPECT_EQ(last, 4);
        EXPECT_EQ(levelOne(), c.expected);
        EXPECT_EQ(amountOf("Z9MEISAI.DB", {Key, 0, 1}), c.levelTotal);
        EXPECT_EQ(amountOf("Z9KENMEI.DB", {Key}), c.levelTotal);
        EXPECT_EQ(dbm->CheckLevelTotals(Key), -1);
        EXPECT_TRUE(UndoAvailable);
        EXPECT_TRUE(document->IsModified());
        EXPECT_TRUE(told.isEmpty()); // the members are stored quietly

        document->Undo();
        EXPECT_EQ(levelOne(), before);
        document->ShowLines(1);
    }
}

TEST_F(SetExpansionTest, ASetWithoutMembersStoresNothing)
{
    const std::string before = levelOne();
    newLineAt(2);
    lines().FieldByName("fHinCD").SetAsString(QStringLiteral("1500"));
    EXPECT_EQ(document->ExpandSet(2, {}, [this](int code) { complete(code); }), 0);
    EXPECT_EQ(lines().State(), DataSetState::Browse);
    EXPECT_EQ(levelOne(), before);
    EXPECT_FALSE(document->IsModified());
}

} // namespace
