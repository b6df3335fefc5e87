/*
 * Sets an estimate's total to a wanted amount through the real menu items and dialogs and compares
 * the tables before and after. The shared fixture builds a small estimate of two levels, opens the
 * dialog from the window's menu and takes its figures as a list of strings, so that "nothing
 * changed" and "the same result" become comparisons of lists. Handlers for a dialog, answers for a
 * message box and the preview hook have to be set before the command that needs them, because the
 * command returns only when its dialog is closed. The last two cases work as a pair: one is killed
 * in the middle of a trial in a process of its own, the other starts it and tidies up after it.
 */
#include "LineFixture.h"

#include "core/AmountSetting.h"
#include "estimate/EstimateCopies.h"
#include "estimate/KinSet.h"
#include "files/LeftBehind.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/FileWrite.h"
#include "platform/text/NumberFormat.h"
#include "support/CaseNames.h"
#include "support/ChildCase.h"
#include "support/KillPoints.h"
#include "tools/ui/Sisan.h"
#include "tools/ui/ZMKin.h"

#include "ui_KinSet.h"
#include "ui_Sisan.h"
#include "ui_ZMKin.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

class AmountCommandsTest : public LineFixture {
protected:
    void TearDown() override
    {
        // The hook is static and outlives the test, while the lambdas put in it hold references to
        // the test's locals; left in place, a later trial would call into variables that are gone.
        TFrmKin::PreviewHook = nullptr;
        LineFixture::TearDown();
    }

    // An item line of kind 100 with its quantity and price (cost price half the price).
    void item(TFrmMis *w, int level, int row, const char *code, int kind, const char *quantity,
              const char *price)
    {
        // The quantity goes into both fMSu and fGSu, so price and cost count the same number of
        // pieces. The cost price is worked out in Fixed, for example 1234 / 2 = 617. The kind is
        // the caller's; 0 makes a line that keeps its amount when the total is set.
        line(w, level, row, code,
             {{"fHinsyu", kind},
              {"fMSu", QString::fromLatin1(quantity)},
              {"fGSu", QString::fromLatin1(quantity)},
              {"fMTan", QString::fromLatin1(price)},
              {"fMGen", (Fixed::parse(price) / Fixed::fromInt(2)).toString()},
              {"fTani", QStringLiteral("個")}});
    }

    // Level 0 holds an item, the level row of level 1 and an item without a kind (no
    // material); level 1 two items and the remainder item of the settings (kind 900, code 9001).
    TFrmMis *estimate()
    {
        TFrmMis *w = shownNewEstimate();
        addLevel(w, 1, 0);
        item(w, 0, 1, "1001", 100, "2", "1234");
        // The row's code is the number of the level it stands for. It is given no price, because
        // its amount comes from the lines of level 1.
        line(w, 0, 2, "1",
             {{"fMSu", QStringLiteral("1")},
              {"fGSu", QStringLiteral("1")},
              {"fMei", QStringLiteral("A工事")}});
        item(w, 0, 3, "1005", 0, "1", "5000");
        item(w, 1, 1, "1002", 300, "10", "12345");
        item(w, 1, 2, "9001", 900, "1", "100");
        item(w, 1, 3, "5003", 100, "3", "980");
        // Kind and code together name the remainder item, here the second line of level 1. It
        // takes up what rounding the prices leaves over.
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName("fHaHin").SetAsInteger(900);
        dbm->TblDrv.FieldByName("fHaHinCD").SetAsInteger(9001);
        dbm->TblDrv.Post();
        // The lines were written without amounts. The order matters: the totals are worked out
        // through dbm, then the window's cover table reads them, then the level is shown.
        dbm->RecalcLevel(w->Key(), 0, 2, 0);
        w->Document().TblKen.Refresh();
        showLines(w, 0);
        return w;
    }

    Fixed cover(TFrmMis *w, const char *field) const
    {
        // A table opened for this one reading sees what is stored, not what the window's own table
        // may still hold in its buffer.
        Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
        covers.Open();
        covers.FindKey({w->Key()});
        return Fixed::fromDouble(covers.FieldByName(field).AsFloat());
    }

