// The code changes of the item window killed for real: a child process changes a
// classification's code on 分類登録 (its items move with it) or an item's code on 品名編集 (its
// set rows follow it) on this user's item master, and is killed before the first or the second
// commit of the change. The next start finds the change whole or not at all: never items under a
// classification that is gone, never set rows under a code no item has.
#include "ItemMasterFixture.h"

#include "masters/ui/ZMHin.h"
#include "support/ChildCase.h"
#include "support/KillPoints.h"

#include <csignal>
#include <cstdio>

namespace {

const char *const kFoldersVar = "ZM_CODE_KILL_FOLDERS"; // work|masters|items
const char *const kChangeVar = "ZM_CODE_KILL_CHANGE"; // "class" or "item"
const char *const kCommitVar = "ZM_CODE_KILL_COMMIT"; // the commit killed before

// ---- The child: one change, as the user makes it ----------------------------------------

class CodeChangeKillChild : public ItemMasterFixture { };

TEST_F(CodeChangeKillChild, DISABLED_ChangesTheCode)
{
    const QStringList theirs = qEnvironmentVariable(kFoldersVar).split(u'|');
    ASSERT_EQ(theirs.size(), 3);
    dbm->PointAtFolders(theirs[0], theirs[1], theirs[2]);
    const bool classChange = qEnvironmentVariable(kChangeVar) == u"class";
    TFrmHin window;
    window.ShowPage(classChange ? TFrmHin::Classes : TFrmHin::Items);
    Table &table = classChange ? window.TblHme : window.TblHin;
    ASSERT_TRUE(table.Locate(QStringLiteral("fCD"), {classChange ? 3 : 3001}));
    testsupport::killBeforeCommitIn(theirs[2], qEnvironmentVariableIntValue(kCommitVar));
    table.Edit();
    table.FieldByName("fCD").SetAsInteger(classChange ? 5 : 3005);
    table.Post();
    std::printf("posted\n");
    std::fflush(stdout);
    std::raise(SIGKILL);
}

// ---- The parent ------------------------------------------------------------------------

struct KillCase {
    const char *name;
    const char *change;
    int commit;
    bool stands; // the change is in the item master
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

class CodeChangeKillTest : public ItemMasterFixture, public ::testing::WithParamInterface<KillCase> {
protected:
    QList<int> classCodes() const
    {
        Table t(folders.items, QStringLiteral("Z9HIMST.DB"));
        t.Open();
        QList<int> codes;
        for (t.First(); !t.Eof(); t.Next())
            codes << t.FieldByName("fCD").AsInteger();
        return codes;
    }
};

TEST_P(CodeChangeKillTest, TheNextStartFindsTheChangeWholeOrNotAtAll)
{
    const KillCase c = GetParam();
    addClass(3, 100);
    addItem(3001, {{"fSetFlg", "1"}});
    addItem(3002, {{"fSetFlg", "2"}});
    addSetRow(3001, 1, 3002);
    const auto child = testsupport::startChildCase(
        QStringLiteral("CodeChangeKillChild.DISABLED_ChangesTheCode"),
        {{QString::fromLatin1(kFoldersVar),
          QStringList {folders.work, folders.masters, folders.items}.join(u'|')},
         {QString::fromLatin1(kChangeVar), QString::fromLatin1(c.change)},
         {QString::fromLatin1(kCommitVar), QString::number(c.commit)}});
    ASSERT_TRUE(child->waitForFinished(60000));
    ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
        << child->readAllStandardOutput().toStdString()
        << child->readAllStandardError().toStdString();

    using Rows = std::vector<std::tuple<int, int, int>>;
    if (QByteArrayView(c.change) == "class") {
        EXPECT_EQ(classCodes(), c.stands ? QList<int> {5} : QList<int> {3});
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({5001, 5002}) : QList<int>({3001, 3002}));
        EXPECT_EQ(setRows(), (c.stands ? Rows {{5001, 1, 5002}} : Rows {{3001, 1, 3002}}));
    } else {
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({3002, 3005}) : QList<int>({3001, 3002}));
        EXPECT_EQ(setRows(), (c.stands ? Rows {{3005, 1, 3002}} : Rows {{3001, 1, 3002}}));
    }
}

// Killed before the first commit of the change, and before the second (the change that was
// one write commits then whole, and the process ends after it).
INSTANTIATE_TEST_SUITE_P(
    EveryCommit, CodeChangeKillTest,
    ::testing::Values(KillCase {"Class_First", "class", 1, false},
                      KillCase {"Class_Second", "class", 2, true},
                      KillCase {"Item_First", "item", 1, false},
                      KillCase {"Item_Second", "item", 2, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
