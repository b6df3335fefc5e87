#include "EstimateFixture.h"

#include "core/LineVocabulary.h"
#include "files/DosTestData.h"
#include "platform/ui/DbGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

namespace {

class EstimateOpenTest : public EstimateFixture {
protected:
    // A saved estimate with a subject, a level and lines; its window is closed again.
    QString savedEstimate(const QString &name, const QString &subject = QStringLiteral("新築工事"))
    {
        TFrmMis *window = NewEstimate();
        setCover(window, "fKMei", subject);
        addLevel(window, 1, 0);
        addLine(window, 0, 1,
                {{"fHinCD", QStringLiteral("1")}, {"fMei", QStringLiteral("仮設工事")}});
        addLine(window, 1, 1,
                {{"fHinCD", QStringLiteral("1001")}, {"fMei", QStringLiteral("足場")}});
        const QString path = files + name;
        EXPECT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
        EXPECT_TRUE(closeWindow(window));
        dialogs.boxes.clear();
        return path;
    }
};

TEST_F(EstimateOpenTest, OpensAFileIntoANamedWindowWithItsTree)
{
    const QString path = savedEstimate(QStringLiteral("見積B.zk7"));
    TFrmMis *window = OpenEstimate(path, EstimateOpenMode::Normal);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("見積B"));
    EXPECT_TRUE(window->Document().BackupName().startsWith(QStringLiteral("見積B ")));
    EXPECT_EQ(FrmMis, window);
    ASSERT_EQ(window->ui->Tree1->topLevelItemCount(), 1);
    QTreeWidgetItem *root = window->ui->Tree1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("新築工事"));
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(window->ui->LKouNo->text(), QStringLiteral("0"));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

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
    EXPECT_EQ(window->TblKen.FieldByName("fKMei").AsString(), QStringLiteral("旧事務所改修"));
    EXPECT_EQ(window->TblKen.FieldByName("fPass").AsString(), path);
    ASSERT_EQ(window->ui->Tree1->topLevelItemCount(), 1);
    ASSERT_EQ(window->ui->Tree1->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
    EXPECT_EQ(window->TblKen.FieldByName("fKin").AsFloat(), 5000);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

TEST_F(EstimateOpenTest, TheSameFileTwiceIsRefusedWhateverItsSpelling)
{
    const QString path = savedEstimate(QStringLiteral("D.zk7"));
    ASSERT_NE(OpenEstimate(path, EstimateOpenMode::Normal), nullptr);
    QDir(files).mkdir(QStringLiteral("sub"));
    QFile::link(path, files + QStringLiteral("link.zk7"));
    for (const QString &other :
         {path, files + QStringLiteral("sub/../D.zk7"), files + QStringLiteral("link.zk7")}) {
        dialogs.boxes.clear();
        EXPECT_EQ(OpenEstimate(other, EstimateOpenMode::Normal), nullptr) << other.toStdString();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("ﾌｧｲﾙ ") + QFileInfo(other).fileName()
                      + QStringLiteral(" は既に開かれています"));
        EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);
    }
    EXPECT_EQ(windows().size(), 1);
    // Another file whose name differs only in case is another file.
    QFile::copy(path, files + QStringLiteral("d.zk7"));
    EXPECT_NE(OpenEstimate(files + QStringLiteral("d.zk7"), EstimateOpenMode::Normal), nullptr);
}

TEST_F(EstimateOpenTest, ARefusedFileLeavesNoWindowAndNoRows)
{
    const QString empty = files + QStringLiteral("empty.zk7");
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(OpenEstimate(empty, EstimateOpenMode::Normal), nullptr);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
    EXPECT_EQ(FrmMis, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("ｻﾞﾑﾘｵのﾌｧｲﾙではありません"));
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::Yes);

    // A file that cannot be read at all (a folder in its place).
    dialogs.boxes.clear();
    QDir(files).mkdir(QStringLiteral("folder.zk7"));
    EXPECT_EQ(OpenEstimate(files + QStringLiteral("folder.zk7"), EstimateOpenMode::Normal),
              nullptr);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(dialogs.boxes.size(), 1);
}

