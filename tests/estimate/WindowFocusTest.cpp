// Where the keys go after a step of the estimate window that closes a dialog or changes the
// shown level or window: the first key typed lands where the user goes on typing, and Ctrl+Z
// reaches 元に戻す as the Edit menu would, without the menu opened first.
#include "WindowKeysFixture.h"
#include "support/ModalDialogs.h"

#include "core/controls/SelKake.h"
#include "masters/ui/ZM50Gid2.h"
#include "tools/ui/SetSu.h"
#include "tools/ui/pasteopt.h"

#include "ui_SetSu.h"
#include "ui_ZM50Mis.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <ostream>

namespace {

using testsupport::whenShown;

// Where the first key typed after the step lands.
enum class Lands {
    OnTheLine, // the grid chooses lines: Enter edits the line the grid stands on
    InTheNextCell, // the grid edits a line: Tab goes on to the next cell
    InTheNewCover, // a new window: typed text goes into its cover's first box
};

class WindowFocusTest;

struct StepCase {
    const char *name;
    void (WindowFocusTest::*step)();
    Lands lands = Lands::OnTheLine;
    int line = 0; // OnTheLine: the line the grid stands on
};

void PrintTo(const StepCase &c, std::ostream *out)
{
    *out << c.name;
}

class WindowFocusTest : public WindowKeysFixture<FakeMainWindow>,
                        public ::testing::WithParamInterface<StepCase> {
public:
    // ｾｯﾄ数入力: a set typed into a new line's code, two sets; its one member takes the line.
    void setCount()
    {
        postItem("2");
        beforeChange = lines();
        window->Document().TblMei.Last();
        press(Qt::Key_Down);
        windowAccess(window).SetCodeEntryMode(1);
        typeCode(QStringLiteral("1500"));
    }

    // The set picked in the material guide, from its list with Enter; the guide stays in
    // front, as the user left it.
    void setPickedInTheGuide()
    {
        postItem("2");
        window->Document().TblMei.Last();
        press(Qt::Key_Down);
        windowAccess(window).SetCodeEntryMode(1);
        guide.reset(NewMaterialGuide(main.get()));
        guide->show();
        guide->GoToCode(1500);
        QWidget *tiles = guide->findChild<QWidget *>(QStringLiteral("DBCtrGrd2"));
        beforeChange = lines();
        answerSetCount();
        QTest::keyClick(tiles, Qt::Key_Return);
        QApplication::setActiveWindow(guide.get());
        tiles->setFocus();
        QApplication::processEvents();
    }

    // 歩掛切換 from the main window's button on the factor cell of a line being edited.
    void factorChoice()
    {
        postItem("2");
        press(Qt::Key_Return);
        grid->SetSelectedField(QStringLiteral("fKake"));
        whenShown<TFrSelKake>([](TFrSelKake *dialog) {
            dialog->SelectRow(2);
            dialog->BtnOkClick();
        });
        command("SBKake1")->trigger();
    }

    // 貼り付けｵﾌﾟｼｮﾝ: a line copied and pasted on the last line, after it.
    void pasteOptions()
    {
        postItem("2");
        postItem("3");
        window->Document().TblMei.First();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        window->Document().TblMei.Last();
        beforeChange = lines();
        whenShown<TFrmPst>([](TFrmPst *dialog) { dialog->accept(); });
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    }

    // The delete question, answered yes.
    void deleteQuestion()
    {
        postItem("2");
        postItem("3");
        window->Document().TblMei.First();
        beforeChange = lines();
        press(Qt::Key_Delete, Qt::ControlModifier); // the question's first answer: はい
    }

    // A new level row posted with Down: the window goes into the new level, whose first line
    // carries the row's name.
    void newLevel()
    {
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName("fKouRen").SetAsString(QStringLiteral("0"));
        dbm->TblDrv.Post();
        press(Qt::Key_Return);
        windowAccess(window).SetCodeEntryMode(0);
        type("fHinCD", QStringLiteral("5"));
        type("fMei", QStringLiteral("仮設工事"));
        press(Qt::Key_Down);
    }

    // 新規作成 (Ctrl+N) while the estimate is maximized.
    void newEstimate()
    {
        window->SubWindow()->showMaximized();
        QApplication::processEvents();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    }

    // 開く (Ctrl+O): an estimate saved and closed before, opened beside this one.
    void openedEstimate()
    {
        TFrmMis *other = NewEstimate(*FrmDbm);
        const QString path = files + QStringLiteral("other.zk7");
        ASSERT_EQ(saveAs(other, path), TFrmMis::SaveResult::Saved);
        ASSERT_TRUE(closeWindow(other));
        main->MdiClient()->setActiveSubWindow(window->SubWindow());
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        grid->setFocus();
        // The main window's 開く, its file dialog answered with the file.
        main->BindCommand(QStringLiteral("Open1"), [path] {
            OpenEstimateRoutine(path, EstimateOpenMode::Normal, QString());
        });
        QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier);
    }

protected:
    void TearDown() override
    {
        guide.reset();
        WindowKeysFixture::TearDown();
    }