    // Every value of the estimate's lines and levels and the cover's totals.
    QStringList figures(TFrmMis *w) const
    {
        // The entries have the form row:value for the lines, such as 1:1400, and field=value for
        // the cover. Only levels 0 and 1 are read, the two that estimate() makes; a case that adds
        // a level has to add it here, or its changes go unseen.
        QStringList out;
        for (int level : {0, 1}) {
            for (const char *field : {"fMTan", "fKin", "fSouTan", "fMGen"})
                out << rowsOf(w, level, field);
        }
        for (const char *field : {"fKin", "fGenka", "fZai"})
            out << QString::fromLatin1(field) + u'=' + cover(w, field).toString();
        return out;
    }

    // Opens 金額設定 through the window's menu item and acts on the dialog.
    void amountSetting(TFrmMis *w, std::function<void(TFrmKin *)> act)
    {
        main->EnableEstimateButtons();
        openMenu(w, "K1"); // the menu opens
        // ASSERT_TRUE needs a function returning void and leaves only this helper. With the item
        // disabled, act does not run and the test goes on to its own checks.
        ASSERT_TRUE(w->Item("MnKin")->isEnabled());
        // Set before the trigger, which comes back only after the dialog is closed. Each act must
        // therefore end by accepting, cancelling or rejecting.
        whenShown<TFrmKin>(std::move(act));
        w->Item("MnKin")->trigger();
    }

    // setText goes past the key filter of the box, which is how a text with a comma, as a paste
    // would bring it, reaches the check behind OK.
    static void target(TFrmKin *dialog, const char *amount)
    {
        dialog->ui->Edit2->setText(QString::fromLatin1(amount));
    }
};

// ---- 金額表示 -------------------------------------------------------------------------------

TEST_F(AmountCommandsTest, TheAmountDisplayShowsTheCoversFiguresFromItsCommand)
{
    TFrmMis *w = estimate();
    // The figures are chosen to show the rounding: 1,000,000 − 765,432.1 = 234,567.9, shown as
    // 234,568, which is 23.45679 % of the price, shown as 23.457%. The amount to bill is 1,100,000
    // + 300,000 − 200,000 = 1,200,000.
    writeCover(w, "fGenka", 765432.1);
    writeCover(w, "fKin", 1000000.0);
    writeCover(w, "fZSyori", "3");
    writeCover(w, "fPHyo", "2");
    writeCover(w, "fSouKin", 1100000.0);
    writeCover(w, "fZenSei", 300000.0);
    writeCover(w, "fNyukin", 200000.0);
    main->EnableEstimateButtons();
    QAction *button = main->Command(QStringLiteral("SpKin"));
    ASSERT_TRUE(button->isEnabled());
    QStringList shown;
    whenShown<TFrmKinH>([&shown](TFrmKinH *dialog) {
        QTableWidget *grid = dialog->ui->StrKinH;
        // Each row becomes title=value, so one comparison covers the caption and the figure beside
        // it.
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << grid->item(r, 0)->text() + u'=' + grid->item(r, 1)->text();
        dialog->ui->BtClose->click();
    });
    button->trigger();
    // Stops the test before the fixed positions below are read from a shorter list, or from an
    // empty one if the dialog did not show.
    ASSERT_EQ(shown.size(), 23);
    EXPECT_EQ(shown[3], QStringLiteral("粗利益=234,568"));
    EXPECT_EQ(shown[4], QStringLiteral("利益率=23.457%"));
    EXPECT_EQ(shown[22], QStringLiteral("当月請求額=1,200,000"));

    // The menu item of the window does the same.
    openMenu(w, "K1");
    ASSERT_TRUE(w->Item("K6")->isEnabled());
    bool opened = false;
    whenShown<TFrmKinH>([&opened](TFrmKinH *dialog) {
        opened = true;
        dialog->reject();
    });
    w->Item("K6")->trigger();
    EXPECT_TRUE(opened);
}

// ---- 金額設定 -------------------------------------------------------------------------------

