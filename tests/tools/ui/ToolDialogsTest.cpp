/*
 * Builds the tool dialogs over a small database and checks that their controls fit inside them.
 * The fixture adds a cover, a level, one line and one Z6HAT row, and publishes the database
 * through FrmDbm for as long as a test runs. The test collects the dialogs in one list, some of
 * them first given ranges, sums or texts, then shows, measures and hides them in turn.
 */
#include "core/EngineFixture.h"

#include "platform/ui/Dialogs.h"
#include "tools/ui/GyoSel1.h"
#include "tools/ui/HatEdit.h"
#include "tools/ui/ZMKei.h"
#include "tools/ui/ZMSort1.h"
#include "tools/ui/ZMTanHen.h"

#include "ui_ZMKei1.h"
#include "ui_ZMTanHen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

class ToolDialogsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Taken after the base SetUp and without ownership: the fixture's dbm keeps the database.
        FrmDbm = dbm.get();
        cover();
        level(0, 1000);
        line(0, 1, QStringLiteral("1001"), 0,
             {{"fMei", "石膏ボード"}, {"fMSu", "3"}, {"fMTan", "1200"}, {"fMKake1", 0.25}});
        addRow("Z6HAT.db", {{"fCD", 7}, {"fMei", "山田商店"}});
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that FrmDbm never points at a database already
        // released.
        FrmDbm = nullptr;
        EngineTest::TearDown();
    }
};

// Every new dialog shows all its controls inside its client area; with ZM_SHOT_DIR set each
// is also saved there as a picture to look at.
TEST_F(ToolDialogsTest, EveryControlLiesInsideItsDialog)
{
    const CalcTarget target {QString::fromLatin1(Key), 0, 1, 1, 1};
    // Owns the dialogs until the test body ends, which comes before TearDown resets FrmDbm.
    std::vector<std::unique_ptr<QDialog>> shown;
    auto price = std::make_unique<TFrmTan1>(QStringLiteral("100"));
    price->setWindowTitle(QStringLiteral("単価一括変換"));
    shown.push_back(std::move(price));
    shown.push_back(std::make_unique<TFrmTan2>());
    auto quantity = std::make_unique<TFrmTan3>();
    quantity->setWindowTitle(QStringLiteral("見積数量一括変換"));
    shown.push_back(std::move(quantity));
    shown.push_back(std::make_unique<TFrmTan4>());
    auto sort = std::make_unique<TFrmSort1>(1, 1);
    sort->SetRange(QStringLiteral("1"), QStringLiteral("999"));
    shown.push_back(std::move(sort));
    auto range = std::make_unique<TFrmKei1>(target);
    range->SetRange(QStringLiteral("1"), QStringLiteral("1"));
    range->SumRange();
    range->ui->Edit3->setText(QStringLiteral("10"));
    shown.push_back(std::move(range));
    auto others = std::make_unique<TFrmKei2>(
        target, std::array<QString, 4> {"外注費", "運搬費", "機械損料", "その他"});
    others->SumOtherLines();
    shown.push_back(std::move(others));
    auto labour = std::make_unique<TFrmRoum1>(target, std::array<Fixed, 5> {F("20000")});
    labour->SumLabourFactors();
    shown.push_back(std::move(labour));
    auto factor
        = std::make_unique<TFrmKei3>(1, TFrmKei3::LineValues {"1200", "800", "1,500", {"0.25"}});
    factor->SetupFor(QStringLiteral("MnKakeP"));
    shown.push_back(std::move(factor));
    shown.push_back(std::make_unique<TFrEdHat>(1));
    TFrmHen1::Window window;
    window.key = QString::fromLatin1(Key);
    window.lineCount = 1;
    window.currentLine = 1;
    shown.push_back(std::make_unique<TFrmHen1>(window));

    const QString shots = qEnvironmentVariable("ZM_SHOT_DIR");
    for (const auto &dialog : shown) {
        SCOPED_TRACE(dialog->metaObject()->className());
        dialog->show();
        // Lets pending show and layout events run before any geometry is read.
        QApplication::processEvents();
        const QRect client = dialog->rect();
        for (QWidget *control : dialog->findChildren<QWidget *>()) {
            // Only direct children are measured, because geometry() is relative to the parent and
            // a nested control's rectangle would not be in the dialog's coordinates. Controls the
            // dialog itself keeps hidden are skipped.
            if (!control->isVisibleTo(dialog.get()) || control->parentWidget() != dialog.get())
                continue;
            EXPECT_TRUE(client.contains(control->geometry()))
                << control->objectName().toStdString();
        }
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // The class name is the file name, so a second dialog of the same class would
            // overwrite the first one's picture.
            dialog->grab().save(shots + u'/'
                                + QString::fromLatin1(dialog->metaObject()->className())
                                + QStringLiteral(".png"));
        }
        dialog->hide();
    }
}

} // namespace