// Files of the earlier versions open from 開く into a window of their lines and levels; the
// repairs of their version run (versions below 700 take the program's amount rounding), and
// versions 4 and 3 show the grid columns the file keeps.
TEST_F(EstimateOpenTest, EarlierVersionsOpenFromTheOpenCommand)
{
    const QString saved = savedEstimate(QStringLiteral("旧.zk7"));
    TFrmMis *source = OpenEstimate(saved, EstimateOpenMode::Normal);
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
        zmio::EarlierFormatWriterFor(path)(path, source->Key(), context,
                                           [](const QStringList &) { return true; });
    }
    source->Document().SetModified(false);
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
        EXPECT_EQ(window->TblKen.FieldByName("fKinHa").AsInteger(), 1);
        const bool gridInFile = QByteArray(extension) == ".zk4" || QByteArray(extension) == ".zk3";
        QStringList columns;
        for (int i = 0; i < window->LineGrid()->Columns().Count(); ++i)
            columns.append(window->LineGrid()->Columns()[i].FieldName());
        if (gridInFile)
            EXPECT_EQ(columns, shown);
        else
            EXPECT_GT(columns.size(), shown.size());
        window->Document().SetModified(false);
        ASSERT_TRUE(closeWindow(window));
    }
}

// An earlier file keeps no labour-factor products: opening it fills them, and a subtotal whose
// range begins at a deleted row sums the lines after it, as it does once the engine sums it.
TEST_F(EstimateOpenTest, AnEarlierFilesSubtotalSumsItsRangeFromItsFirstLine)
{
    TFrmMis *source = NewEstimate();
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
    zmio::EarlierFormatWriterFor(path)(path, source->Key(), source->Context(),
                                       [](const QStringList &) { return true; });
    source->Document().SetModified(false);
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
    window->Document().SetModified(false);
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
    windows()[0]->Document().SetModified(false);
    ASSERT_TRUE(closeWindow(windows()[0]));

    main->OpenDialog1.fileName = a;
    main->Arguments = {a, b, QStringLiteral("1")};
    main->OpenEstimateFile(EstimateOpenMode::CommandLine);
    ASSERT_EQ(windows().size(), 1);
    TFrmMis *window = windows()[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("b"));
    EXPECT_EQ(window->TblKen.FieldByName("fPass").AsString(), b);
    EXPECT_EQ(window->TblKen.FieldByName("fKMei").AsString(), QStringLiteral("新築工事"));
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
    EXPECT_EQ(windows()[0]->TblKen.FieldByName("fPass").AsString(),
              files + QStringLiteral("b.zk7"));
}

TEST_F(EstimateOpenTest, ADifferentTaxRateIsOfferedOnce)
{
    const QString path = savedEstimate(QStringLiteral("tax.zk7"));
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fZRitsu").SetAsInteger(10);
    dbm->TblDrv.Post();
    const int stored = 8;
    {
        TFrmMis *window = OpenEstimate(path, EstimateOpenMode::Normal);
        setCover(window, "fZRitsu", stored);
        window->Document().SetModified(false);
        ASSERT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved);
        ASSERT_TRUE(closeWindow(window));
    }
    for (ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        dialogs.boxes.clear();
        dialogs.boxAnswers = {answer};
        TFrmMis *window = OpenEstimate(path, EstimateOpenMode::Normal);
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("\r\n消費税率が現在の値と違います。消費税率を変更しますか？"));
        EXPECT_EQ(window->TblKen.FieldByName("fZRitsu").AsInteger(),
                  answer == ui::Answer::Yes ? 10 : stored);
        window->Document().SetModified(false);
        ASSERT_TRUE(closeWindow(window));
    }
}

