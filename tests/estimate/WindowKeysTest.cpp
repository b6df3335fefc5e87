// The estimate window's switches, keys and the main window's buttons as a user meets them:
// the commands from their menus and buttons, the keys typed into the grid.
#include "WindowKeysFixture.h"
#include "support/ModalDialogs.h"

#include "core/FieldNumbers.h"
#include "core/controls/SelKake.h"
#include "core/controls/ZMGrid.h"
#include "estimate/MisEdit.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using testsupport::child;
using testsupport::whenShown;

using WindowKeysTest = WindowKeysFixture<FakeMainWindow>;

// 表形式で入力 from the menu and from the main window's button: on, the grid edits the
// line at once; off again once the line is given up; never while it is edited.
TEST_F(WindowKeysTest, TableInputSwitchesFromTheMenuAndTheButton)
{
    postItem("2");
    QAction *menuItem = window->Item("MnDEdit");
    QAction *button = command("SpDEdit");
    ASSERT_TRUE(button);
    emit estimateMenu()->aboutToShow();
    ASSERT_TRUE(menuItem->isEnabled());
    menuItem->trigger();
    EXPECT_TRUE(menuItem->isChecked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(window->GridEditing());
    EXPECT_TRUE(window->LineChanging()); // Enter went to the grid
    // While the line is edited neither the menu nor the button switches.
    emit estimateMenu()->aboutToShow();
    EXPECT_FALSE(menuItem->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    menuItem->setEnabled(true); // a click that got through all the same
    menuItem->trigger();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n明細編集中は切換はできません")});
    EXPECT_TRUE(menuItem->isChecked());
    EXPECT_TRUE(button->isChecked());

    press(Qt::Key_Escape);
    ASSERT_FALSE(window->LineChanging());
    EXPECT_TRUE(window->GridEditing()); // table input keeps the grid editing
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    EXPECT_FALSE(menuItem->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(window->GridEditing());
    EXPECT_TRUE(command("SpPEdit")->isEnabled());
}

// 歩掛切換 from the menu and the factor button, only on the factor column: the chosen
// factor goes into the line.
TEST_F(WindowKeysTest, TheFactorSwitchRunsOnTheFactorColumn)
{
    postItem("2");
    press(Qt::Key_Return);
    QAction *button = command("SBKake1");
    ASSERT_TRUE(button);
    grid->SetSelectedField(QStringLiteral("fMei"));
    EXPECT_FALSE(button->isEnabled());
    grid->SetSelectedField(QStringLiteral("fKake"));
    ASSERT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("fKake"));
    EXPECT_TRUE(button->isEnabled());
    emit estimateMenu()->aboutToShow();
    EXPECT_TRUE(window->Item("MnKake")->isEnabled());

    int asked = 0;
    TFrSelKake::ModalHook = [&asked](TFrSelKake &dialog) {
        ++asked;
        dialog.SelectRow(2);
        dialog.BtnOkClick();
        return true;
    };
    button->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lineValue("fKake1"), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(window->Document().TblMei.FieldByName("fKake").AsFloat(), 1.5);
    window->Item("MnKake")->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window->Item("MnKake")->isChecked()); // a command, not a switch
}

// The main window's buttons follow the line: 明細詳細 and the pop-up 明細ﾌﾟﾛﾊﾟﾃｨ stay
// alive after a line was edited, the price tools open on the price column, and 再計算 and
// 複合修正 wait while a line is edited.
TEST_F(WindowKeysTest, TheToolButtonsFollowTheLine)
{
    postItem("2");
    const auto enabled = [this](const char *name) {
        QAction *found = command(name);
        EXPECT_TRUE(found) << name;
        return found && found->isEnabled();
    };
    EXPECT_TRUE(enabled("SpPEdit"));
    EXPECT_TRUE(enabled("SpSai"));
    EXPECT_TRUE(enabled("SpFuEdit"));

    press(Qt::Key_Return);
    ASSERT_TRUE(window->LineChanging());
    EXPECT_FALSE(enabled("SpSai"));
    EXPECT_FALSE(enabled("SpFuEdit"));
    grid->SetSelectedField(QStringLiteral("fMTan"));
    EXPECT_TRUE(enabled("SpBtn24"));
    EXPECT_TRUE(enabled("SpTMoji"));
    grid->SetSelectedField(QStringLiteral("fMei"));
    EXPECT_FALSE(enabled("SpBtn24"));
    type("fMSu", QStringLiteral("3"));
    postLine();
    EXPECT_TRUE(enabled("SpPEdit"));
    EXPECT_TRUE(enabled("SpSai"));
    EXPECT_TRUE(enabled("SpFuEdit"));
    openPopUp(window);
    QAction *popUpProperties = window->findChild<QAction *>(QStringLiteral("MnPEdit2"));
    ASSERT_TRUE(popUpProperties);
    EXPECT_TRUE(popUpProperties->isEnabled());

    // 明細詳細 opens the properties with the numbers standing right, with their thousands.
    bool shown = false;
    whenShown<TFrMeiEd1>([&shown](TFrMeiEd1 *dialog) {
        shown = true;
        auto *price = child<DBEdit>(dialog, "DbMTan");
        EXPECT_TRUE(price->alignment() & Qt::AlignRight);
        EXPECT_EQ(price->text(), QStringLiteral("1,500"));
        dialog->reject();
    });
    command("SpPEdit")->trigger();
    EXPECT_TRUE(shown);
}

// 単価文字 from the price tools: the price becomes the line's price text, and the line's
// amount leaves the totals.
TEST_F(WindowKeysTest, PriceAsTextTakesThePriceOutOfTheTotals)
{
    postItem("2");
    window->Document().TblKen.Refresh();
    ASSERT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(), 3000);
    press(Qt::Key_Return);
    grid->SetSelectedField(QStringLiteral("fMTan"));
    ASSERT_TRUE(command("SpTMoji")->isEnabled());
    command("SpTMoji")->trigger();
    EXPECT_TRUE(window->Item("MnTMoji")->isChecked());
    postLine();
    window->Document().TblMei.First();
    EXPECT_EQ(lineValue("fGyoKu"), QStringLiteral("7"));
    EXPECT_EQ(lineValue("fTanStr"), QStringLiteral("1500"));
    EXPECT_EQ(engine::textNum(lineValue("fMTan")), Fixed());
    EXPECT_EQ(engine::textNum(lineValue("fKin")), Fixed());
    window->Document().TblKen.Refresh();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(), 0);
}