    void SetUp() override
    {
        WindowKeysFixture::SetUp();
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"), {{"fCD", 1}, {"fHinsyu", 100}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 1500},
                {"fMei", QStringLiteral("足場セット")},
                {"fSetFlg", QStringLiteral("1")}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 1501},
                {"fMei", QStringLiteral("単管")},
                {"fTani", QStringLiteral("本")},
                {"fTanka", 300},
                {"fSetFlg", QStringLiteral("0")}});
        addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
               {{"fCD", 1500}, {"fGyo", 1}, {"fHinCD", 1501}, {"fBai", 3}, {"fKu1", 0}});
    }

    // The set count dialog, when it shows, gets 2 and Enter typed into its box.
    void answerSetCount()
    {
        whenShown<TFrmSetSu>([](TFrmSetSu *dialog) {
            QTest::keyClicks(dialog->ui->eSu, QStringLiteral("2"));
            QTest::keyClick(dialog->ui->eSu, Qt::Key_Return);
        });
    }

    // The code typed into the code cell and entered with Enter, as the user types it.
    void typeCode(const QString &code)
    {
        grid->SetSelectedField(QStringLiteral("fHinCD"));
        if (!grid->InplaceEditor())
            grid->edit(grid->currentIndex());
        QLineEdit *editor = grid->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, code);
        answerSetCount();
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // A closed dialog leaves the main window active again, as the window manager does; the
    // keys typed next go to where the focus is.
    void backFromTheStep()
    {
        QApplication::processEvents();
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
    }

    void typeHere(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    // The rows of the shown level: "row:code".
    QStringList lines() const
    {
        QStringList rows;
        Table stored(folders.work, QStringLiteral("Z9MEISAI.DB"));
        stored.Open();
        stored.SetRange({window->Key(), window->ShownLevel()},
                        {window->Key(), window->ShownLevel()});
        for (stored.First(); !stored.Eof(); stored.Next())
            rows << QStringLiteral("%1:%2")
                        .arg(stored.FieldByName("fGyoNo").AsInteger())
                        .arg(stored.FieldByName("fHinCD").AsString());
        return rows;
    }

    std::unique_ptr<TFrmGid2> guide;
    QStringList beforeChange; // the shown level's lines before the step changed them
};

