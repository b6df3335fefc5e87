// The code changes of the item window killed for real: a child process changes a
// classification's code on 分類登録 (its items move with it), an item's code on 品名編集 (its
// set rows follow it) or a range of codes with ｺｰﾄﾞ変更 (with its undo logs) on this user's
// item master, and is killed before the first or the second commit of the change, or at a step
// of the commit with its logs. The next start finds the change whole or not at all (never items
// under a classification that is gone, never set rows under a code no item has) and nothing
// else of it. The deletes of the same windows are killed the same way: a classification with its
// items, a set item or a child on 品名編集, and a row of the set window (and a row added there,
// with the renumbering and the child's mark that follow it).
#include "ItemMasterFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ItemLogs.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/ZMHani2.h"
#include "masters/ui/ZMHin.h"
#include "support/ChildCase.h"
#include "support/GridTyping.h"
#include "support/KillPoints.h"
#include "support/ModalDialogs.h"

#include "ui_ZMHani3.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

const char *const kFoldersVar = "ZM_CODE_KILL_FOLDERS"; // work|masters|items
const char *const kChangeVar = "ZM_CODE_KILL_CHANGE"; // "class", "item" or "range"
const char *const kCommitVar = "ZM_CODE_KILL_COMMIT"; // the commit killed before, or 0
const char *const kStepVar = "ZM_CODE_KILL_STEP"; // the hin::CommitStep killed at, or -1

// ---- The child: one change, as the user makes it ----------------------------------------

class CodeChangeKillChild : public ItemMasterFixture { };

TEST_F(CodeChangeKillChild, DISABLED_ChangesTheCode)
{
    const QStringList theirs = runOnFoldersFrom(kFoldersVar);
    ASSERT_EQ(theirs.size(), 3);
    const QString change = qEnvironmentVariable(kChangeVar);
    TFrmHin window;
    window.ShowPage(change == u"class" ? TFrmHin::Classes : TFrmHin::Items);
    if (const int commit = qEnvironmentVariableIntValue(kCommitVar); commit > 0)
        testsupport::killBeforeCommitIn(theirs[2], commit);
    if (const auto step = hin::CommitStep(qEnvironmentVariableIntValue(kStepVar)); int(step) >= 0)
        hin::CommitStepReached = [step](hin::CommitStep reached) {
            if (reached == step)
                std::raise(SIGKILL);
        };
    if (change == u"range") {
        window.SetRowSelect(true);
        window.SelectAllRows();
        testsupport::whenShown<TFrmHani3>([](TFrmHani3 *dialog) {
            QTest::keyClicks(dialog->ui->eNewHin, QStringLiteral("3005"));
            testsupport::child<QAbstractButton>(dialog, "Button1")->click();
        });
        testsupport::child<QAbstractButton>(&window, "SpCdAdd")->click();
    } else {
        const bool classChange = change == u"class";
        Table &table = classChange ? window.TblHme : window.TblHin;
        ASSERT_TRUE(table.Locate(QStringLiteral("fCD"), {classChange ? 3 : 3001}));
        table.Edit();
        table.FieldByName("fCD").SetAsInteger(classChange ? 5 : 3005);
        table.Post();
    }
    std::raise(SIGKILL);
}

// ---- The parent ------------------------------------------------------------------------