// Numbers of the line grid stand right and show their thousands.
TEST_F(WindowKeysTest, GridNumbersStandRightWithTheirThousands)
{
    postItem("1200");
    QAbstractItemModel *model = grid->model();
    const DBGridColumns &columns = grid->Columns();
    for (const char *field : {"fMSu", "fMTan", "fKin"}) {
        const int column = columns.IndexOf(QString::fromLatin1(field));
        ASSERT_GE(column, 0) << field;
        const QModelIndex cell = model->index(0, column);
        EXPECT_TRUE(Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight)
            << field;
    }
    const QModelIndex amount = model->index(0, columns.IndexOf(QStringLiteral("fKin")));
    EXPECT_EQ(amount.data().toString(), QStringLiteral("1,800,000"));
}

// Home and F8 in the code column switch how a code is typed, with no other key held; the line
// keeps its code until another is typed, and moving on stores it as it was.
TEST_F(WindowKeysTest, HomeAndF8SwitchTheCodeEntryAndTheLineKeepsItsCode)
{
    postItem("2");
    window->Document().TblMei.First();
    press(Qt::Key_Return);
    ASSERT_TRUE(window->LineChanging());
    ASSERT_EQ(windowAccess(window).CodeEntryMode(), 2);
    press(Qt::Key_Home);
    EXPECT_EQ(windowAccess(window).CodeEntryMode(), 1);
    press(Qt::Key_F8);
    EXPECT_EQ(windowAccess(window).CodeEntryMode(), 0);
    for (const Qt::KeyboardModifier held :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        press(Qt::Key_F8, held);
        EXPECT_EQ(windowAccess(window).CodeEntryMode(), 0) << held;
    }
    postLine();
    window->Document().TblMei.First();
    EXPECT_EQ(lineValue("fHinCD"), QStringLiteral("12002"));
    EXPECT_EQ(lineValue("fKin"), QStringLiteral("3000"));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// 上の階層へ and 下の階層へ stay alive once the menu was opened, and so do Ctrl+U and Ctrl+D.
TEST_F(WindowKeysTest, LevelMovesStayAliveAfterTheMenuOpened)
{
    addLevel(window, 1, 0);
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1")}, {"fMei", QStringLiteral("工事")}});
    addLine(window, 1, 1, {{"fHinCD", QStringLiteral("12002")}, {"fMei", QStringLiteral("継手")}});
    window->FillTree();
    window->ShowLevel(0);
    grid->setFocus();
    QApplication::processEvents();

    emit estimateMenu()->aboutToShow();
    EXPECT_TRUE(window->Item("MnSitaKai")->isEnabled());
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(window->ShownLevel(), 1);
    emit estimateMenu()->aboutToShow();
    ASSERT_TRUE(window->Item("MnUeKai")->isEnabled());
    window->Item("MnUeKai")->trigger();
    EXPECT_EQ(window->ShownLevel(), 0);
    emit estimateMenu()->aboutToShow();
    window->Item("MnSitaKai")->trigger();
    EXPECT_EQ(window->ShownLevel(), 1);
    emit estimateMenu()->aboutToShow();
    window->Item("MnUeKai")->trigger();
    EXPECT_EQ(window->ShownLevel(), 0);
}

// Enter then Esc on a line changes nothing: no question when the window closes.
TEST_F(WindowKeysTest, ALineGivenUpLeavesTheEstimateUnchanged)
{
    postItem("2");
    window->Document().ForgetChanges(); // as after a save
    press(Qt::Key_Return);
    ASSERT_TRUE(window->LineChanging());
    press(Qt::Key_Escape);
    ASSERT_FALSE(window->LineChanging());
    EXPECT_FALSE(window->Document().IsModified());
    EXPECT_TRUE(closeWindow(window));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

// Leaving 表紙 posts what was typed there: the work table holds it at once.
TEST_F(WindowKeysTest, LeavingTheCoverPostsIt)
{
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    auto *number = child<DBEdit>(window, "EditMisNo2");
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("2025-7"));
    windowAccess(window).SetReturnColumn(4);
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
    EXPECT_EQ(window->Document().TblKen.State(), DataSetState::Browse);
    EXPECT_EQ(windowAccess(window).ReturnColumn(), 0);
    Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
    covers.Open();
    ASSERT_TRUE(covers.FindKey({window->Key()}));
    EXPECT_EQ(covers.FieldByName("fMisNo2").AsString(), QStringLiteral("2025-7"));
}

// A display pattern keeps the tax-included columns of tax mode 3; composite edit mode shows
// its columns under the titles of 複合単価.
TEST_F(WindowKeysTest, SwitchedLayoutsKeepTheTaxColumnsAndTheCompositeTitles)
{
    setCover(window, "fZSyori", QStringLiteral("3"));
    const auto shows = [this](const char *field) {
        return grid->Columns().IndexOf(QString::fromLatin1(field)) >= 0;
    };
    window->Item("MnPat1")->trigger();
    EXPECT_TRUE(shows("fSouTan"));
    EXPECT_TRUE(shows("fSouKin"));
    window->Item("MnPat0")->trigger();
    EXPECT_TRUE(shows("fSouTan"));

    window->Item("MnFuk")->trigger();
    ASSERT_TRUE(window->Item("MnFuk")->isChecked());
    window->Item("MnFuEdit")->trigger();
    ASSERT_TRUE(window->Item("MnFuEdit")->isChecked());
    const int price = grid->Columns().IndexOf(QStringLiteral("fMTan"));
    ASSERT_GE(price, 0);
    EXPECT_TRUE(grid->Columns()[price].TitleCaption().endsWith(QStringLiteral("（複合）")));
}

// 明細ﾌﾟﾛﾊﾟﾃｨ of a composite line writes its kind's formulas out in words, the factor of the
// line in place of T.
TEST_F(WindowKeysTest, ThePropertiesShowCompositeFormulasInWords)
{
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 100}, {"fMei", QStringLiteral("配管")}, {"fFTanCD", 3}});
    addRow(folders.masters, QStringLiteral("Z9FUK.DB"),
           {{"fCD", 3}, {"fSiki1", QStringLiteral("A*T+E")}, {"fSiki2", QStringLiteral("B*T")}});
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("12002")},
             {"fGyoKu", 1},
             {"fHinsyu", 100},
             {"fKake1", 3},
             {"fMSu", QStringLiteral("1")},
             {"fMTan", QStringLiteral("100")}});
    window->ShowLevel(0);
    grid->setFocus();
    QString price, cost;
    whenShown<TFrMeiEd1>([&](TFrMeiEd1 *dialog) {
        price = child<QLineEdit>(dialog, "EdFSiki1")->text();
        cost = child<QLineEdit>(dialog, "EdFSiki2")->text();
        dialog->reject();
    });
    emit estimateMenu()->aboutToShow();
    ASSERT_TRUE(window->Item("MnMEdit")->isEnabled());
    window->Item("MnMEdit")->trigger();
    EXPECT_EQ(price, QStringLiteral("単価*歩3+労A"));
    EXPECT_EQ(cost, QStringLiteral("原価*歩3"));
}

} // namespace