TEST_F(EstimateOpenTest, ACoverAskingForRecalculationIsRecalculatedOnOpening)
{
    TFrmMis *window = NewEstimate();
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fMSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("1500")},
             {"fKin", QStringLiteral("3000")}});
    addLine(window, 0, 2,
            {{"fHinCD", QStringLiteral("1002")},
             {"fGyoKu", 0},
             {"fMSu", QStringLiteral("1")},
             {"fMTan", QStringLiteral("250")},
             {"fKin", QStringLiteral("250")}});
    setCover(window, "fKin", 99); // a stored total that does not match its lines
    setCover(window, "fKeiKu", QStringLiteral("1"));
    const QString path = files + QStringLiteral("keiku.zk7");
    window->TblKen.Edit();
    window->TblKen.FieldByName("fPass").SetAsString(path);
    window->TblKen.Post();
    zmio::SaveEstimateFile(path, window->Key(), window->Context().state);
    window->Document().SetModified(false);
    ASSERT_TRUE(closeWindow(window));

    TFrmMis *opened = OpenEstimate(path, EstimateOpenMode::Normal);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->TblKen.FieldByName("fKin").AsFloat(), 3250);
    EXPECT_FALSE(opened->CheckTotals());
    EXPECT_FALSE(UndoAvailable);
    EXPECT_FALSE(opened->Document().IsModified());
}

// ---- Closing -------------------------------------------------------------------------------

class EstimateCloseTest : public EstimateFixture { };

TEST_F(EstimateCloseTest, AnUnchangedWindowClosesWithoutAskingAndTakesItsRows)
{
    TFrmMis *window = NewEstimate();
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1001")}});
    ASSERT_TRUE(closeWindow(window));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    for (const char *table : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9memo.db", "Z7Grid.DB"})
        EXPECT_EQ(rowsOf(table, QStringLiteral("FrmMis")), 0) << table;
    EXPECT_EQ(FrmMis, nullptr);
}

TEST_F(EstimateCloseTest, TheSaveQuestionHonoursItsAnswer)
{
    TFrmMis *window = NewEstimate();
    setCover(window, "fKMei", QStringLiteral("変更"));

    dialogs.boxAnswers = {ui::Answer::Cancel};
    EXPECT_FALSE(closeWindow(window));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("\r\n'無題1' は変更されています。保存しますか？"));
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::YesNoCancel);

    // Yes on a never-saved estimate whose file-name dialog is cancelled stays open.
    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_FALSE(closeWindow(window));
    EXPECT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_TRUE(window->Document().IsModified());

    dialogs.boxAnswers = {ui::Answer::No};
    EXPECT_TRUE(closeWindow(window));
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
}

TEST_F(EstimateCloseTest, YesWithTotalsThatDoNotMatchKeepsTheWindow)
{
    TFrmMis *window = NewEstimate();
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1001")}, {"fKin", QStringLiteral("500")}});
    setCover(window, "fKin", 0);
    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_FALSE(closeWindow(window));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].text,
              QStringLiteral(
                  "総合計と明細の合計が違います。\r\n明細を修正するか再計算を行ってください。"));
    EXPECT_EQ(windows().size(), 1);
}

TEST_F(EstimateCloseTest, YesOntoAReadOnlyFileKeepsTheWindowAndItsChanges)
{
    TFrmMis *window = NewEstimate();
    const QString path = files + QStringLiteral("ro.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    setCover(window, "fKMei", QStringLiteral("変更"));
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_FALSE(closeWindow(window));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(
        dialogs.boxes[1].text,
        QStringLiteral(
            "このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。"));
    EXPECT_TRUE(window->Document().IsModified());
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("~=ro.zk7")));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(EstimateCloseTest, ClosingTheMainWindowClosesEveryEstimateWindowFirst)
{
    NewEstimate();
    TFrmMis *changed = NewEstimate();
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