struct KillCase {
    const char *name;
    const char *change;
    int commit; // killed before this commit (0: not)
    int step; // killed at this hin::CommitStep (-1: not)
    bool stands; // the change is in the item master
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

// The parent: starts the child case on its folders and, once it was killed, makes the next start.
class KillFixture : public ItemMasterFixture {
protected:
    void runKilledChild(const char *caseName, QList<std::pair<QString, QString>> variables)
    {
        variables.append({QString::fromLatin1(kFoldersVar), foldersForChild()});
        const auto child = testsupport::startChildCase(QString::fromLatin1(caseName), variables);
        QByteArray program;
        ASSERT_TRUE(testsupport::waitForChildLine(*child, "program", &program));
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
            << child->readAllStandardOutput().toStdString()
            << child->readAllStandardError().toStdString();
        nextStartOf(program);
    }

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

class CodeChangeKillTest : public KillFixture, public ::testing::WithParamInterface<KillCase> { };

TEST_P(CodeChangeKillTest, TheNextStartFindsTheChangeWholeOrNotAtAll)
{
    const KillCase c = GetParam();
    addClass(3, 100);
    addItem(3001, {{"fSetFlg", "1"}});
    addItem(3002, {{"fSetFlg", "2"}});
    addSetRow(3001, 1, 3002);
    runKilledChild("CodeChangeKillChild.DISABLED_ChangesTheCode",
                   {{QString::fromLatin1(kChangeVar), QString::fromLatin1(c.change)},
                    {QString::fromLatin1(kCommitVar), QString::number(c.commit)},
                    {QString::fromLatin1(kStepVar), QString::number(c.step)}});
    if (HasFatalFailure())
        return;

    using Rows = std::vector<std::tuple<int, int, int>>;
    if (QByteArrayView(c.change) == "class") {
        EXPECT_EQ(classCodes(), c.stands ? QList<int> {5} : QList<int> {3});
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({5001, 5002}) : QList<int>({3001, 3002}));
        EXPECT_EQ(setRows(), (c.stands ? Rows {{5001, 1, 5002}} : Rows {{3001, 1, 3002}}));
    } else if (QByteArrayView(c.change) == "item") {
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({3002, 3005}) : QList<int>({3001, 3002}));
        EXPECT_EQ(setRows(), (c.stands ? Rows {{3005, 1, 3002}} : Rows {{3001, 1, 3002}}));
    } else {
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({3005, 3006}) : QList<int>({3001, 3002}));
        EXPECT_EQ(setRows(), (c.stands ? Rows {{3005, 1, 3006}} : Rows {{3001, 1, 3002}}));
        // The undo takes back the change that committed, or none.
        EXPECT_EQ(hin::ReadSideFile(hin::SideFile::ItemLog).isEmpty(), !c.stands);
    }
    // Nothing else of it: no log being written, no note of a commit.
    QStringList left = QDir(folders.work).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("~$|\\.mrk$"))), QStringList());
}

