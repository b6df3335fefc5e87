// Settings an older version left, or an editor changed, outside what their fields take: the
// program says them in one warning as it starts and keeps them in; a new estimate's cover
// takes only what it holds, and a line is figured as the settings' defaults say. The next
// start says nothing.
#include "estimate/LineFixture.h"
#include "support/GridTyping.h"

#include "app/ZMmain.h"
#include "core/FieldRules.h"
#include "platform/ui/DbGrid.h"

namespace {

class OlderSettingsTest : public LineFixtureOn<TFrmMain> {
protected:
    // The settings record holding the values as an older version wrote them (no rule kept on
    // the write); the main window created again, as the program creates it at its start.
    void startWith(const QVariantMap &values)
    {
        main.reset();
        setMainWindowHost(nullptr);
        dbm->TblDrv.Close();
        dbdomain::install({});
        {
            Table settings(folders.work, QStringLiteral("Z9drv.DB"));
            settings.Open();
            settings.Edit();
            for (auto it = values.begin(); it != values.end(); ++it)
                settings.FieldByName(it.key()).SetValue(it.value());
            settings.Post();
        }
        installFieldRules();
        restart();
    }

    void restart()
    {
        main.reset();
        setMainWindowHost(nullptr);
        dbm->TblDrv.Close();
        dbm->TblDrv.Open();
        main = std::make_unique<TFrmMain>();
        setMainWindowHost(main.get());
    }

    QString coverValue(TFrmMis *w, const char *field) const
    {
        Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
        covers.Open();
        EXPECT_TRUE(covers.FindKey({w->Key()}));
        return covers.FieldByName(field).AsString();
    }
};

TEST_F(OlderSettingsTest, AreSaidOnceAndANewEstimateTakesTheirDefaults)
{
    addRow(folders.items, QStringLiteral("Z9HIMST.DB"), {{"fCD", 12}, {"fHinsyu", 100}});
    addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
           {{"fCD", 12002}, {"fMei", QStringLiteral("継手")}, {"fTanka", 1500}});
    startWith({{"fZSyori", QStringLiteral("5")},
               {"fZRitsu", 250},
               {"fZHasu", QStringLiteral("8")},
               {"fKinHa", QStringLiteral("7")}});

    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    const QString warning = dialogs.boxes[0].text;
    for (const char *said : {"消費税率(％) '250' は 1 から 100 の範囲が許されます → '10'",
                             "消費税 端数処理 '8' は一覧の値ではありません。 → '1'",
                             "消費税 自動計算 '5' は一覧の値ではありません。 → '1'",
                             "金額端数処理 '7' は一覧の値ではありません。 → '1'"})
        EXPECT_TRUE(warning.contains(QString::fromUtf8(said))) << warning.toStdString();
    dialogs.boxes.clear();

    TFrmMis *w = shownNewEstimate();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(coverValue(w, "fZSyori"), QStringLiteral("1"));
    EXPECT_EQ(coverValue(w, "fZRitsu"), QStringLiteral("10"));
    EXPECT_EQ(coverValue(w, "fZHasu"), QStringLiteral("1"));
    EXPECT_EQ(coverValue(w, "fKinHa"), QStringLiteral("1"));

    // 1.5 × 100.33 (a price typed with one decimal: 100.3) is 150.45, rounded half up to the
    // yen.
    w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
    w->ShowLevel(0);
    auto *grid = w->ui->DBGrd1;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    windowAccess(w).SetCodeEntryMode(1);
    testsupport::typeIntoCell(grid, "fHinCD", QStringLiteral("12002"));
    testsupport::typeIntoCell(grid, "fMSu", QStringLiteral("1.5"));
    testsupport::typeIntoCell(grid, "fMTan", QStringLiteral("100.33"));
    QTest::keyClick(grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor()) : grid,
                    Qt::Key_Down);
    if (w->Document().TblMei.State() == DataSetState::Insert && !w->Document().TblMei.Modified())
        QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(rowsOf(w, 0, "fKin"), QStringList {QStringLiteral("1:150")});
    EXPECT_EQ(rowsOf(w, 0, "fSouKin"), QStringList {QStringLiteral("1:165")});
    w->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(w));

    // Kept so: the next start says nothing.
    restart();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

} // namespace
