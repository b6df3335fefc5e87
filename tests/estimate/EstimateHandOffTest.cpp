#include "EstimateFixture.h"

#include <QAction>
#include "platform/ui/DbGrid.h"
#include <QApplication>
#include <QComboBox>
#include <QTimer>

namespace {

class EstimateHandOffTest : public EstimateFixture { };

// ﾌﾟﾘﾝﾀ設定 asks for all pages, whatever range the last print run chose.
TEST_F(EstimateHandOffTest, ThePrinterSetupStartsOnAllPages)
{
    TFrmMis *window = NewEstimate();
    main->PrtDlg1.fromPage = 3;
    main->PrtDlg1.toPage = 7;
    dialogs.printAnswers = {true};
    ASSERT_TRUE(window->Item("Print1")->isEnabled());
    window->Item("Print1")->trigger();
    EXPECT_EQ(dialogs.printDialogs, 1);
    EXPECT_EQ(main->PrtDlg1.fromPage, 0);
    EXPECT_EQ(main->PrtDlg1.toPage, 0);
}

// The column dialog of a user pattern carries the pattern's name without its accelerator.
TEST_F(EstimateHandOffTest, TheColumnDialogGetsTheShownPatternsName)
{
    TFrmMis *window = NewEstimate();
    window->PatternItem(3)->setText(QStringLiteral("ABC(&3)"));
    window->SetShownPattern(3);
    QString title;
    QTimer::singleShot(0, [&title] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            title = dialog->windowTitle();
            dialog->close();
        }
    });
    window->Item("K4")->trigger();
    EXPECT_EQ(title, QStringLiteral("表示中の明細項目設定 [見積書 ABC]"));
}

// Only suppliers some line of the estimate names are offered, in the supplier table's order.
TEST_F(EstimateHandOffTest, TheSupplierChoiceListsTheSuppliersOfTheLines)
{
    Table suppliers(folders.masters, QStringLiteral("Z6HAT.db"));
    suppliers.Open();
    for (int code : {1, 2, 3}) {
        suppliers.Append();
        suppliers.FieldByName("fCD").SetAsInteger(code);
        suppliers.FieldByName("fMei").SetAsString(QStringLiteral("発注先%1").arg(code));
        suppliers.Post();
    }
    suppliers.Close();
    TFrmMis *window = NewEstimate();
    TFrmMis *other = NewEstimate();
    addLine(window, 0, 1, {{"fHatCD", 3}});
    addLine(window, 0, 2, {{"fHatCD", 1}});
    addLine(window, 0, 3, {{"fHatCD", 3}});
    addLine(other, 0, 1, {{"fHatCD", 2}});
    window->FillSupplierChoice();
    QComboBox *choice = window->ui->CbHat;
    QStringList items;
    for (int i = 0; i < choice->count(); ++i)
        items.append(choice->itemText(i));
    EXPECT_EQ(items, (QStringList {"指定無し", "1 発注先1", "3 発注先3"}));
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_FALSE(dbm->TblHat.Active());
}

// 小計行 of the tool bar puts a subtotal line only while the code column is selected.
TEST_F(EstimateHandOffTest, TheSubtotalButtonWorksFromTheCodeColumnOnly)
{
    TFrmMis *window = NewEstimate();
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1500")}, {"fGyoKu", 0}});
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
    window->ShowLevel(0);
    window->SetGridEditing(true); // the special-line buttons serve the line being edited
    QAction *button = main->findChild<QAction *>(QStringLiteral("SpSum"));
    ASSERT_TRUE(button->isEnabled());
    window->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    button->trigger();
    EXPECT_EQ(window->TblMei.State(), DataSetState::Browse);
    EXPECT_EQ(window->TblMei.FieldByName("fHinCD").AsString(), QStringLiteral("1500"));
    window->LineGrid()->SetSelectedField(QStringLiteral("fHinCD"));
    button->trigger();
    EXPECT_EQ(window->TblMei.FieldByName("fHinCD").AsString(), QStringLiteral("91001"));
    window->TblMei.Cancel();
}

} // namespace