TEST_F(AmountCommandsTest, OkMeetsTheTargetAndUndoTakesItBack)
{
    TFrmMis *w = estimate();
    const QStringList before = figures(w);
    openMenu(w, "K1");
    ASSERT_TRUE(w->Item("MnKin")->isEnabled());
    amountSetting(w, [](TFrmKin *dialog) {
        // 2 × 1,234 + 10 × 12,345 + 100 + 3 × 980 + 5,000 = 133,958.
        EXPECT_EQ(dialog->ui->Edit1->text(), QStringLiteral("133,958"));
        dialog->ui->ComboT3->setCurrentIndex(3); // 1,000-9,999 to hundreds
        target(dialog, "150000");
        // Kind and code of one pair count together: 5003 is left out, while 1001, also of kind
        // 100, still changes. What keeps its amount is 5,000 + 3 × 980 = 7,940, so the rest has to
        // grow from 126,018 to 142,060, about 1.127 times.
        dialog->ui->EdHsyCD1->setText(QStringLiteral("100"));
        dialog->ui->EdHinCD1->setText(QStringLiteral("5003"));
        dialog->ui->Button1->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    // Met to the yen although prices were rounded to hundreds, since the remainder item makes up
    // the difference.
    EXPECT_EQ(cover(w, "fKin"), Fixed::fromInt(150000));
    EXPECT_EQ(rowsOf(w, 0, "fMTan")[0], QStringLiteral("1:1400")); // 1,234 × 1.127… to hundreds
    EXPECT_EQ(rowsOf(w, 1, "fMTan")[2], QStringLiteral("3:980")); // excluded
    EXPECT_TRUE(UndoAvailable);
    EXPECT_TRUE(w->Document().IsModified());
    EXPECT_EQ(dbm->CheckLevelTotals(w->Key()), -1);

    // The choices are kept for the next time.
    amountSetting(w, [](TFrmKin *dialog) {
        EXPECT_EQ(dialog->ui->ComboT3->currentIndex(), 3);
        EXPECT_EQ(dialog->ui->EdHsyCD1->text(), QStringLiteral("100"));
        EXPECT_EQ(dialog->ui->EdHinCD1->text(), QStringLiteral("5003"));
        // Leaves without a second OK, so that Undo1 below takes back the first one and the figures
        // can equal those from before it.
        dialog->ui->Button2->click();
    });

    chooseItem(w, "Undo1");
    EXPECT_EQ(figures(w), before);
}

// One refused input. The edits are box=text pairs parted by semicolons, the boxes given by object
// name; name becomes the name of the test case.
struct CheckCase {
    const char *name;
    const char *target;
    const char *edits; // "EdHsyCD1=100;EdHinCD1=5003"
    const char *message;
    // Object name of the box that has the focus after the message, or nullptr where the message is
    // about a line and no box is expected.
    const char *focused;
};

class AmountSettingChecks : public AmountCommandsTest,
                            public ::testing::WithParamInterface<CheckCase> { };

// The code cases stand just outside the limits: 99 and 0099 below 100, 1000 below 1001, 91000
// above 90999. NothingToScale leaves out the kinds 100, 300 and 900, which are all the kinds
// estimate() uses apart from the line without one. 4,999 is one yen less than that line's 5,000.
TEST_P(AmountSettingChecks, RefusesWithTheMessageAndChangesNothing)
{
    const CheckCase c = GetParam();
    TFrmMis *w = estimate();
    const QStringList before = figures(w);
    QString focused;
    amountSetting(w, [&c, &focused](TFrmKin *dialog) {
        target(dialog, c.target);
        // With SkipEmptyParts an empty edits text gives no round of the loop; otherwise it would
        // give one empty part, which has no parts[1].
        for (const QString &edit : QString::fromLatin1(c.edits).split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = edit.split(u'=');
            child<QLineEdit>(dialog, parts[0].toLatin1().constData())->setText(parts[1]);
        }
        dialog->ui->Button1->click();
        // Read before the dialog is closed, while the focus is still where the refusal put it.
        // Without any focus the name stays empty and the comparison fails instead of crashing.
        focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        // A refused OK leaves the dialog open, and the menu item's trigger would not return. If OK
        // was wrongly accepted, the dialog is already hidden and the checks below report it.
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.message));
    if (c.focused) {
        EXPECT_EQ(focused, QString::fromLatin1(c.focused));
    }
    EXPECT_EQ(figures(w), before);
    EXPECT_FALSE(UndoAvailable);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Checks, AmountSettingChecks, ::testing::Values(
    CheckCase{"EmptyTarget", "", "", "\r\n設定金額を入力してください", "Edit2"},
    CheckCase{"KindBelow", "100000", "EdHsyCD2=99", "\r\n品種コードは100から9999の値で入力してください", "EdHsyCD2"},
    CheckCase{"KindBelowInALaterPair", "100000", "EdHsyCD1=100;EdHsyCD4=0099",
              "\r\n品種コードは100から9999の値で入力してください", "EdHsyCD4"},
    CheckCase{"CodeAtItsFloor", "100000", "EdHinCD3=1000", "\r\n品名コードは1001から90999の値で入力してください", "EdHinCD3"},
    CheckCase{"CodeAbove", "100000", "EdHinCD5=91000", "\r\n品名コードは1001から90999の値で入力してください", "EdHinCD5"},
    // All of the material excluded: no factor can be formed.
    CheckCase{"NothingToScale", "100000", "EdHsyCD1=100;EdHsyCD2=300;EdHsyCD3=900",
              "\r\n金額を変更できる明細がありません", "Edit2"},
    // Below what the lines that keep their amounts hold (the item without a kind).
    CheckCase{"BelowTheFixedPart", "4999", "",
              "\r\n金額を変更しない明細の合計が 5,000 のため、この設定金額にはできません", "Edit2"},
    // Beyond the largest amount; a pasted text that is no whole number.
    CheckCase{"BeyondAnAmount", "9223372036854775807", "", "\r\n数値が大きすぎます", "Edit2"},
    // A new price beyond what a line's price holds (1,234 × 746,487,… at the first line).
    CheckCase{"BeyondALinesPrice", "99999999999999", "",
              "\r\n工事項目 0, 行 1 : 項目 '単価' は -9999999999.9 から 9999999999.9 の範囲が許されます",
              nullptr},
    CheckCase{"NotWhole", "12,345", "", "\r\n'12,345' は有効な整数値ではありません", "Edit2"}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });
// clang-format on

TEST_F(AmountCommandsTest, ATargetThatLeavesNothingForTheMaterialTakesNoSnapshot)
{
    // The border of the refusal: the lines that keep their amounts hold exactly 5,000, so 5,000 −
    // 5,000 = 0 would be left for material that now comes to 128,958. The target is refused just
    // like 4,999.
    TFrmMis *w = estimate();
    w->Document().TblMei.Edit(); // a pending edit of the window is posted first and changes nothing
    const QStringList before = figures(w);
    amountSetting(w, [](TFrmKin *dialog) {
        // The level's total without its material (the item without a kind): factor 0.
        target(dialog, "5000");
        dialog->ui->Button1->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral(
                  "\r\n金額を変更しない明細の合計が 5,000 のため、この設定金額にはできません")});
    EXPECT_EQ(figures(w), before);
    // The refusal has to come before anything is kept for undo; otherwise Undo would be offered
    // for a change that was not made.
    EXPECT_FALSE(UndoAvailable);
}

// An amount beyond 32 bits is a target like any other.
TEST_F(AmountCommandsTest, ATargetBeyondThirtyTwoBitsIsMet)
{
    // 5,000,000,000 is more than an unsigned 32-bit number holds (4,294,967,295). The highest
    // price, 12,345, grows about 38,772 times to some 479 million, still within the limit of a
    // line's price.
    TFrmMis *w = estimate();
    amountSetting(w, [](TFrmKin *dialog) {
        target(dialog, "5000000000");
        dialog->ui->Button1->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(cover(w, "fKin"), Fixed::parse("5000000000"));
    EXPECT_EQ(dbm->CheckLevelTotals(w->Key()), -1);
}

// Without its remainder line the level cannot meet the target to the yen: OK says by how
// much and why, and changes nothing unless the answer is はい; a trial asks the same, and a
// trial answered and confirmed does not ask again.
TEST_F(AmountCommandsTest, AMissedTargetIsToldBeforeAnythingChanges)
{
    TFrmMis *w = estimate();
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fHaHinCD").SetAsInteger(9002); // no line of it
    dbm->TblDrv.Post();
    const QStringList before = figures(w);
    // All the rounds below use the same rounding and the same target, so the question has to come
    // out word for word the same each time. Rounding to thousands is coarse enough to miss
    // 150,000.
    const auto setting = [this, w](std::function<void(TFrmKin *)> act) {
        amountSetting(w, [act](TFrmKin *dialog) {
            dialog->ui->ComboT3->setCurrentIndex(4); // 1,000-9,999 to thousands
            dialog->ui->ComboT4->setCurrentIndex(4); // 10,000-99,999 to thousands
            target(dialog, "150000");
            act(dialog);
        });
    };

    // The answer is laid ready before the dialog opens, because the box is asked and answered
    // inside the click on OK.
    dialogs.boxAnswers = {ui::Answer::No};
    setting([](TFrmKin *dialog) {
        dialog->ui->Button1->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    ASSERT_EQ(dialogs.boxes.size(), 1);
    // Kept as the pattern for the later rounds, which compare their whole text with it.
    const QString question = dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(question.startsWith(QStringLiteral("\r\n金額は設定金額 150,000 にならず、")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(
        QStringLiteral("端数調整品番（品種 900、品ｺｰﾄﾞ 9002）の明細がありません。")));
    EXPECT_EQ(figures(w), before);
    EXPECT_FALSE(UndoAvailable);

    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::Yes};
    setting([](TFrmKin *dialog) {
        dialog->ui->Button1->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    ASSERT_EQ(dialogs.boxTexts(), QStringList {question});
    // Cuts the foretold amount out of the question: what stands after にならず、 up to the next blank.
    // It must equal the total the cover really has after はい, so the question may not give a mere
    // estimate.
    const QString reached = question.section(QStringLiteral("にならず、"), 1).section(u' ', 0, 0);
    EXPECT_EQ(fmt::formatScaled(u"#,##0", cover(w, "fKin").raw()), reached);
    EXPECT_TRUE(UndoAvailable);
    // Kept so that the trial below, confirmed from the same starting figures, can be compared with
    // the plain OK.
    const QStringList afterOk = figures(w);
    chooseItem(w, "Undo1");
    EXPECT_EQ(figures(w), before);

    // 試算: the same question before the preview; 確定 then asks nothing more.
    dialogs.boxes.clear();
    dialogs.boxAnswers = {ui::Answer::Yes};
    int previews = 0;
    // Counts the previews and returns true, which confirms the trial as 確定 does.
    TFrmKin::PreviewHook = [&previews](TFrSisan &) { return ++previews > 0; };
    setting([](TFrmKin *dialog) { dialog->ui->BtCalc->click(); });
    EXPECT_EQ(previews, 1);
    // One text only, so the confirmation did not ask a second time.
    EXPECT_EQ(dialogs.boxTexts(), QStringList {question});
    EXPECT_EQ(figures(w), afterOk);
}

// The key filter: digits pass, anything else beeps.
TEST_F(AmountCommandsTest, TheBoxesTakeDigitsOnly)
{
    TFrmMis *w = estimate();
    // Built but not run; keyClicks sends its events straight to the box, so no menu and no handler
    // are needed.
    TFrmKin dialog(*w, w);
    QTest::keyClicks(dialog.ui->Edit2, QStringLiteral("12a3,4"));
    EXPECT_EQ(dialog.ui->Edit2->text(), QStringLiteral("1234"));
    QTest::keyClicks(dialog.ui->EdHinCD2, QStringLiteral("5-003"));
    EXPECT_EQ(dialog.ui->EdHinCD2->text(), QStringLiteral("5003"));
    // One beep for each refused key: the a, the comma and the hyphen. The digits around them stay
    // in order.
    EXPECT_EQ(dialogs.beeps.size(), 3);
}

// ---- 試算 and 新規見積書 --------------------------------------------------------------------

TEST_F(AmountCommandsTest, ATrialCancelledLeavesNoTrace)
{
    TFrmMis *w = estimate();
    const QStringList before = figures(w);
    // The flag is global, so it is set here to make sure that a true found at the end comes from
    // the trial.
    UndoAvailable = false;
    QStringList preview;
    // Runs while the preview exists and copies what it shows as text, since the window is gone
    // when the checks run. The order of the entries is the order of the positions checked below.
    TFrmKin::PreviewHook = [&preview](TFrSisan &sisan) {
        preview << sisan.windowTitle() << sisan.ui->LKouNo7->text()
                << sisan.ui->TreeView1->topLevelItem(0)->text(0)
                << QString::number(sisan.ui->TreeView1->topLevelItem(0)->childCount());
        preview << sisan.ui->EdOldKin->GetText() << sisan.ui->EdNewKin->GetText();
        // Each click changes between price and cost, so two bring back 見積金額; the level shown has
        // to stay 0 throughout.
        sisan.BtDspClick();
        sisan.BtDspClick(); // back to the first mode, the same level
        preview << sisan.ui->StTan->text() << sisan.ui->LKouNo7->text();
        // false stands for a preview that was cancelled.
        return false;
    };
    amountSetting(w, [](TFrmKin *dialog) {
        target(dialog, "150000");
        dialog->ui->BtCalc->click();
        EXPECT_TRUE(dialog->isVisible()); // the dialog stays for further trials
        dialog->reject();
    });
    // Also catches a preview that was not opened, which would leave the list empty.
    ASSERT_EQ(preview.size(), 8);
    EXPECT_EQ(preview[0], QStringLiteral("金額設定プレビュー"));
    EXPECT_EQ(preview[1], QStringLiteral("0"));
    EXPECT_EQ(preview[3], QStringLiteral("1"));
    EXPECT_EQ(preview[4], QStringLiteral("133958"));
    EXPECT_EQ(preview[5], QStringLiteral("150000"));
    EXPECT_EQ(preview[6], QStringLiteral("見積金額"));
    EXPECT_EQ(preview[7], QStringLiteral("0"));
    EXPECT_EQ(figures(w), before);
    EXPECT_FALSE(UndoAvailable);
    // FrmMis_zzz is the key a trial's rows are kept under. All five tables are looked at because a
    // row left in any of them would outlive the trial.
    for (const char *table : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9memo.db", "Z7Grid.DB"})
        EXPECT_EQ(rowsOf(table, QStringLiteral("FrmMis_zzz")), 0) << table;
    EXPECT_FALSE(QFile::exists(ScratchEstimateFile()));
}

// The preview shows an after-figure of 14 digits whole: its column is no narrower than the
// amounts it shows.
TEST_F(AmountCommandsTest, ATrialShowsWideFiguresWhole)
{
    // A single line keeps the numbers exact: 10,000 × 900,000,000 = 9,000,000,000,000, and the
    // target is 4/3 of it, so the new price is 1,200,000,000 with nothing to round.
    TFrmMis *w = shownNewEstimate();
    item(w, 0, 1, "1001", 100, "10000", "900000000");
    dbm->RecalcLevel(w->Key(), 0, 2, 0);
    w->Document().TblKen.Refresh();
    showLines(w, 0);
    QStringList after;
    TFrmKin::PreviewHook = [&after](TFrSisan &sisan) {
        sisan.TblMei7.First();
        for (const char *name : {"fKin", "fNewKin", "fNewMTan"})
            after << sisan.TblMei7.FieldByName(name).AsString();
        return false;
    };
    amountSetting(w, [](TFrmKin *dialog) {
        target(dialog, "12000000000000");
        dialog->ui->BtCalc->click();
        dialog->reject();
    });
    EXPECT_EQ(after.join(u' ').toStdString(), "9000000000000 12000000000000 1200000000");
}

TEST_F(AmountCommandsTest, ATrialConfirmedEqualsOk)
{
    // Two estimates built alike: the first takes the plain OK and gives the expected figures, the
    // second goes through the trial. Each has its own key, so their rows do not mix in the tables.
    TFrmMis *direct = estimate();
    amountSetting(direct, [](TFrmKin *dialog) {
        dialog->ui->Combo1->setCurrentIndex(1); // 原価計
        target(dialog, "70001");
        dialog->ui->Button1->click();
    });
    const QStringList expected = figures(direct);
    // The cost prices are half the prices, so the cost starts at 133,958 / 2 = 66,979. An odd
    // target such as 70,001 shows that cost too is met to the yen.
    EXPECT_EQ(cover(direct, "fGenka"), Fixed::fromInt(70001));

    TFrmMis *tried = estimate();
    int previews = 0;
    TFrmKin::PreviewHook = [&previews](TFrSisan &sisan) {
        ++previews;
        // The preview has to open on the side the target was set for, here the cost.
        EXPECT_EQ(sisan.ShowCost, 1);
        EXPECT_EQ(sisan.ui->StTan->text(), QStringLiteral("原価金額"));
        return true;
    };
    amountSetting(tried, [](TFrmKin *dialog) {
        dialog->ui->Combo1->setCurrentIndex(1);
        target(dialog, "70001");
        dialog->ui->BtCalc->click();
        // The confirmed preview closes the setting dialog as accepted too; a cancelled one leaves
        // it open.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(figures(tried), expected);
    EXPECT_TRUE(UndoAvailable);
    EXPECT_EQ(rowsOf("Z9MEISAI.DB", QStringLiteral("FrmMis_zzz")), 0);
}

TEST_F(AmountCommandsTest, NewEstimatesFromTheResultAreUntitledInTurn)
{
    TFrmMis *w = estimate();
    const QStringList before = figures(w);
    const int gridRows = rowsOf("Z7Grid.DB", w->Key());
    // With no rows in the source, the comparison of row counts below would hold even if nothing
    // had been copied.
    ASSERT_GT(gridRows, 0);
    // Twice from the same source, so that the second title has to count on from the first and the
    // source is shown to stay as it was.
    for (int n = 0; n < 2; ++n) {
        amountSetting(w, [](TFrmKin *dialog) {
            target(dialog, "150000");
            dialog->ui->BtNew->click();
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
        });
    }
    EXPECT_EQ(figures(w), before);
    const QList<TFrmMis *> all = windows();
    ASSERT_EQ(all.size(), 3);
    QStringList captions;
    // The first window is the source; the two after it were made by the dialog.
    for (TFrmMis *made : all.mid(1)) {
        captions << made->windowTitle();
        EXPECT_TRUE(made->Document().IsModified());
        EXPECT_TRUE(made->Document().TblKen.FieldByName("fPass").AsString().isEmpty());
        EXPECT_EQ(cover(made, "fKin"), Fixed::fromInt(150000));
        EXPECT_EQ(rowsOf("Z7Grid.DB", made->Key()), gridRows);
    }
    EXPECT_EQ(captions, (QStringList {QStringLiteral("無題2"), QStringLiteral("無題3")}));
    EXPECT_EQ(rowsOf("Z9MEISAI.DB", QStringLiteral("FrmMis_zzz")), 0);
}

// 新規見積書 makes a new estimate of the result, not an opened copy: it asks nothing about the
// tax rate (an estimate at an older rate keeps it, as the estimate it came from does) and
// keeps the tree and the pattern of the estimate it came from.
TEST_F(AmountCommandsTest, ANewEstimateFromTheResultAsksNothingAndKeepsTheRate)
{
    TFrmMis *w = estimate();
    // The settings get 10 and the estimate keeps 8, so the rates differ and a question about the
    // tax rate would have its occasion.
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fZRitsu").SetAsInteger(10);
    dbm->TblDrv.Post();
    writeCover(w, "fZRitsu", 8);
    w->PatternItem(2)->trigger();
    amountSetting(w, [](TFrmKin *dialog) {
        target(dialog, "150000");
        dialog->ui->BtNew->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    EXPECT_EQ(dialogs.boxTexts(), QStringList());
    const QList<TFrmMis *> all = windows();
    ASSERT_EQ(all.size(), 2);
    TFrmMis *made = all[1];
    // The global has moved on to the new window, so commands that go by FrmMis act on the new
    // estimate.
    EXPECT_EQ(FrmMis, made);
    EXPECT_EQ(made->windowTitle(), QStringLiteral("無題2"));
    EXPECT_EQ(made->Document().TblKen.FieldByName("fZRitsu").AsInteger(), 8);
    EXPECT_EQ(cover(made, "fKin"), Fixed::fromInt(150000));
    EXPECT_EQ(made->CheckedPattern(), 2);
    // The root has one child, level 1, as in the source: the tree was copied along with the lines.
    EXPECT_EQ(made->ui->Tree1->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(made->Document().IsModified());
    EXPECT_EQ(rowsOf("Z9MEISAI.DB", made->Key()), rowsOf("Z9MEISAI.DB", w->Key()));
    for (const char *table : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9memo.db", "Z7Grid.DB"})
        EXPECT_EQ(rowsOf(table, QStringLiteral("FrmMis_zzz")), 0) << table;
}

// Every caption fits its button and label; the windows go to the folder ZM_SHOTS names, for
// a look.
TEST_F(AmountCommandsTest, TheWindowsFitTheirCaptions)
{
    TFrmMis *w = estimate();
    const QString shots = qEnvironmentVariable("ZM_SHOTS");
    const auto look = [&shots](QWidget *window, const char *name) {
        // Shown and given its pending events first, because the layout sets the final widths only
        // then.
        window->show();
        QApplication::processEvents();
        for (auto *button : window->findChildren<QAbstractButton *>()) {
            // A hidden widget may not have been laid out, and one without text has nothing to fit.
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            // Four pixels more than the text itself, as room for the button's edges; the labels
            // below need no such margin.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 4, button->width());
        }
        for (auto *label : window->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        if (!shots.isEmpty())
            window->grab().save(shots + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    TFrmKin::PreviewHook = [&look](TFrSisan &sisan) {
        look(&sisan, "amount-preview");
        // Going down a level changes what the window shows, so its widths are checked a second
        // time. The hook then returns false, and the estimate stays as it was.
        sisan.SelectLevel(1);
        look(&sisan, "amount-preview-level");
        return false;
    };
    amountSetting(w, [&look](TFrmKin *dialog) {
        target(dialog, "150000");
        dialog->ui->EdHsyCD1->setText(QStringLiteral("100"));
        look(dialog, "amount-setting");
        dialog->ui->BtCalc->click();
        dialog->reject();
    });
    writeCover(w, "fPHyo", "2");
    TFrmKinH display(AmountFigures::read(w->Document().TblKen, dbm->TblDrv, 1), w);
    look(&display, "amount-display");
}

// ---- A trial killed --------------------------------------------------------------------------

// The program killed in its trial: once the scratch copy is on disk (ZM_TRIAL_KILL=written)
// or while it is being written (=writing). A process of its own, run by the case below.
TEST_F(AmountCommandsTest, DISABLED_KilledInATrial)
{
    zmio::KeepWorkJournal(); // as the program does from its start
    // The parent process learns from this line which folder to look in. The flush is needed
    // because output to a pipe is held back, and SIGKILL ends the process without writing it out.
    std::printf("program %s\n", qPrintable(AppFolders::programDir()));
    std::fflush(stdout);
    TFrmMis *w = estimate();
    // Two moments of death leave two kinds of file: a work file cut short, or a finished scratch
    // copy. SIGKILL cannot be caught, so no destructor gets to tidy up in either case.
    if (qEnvironmentVariable("ZM_TRIAL_KILL") == QStringLiteral("writing"))
        testsupport::killWhileWritingWorkFileOf(ScratchEstimateFile());
    else
        zmio::ScratchEstimate::Written = [] { std::raise(SIGKILL); };
    amountSetting(w, [](TFrmKin *dialog) {
        target(dialog, "150000");
        dialog->ui->BtCalc->click();
    });
    ADD_FAILURE() << "the trial ran to its end";
}

// A start after a trial killed leaves no scratch copy of it, whole or cut short.
TEST(KilledTrialTest, AStartAfterAKilledTrialLeavesNoScratchCopy)
{
    // Kept because the variable is pointed at the killed program's folder below and has to be put
    // back for the next round and for later tests.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QStringList scratch {QStringLiteral("~=temp000-*"),
                               QStringLiteral(".~????????") + QStringLiteral("-??????")};
    for (const char *how : {"written", "writing"}) {
        SCOPED_TRACE(how);
        auto child = testsupport::startChildCase(
            QStringLiteral("AmountCommandsTest.DISABLED_KilledInATrial"),
            {{QStringLiteral("ZM_TRIAL_KILL"), QString::fromLatin1(how)}});
        QByteArray line;
        ASSERT_TRUE(testsupport::waitForChildLine(*child, "program", &line));
        // Drops the word program and the blank after it, eight characters, leaving the path.
        const QDir program(QString::fromLocal8Bit(line.mid(8)));
        child->waitForFinished(120000);
        // A process ended by a signal counts as CrashExit. A normal exit means the kill did not
        // happen, and the rest would test nothing.
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
            << child->readAllStandardError().toStdString();
        // Shows that the kill really left one file behind; without that, the empty list at the end
        // would prove nothing.
        ASSERT_EQ(program.entryList(scratch, QDir::Files | QDir::Hidden).size(), 1);

        // The next start of the program, in the killed program's folder.
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(QDir::cleanPath(program.filePath(QStringLiteral("..")))));
        const TFrmDbm dataModule; // the next start's, naming no work folder
        // Both functions handed over fail the test when called: the tidying must neither ask a
        // question nor report a problem here.
        const zmio::LeftBehindTidied tidied = zmio::TidyLeftByEndedProcesses(
            dataModule,
            {[](const QString &text) {
                 ADD_FAILURE() << text.toStdString();
                 return false;
             },
             [](const QString &text) { ADD_FAILURE() << text.toStdString(); }});
        qputenv("XDG_DATA_HOME", dataHome);
        // At least one rather than exactly one, as other leftovers of the ended process may be
        // counted along with the scratch copy.
        EXPECT_GE(tidied.removed, 1);
        // QDir::Hidden is needed in both lists: names that begin with a dot are hidden on Unix,
        // and without the flag such leftovers would be passed over and the check would succeed
        // wrongly.
        EXPECT_EQ(program.entryList(scratch, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(program.entryList({QStringLiteral(".~journal-*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

} // namespace
