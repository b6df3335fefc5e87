/*
 * Checks the code guide window TFrmGid against masters filled in a test database: which list it
 * shows for a kind, how the search and the group list narrow the customers, and what a pick hands
 * on. A list is chosen with SetListKind, read by ShowCodeList and then examined through Qry1,
 * while Qry2 holds the groups. Picks leave through the registered guide::PickTarget, a part
 * RecordingTarget plays here. The window is registered as the code guide while it lives, and
 * RefreshCodeGuide rereads its list from outside.
 */
#include "MastersFixture.h"

#include "masters/ui/ZM50Gid.h"
#include "masters/ui/searchTis.h"
#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

struct Pick {
    int kind;
    QString code;
    QString name;
};

// Stands for the estimate window. It is registered for exactly its own lifetime, so a test has a
// pick target only from the line that declares it.
class RecordingTarget : public guide::PickTarget {
public:
    RecordingTarget() { guide::setPickTarget(this); }
    ~RecordingTarget() override { guide::setPickTarget(nullptr); }
    bool PutCodePick(int kind, const QString &code, const QString &name) override
    {
        picks.append({kind, code, name});
        return true;
    }
    bool PutItemPick(int) override { return false; }
    QList<Pick> picks;
};

} // namespace

class CodeGuideTest : public MastersFixture {
protected:
    // The rows come in pairs that differ where a search could go wrong: 50% beside 500 and A_B
    // beside AxB for the SQL wildcards, and a phone number that begins with 03 beside one that
    // only contains it. Groups 1 and 2 split the customers into two and four.
    void SetUp() override
    {
        MastersFixture::SetUp();
        const struct {
            int code;
            const char *upper;
            const char *phone;
            int group;
        } customers[] = {{1, "東西建設", "03-1234-5678", 1},
                         {2, "南北工務店", "1203-555", 1},
                         {3, "割引50%商会", "", 2},
                         {4, "割引500商会", "", 2},
                         {5, "A_B物産", "", 2},
                         {6, "AxB物産", "", 2}};
        for (const auto &c : customers)
            addRow("Z8TIS.DB",
                   {{"fTeiCD", c.code},
                    {"fTei1", QString::fromUtf8(c.upper)},
                    {"fTei2", QStringLiteral("御中")},
                    {"fTel1", QString::fromUtf8(c.phone)},
                    {"fCD2", c.group}});
        addRow("Z6BCO.DB", {{"fBikCD", 1}, {"fBikou", QStringLiteral("現場渡し")}});
        addRow("Z8MBC.DB", {{"fBikCD", 1}, {"fBikou", QStringLiteral("支給品")}});
        addRow("Z8MBC.DB", {{"fBikCD", 2}, {"fBikou", QStringLiteral("別途")}});
        addRow("Z6TANI.DB", {{"fCode", 1}, {"fMei", QStringLiteral("m")}});
    }

    QList<int> listedCodes(TFrmGid &gid)
    {
        QList<int> codes;
        // Walks the query itself, so its cursor is left past the last row; move it before reading
        // or picking a current row.
        for (gid.Qry1.First(); !gid.Qry1.Eof(); gid.Qry1.Next())
            codes << gid.Qry1.Fields(0).AsInteger();
        return codes;
    }
};

