/*
 * Drives the dialogs opened from an estimate's cover page and checks what they show and what they
 * leave in the cover's fields. A fixture opens a new estimate for each test, and the tests fill
 * its cover before a dialog reads it. The bill figures are checked on a dialog built directly; the
 * other flows mostly press the cover's button, which does not return until the modal dialog
 * closes. The actions on such a dialog must therefore be queued before the button is pressed, and
 * the stored fields are read after it.
 */
#include "EstimateFixture.h"

#include "core/controls/SaNumEdit.h"
#include "core/controls/myLib50Ui.h"
#include "estimate/MisDrv.h"
#include "estimate/Seikyu.h"
#include "estimate/TisInfo.h"
#include "platform/ui/DbControls.h"

#include "ui_MisDrv.h"
#include "ui_Seikyu.h"
#include "ui_TisInfo.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

class CoverDialogsTest : public EstimateFixture {
protected:
    // The base fixture has to be set up first, as the window is created from what it prepares.
    void SetUp() override
    {
        EstimateFixture::SetUp();
        window = shownNewEstimate();
        ASSERT_NE(window, nullptr);
    }

    // Runs `act` on the modal dialog of that class once it shows.
    template<class Dialog>
    static void whenShown(std::function<void(Dialog *)> act)
    {
        // The zero timer fires once events are processed again, which is inside the modal dialog's
        // own loop. So this must be called before the click that opens the dialog. The action is
        // copied into the timer because this function has returned by the time it runs.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Focus changes and the handling tied to them need an active window, so the action
            // waits for that.
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            act(dialog);
        });
    }

    // Types key by key over the old text, so the edit's own key handling takes part. An empty text
    // presses no key and leaves the old value selected but unchanged.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Makes the estimate a bill as the user does: 2 (請求書) typed into the cover's title
    // code, which offers the bill details' button.
    void typeBill()
    {
        typeInto(window->ui->EditInsHyoudai, QStringLiteral("2"));
        // Tab takes the focus off the title code, as a user leaving the field would; the button's
        // state is checked only after that.
        QTest::keyClick(window->ui->EditInsHyoudai, Qt::Key_Tab);
        ASSERT_TRUE(window->ui->BtSei->isEnabled());
    }

    // The map is walked in key order, not in the order written by the caller: fKin is set before
    // fZRitsu wherever it stands in the list.
    void setCovers(const QVariantMap &values)
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            setCover(window, it.key().toLatin1().constData(), it.value());
    }

    // Set anew by SetUp for each test.
    TFrmMis *window = nullptr;
};

// ---- Bill details --------------------------------------------------------------------------

struct BillCase {
    // Used as the end of the test's name, so it must be unique and without spaces.
    const char *name;
    QVariantMap cover;
    // Expected texts of the dialog's boxes, written without thousands separators.
    const char *sales, *tax, *bill, *carry;
    // 0 leaves the rate of the cover as it is.
    int fileRate = 0; // a tax rate read from a file, beyond what the cover page takes
};

class BillFigures : public CoverDialogsTest, public ::testing::WithParamInterface<BillCase> { };

// Each case fills the cover, builds the dialog without showing it and compares the four figures.
TEST_P(BillFigures, FollowTheTaxHandling)
{
    const BillCase c = GetParam();
    setCovers(c.cover);
    // Written after the ordinary fields and before the dialog is built, so that the dialog reads
    // this rate.
    if (c.fileRate != 0)
        writeCoverBelowRules(window, "fZRitsu", c.fileRate);
    TFrSeikyu dialog(window);
    dialog.InitPaymentMode();
    // Under handling 1 the sales are fKin itself. Under 2 the tax is taken out of fKin, 110000 -
    // 10000 = 100000, and under 3 out of fSouKin, with the same result.
    EXPECT_EQ(dialog.ui->EdKin->GetText(), QString::fromLatin1(c.sales));
    // Handling 1 works the tax out from the rate: 10 % of 12345 is 1234.5, cut to 1234. Handling 2
    // shows the stored fZei. Handling 3 extracts it from the total: 110000 × 10 ÷ 110 = 10000.
    EXPECT_EQ(dialog.ui->EdZei->GetText(), QString::fromLatin1(c.tax));
    // Sales, tax and carry added up: 100000 + 10000 + 20000 = 130000 in the first case.
    EXPECT_EQ(dialog.ui->EdSei->GetText(), QString::fromLatin1(c.bill));
    // Previous bill less payments: 50000 - 30000 = 20000. It goes below zero when payments exceed
    // the previous bill, as 0 - 10000 does.
    EXPECT_EQ(dialog.ui->EdKuri->GetText(), QString::fromLatin1(c.carry));
}

