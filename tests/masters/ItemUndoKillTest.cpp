// An item tool killed for real at each step of its commit: a child process moves items to new
// codes on this user's item master and work folder and is killed at the step; afterwards the
// undo takes back that change when it committed, or the change before it when it did not, and
// no item is lost.
#include "ItemTablesFixture.h"
#include "support/ChildCase.h"

#include "masters/ItemClipboard.h"
#include "masters/ItemCodeTools.h"
#include "masters/ItemLogs.h"

#include <csignal>
#include <cstdio>

namespace {

const char *const kFoldersVar = "ZM_UNDO_KILL_FOLDERS"; // work|masters|items
const char *const kStepVar = "ZM_UNDO_KILL_STEP";

// ---- The child: the second change, killed at the step ---------------------------------

class ItemUndoKillChild : public ItemTablesFixture { };

TEST_F(ItemUndoKillChild, DISABLED_MovesTheItems)
{
    const QStringList theirs = qEnvironmentVariable(kFoldersVar).split(u'|');
    ASSERT_EQ(theirs.size(), 3);
    dbm->PointAtFolders(theirs[0], theirs[1], theirs[2]);
    const auto step = hin::CommitStep(qEnvironmentVariableIntValue(kStepVar));
    hin::CommitStepReached = [step](hin::CommitStep reached) {
        if (reached == step)
            std::raise(SIGKILL);
    };
    hin::MoveItemCodes({6001, 6003, 7001, false});
    std::printf("not killed\n");
}

// ---- The parent ----------------------------------------------------------------------

class ItemUndoKillTest : public ItemTablesFixture,
                         public ::testing::WithParamInterface<hin::CommitStep> { };

TEST_P(ItemUndoKillTest, TheUndoTakesBackTheLastChangeThatCommitted)
{
    addClass(5, 100);
    addClass(6, 100);
    addClass(7, 100);
    for (int code : {5001, 5002, 5003})
        addItem(code, {{"fTanka", code}});
    hin::MoveItemCodes({5001, 5003, 6001, false}); // the change before

    const auto child = testsupport::startChildCase(
        QStringLiteral("ItemUndoKillChild.DISABLED_MovesTheItems"),
        {{QString::fromLatin1(kFoldersVar),
          QStringList {folders.work, folders.masters, folders.items}.join(u'|')},
         {QString::fromLatin1(kStepVar), QString::number(int(GetParam()))}});
    ASSERT_TRUE(child->waitForFinished(60000));
    ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
        << child->readAllStandardOutput().toStdString()
        << child->readAllStandardError().toStdString();

    const bool committed = GetParam() >= hin::CommitStep::Committed;
    const QList<int> moved {7001, 7002, 7003};
    const QList<int> before {6001, 6002, 6003};
    EXPECT_EQ(itemCodes(), committed ? moved : before);
    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), committed ? before : QList<int>({5001, 5002, 5003}));
    EXPECT_EQ(itemField(committed ? 6002 : 5002, "fTanka").toInt(), 5002);
    // And the undo redoes once more.
    hin::UndoItemAction();
    EXPECT_EQ(itemCodes(), committed ? moved : before);
}

std::string stepName(const ::testing::TestParamInfo<hin::CommitStep> &info)
{
    static const char *const names[] = {"LogsFinished", "NoteWritten", "Committed", "LogsNamed"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ItemUndoKillTest,
                         ::testing::Values(hin::CommitStep::LogsFinished,
                                           hin::CommitStep::NoteWritten, hin::CommitStep::Committed,
                                           hin::CommitStep::LogsNamed),
                         stepName);

} // namespace