TEST_F(CodeGuideTest, ShowsEachListOnceAndSwitchesByItsSkipWord)
{
    TFrmGid gid;
    EXPECT_EQ(guide::codeGuide(), &gid);
    gid.SetListKind(0);
    gid.ShowCodeList();
    EXPECT_EQ(gid.windowTitle(), u"ｺｰﾄﾞ ｶﾞｲﾄﾞ [提出先]");
    EXPECT_EQ(gid.Qry1.RecordCount(), 6);
    // The window is never shown here, so isVisibleTo asks whether the tool bar would appear with
    // it.
    EXPECT_TRUE(gid.ToolBar()->isVisibleTo(&gid));
    // This seventh customer stays out of the list until another kind has been shown and kind 0
    // comes back, where the last check counts 7.
    addRow("Z8TIS.DB", {{"fTeiCD", 7}});
    gid.ShowCodeList(); // shown already: not read again
    EXPECT_EQ(gid.Qry1.RecordCount(), 6);

    gid.SetListKind(8);
    gid.ShowCodeList();
    EXPECT_EQ(gid.windowTitle(), u"ｺｰﾄﾞ ｶﾞｲﾄﾞ [明細備考]");
    EXPECT_EQ(gid.Qry1.RecordCount(), 2);
    gid.SetListKind(2);
    gid.ShowCodeList(); // "[備考]" is not in "[明細備考]"
    EXPECT_EQ(gid.windowTitle(), u"ｺｰﾄﾞ ｶﾞｲﾄﾞ [備考]");
    EXPECT_EQ(gid.Qry1.RecordCount(), 1);
    EXPECT_FALSE(gid.ToolBar()->isVisibleTo(&gid));
    gid.SetListKind(8);
    gid.ShowCodeList();
    EXPECT_EQ(gid.Qry1.RecordCount(), 2);

    // Kind 4 lays its tiles out in three columns. The count belongs to the grid that all kinds
    // share, so going back to kind 0 must restore it.
    EXPECT_EQ(gid.Tiles()->ColCount(), gid.InitialColCount);
    gid.SetListKind(4);
    gid.ShowCodeList();
    EXPECT_EQ(gid.Tiles()->ColCount(), 3);
    gid.SetListKind(0);
    gid.ShowCodeList();
    EXPECT_EQ(gid.Tiles()->ColCount(), gid.InitialColCount);
    EXPECT_EQ(gid.Qry1.RecordCount(), 7);
}

