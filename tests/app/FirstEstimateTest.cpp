// A new user's first steps on what zmro-install leaves: the sample estimate's sub-level set to
// a target with 金額設定 and its figures in 金額表示, and a line typed without a code. The same
// on an installation from before the starter settings, whose settings name no cost-code
// ranges and no remainder item.
#include "estimate/LineFixture.h"
#include "support/GridTyping.h"

#include "app/StarterData.h"
#include "app/ZMmain.h"
#include "core/FieldNumbers.h"
#include "estimate/KinSet.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/DbGrid.h"
#include "tools/ui/ZMKin.h"

#include "ui_KinSet.h"
#include "ui_ZM50Mis.h" // for the fixture, which this program does not list
#include "ui_ZMKin.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace {

class FirstEstimateTest : public LineFixtureOn<TFrmMain> {
protected:
    // The starter set and the sample as zmro-install writes them; without the starter
    // settings, as an earlier installation has them.
    void install(bool starterSettings = true)
    {
        // The install step writes the sample through a data module of its own, under the
        // same session names: the fixture's main window and data module come back after it.
        main.reset();
        setMainWindowHost(nullptr);
        dbm.reset();
        WriteStarterMasters(folders);
        if (!starterSettings) {
            Table settings(folders.work, QStringLiteral("Z9drv.DB"));
            settings.Open();
            settings.First();
            settings.Edit();
            for (int n = 1; n <= 14; ++n) {
                settings.FieldByName(QStringLiteral("fBunS%1").arg(n)).Clear();
                settings.FieldByName(QStringLiteral("fBunE%1").arg(n)).Clear();
            }
            for (const char *name : {"fAHinCD", "fAHsyCD", "fHaHin", "fHaHinCD"})
                settings.FieldByName(QString::fromLatin1(name)).Clear();
            settings.Post();
        }
        WriteSampleEstimate(folders);
        dbm = dataModuleOnInstallation();
        dbm->TblDrv.Open();
        dbm->TblHsy.Open();
        main = std::make_unique<TFrmMain>();
        setMainWindowHost(main.get());
    }

    TFrmMis *openSample()
    {
        main->show();
        TFrmMis *w = OpenEstimate(*FrmDbm, folders.estimates + SampleEstimateFileName(),
                                  EstimateOpenMode::Normal);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // 金額設定 from the window's menu on the level shown, prices of 1,000 to 9,999 to
    // hundreds, the target typed, OK; the current amount the dialog showed.
    QString setAmount(TFrmMis *w, int level, const char *target)
    {
        showLines(w, level);
        main->EnableEstimateButtons();
        openMenu(w, "K1");
        QString current;
        whenShown<TFrmKin>([&current, target](TFrmKin *dialog) {
            current = dialog->ui->Edit1->text();
            dialog->ui->ComboT3->setCurrentIndex(3);
            dialog->ui->Edit2->setText(QString::fromLatin1(target));
            dialog->ui->Button1->click();
            if (dialog->isVisible())
                dialog->reject();
        });
        w->Item("MnKin")->trigger();
        return current;
    }

    Fixed levelTotal(TFrmMis *w, int level) const
    {
        Table levels(folders.work, QStringLiteral("Z9KBN.DB"));
        levels.Open();
        EXPECT_TRUE(levels.FindKey({w->Key(), level}));
        return engine::num(levels.FieldByName("fTKin"));
    }

    // 金額表示 from the window's menu: caption=value of each row.
    QStringList amountDisplay(TFrmMis *w)
    {
        main->EnableEstimateButtons();
        openMenu(w, "K1");
        QStringList shown;
        whenShown<TFrmKinH>([&shown](TFrmKinH *dialog) {
            QTableWidget *grid = dialog->ui->StrKinH;
            for (int r = 0; r < grid->rowCount(); ++r)
                shown << grid->item(r, 0)->text() + u'=' + grid->item(r, 1)->text();
            dialog->ui->BtClose->click();
        });
        w->Item("K6")->trigger();
        return shown;
    }
};

TEST_F(FirstEstimateTest, TheSamplesSubLevelMeetsItsTarget)
{
    install();
    TFrmMis *w = openSample();
    ASSERT_NE(w, nullptr);
    // Every line of the sample falls in a cost column: labour, expenses, material.
    const QStringList shown = amountDisplay(w);
    ASSERT_GE(shown.size(), 13);
    EXPECT_EQ(
        shown.mid(5, 8),
        (QStringList {QStringLiteral("材料費=764,850"), QStringLiteral("労務費=150,000"),
                      QStringLiteral("経費=30,000"), QStringLiteral("=0"), QStringLiteral("=0"),
                      QStringLiteral("=0"), QStringLiteral("=0"), QStringLiteral("その他=0")}));

    // 内装工事 has no line of the remainder item: a message says how far off and why; いいえ keeps
    // it.
    const QString name = w->Document().TblKen.FieldByName("fKMei").AsString();
    dialogs.boxAnswers = {ui::Answer::No};
    EXPECT_EQ(setAmount(w, 2, "800000"), QStringLiteral("734,850"));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(
        QStringLiteral("端数調整品番（品種 900、品ｺｰﾄﾞ 90002）の明細がありません。")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(levelTotal(w, 2), Fixed::fromInt(734850));
    EXPECT_EQ(w->Document().TblKen.FieldByName("fKMei").AsString(), name);

    // With the remainder item's line the target is met to the yen, without a word.
    dialogs.boxes.clear();
    addLine(w, 2, 6,
            {{"fHinCD", QStringLiteral("90002")},
             {"fGyoKu", 0},
             {"fHinsyu", 900},
             {"fMei", QStringLiteral("端数調整")},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("1")},
             {"fTani", QStringLiteral("式")}});
    setAmount(w, 2, "800000");
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(levelTotal(w, 2), Fixed::fromInt(800000));
    EXPECT_EQ(dbm->CheckLevelTotals(w->Key()), -1);
    w->Document().ForgetChanges();
}

// Settings without cost-code ranges leave the labour and expense lines in no cost column;
// they still count in the level's total, so the target is reached or the user is shown why not.
TEST_F(FirstEstimateTest, AnEarlierInstallationNeverMissesSilently)
{
    install(false);
    TFrmMis *w = openSample();
    ASSERT_NE(w, nullptr);
    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_EQ(setAmount(w, 2, "800000"), QStringLiteral("734,850"));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    const QString question = dialogs.boxes[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral("端数調整品番が初期設定にありません。")))
        << question.toStdString();
    const QString reached = question.section(QStringLiteral("にならず、"), 1).section(u' ', 0, 0);
    EXPECT_EQ(fmt::formatScaled(u"#,##0", levelTotal(w, 2).raw()), reached);
    EXPECT_NE(levelTotal(w, 2), Fixed::fromInt(800000));
    w->Document().ForgetChanges();
}