TEST_P(WindowFocusTest, TheFirstKeyLandsWhereTheUserGoesOnTyping)
{
    const StepCase &c = GetParam();
    const int windowsBefore = windows().size();
    (this->*c.step)();
    backFromTheStep();
    switch (c.lands) {
    case Lands::OnTheLine:
        ASSERT_EQ(QApplication::focusWidget(), grid);
        EXPECT_FALSE(window->GridEditing());
        typeHere(Qt::Key_Return);
        EXPECT_EQ(window->Document().TblMei.State(), DataSetState::Edit);
        EXPECT_EQ(window->CurrentLineNo(), c.line);
        EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("fHinCD"));
        break;
    case Lands::InTheNextCell: {
        ASSERT_TRUE(QApplication::focusWidget() == grid
                    || grid->isAncestorOf(QApplication::focusWidget()));
        const QString before = grid->SelectedField()->FieldName();
        typeHere(Qt::Key_Tab);
        EXPECT_TRUE(window->LineChanging());
        EXPECT_NE(grid->SelectedField()->FieldName(), before);
        break;
    }
    case Lands::InTheNewCover: {
        ASSERT_EQ(windows().size(), windowsBefore + 1);
        TFrmMis *added = qobject_cast<TFrmMis *>(main->MdiClient()->activeSubWindow()->widget());
        ASSERT_NE(added, nullptr);
        EXPECT_NE(added, window);
        EXPECT_EQ(FrmMis, added);
        EXPECT_EQ(QApplication::focusWidget(), added->ui->EditMisNo2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A-1"));
        EXPECT_EQ(added->ui->EditMisNo2->text(), QStringLiteral("A-1"));
        EXPECT_TRUE(window->ui->EditMisNo2->text().isEmpty());
        added->Document().ForgetChanges();
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WindowFocusTest,
    ::testing::Values(
        StepCase {"SetCount", &WindowFocusTest::setCount, Lands::OnTheLine, 2},
        StepCase {"FactorChoice", &WindowFocusTest::factorChoice, Lands::InTheNextCell},
        StepCase {"PasteOptions", &WindowFocusTest::pasteOptions, Lands::OnTheLine, 3},
        StepCase {"DeleteQuestion", &WindowFocusTest::deleteQuestion, Lands::OnTheLine, 1},
        StepCase {"NewLevel", &WindowFocusTest::newLevel, Lands::OnTheLine, 1},
        StepCase {"NewEstimateOverAMaximizedOne", &WindowFocusTest::newEstimate,
                  Lands::InTheNewCover},
        StepCase {"OpenedEstimate", &WindowFocusTest::openedEstimate, Lands::InTheNewCover}),
    [](const auto &info) { return std::string(info.param.name); });

// The steps that take the estimate's undo snapshot: Ctrl+Z typed next, where the focus is,
// gives the lines back, the Edit menu never opened; also from the material guide left in front
// after its pick.
using UndoAfterStepTest = WindowFocusTest;

TEST_P(UndoAfterStepTest, CtrlZReachesUndo)
{
    const StepCase &c = GetParam();
    (this->*c.step)();
    backFromTheStep();
    ASSERT_NE(lines(), beforeChange);
    typeHere(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lines(), beforeChange);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoAfterStepTest,
    ::testing::Values(StepCase {"SetCount", &WindowFocusTest::setCount},
                      StepCase {"SetPickedInTheGuide", &WindowFocusTest::setPickedInTheGuide},
                      StepCase {"PasteOptions", &WindowFocusTest::pasteOptions},
                      StepCase {"DeleteQuestion", &WindowFocusTest::deleteQuestion}),
    [](const auto &info) { return std::string(info.param.name); });

// The items of 単価・原価処理 answer their shortcuts only where the sub-menu opens (the price
// and cost cells of an item line): elsewhere the sub-menu is disabled and hides them.
struct SubMenuKeyCase {
    const char *name;
    const char *column;
    Qt::Key key;
    bool runs;
};

void PrintTo(const SubMenuKeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class SubMenuKeyTest : public WindowKeysFixture<FakeMainWindow>,
                       public ::testing::WithParamInterface<SubMenuKeyCase> { };

TEST_P(SubMenuKeyTest, AnItemOfADisabledSubMenuIgnoresItsShortcut)
{
    const SubMenuKeyCase &c = GetParam();
    postItem("2");
    press(Qt::Key_Return);
    grid->SetSelectedField(QString::fromLatin1(c.column));
    ASSERT_EQ(grid->SelectedField()->FieldName(), QString::fromLatin1(c.column));
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(dialog->metaObject()->className());
            dialog->close();
        }
    });
    QTest::keyClick(QApplication::focusWidget(), c.key, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(!shown.isEmpty(), c.runs) << shown.toStdString();
    EXPECT_EQ(window->Item("MnTan")->isEnabled(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SubMenuKeyTest,
    ::testing::Values(SubMenuKeyCase {"LabourOnThePrice", "fMTan", Qt::Key_F2, true},
                      SubMenuKeyCase {"LabourOnTheName", "fMei", Qt::Key_F2, false},
                      SubMenuKeyCase {"TotalPercentOnTheCost", "fMGen", Qt::Key_F4, true},
                      SubMenuKeyCase {"TotalPercentOnTheQuantity", "fMSu", Qt::Key_F4, false},
                      SubMenuKeyCase {"RangePercentOnTheName", "fMei", Qt::Key_F5, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