TEST_F(CodeGuideTest, SearchTakesTypedTextLiterally)
{
    TFrmGid gid;
    gid.ShowCodeList();
    struct Case {
        const char *upper;
        const char *phone;
        QList<int> codes;
    };
    // An empty field sets no condition. As wildcards, 50% would also list customer 4 and A_B
    // customer 6; 03 leaves out 1203-555 because the phone is matched from its start. A lone
    // quotation mark finds nothing and must not break the statement.
    for (const Case &c :
         {Case {"", "03", {1}}, Case {"50%", "", {3}}, Case {"A_B", "", {5}},
          Case {"割引", "", {3, 4}}, Case {"\"", "", {}}, Case {"建設", "03", {1}}}) {
        gid.SearchCustomers(QString::fromUtf8(c.upper), QString(), QString::fromUtf8(c.phone));
        EXPECT_EQ(listedCodes(gid), c.codes) << c.upper << " " << c.phone;
    }
    // The typed text must reach the query by another way than its SQL text, which is what keeps
    // quotes and wildcards literal.
    for (const QString &text : gid.Qry1.SQL())
        EXPECT_FALSE(text.contains(u"建設")) << text.toStdString();

    // All three fields empty: the dialog counts as cancelled and the list stays.
    gid.ExecSearch = [](TFrSearchTis &dialog) {
        // Each customer was stored with 御中 in fTei2, so a search on that field alone brings back
        // all six after the single row of the last case.
        dialog.EdTei2()->setText(QStringLiteral("御中"));
        return true;
    };
    gid.findChild<QAction *>(QStringLiteral("ToolButton5"))->trigger();
    EXPECT_EQ(gid.Qry1.RecordCount(), 6);
    TFrSearchTis empty;
    QTest::mouseClick(empty.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    EXPECT_EQ(empty.result(), QDialog::Rejected);
}

TEST_F(CodeGuideTest, GroupListFiltersTheCustomers)
{
    TFrmGid gid;
    gid.ShowCodeList();
    // Opening the group list ties the customers to the current row of Qry2. With no group there is
    // no current row, and the list is empty.
    gid.GroupButton()->trigger();
    EXPECT_TRUE(gid.GroupList()->isVisibleTo(&gid));
    EXPECT_EQ(gid.Qry2.RecordCount(), 0);
    EXPECT_EQ(gid.Qry1.RecordCount(), 0); // no groups: no customers, no error

    gid.GroupButton()->trigger(); // up
    addRow("Z8GRP.DB", {{"fCD", 1}, {"fMei", QStringLiteral("東京")}});
    addRow("Z8GRP.DB", {{"fCD", 2}, {"fMei", QStringLiteral("大阪")}});
    EXPECT_EQ(listedCodes(gid), (QList<int> {1, 2, 3, 4, 5, 6}));
    gid.GroupButton()->trigger();
    EXPECT_EQ(listedCodes(gid), (QList<int> {1, 2}));
    // Moving in the group query is enough to filter the customers again; nothing else is called.
    gid.Qry2.Next();
    EXPECT_EQ(listedCodes(gid), (QList<int> {3, 4, 5, 6}));
    gid.SearchCustomers(QStringLiteral("物産"), QString(), QString());
    EXPECT_EQ(listedCodes(gid), (QList<int> {5, 6}));
    // Closing the group list drops the search as well as the group: two rows were listed, and all
    // six return.
    gid.GroupButton()->trigger();
    EXPECT_FALSE(gid.GroupList()->isVisibleTo(&gid));
    EXPECT_EQ(gid.Qry1.RecordCount(), 6);
}

TEST_F(CodeGuideTest, PicksGoToTheEstimateWindow)
{
    TFrmGid gid;
    gid.SetListKind(8);
    gid.ShowCodeList();
    gid.PickCode(); // no estimate window: nothing happens
    RecordingTarget target;
    // The second remark is made current, so the pick checked below cannot be a first row taken by
    // default.
    gid.Qry1.Last();
    QTest::keyClick(gid.Tiles(), Qt::Key_A); // letters are dropped
    // With Ctrl, Shift or Alt held, Enter is another key.
    for (const Qt::KeyboardModifiers held :
         {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(gid.Tiles(), Qt::Key_Return, held);
        // The Enter of the keypad carries KeypadModifier by itself, so it is sent together with
        // the held key.
        QTest::keyClick(gid.Tiles(), Qt::Key_Enter, held | Qt::KeypadModifier);
    }
    EXPECT_TRUE(target.picks.isEmpty());
    QTest::keyClick(gid.Tiles(), Qt::Key_Return);
    ASSERT_EQ(target.picks.size(), 1);
    EXPECT_EQ(target.picks[0].kind, 8);
    EXPECT_EQ(target.picks[0].code, u"2");
    EXPECT_EQ(target.picks[0].name, u"別途");
    gid.SetListKind(0);
    gid.ShowCodeList();
    // The new list starts at its first row, and the name handed on is the upper line alone,
    // without 御中.
    gid.PickCode();
    EXPECT_EQ(target.picks.last().kind, 0);
    EXPECT_EQ(target.picks.last().code, u"1");
    EXPECT_EQ(target.picks.last().name, u"東西建設");
}

TEST_F(CodeGuideTest, MasterDialogsRefreshTheListTheyShow)
{
    std::unique_ptr<guide::CodeGuideLink> created(CreateCodeGuide(nullptr));
    // The window made through the factory is the one that Instance finds, and it has read the
    // customers without a call to ShowCodeList.
    TFrmGid *gid = TFrmGid::Instance();
    ASSERT_EQ(created.get(), static_cast<guide::CodeGuideLink *>(gid));
    EXPECT_EQ(gid->Qry1.RecordCount(), 6);
    addRow("Z8TIS.DB", {{"fTeiCD", 8}});
    // Only a refresh for the kind on display reads again: 1 leaves the six rows, 0 brings in the
    // new customer.
    RefreshCodeGuide(1);
    EXPECT_EQ(gid->Qry1.RecordCount(), 6);
    RefreshCodeGuide(0);
    EXPECT_EQ(gid->Qry1.RecordCount(), 7);
    // Deleting the window must clear both ways of finding it, or later calls would reach a dead
    // object. The local gid pointer dangles from here on.
    created.reset();
    EXPECT_EQ(TFrmGid::Instance(), nullptr);
    EXPECT_EQ(guide::codeGuide(), nullptr);
}