// A line with a name, a quantity and a price but no code is a line of the free-line item.
TEST_F(FirstEstimateTest, ALineTypedWithoutACodeIsKept)
{
    install();
    TFrmMis *w = openSample();
    ASSERT_NE(w, nullptr);
    showLines(w, 2); // 内装工事
    auto *grid = w->ui->DBGrd1;
    grid->setFocus();
    w->Document().TblMei.Last();
    QTest::keyClick(grid, Qt::Key_Down); // a new line after the last
    ASSERT_TRUE(w->LineChanging());
    const auto type = [grid](const char *field, const QString &text) {
        testsupport::typeIntoCell(grid, field, text);
    };
    type("fMei", QStringLiteral("既存床撤去処分"));
    type("fMSu", QStringLiteral("1"));
    type("fMTan", QStringLiteral("35000"));
    QTest::keyClick(grid, Qt::Key_Down); // posted as the user goes on
    if (w->Document().TblMei.State() == DataSetState::Insert && !w->Document().TblMei.Modified())
        QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(rowsOf(w, 2).value(5), QStringLiteral("6:既存床撤去処分"));
    EXPECT_EQ(rowsOf(w, 2, "fHinCD").value(5), QStringLiteral("6:90001"));
    EXPECT_EQ(rowsOf(w, 2, "fHinsyu").value(5), QStringLiteral("6:900"));
    EXPECT_EQ(rowsOf(w, 2, "fKin").value(5), QStringLiteral("6:35000"));
    EXPECT_EQ(levelTotal(w, 2), Fixed::fromInt(734850 + 35000));
    w->Document().ForgetChanges();
}

// The keys a user types on the sample: 明細 (F11), 下の階層へ (Ctrl+D), Down to 外部足場, Enter,
// Ctrl+Home (a key of the grid, not the code entry mode's Home), Down. Every line keeps its
// code; 上書き保存 (Ctrl+S) writes all 13 lines, and the file opens with 仮設工事's total
// made of its lines.
TEST_F(FirstEstimateTest, CtrlHomeOnALineKeepsItsCodeAndTheFileEveryLine)
{
    install();
    TFrmMis *w = openSample();
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
        QApplication::processEvents();
    };
    key(Qt::Key_F11);
    ASSERT_EQ(w->ui->PgcMis->currentWidget(), w->ui->Tbs2);
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(w->ShownLevel(), 1);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(w->LineChanging());
    ASSERT_EQ(w->Document().TblMei.FieldByName("fMei").AsString(),
              QStringLiteral("外部足場（枠組）"));
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Down);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    const QStringList codes {QStringLiteral("1:91000"), QStringLiteral("2:1001"),
                             QStringLiteral("3:1002"), QStringLiteral("4:9501")};
    EXPECT_EQ(rowsOf(w, 1, "fHinCD"), codes);
    EXPECT_EQ(levelTotal(w, 1), Fixed::fromInt(210000));

    if (w->LineChanging())
        key(Qt::Key_Escape);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->Document().IsModified());
    ASSERT_TRUE(closeWindow(w));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();

    w = openSample();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rowsOf("Z9MEISAI.DB", w->Key()), 13);
    EXPECT_EQ(rowsOf(w, 1, "fHinCD"), codes);
    EXPECT_EQ(rowsOf(w, 1, "fKin"),
              (QStringList {QStringLiteral("1:0"), QStringLiteral("2:144000"),
                            QStringLiteral("3:36000"), QStringLiteral("4:30000")}));
    EXPECT_EQ(levelTotal(w, 1), Fixed::fromInt(210000));
    EXPECT_EQ(dbm->CheckLevelTotals(w->Key()), -1);
}

} // namespace
