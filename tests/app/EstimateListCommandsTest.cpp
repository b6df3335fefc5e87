/*
 * Runs the main window's list commands with a real folder of estimates and records which files
 * they ask to open. SetUp replaces OpenEstimateRoutine with a recorder, so no estimate is loaded.
 * Because a command does not return while its list is shown, run queues the test's actions first
 * and triggers the command afterwards; results are checked once the list has closed.
 */
#include "AppFixture.h"

#include "app/ZMmain.h"
#include "core/ZMGlobals.h"
#include "files/EstimateListTestData.h"
#include "files/ui/DirSel3.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

namespace {

// The list commands of the main window hand the files chosen in the list to the open
// routine.
class EstimateListCommands : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        folder = testsupport::freshDir(QStringLiteral("estimates")) + u'/';
        // Three ordinary estimates and one with a backup name, which the backup list must pick
        // out.
        for (const char *name : {"a.zk7", "b.zk6", "c.zk5", "~=d 1214_101010.zk7"})
            estlisttest::writeEstimate(folder + QString::fromLatin1(name));
        OpenEstimateRoutine
            = [this](const QString &fileName, EstimateOpenMode mode, const QString &) {
                  opened.append({fileName, int(mode)});
              };
        main = std::make_unique<TFrmMain>();
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it must not stay installed after the test.
        OpenEstimateRoutine = {};
        main.reset();
        BackupDir.clear();
        setMainWindowHost(nullptr);
        AppFixture::TearDown();
    }

    // Runs the command; while the list is shown, `inList` acts on it.
    void run(const char *command, std::function<void(TFrmHyo3 &)> inList)
    {
        // The zero timer fires inside the event loop of the shown list. It has to be set before
        // trigger(), which blocks until the list closes.
        QTimer::singleShot(0, [inList] {
            ASSERT_TRUE(FrmHyo3);
            FrmHyo3->RefreshList(); // the shown list's own scan comes after this event
            FrmHyo3->RunScan();
            inList(*FrmHyo3);
        });
        main->findChild<QAction *>(QString::fromLatin1(command))->trigger();
    }

    QString folder;
    std::unique_ptr<TFrmMain> main;
    QList<std::pair<QString, int>> opened;
};

TEST_F(EstimateListCommands, TheListOpensTheMarkedFilesInRowOrder)
{
    QDir::setCurrent(folder);
    SettingsStore().writeString(QStringLiteral("HyoMaxCnt"), QString());
    // MaxCount is not expected to be -1, so a list that never ran its actions fails the check
    // below.
    int maxCount = -1;
    run("Open2", [&](TFrmHyo3 &list) {
        maxCount = list.MaxCount;
        // Row 3 is marked before row 1, yet a.zk7 must be opened before c.zk5: row order counts,
        // not the order of the clicks.
        list.PressRowMark(3, Qt::NoModifier);
        list.PressRowMark(1, Qt::ControlModifier);
        list.findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
    });
    EXPECT_EQ(maxCount, 0); // an empty value counts as 0
    EXPECT_EQ(opened,
              (QList<std::pair<QString, int>> {{folder + QStringLiteral("a.zk7"), 0},
                                               {folder + QStringLiteral("c.zk5"), 0}}));
    EXPECT_EQ(QDir::currentPath() + u'/', folder);
}

TEST_F(EstimateListCommands, ClosingTheListOpensNothing)
{
    QDir::setCurrent(folder);
    SettingsStore().writeString(QStringLiteral("HyoMaxCnt"), QStringLiteral("2"));
    int maxCount = -1;
    run("SpHyo", [&](TFrmHyo3 &list) {
        maxCount = list.MaxCount;
        list.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    EXPECT_EQ(maxCount, 2);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EstimateListCommands, TheBackupListOpensTheCurrentBackup)
{
    BackupDir = folder;
    QString caption;
    QStringList files;
    run("B1", [&](TFrmHyo3 &list) {
        caption = list.windowTitle();
        // Row 0 holds no file, so reading starts at 1.
        for (int row = 1; row < list.RowCount(); ++row)
            files << list.Cell(estlist::ColFile, row);
        // No row is marked here: the button opens the current one.
        list.findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
    });
    EXPECT_EQ(caption, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ一覧"));
    EXPECT_EQ(files, QStringList {"~=d 1214_101010.zk7"});
    EXPECT_EQ(
        opened,
        (QList<std::pair<QString, int>> {{folder + QStringLiteral("~=d 1214_101010.zk7"), 0}}));
}

} // namespace