INSTANTIATE_TEST_SUITE_P(
    Cover, BillFigures,
    ::testing::Values(
        BillCase {"Automatic",
                  {{"fZSyori", "1"},
                   {"fKin", 100000},
                   {"fZRitsu", 10},
                   {"fZHasu", "2"},
                   {"fZenSei", 50000},
                   {"fNyukin", 30000}},
                  "100000",
                  "10000",
                  "130000",
                  "20000"},
        BillCase {"AutomaticTruncated",
                  {{"fZSyori", "1"}, {"fKin", 12345}, {"fZRitsu", 10}, {"fZHasu", "2"}},
                  "12345",
                  "1234",
                  "13579",
                  "0"},
        BillCase {"TaxLines",
                  {{"fZSyori", "2"}, {"fKin", 110000}, {"fZei", 10000}, {"fZRitsu", 10}},
                  "100000",
                  "10000",
                  "110000",
                  "0"},
        BillCase {"TaxIncluded",
                  {{"fZSyori", "3"},
                   {"fSouKin", 110000},
                   {"fZRitsu", 10},
                   {"fZHasu", "1"},
                   {"fNyukin", 10000}},
                  "100000",
                  "10000",
                  "100000",
                  "-10000"},
        // At -100 % nothing is left to divide by: the stored tax stands.
        BillCase {"TaxIncludedAtMinus100",
                  {{"fZSyori", "3"}, {"fSouKin", 10800}, {"fZei", 500}, {"fZHasu", "1"}},
                  "10300",
                  "500",
                  "10800",
                  "0",
                  -100}),
    [](const auto &info) { return std::string(info.param.name); });

// The payments come either from payment lines (RbKubun0, stored as 0) or from a figure typed on
// the cover (RbKubun1, stored as 1). The switch to typing is refused while a payment line exists,
// and works once the lines are gone.
TEST_F(CoverDialogsTest, PaymentsTypedOnTheCoverNeedAnEstimateWithoutPaymentLines)
{
    setCovers({{"fPHyo", "2"}, {"fNyuKu", 0}, {"fNyukin", 3000}});
    addLine(window, 0, 1, {{"fHinCD", QStringLiteral("91004")}, {"fGyoKu", 11}});
    {
        // The block ends this dialog's life before the lines are deleted, so the next one starts
        // from the changed estimate.
        TFrSeikyu dialog(window);
        dialog.InitPaymentMode();
        EXPECT_TRUE(dialog.ui->RbKubun0->isChecked());
        EXPECT_TRUE(dialog.ui->DbNyukin->isHidden());
        EXPECT_EQ(dialog.ui->EdNyukin->GetText(), QStringLiteral("3000"));
        dialog.ui->RbKubun1->click();
        EXPECT_EQ(
            dialogs.boxTexts().last(),
            QStringLiteral(
                "明細に入金行が存在します。入金行を削除した後、入金区分を変更してください。"));
        // The refusal also has to set the choice back, or the dialog would show a mode it did not
        // take.
        EXPECT_TRUE(dialog.ui->RbKubun0->isChecked());
        EXPECT_TRUE(dialog.ui->DbNyukin->isHidden());
    }

    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    // Deletes until nothing is left, since no range is set on the table: ordinary lines would go
    // along with the payment line.
    while (!lines.IsEmpty())
        lines.Delete();
    typeBill();
    whenShown<TFrSeikyu>([](TFrSeikyu *dialog) {
        dialog->ui->RbKubun1->click();
        EXPECT_FALSE(dialog->ui->DbNyukin->isHidden());
        EXPECT_TRUE(dialog->ui->EdNyukin->isHidden());
        dialog->ui->Button2->click();
    });
    window->ui->BtSei->click();
    // The choice reaches the cover through OK, and the next opening starts from it.
    EXPECT_EQ(window->Document().TblKen.FieldByName("fNyuKu").AsInteger(), 1);

    // Back to payment lines: the typed payments go at once.
    whenShown<TFrSeikyu>([](TFrSeikyu *dialog) {
        EXPECT_TRUE(dialog->ui->RbKubun1->isChecked());
        dialog->ui->RbKubun0->click();
        // Cleared in the open dialog, before OK is pressed.
        EXPECT_EQ(dialog->ui->EdNyukin->GetText(), QStringLiteral("0"));
        dialog->ui->Button2->click();
    });
    window->ui->BtSei->click();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fNyuKu").AsInteger(), 0);
    EXPECT_EQ(window->Document().TblKen.FieldByName("fNyukin").AsFloat(), 0);
}