// Killed before the first commit of the change, and before the second (the change that was
// one write commits then whole, and the process ends after it); the range at each step of its
// commit with the undo logs, and after it.
INSTANTIATE_TEST_SUITE_P(EveryCommit, CodeChangeKillTest,
                         ::testing::Values(KillCase {"Class_First", "class", 1, -1, false},
                                           KillCase {"Class_Second", "class", 2, -1, true},
                                           KillCase {"Item_First", "item", 1, -1, false},
                                           KillCase {"Item_Second", "item", 2, -1, true},
                                           KillCase {"Range_LogsFinished", "range", 0, 0, false},
                                           KillCase {"Range_NoteWritten", "range", 0, 1, false},
                                           KillCase {"Range_Committed", "range", 0, 2, true},
                                           KillCase {"Range_LogsNamed", "range", 0, 3, true},
                                           KillCase {"Range_End", "range", 0, -1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The deletes -----------------------------------------------------------------------

const char *const kDeleteVar = "ZM_CODE_KILL_DELETE"; // what goes (DeleteKillCase::change)

class MasterDeleteKillChild : public ItemMasterFixture { };

TEST_F(MasterDeleteKillChild, DISABLED_Deletes)
{
    const QStringList theirs = runOnFoldersFrom(kFoldersVar);
    ASSERT_EQ(theirs.size(), 3);
    const QString change = qEnvironmentVariable(kDeleteVar);
    TFrmHin window;
    window.ShowPage(change == u"class" ? TFrmHin::Classes : TFrmHin::Items);
    window.show();
    TFrmSet1 *set = nullptr;
    if (change.startsWith(u"setRow")) {
        set = new TFrmSet1(&window);
        set->show();
        ASSERT_TRUE(set->TblSet1.Locate(QStringLiteral("fCD"), {3001}));
    }
    if (const int commit = qEnvironmentVariableIntValue(kCommitVar); commit > 0)
        testsupport::killBeforeCommitIn(theirs[2], commit);
    const auto ctrlDelete = [](QWidget *grid) {
        ASSERT_TRUE(grid);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    };
    if (change == u"class") {
        ASSERT_TRUE(window.TblHme.Locate(QStringLiteral("fCD"), {3}));
        ctrlDelete(window.findChild<DBGrid *>(QStringLiteral("DBGrd3")));
    } else if (change == u"item" || change == u"child") {
        ASSERT_TRUE(window.TblHin.Locate(QStringLiteral("fCD"), {change == u"item" ? 3001 : 3002}));
        ctrlDelete(window.ItemGrid());
    } else if (change == u"setRowDelete") {
        ctrlDelete(set->findChild<DBGrid *>(QStringLiteral("DBGrd7")));
    } else {
        // A row added below the last one, its child typed; closing the window stores it.
        auto *grid = set->findChild<DBGrid *>(QStringLiteral("DBGrd7"));
        ASSERT_TRUE(grid);
        QApplication::setActiveWindow(set);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        testsupport::typeIntoCell(grid, "fHinCD", QStringLiteral("3003"));
        set->close();
    }
    std::raise(SIGKILL);
}

struct DeleteKillCase {
    const char *name;
    const char *change;
    int commit; // killed before this commit
    const char *after; // the master once the delete (or the row added) stands
};

void PrintTo(const DeleteKillCase &c, std::ostream *os)
{
    *os << c.name;
}

// A classification 3 with the set item 3001, its child 3002 in row 1, and the item 3003.
const char *const kBeforeDelete = "classes 3 | items 3001:1 3002:2 3003: | sets 3001.1=3002";

class MasterDeleteKillTest : public KillFixture,
                             public ::testing::WithParamInterface<DeleteKillCase> {
protected:
    // The classifications, the items with their set flags and the set rows (set.row=child).
    std::string masterNow() const
    {
        QStringList classes {QStringLiteral("classes")};
        for (int code : classCodes())
            classes << QString::number(code);
        QStringList items {QStringLiteral("items")};
        for (int code : itemCodes())
            items << QStringLiteral("%1:%2").arg(code).arg(setFlag(code));
        QStringList sets {QStringLiteral("sets")};
        for (const auto &[set, row, child] : setRows())
            sets << QStringLiteral("%1.%2=%3").arg(set).arg(row).arg(child);
        return (classes.join(u' ') + QStringLiteral(" | ") + items.join(u' ')
                + QStringLiteral(" | ") + sets.join(u' '))
            .toStdString();
    }
};

TEST_P(MasterDeleteKillTest, TheNextStartFindsTheDeleteWholeOrNotAtAll)
{
    const DeleteKillCase c = GetParam();
    addClass(3, 100);
    addItem(3001, {{"fSetFlg", "1"}});
    addItem(3002, {{"fSetFlg", "2"}});
    addItem(3003);
    addSetRow(3001, 1, 3002);
    ASSERT_EQ(masterNow(), kBeforeDelete);
    runKilledChild("MasterDeleteKillChild.DISABLED_Deletes",
                   {{QString::fromLatin1(kDeleteVar), QString::fromLatin1(c.change)},
                    {QString::fromLatin1(kCommitVar), QString::number(c.commit)}});
    if (HasFatalFailure())
        return;
    EXPECT_EQ(masterNow(), c.commit == 1 ? kBeforeDelete : c.after);
}

// Killed before the first commit (nothing of it stands) and before the second (the delete that
// was one write commits whole, and the process ends after it).
constexpr const char *kClassGone = "classes | items | sets";
constexpr const char *kSetItemGone = "classes 3 | items 3002: 3003: | sets";
constexpr const char *kChildGone = "classes 3 | items 3001:1 3003: | sets";
constexpr const char *kSetRowGone = "classes 3 | items 3001:1 3002: 3003: | sets";
constexpr const char *kSetRowAdded
    = "classes 3 | items 3001:1 3002:2 3003:2 | sets 3001.1=3002 3001.2=3003";
INSTANTIATE_TEST_SUITE_P(
    EveryCommit, MasterDeleteKillTest,
    ::testing::Values(DeleteKillCase {"Class_First", "class", 1, kClassGone},
                      DeleteKillCase {"Class_Second", "class", 2, kClassGone},
                      DeleteKillCase {"SetItem_First", "item", 1, kSetItemGone},
                      DeleteKillCase {"SetItem_Second", "item", 2, kSetItemGone},
                      DeleteKillCase {"Child_First", "child", 1, kChildGone},
                      DeleteKillCase {"Child_Second", "child", 2, kChildGone},
                      DeleteKillCase {"SetRow_First", "setRowDelete", 1, kSetRowGone},
                      DeleteKillCase {"SetRow_Second", "setRowDelete", 2, kSetRowGone},
                      DeleteKillCase {"SetRowAdded_First", "setRowAdd", 1, kSetRowAdded},
                      DeleteKillCase {"SetRowAdded_Second", "setRowAdd", 2, kSetRowAdded}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
