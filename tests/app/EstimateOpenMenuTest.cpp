// Estimates opened and closed through the main window: its 開く command, the command line,
// closing the main window.
#include "app/ZMmain.h"
#include "estimate/EstimateOpenFixture.h"
#include "files/DosTestData.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

using EstimateOpenTest = EstimateOpenFixture<TFrmMain>;

TEST_F(EstimateOpenTest, TheOpenCommandImportsACharacterModeFile)
{
    using namespace dostest;
    Record sub = line(0, 1, 1, 0, 5000);
    sub.text(23, QStringLiteral("仮設工事"));
    const QString path = files + QStringLiteral("旧見積.zv4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cover keeps its totals and, at the rate in use, asks nothing.
    Record header1, header3;
    header1.be16(243, dbm->TblDrv.FieldByName("fZRitsu").AsInteger() * 10);
    header3.headerReal(0, 5000);
    file.write(dostest::file({level(0, 0), sub, level(1, 0), line(0, 1001, 2, 2500, 5000)}, header1,
                             Record(), header3));
    file.close();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    TFrmMis *window = windows()[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("旧見積"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKMei").AsString(),
              QStringLiteral("旧事務所改修"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fPass").AsString(), path);
    ASSERT_EQ(window->ui->Tree1->topLevelItemCount(), 1);
    ASSERT_EQ(window->ui->Tree1->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(), 5000);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// Files of the earlier versions open from 開く into a window of their lines and levels; the
// repairs of their version run (versions below 700 take the program's amount rounding), and
// versions 4 and 3 show the grid columns the file keeps.
TEST_F(EstimateOpenTest, EarlierVersionsOpenFromTheOpenCommand)
{
    const QString saved = savedEstimate(QStringLiteral("旧.zk7"));
    TFrmMis *source = OpenEstimate(*FrmDbm, saved, EstimateOpenMode::Normal);
    ASSERT_NE(source, nullptr);
    setCover(source, "fKinHa", 3);
    zmio::EstimateWindowContext context = source->Context();
    context.gridColumns.clear();
    const QStringList shown {QStringLiteral("fGyoNo"), QStringLiteral("fHinCD"),
                             QStringLiteral("fMei"), QStringLiteral("fKin")};
    for (const QString &field : shown)
        context.gridColumns.append({field, 77, false, 0, 0, 0});
    for (const char *extension : {".zk6", ".zk5", ".zk4", ".zk3"}) {
        const QString path = files + QStringLiteral("旧") + QLatin1String(extension);
        zmio::EarlierFormatWriterFor(path)(*FrmDbm, path, source->Key(), context,
                                           [](const QStringList &) { return true; });
    }
    source->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(source));
    KinHa = 1;

    for (const char *extension : {".zk6", ".zk5", ".zk4", ".zk3"}) {
        SCOPED_TRACE(extension);
        dialogs.boxes.clear();
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("旧")
                                                                    + QLatin1String(extension)});
        main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        ASSERT_EQ(windows().size(), 1);
        TFrmMis *window = windows()[0];
        EXPECT_EQ(window->windowTitle(), QStringLiteral("旧"));
        EXPECT_EQ(window->ui->Tree1->topLevelItem(0)->childCount(), 1);
        EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
        EXPECT_EQ(window->Document().TblKen.FieldByName("fKinHa").AsInteger(), 1);
        const bool gridInFile = QByteArray(extension) == ".zk4" || QByteArray(extension) == ".zk3";
        QStringList columns;
        for (int i = 0; i < window->LineGrid()->Columns().Count(); ++i)
            columns.append(window->LineGrid()->Columns()[i].FieldName());
        if (gridInFile)
            EXPECT_EQ(columns, shown);
        else
            EXPECT_GT(columns.size(), shown.size());
        window->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(window));
    }
}

// An earlier file keeps no labour-factor products: opening it fills them, and a subtotal whose
// range begins at a deleted row sums the lines after it, as it does once the engine sums it.
TEST_F(EstimateOpenTest, AnEarlierFilesSubtotalSumsItsRangeFromItsFirstLine)
{
    TFrmMis *source = NewEstimate(*FrmDbm);
    const auto item = [&](int row, const char *quantity, double factor) {
        addLine(source, 0, row,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", 0},
                 {"fMSu", QString::fromLatin1(quantity)},
                 {"fGSu", QString::fromLatin1(quantity)},
                 {"fKake", factor}});
    };
    item(2, "2", 1.5); // row 1 was deleted
    item(3, "1", 0.25);
    addLine(source, 0, 4,
            {{"fHinCD", QStringLiteral("91001")},
             {"fGyoKu", int(LineKind::Subtotal)},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("3")}});
    const QString path = files + QStringLiteral("旧小計.zk6");
    zmio::EarlierFormatWriterFor(path)(*FrmDbm, path, source->Key(), source->Context(),
                                       [](const QStringList &) { return true; });
    source->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(source));

    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1);
    TFrmMis *window = windows()[0];
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({window->Key(), 0, 4}));
    EXPECT_EQ(lines.FieldByName("fBuKin").AsFloat(), 3.25);
    EXPECT_EQ(lines.FieldByName("fBuGen").AsFloat(), 3.25);
    window->Document().ForgetChanges();
}

