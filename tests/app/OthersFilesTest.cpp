// Files under "~=" names beside the estimates that this program did not leave: another
// user's save writing its work file there, or a copy the user put there. The estimate list,
// 開く and 上書き保存 leave them as they are.
#include "app/ZMmain.h"
#include "estimate/EstimateFixture.h"

#include "files/DirSel3Scan.h"
#include "files/ui/DirSel3.h"
#include "support/ChildCase.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

const char *const kWorkFileVar = "ZM_OTHER_WORK_FILE";

// ---- The other user: a save that writes "~=" + the estimate's name beside it, as earlier
// versions of the program did, half of it now and the rest once told (a line on its input).

class OtherUsersSave : public ::testing::Test { };

TEST_F(OtherUsersSave, DISABLED_WritesItsWorkFile)
{
    QFile file(qEnvironmentVariable(kWorkFileVar));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'a'));
    ASSERT_TRUE(file.flush());
    std::printf("writing\n");
    std::fflush(stdout);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
    file.write(QByteArray(1000, 'b'));
    file.close();
    std::printf("written\n");
}

using OthersFilesTest = EstimateFixtureOn<TFrmMain>;

// R1 and R2 in the estimates folder, each with a file under its "~=" name: R1's being written
// by another user's save, R2's a copy the user keeps (no journal of this program names either).
// 一覧で開く lists the two estimates, 開く opens both and 上書き保存 saves each: no question,
// and both files stay as their writers made them, none in the trash.
TEST_F(OthersFilesTest, TheListOpenAndSaveLeaveThemAlone)
{
    for (const char *name : {"R1.zk7", "R2.zk7"}) {
        TFrmMis *window = NewEstimate(*FrmDbm);
        ASSERT_EQ(saveAs(window, files + QString::fromLatin1(name)), TFrmMis::SaveResult::Saved);
        ASSERT_TRUE(closeWindow(window));
    }
    const QString kept = files + QStringLiteral("~=R2.zk7");
    ASSERT_TRUE(QFile::copy(files + QStringLiteral("R2.zk7"), kept));
    const QByteArray keptBytes = bytesOf(kept);
    const QString written = files + QStringLiteral("~=R1.zk7");
    auto other
        = testsupport::startChildCase(QStringLiteral("OtherUsersSave.DISABLED_WritesItsWorkFile"),
                                      {{QString::fromLatin1(kWorkFileVar), written}});
    ASSERT_TRUE(testsupport::waitForChildLine(*other, "writing"))
        << other->readAllStandardError().toStdString();

    QStringList listed;
    QTimer::singleShot(0, [&listed] {
        ASSERT_TRUE(FrmHyo3);
        FrmHyo3->RefreshList(); // the shown list's own scan comes after this event
        FrmHyo3->RunScan();
        for (int row = 1; row < FrmHyo3->RowCount(); ++row) {
            listed << FrmHyo3->Cell(estlist::ColFile, row);
            FrmHyo3->PressRowMark(row, Qt::ControlModifier);
        }
        FrmHyo3->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
    });
    main->findChild<QAction *>(QStringLiteral("Open2"))->trigger();
    EXPECT_EQ(listed, (QStringList {QStringLiteral("R1.zk7"), QStringLiteral("R2.zk7")}));
    ASSERT_EQ(windows().size(), 2) << dialogs.boxTexts().join(u'|').toStdString();
    for (TFrmMis *window : windows()) {
        setCover(window, "fKMei", QStringLiteral("変更"));
        window->Item("Save1")->trigger();
        EXPECT_FALSE(window->Document().IsModified()) << window->windowTitle().toStdString();
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();

    other->write("go\n");
    other->closeWriteChannel();
    ASSERT_TRUE(testsupport::waitForChildLine(*other, "written"))
        << other->readAllStandardError().toStdString();
    other->waitForFinished();
    EXPECT_EQ(bytesOf(written), QByteArray(1000, 'a') + QByteArray(1000, 'b'));
    EXPECT_EQ(bytesOf(kept), keptBytes);
    EXPECT_EQ(QDir(trashFiles()).entryList({QStringLiteral("~=R*.zk7")}, QDir::Files),
              QStringList());
}

} // namespace