// The bill's fields are edited in place, so Cancel has to put the old values back, while OK keeps
// the new ones.
TEST_F(CoverDialogsTest, CancellingTheBillDetailsPutsBackThePreviousBill)
{
    // With fNyuKu at 1 the payments are typed, which the second half needs for entering them.
    setCovers({{"fPHyo", "2"},
               {"fZSyori", "1"},
               {"fZRitsu", 10},
               {"fZHasu", "1"},
               {"fKin", 1000},
               {"fZenSei", 500},
               {"fNyuKu", 1},
               {"fNyukin", 100}});
    typeBill();
    whenShown<TFrSeikyu>([this](TFrSeikyu *dialog) {
        typeInto(dialog->ui->DbZenSei, QStringLiteral("800"));
        // Moving to another field makes the dialog take over the 800 and work the bill out again.
        dialog->ui->DbNyukin->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The cover already holds the new value while the dialog is open; this is what makes the
        // restoring below a real check.
        EXPECT_EQ(window->Document().TblKen.FieldByName("fZenSei").AsFloat(), 800);
        EXPECT_EQ(dialog->ui->EdSei->GetText(), QStringLiteral("1800")); // 800 + 1100 - 100
        dialog->ui->Button1->click();
    });
    window->ui->BtSei->click();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fZenSei").AsFloat(), 500);
    // No display format may remain on the cover's field once the dialog has closed.
    EXPECT_EQ(window->Document().TblKen.FieldByName("fZenSei").DisplayFormat(), QString());

    whenShown<TFrSeikyu>([this](TFrSeikyu *dialog) {
        typeInto(dialog->ui->DbNyukin, QStringLiteral("250"));
        // A click from code does not move the focus off the edit, so the 250 is still being
        // entered when OK is handled and must be stored all the same.
        dialog->ui->Button2->click();
    });
    window->ui->BtSei->click();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fNyukin").AsFloat(), 250);
}

// ---- Customer information ------------------------------------------------------------------

TEST_F(CoverDialogsTest, CustomerInformationEditsTheCoverDirectly)
{
    setCovers({{"fTei1", QStringLiteral("山田建設")}, {"fTei2", QStringLiteral("工事部")}});
    whenShown<TFrTisInfo>([this](TFrTisInfo *dialog) {
        EXPECT_EQ(dialog->ui->LbMei1->text(), QStringLiteral("山田建設"));
        EXPECT_EQ(dialog->ui->LbMei2->text(), QStringLiteral("工事部"));
        // Only one button is offered: edits go straight to the cover, and there is nothing to
        // cancel.
        EXPECT_TRUE(dialog->ui->Button2->isHidden());
        typeInto(dialog->ui->DbTel1, QStringLiteral("03-1234-5678"));
        // The prompt for the dialog's field appears in the main window's status bar, not in the
        // dialog.
        EXPECT_EQ(main->StatusPanel(0)->text(), QStringLiteral("電話番号１　入力（１５文字以内）"));
        dialog->ui->Button1->click();
    });
    window->ui->BtTis->click();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fTTel1").AsString(),
              QStringLiteral("03-1234-5678"));
    // After closing, the status bar must not keep the prompt of the dialog's field.
    EXPECT_EQ(main->StatusPanel(0)->text(), FieldPromptFor(49, false).prompt);
}

// ---- Calculation settings ------------------------------------------------------------------

TEST_F(CoverDialogsTest, CalculationSettingsAreStoredAndTheEstimateRecalculated)
{
    // The estimate's own settings are chosen to differ from the defaults set below, so each check
    // shows which of the two was used.
    setCovers({{"fKinHa", 1}, {"fTaniPer", 0}});
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fMSu", QStringLiteral("3")},
             {"fMTan", QStringLiteral("10.5")},
             {"fTani", QStringLiteral("%")}});
    // The defaults that BtIni brings into the dialog; opening the dialog must not apply them.
    KinHa = 3;
    TaniPer = 1;
    // OK without a change still recalculates.
    whenShown<TFrMisDrv>([](TFrMisDrv *dialog) {
        EXPECT_TRUE(dialog->ui->rKinHa0->isChecked());
        EXPECT_TRUE(dialog->ui->rTaniPer0->isChecked());
        dialog->ui->Button2->click();
    });
    window->ui->BtMisDrv->click();
    EXPECT_TRUE(UndoAvailable);
    // The unit is % but fTaniPer is 0, so 3 × 10.5 is not divided by 100.
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(), 32); // 31.5 rounded half up

    // The defaults are only shown until OK stores them.
    UndoAvailable = false;
    // Loads the defaults and then cancels. The undo flag was cleared just before, so finding it
    // still false shows that no recalculation took place.
    whenShown<TFrMisDrv>([](TFrMisDrv *dialog) {
        dialog->ui->BtIni->click();
        EXPECT_TRUE(dialog->ui->rKinHa2->isChecked());
        EXPECT_TRUE(dialog->ui->rTaniPer1->isChecked());
        dialog->ui->Button1->click();
    });
    window->ui->BtMisDrv->click();
    EXPECT_FALSE(UndoAvailable);
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKinHa").AsInteger(), 1);

    // The same defaults, this time confirmed: both settings are stored and the total follows them.
    whenShown<TFrMisDrv>([](TFrMisDrv *dialog) {
        dialog->ui->BtIni->click();
        dialog->ui->Button2->click();
    });
    window->ui->BtMisDrv->click();
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKinHa").AsInteger(), 3);
    EXPECT_EQ(window->Document().TblKen.FieldByName("fTaniPer").AsInteger(), 1);
    // The open window must work by the new rule too, not just the stored field.
    EXPECT_EQ(windowAccess(window).PercentUnitRule(), 1);
    // 31.5 ÷ 100 is 0.315; rounding half up, as before, would have given 0, so the 1 shows that
    // both new settings took effect.
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(),
              1); // 3 × 10.5 ÷ 100 rounded up
}

} // namespace