TEST_F(EstimateOpenTest, CommandLineOpensAndModeOneTakesTheSecondPath)
{
    const QString a = savedEstimate(QStringLiteral("a.zk7"));
    const QString b = savedEstimate(QStringLiteral("b.zk7"), QStringLiteral("別件"));
    main->Arguments = {a};
    main->show();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->windowTitle(), QStringLiteral("a"));
    EXPECT_FALSE(windows()[0]->Document().IsModified());
    windows()[0]->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(windows()[0]));

    main->OpenDialog1.fileName = a;
    main->Arguments = {a, b, QStringLiteral("1")};
    main->OpenEstimateFile(EstimateOpenMode::CommandLine);
    ASSERT_EQ(windows().size(), 1);
    TFrmMis *window = windows()[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("b"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fPass").AsString(), b);
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKMei").AsString(),
              QStringLiteral("新築工事"));
    EXPECT_TRUE(window->Document().IsModified());
}

// Relative paths on the command line are read against the folder the program was started in,
// though the data folder has become the current one since.
TEST_F(EstimateOpenTest, RelativePathsOnTheCommandLineAreReadFromTheStartFolder)
{
    savedEstimate(QStringLiteral("a.zk7"));
    savedEstimate(QStringLiteral("b.zk7"), QStringLiteral("別件"));
    QDir::setCurrent(testsupport::freshDir(QStringLiteral("data")));
    main->Arguments = {QStringLiteral("a.zk7")};
    main->show();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->windowTitle(), QStringLiteral("a"));
    ASSERT_TRUE(closeWindow(windows()[0]));

    main->OpenDialog1.fileName = files + QStringLiteral("a.zk7");
    main->Arguments = {QStringLiteral("a.zk7"), QStringLiteral("b.zk7"), QStringLiteral("1")};
    main->OpenEstimateFile(EstimateOpenMode::CommandLine);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->Document().TblKen.FieldByName("fPass").AsString(),
              files + QStringLiteral("b.zk7"));
}

// ---- Closing -------------------------------------------------------------------------------

using EstimateCloseTest = EstimateFixtureOn<TFrmMain>;

TEST_F(EstimateCloseTest, ClosingTheMainWindowClosesEveryEstimateWindowFirst)
{
    NewEstimate(*FrmDbm);
    TFrmMis *changed = NewEstimate(*FrmDbm);
    setCover(changed, "fKMei", QStringLiteral("変更"));
    dialogs.boxAnswers = {ui::Answer::Cancel};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(windows().size(), 2);

    dialogs.boxAnswers = {ui::Answer::No};
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis_1")), 0);
}

// 終了 chosen in the estimate window's own ﾌｧｲﾙ menu closes everything once that menu has
// finished with the command: the menu is never deleted while it still runs it.
TEST_F(EstimateCloseTest, QuittingFromTheEstimatesFileMenuLetsTheMenuFinishFirst)
{
    TFrmMis *window = shownNewEstimate();
    QMenu *file = nullptr;
    for (QMenu *menu : window->MergedMenus()) {
        if (menu->objectName() == QLatin1StringView("file1"))
            file = menu;
    }
    ASSERT_TRUE(file);
    QAction *exit = nullptr;
    for (QAction *item : file->actions()) {
        if (item->objectName() == QLatin1StringView("Exit1"))
            exit = item;
    }
    ASSERT_TRUE(exit && exit->isEnabled());
    bool running = true;
    bool deletedWhileRunning = false;
    QObject::connect(file, &QObject::destroyed, [&] { deletedWhileRunning = running; });
    file->popup(main->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    file->setActiveAction(exit);
    QTest::keyClick(file, Qt::Key_Return);
    running = false;
    EXPECT_FALSE(deletedWhileRunning);
    QTRY_VERIFY(windows().isEmpty());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
}

} // namespace
