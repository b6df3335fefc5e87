#include "EstimateFixture.h"

#include "platform/ui/DbGrid.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "masters/ui/ZMJMei.h"
#include "masters/ui/ZMPrh.h"

namespace {

class EstimateHandOffTest : public EstimateFixture { };

// ﾌﾟﾘﾝﾀ設定 asks for all pages, whatever range the last print run chose.
TEST_F(EstimateHandOffTest, ThePrinterSetupStartsOnAllPages)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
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
    TFrmMis *window = NewEstimate(*FrmDbm);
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
    TFrmMis *window = NewEstimate(*FrmDbm);
    TFrmMis *other = NewEstimate(*FrmDbm);
    addLine(window, 0, 1, {{"fHatCD", 3}});
    addLine(window, 0, 2, {{"fHatCD", 1}});
    addLine(window, 0, 3, {{"fHatCD", 3}});
    addLine(other, 0, 1, {{"fHatCD", 2}});
    windowAccess(window).FillSupplierChoice();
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
    TFrmMis *window = NewEstimate(*FrmDbm);
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("1500")}, {"fGyoKu", 0}});
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
    window->ShowLevel(0);
    windowAccess(window).SetGridEditing(
        true); // the special-line buttons serve the line being edited
    window->LineGrid()->SetSelectedField(QStringLiteral("fHinCD"));
    windowAccess(window).DBGrd1ColEnter(); // entering the code column offers the special lines
    QAction *button = main->findChild<QAction *>(QStringLiteral("SpSum"));
    ASSERT_TRUE(button->isEnabled());
    window->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    button->trigger();
    EXPECT_EQ(window->Document().TblMei.State(), DataSetState::Browse);
    EXPECT_EQ(window->Document().TblMei.FieldByName("fHinCD").AsString(), QStringLiteral("1500"));
    window->LineGrid()->SetSelectedField(QStringLiteral("fHinCD"));
    button->trigger();
    EXPECT_EQ(window->Document().TblMei.FieldByName("fHinCD").AsString(), QStringLiteral("91001"));
    window->Document().TblMei.Cancel();
}

// Answers the next modal dialog once it shows: its caption, then what the test does with it.
template<class Dialog>
void whenShownNoting(QString &caption, std::function<void(Dialog &)> answer)
{
    QTimer::singleShot(0, [&caption, answer] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            answer(*dialog);
        }
    });
}

// 条件名変更 (menu and cover button) copies the chosen row's six names into the cover.
TEST_F(EstimateHandOffTest, ConditionNamesArePickedIntoTheCover)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    const auto pick = [&](int code, const std::function<void()> &command) {
        QString caption;
        QStringList names;
        whenShownNoting<TFrmJMei>(caption, [&names, code](TFrmJMei &dialog) {
            ASSERT_TRUE(dialog.Tbl.Locate(QStringLiteral("fCD"), {code}));
            for (int n = 1; n <= 6; ++n)
                names << dialog.Tbl.FieldByName(QStringLiteral("fMei%1").arg(n)).AsString();
            dialog.OkButton()->click();
        });
        command();
        EXPECT_EQ(caption, QStringLiteral("条件名選択"));
        ASSERT_EQ(names.size(), 6);
        for (int n = 1; n <= 6; ++n) {
            EXPECT_EQ(
                window->Document().TblKen.FieldByName(QStringLiteral("fJyo%1").arg(n)).AsString(),
                names[n - 1]);
            EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("DBJyo%1").arg(n))->text(),
                      names[n - 1]);
        }
    };
    auto *button = window->findChild<QPushButton *>(QStringLiteral("BtJyo"));
    ASSERT_TRUE(button->isEnabled());
    pick(2, [&] { button->click(); });
    ASSERT_TRUE(window->Item("MnJyo")->isEnabled());
    pick(3, [&] { window->Item("MnJyo")->trigger(); });
}

// 明細ﾍｯﾀﾞ選択 gives the shown level the chosen header (or 自動) and shows it; it serves the
// lines page only and opens nothing for a level without its row.
TEST_F(EstimateHandOffTest, APrintHeaderIsPickedForTheShownLevel)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    openMenu(window, "K1");
    EXPECT_FALSE(window->Item("MnHSet")->isEnabled()); // the cover page
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
    window->ShowLevel(0);
    openMenu(window, "K1");
    ASSERT_TRUE(window->Item("MnHSet")->isEnabled());

    const struct {
        const char *button; // nullptr: the row 99 chosen by double click
        int stored;
        const char *shown;
    } cases[] = {{nullptr, 99, "明細"}, {"BtnAuto", 0, "自動"}, {"BtnCan", 0, "自動"}};
    for (const auto &c : cases) {
        QString caption;
        whenShownNoting<TFrmPrh>(caption, [&c](TFrmPrh &dialog) {
            if (c.button) {
                dialog.findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
                return;
            }
            dialog.Tbl.Locate(QStringLiteral("fCD"), {99});
            emit dialog.Grid()->doubleClicked(dialog.Grid()->currentIndex());
        });
        window->Item("MnHSet")->trigger();
        EXPECT_EQ(caption, QStringLiteral("明細印刷ﾍｯﾀﾞ選択"));
        ASSERT_TRUE(window->Document().TblKbn.FindKey({window->Key(), 0}));
        EXPECT_EQ(window->Document().TblKbn.FieldByName("fPNo").AsInteger(), c.stored);
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("LPNo"))->text(),
                  QString::fromUtf8(c.shown));
    }

    window->Document().TblKbn.Delete();
    QString caption;
    whenShownNoting<TFrmPrh>(caption, [](TFrmPrh &dialog) { dialog.reject(); });
    window->Item("MnHSet")->trigger();
    EXPECT_TRUE(caption.isEmpty());
    QApplication::processEvents(); // the timer finds no dialog
}

} // namespace
